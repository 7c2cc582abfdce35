/*
 * Keeps one built prompt beside the inputs it was built from, and builds again only when an input
 * differs. Callers reduce the day, the skills and the trigger text to small key values with the
 * static helpers, then pass the key to the lookup.
 */
#include "assistant/SystemPromptCache.h"

#include "days/DayNavigation.h"

#include <algorithm>

namespace wendril {

QString SystemPromptCache::dateStamp(const QDateTime& now, const Calendar& calendar)
{
    return DayNavigation::dayString(now, calendar);
}

qint64 SystemPromptCache::skillsFingerprint(QStringList stableIds)
{
    std::sort(stableIds.begin(), stableIds.end());
    // Joined with a character no id holds, so ["a:b", "c"] and ["a", "b:c"]
    // stay apart.
    return static_cast<qint64>(::qHash(stableIds.join(QChar(0x1F)), size_t(0)));
}

qint64 SystemPromptCache::textHash(const QString& text)
{
    return static_cast<qint64>(::qHash(text, size_t(0)));
}

QString SystemPromptCache::prompt(const Key& key, const std::function<QString()>& build)
{
    if (entry_ && entry_->key == key)
        return entry_->prompt;
    // A build that throws leaves the earlier entry in place, because the assignment comes after
    // it.
    entry_ = Entry{key, build()};
    return entry_->prompt;
}

std::optional<SystemPromptCache::Key> SystemPromptCache::cachedKey() const
{
    if (!entry_)
        return std::nullopt;
    return entry_->key;
}

size_t qHash(const SystemPromptCache::Key& key, size_t seed) noexcept
{
    // has_value is hashed as well, so an absent ritual type and an empty one feed in different
    // values.
    return qHashMulti(seed, key.sessionId, key.ritualType.has_value(), key.ritualType.value_or(QString()),
        key.dateStamp, key.skillsFingerprint, key.ritualTriggerHash, key.archivalGeneration);
}

}  // namespace wendril
