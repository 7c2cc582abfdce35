#include "models/ThingsWriteBack.h"

#include "platform/PreferenceStore.h"

#include <cmath>

namespace wendril {

namespace {

// The pin of the current thread: the analogue of a task-local value, so a pin
// set by one test or bridge run never leaks into another thread.
thread_local std::optional<qint64> pinnedVersion;

}  // namespace

namespace ThingsWriteBack {

TaskHome::Fields fieldsAt(qint64 version)
{
    using Field = TaskHome::Field;
    TaskHome::Fields fields;
    if (version >= 2)
        fields.insert({Field::Title, Field::Notes, Field::Complete});
    if (version >= 3)
        fields.insert({Field::Deadline, Field::Cancel, Field::Uncancel});
    return fields;
}

qint64 currentVersion()
{
    if (pinnedVersion)
        return *pinnedVersion;
    return ThingsWriteBackContract::shared().version();
}

TaskHome::Fields fields()
{
    return fieldsAt(currentVersion());
}

ScopedVersion::ScopedVersion(qint64 version) : previous_(pinnedVersion)
{
    pinnedVersion = version;
}

ScopedVersion::~ScopedVersion()
{
    pinnedVersion = previous_;
}

}  // namespace ThingsWriteBack

ThingsWriteBackContract::ThingsWriteBackContract(std::shared_ptr<const PreferenceStore> preferences)
    : preferences_(std::move(preferences))
{
}

ThingsWriteBackContract& ThingsWriteBackContract::shared()
{
    static ThingsWriteBackContract contract;
    return contract;
}

void ThingsWriteBackContract::setPreferences(std::shared_ptr<const PreferenceStore> preferences)
{
    std::lock_guard lock(mutex_);
    preferences_ = std::move(preferences);
}

qint64 ThingsWriteBackContract::version() const
{
    std::lock_guard lock(mutex_);
    if (!preferences_)
        return 0;
    const QString key = QString::fromLatin1(ThingsWriteBack::versionPreferenceKey);
    if (const std::optional<qint64> stored = preferences_->integer(key))
        return *stored;
    // A version written as a floating number still names its version; any
    // other value names none, and nothing is written back.
    if (const std::optional<double> stored = preferences_->number(key)) {
        if (std::isfinite(*stored) && *stored == std::trunc(*stored) && std::fabs(*stored) < 1e15)
            return qint64(*stored);
    }
    return 0;
}

}  // namespace wendril
