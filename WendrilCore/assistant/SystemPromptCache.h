#pragma once

#include "platform/Calendar.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace wendril {

// The last system prompt built, kept with the inputs it was built for, so
// that consecutive turns of one chat build it once. Held by the session
// manager on the main thread; the build runs inside the call. Memory only.
class SystemPromptCache {
public:
    // What a prompt depends on. Equal keys get the cached prompt.
    struct Key {
        QString sessionId;
        std::optional<QString> ritualType;  // only for the active ritual's own session
        QString dateStamp;                  // the calendar day, "yyyy-MM-dd": rebuilt after midnight
        qint64 skillsFingerprint = 0;
        qint64 ritualTriggerHash = 0;
        qint64 archivalGeneration = 0;  // raised each time older messages are archived

        Key() = default;
        Key(QString sessionId, std::optional<QString> ritualType, QString dateStamp, qint64 skillsFingerprint,
            qint64 ritualTriggerHash, qint64 archivalGeneration)
            : sessionId(std::move(sessionId)), ritualType(std::move(ritualType)), dateStamp(std::move(dateStamp)),
              skillsFingerprint(skillsFingerprint), ritualTriggerHash(ritualTriggerHash),
              archivalGeneration(archivalGeneration)
        {
        }

        friend bool operator==(const Key&, const Key&) = default;
    };

    // The parts of a key the session manager computes. The hashes only need
    // to hold within one run, because the cache is never stored.
    //
    // The day of `now` in the calendar's zone, "yyyy-MM-dd" in plain digits.
    static QString dateStamp(const QDateTime& now, const Calendar& calendar);
    // One number for the enabled skills' stable ids, whatever their order.
    static qint64 skillsFingerprint(QStringList stableIds);
    // The ritual trigger text found in the session; the empty text for none.
    static qint64 textHash(const QString& text);

    SystemPromptCache() = default;

    // The cached prompt when `key` equals the cached key; otherwise calls
    // `build` once, keeps its result (an empty one too) and returns it.
    QString prompt(const Key& key, const std::function<QString()>& build);

    std::optional<Key> cachedKey() const;

    // Forgets the prompt: the next call builds.
    void invalidate() { entry_.reset(); }

private:
    struct Entry {
        Key key;
        QString prompt;
    };
    std::optional<Entry> entry_;
};

size_t qHash(const SystemPromptCache::Key& key, size_t seed = 0) noexcept;

}  // namespace wendril
