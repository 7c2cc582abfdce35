/*
 * Turns a write-back version number into the set of task fields that may travel. The number comes
 * from the current thread's pin if there is one, otherwise from the shared contract, which reads
 * it from its preference store at each call. A database owned by another build can get a contract
 * of its own over that build's preferences. A mutex guards each contract's store pointers; the pin
 * needs no lock, being separate for each thread.
 */
#include "models/ThingsWriteBack.h"

#include "platform/AppEnvironment.h"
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
    // The steps add up: version 1 gives nothing, 2 the first three fields, and 3 or any later
    // version all six.
    if (version >= 2)
        fields.insert({Field::Title, Field::Notes, Field::Complete});
    if (version >= 3)
        fields.insert({Field::Deadline, Field::Cancel, Field::Uncancel});
    return fields;
}

qint64 backendVersion()
{
    // Tests whether a pin exists, not its value, so a pin of 0 switches write-back off without
    // consulting the store.
    if (pinnedVersion)
        return *pinnedVersion;
    return ThingsBackendContract::shared().version();
}

bool todosEnabled()
{
    return backendVersion() >= requiredBackendVersion;
}

TaskHome::Fields fields()
{
    return fieldsAt(backendVersion());
}

// The old pin is saved in the initialiser, before the body replaces it. Pins have to end on the
// thread that made them and in reverse order, as block scope ensures.
ScopedVersion::ScopedVersion(qint64 version) : previous_(pinnedVersion)
{
    pinnedVersion = version;
}

ScopedVersion::~ScopedVersion()
{
    pinnedVersion = previous_;
}

}  // namespace ThingsWriteBack

ThingsBackendContract::ThingsBackendContract(std::shared_ptr<const PreferenceStore> preferences)
    : preferences_(std::move(preferences))
{
}

std::shared_ptr<ThingsBackendContract> ThingsBackendContract::sharedPointer()
{
    static const std::shared_ptr<ThingsBackendContract> contract = std::make_shared<ThingsBackendContract>();
    return contract;
}

ThingsBackendContract& ThingsBackendContract::shared()
{
    return *sharedPointer();
}

std::shared_ptr<ThingsBackendContract> ThingsBackendContract::app(const QString& databasePath,
    const std::optional<QString>& callerIdentifier, const PreferencesNamed& preferencesNamed)
{
    const std::optional<AppEnvironment> owner = AppEnvironments::owning(databasePath);
    if (!owner)
        return sharedPointer();
    const QString identifier = AppEnvironments::bundleIdentifier(*owner);
    // An absent caller identifier never equals the owner's, so an unidentified caller goes on to
    // the owner's preferences.
    if (callerIdentifier == identifier)
        return sharedPointer();
    // Calling an empty std::function would throw, hence the test before the call.
    std::shared_ptr<const PreferenceStore> preferences = preferencesNamed ? preferencesNamed(identifier) : nullptr;
    if (!preferences)
        return sharedPointer();
    // This contract gets a read-only store, so record() and reset() do nothing on it.
    return std::make_shared<ThingsBackendContract>(std::move(preferences));
}

void ThingsBackendContract::setPreferences(std::shared_ptr<const PreferenceStore> preferences)
{
    std::lock_guard lock(mutex_);
    preferences_ = std::move(preferences);
    // Without this, record() would go on writing to the old store while version() reads the new
    // one.
    writable_.reset();
}

void ThingsBackendContract::setWritablePreferences(std::shared_ptr<PreferenceStore> preferences)
{
    std::lock_guard lock(mutex_);
    // Copied before the move below, so that both pointers name the same store.
    preferences_ = preferences;
    writable_ = std::move(preferences);
}

void ThingsBackendContract::record(std::optional<qint64> version)
{
    std::lock_guard lock(mutex_);
    const qint64 value = version.value_or(0);
    // Uses versionLocked() because the mutex is already held and is not recursive; calling
    // version() here would lock it twice. A missing value reads as 0, so recording 0 over it
    // writes nothing.
    if (!writable_ || versionLocked() == value)
        return;
    writable_->setValue(QString::fromLatin1(ThingsWriteBack::versionPreferenceKey), QVariant::fromValue(value));
}

void ThingsBackendContract::reset()
{
    std::lock_guard lock(mutex_);
    if (writable_)
        writable_->remove(QString::fromLatin1(ThingsWriteBack::versionPreferenceKey));
}

qint64 ThingsBackendContract::version() const
{
    std::lock_guard lock(mutex_);
    return versionLocked();
}

// The caller must hold mutex_.
qint64 ThingsBackendContract::versionLocked() const
{
    if (!preferences_)
        return 0;
    // One read: every tool call asks, and a file store looks at its file at
    // each read.
    const QVariant stored = preferences_->value(QString::fromLatin1(ThingsWriteBack::versionPreferenceKey));
    if (const std::optional<qint64> version = PreferenceStore::asInteger(stored))
        return *version;
    // A version written as a floating number still names its version; any
    // other value names none, and nothing is written back.
    if (const std::optional<double> version = PreferenceStore::asNumber(stored)) {
        // 3.0 is taken as 3, while 2.5, NaN and infinities are refused. The size limit keeps the
        // conversion to an integer exact and within range.
        if (std::isfinite(*version) && *version == std::trunc(*version) && std::fabs(*version) < 1e15)
            return qint64(*version);
    }
    return 0;
}

}  // namespace wendril
