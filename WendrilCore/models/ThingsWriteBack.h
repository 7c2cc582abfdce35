#pragma once

#include "models/TaskHome.h"

#include <QtGlobal>

#include <memory>
#include <mutex>
#include <optional>

namespace wendril {

class PreferenceStore;

// Which task changes the Things 3 bridge writes back to Things 3. The bridge
// grew in versions, so what it carries depends on the write-back version in
// force: the version set for the current thread when there is one (tests and
// a bridge run pin it that way), else the version stored in the preferences of
// the shared write-back contract.
namespace ThingsWriteBack {

inline constexpr const char* versionPreferenceKey = "things.writeBackVersion";

// Nothing below version 2; title, notes and completion from 2; deadline,
// cancel and uncancel as well from 3. Moves, type switches, the Trash, repeats
// and plans never travel.
TaskHome::Fields fieldsAt(qint64 version);

// The version in force on this thread, and what it carries.
qint64 currentVersion();
TaskHome::Fields fields();

// Pins the version for the current thread while it lives; the previous pin
// (or none) comes back when it ends, so pins nest.
class ScopedVersion {
public:
    explicit ScopedVersion(qint64 version);
    ~ScopedVersion();
    ScopedVersion(const ScopedVersion&) = delete;
    ScopedVersion& operator=(const ScopedVersion&) = delete;

private:
    std::optional<qint64> previous_;
};

}  // namespace ThingsWriteBack

// Where the stored write-back version is read: the integer under
// "things.writeBackVersion" in a preference store. The application attaches
// its store to `shared()` at launch; tests attach a memory store, or make
// their own contract. Safe to use from any thread.
class ThingsWriteBackContract {
public:
    ThingsWriteBackContract() = default;
    explicit ThingsWriteBackContract(std::shared_ptr<const PreferenceStore> preferences);

    // The contract `ThingsWriteBack::fields()` reads when no version is pinned.
    static ThingsWriteBackContract& shared();

    void setPreferences(std::shared_ptr<const PreferenceStore> preferences);

    // The stored version: 0 without a store, without a value, or with a value
    // that is no whole number (a whole floating number counts).
    qint64 version() const;
    TaskHome::Fields fields() const { return ThingsWriteBack::fieldsAt(version()); }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const PreferenceStore> preferences_;
};

}  // namespace wendril
