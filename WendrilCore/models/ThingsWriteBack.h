#pragma once

#include "models/TaskHome.h"

#include <QString>
#include <QtGlobal>

#include <functional>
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

// The version in force on this thread, and what it carries. To-dos write
// back at all from version 2.
qint64 backendVersion();
bool todosEnabled();
TaskHome::Fields fields();

inline constexpr qint64 requiredBackendVersion = 2;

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

class ThingsBackendContract;

namespace ThingsWriteBack {

// Runs `operation` with the version stored in the contract's preferences
// right now pinned for its whole run, so a change another process made to the
// stored version counts from the next call on. Returns what `operation`
// returns and lets its exceptions through.
template <class Operation>
auto withStoredVersion(const ThingsBackendContract& contract, Operation&& operation);

}  // namespace ThingsWriteBack

// Where the stored write-back version is read: the integer under
// "things.writeBackVersion" in a preference store. The running program
// attaches its own store to `shared()` at launch; tests attach a memory store,
// or make their own contract. Safe to use from any thread.
class ThingsBackendContract {
public:
    ThingsBackendContract() = default;
    explicit ThingsBackendContract(std::shared_ptr<const PreferenceStore> preferences);

    // The contract `ThingsWriteBack::fields()` reads when no version is pinned.
    static ThingsBackendContract& shared();
    static std::shared_ptr<ThingsBackendContract> sharedPointer();

    // Opens the preference store of an application identifier, or gives none.
    using PreferencesNamed = std::function<std::shared_ptr<const PreferenceStore>(const QString& identifier)>;

    // The contract of the desktop application that owns a database file: when
    // the file lies in one build's data folder ("WendrilApp", "-staging",
    // "-dev") and the calling program is not that build itself, the contract
    // over that build's preferences; in every other case (no such folder, the
    // caller is that build, its preferences cannot be opened) the shared one.
    static std::shared_ptr<ThingsBackendContract> app(const QString& databasePath,
        const std::optional<QString>& callerIdentifier, const PreferencesNamed& preferencesNamed);

    void setPreferences(std::shared_ptr<const PreferenceStore> preferences);
    // A store the contract may also write: `record` and `reset` change it.
    void setWritablePreferences(std::shared_ptr<PreferenceStore> preferences);

    // The stored version: 0 without a store, without a value, or with a value
    // that is no whole number (a whole floating number counts). The store is
    // read at each call, so a file store shows another process's writes.
    qint64 version() const;
    qint64 storedVersion() const { return version(); }
    TaskHome::Fields fields() const { return ThingsWriteBack::fieldsAt(version()); }

    // The version a sync reply named (none counts as 0); written only when it
    // differs from the stored one. Without a writable store nothing happens.
    void record(std::optional<qint64> version);
    // Forgets the version (disconnecting Things): the key is removed.
    void reset();

private:
    qint64 versionLocked() const;

    mutable std::mutex mutex_;
    std::shared_ptr<const PreferenceStore> preferences_;
    std::shared_ptr<PreferenceStore> writable_;
};

namespace ThingsWriteBack {

template <class Operation>
auto withStoredVersion(const ThingsBackendContract& contract, Operation&& operation)
{
    const ScopedVersion pinned(contract.storedVersion());
    return std::forward<Operation>(operation)();
}

}  // namespace ThingsWriteBack

}  // namespace wendril
