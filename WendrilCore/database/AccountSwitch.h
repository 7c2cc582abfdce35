#pragma once

#include "platform/Clock.h"
#include "platform/PreferenceStore.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace wendril {

class Database;

// Sign-in was stopped because the previous account's local data could not be
// discarded, or the new account could not be recorded. `message()` is the
// sentence for the user; `detail()` names the files and reasons, for the log.
class AccountSwitchError : public std::runtime_error {
public:
    enum class Reason { PreviousDataNotRemoved, SignInNotRecorded };

    AccountSwitchError(Reason reason, const QString& detail);

    Reason reason() const { return reason_; }
    QString message() const { return QString::fromUtf8(what()); }
    const QString& detail() const { return detail_; }

    static constexpr const char* previousDataNotRemovedMessage =
        "Couldn't remove the previous account's data from this computer, so sign-in was stopped to keep the two "
        "accounts apart. Make sure Wendril's data folder can be changed, then sign in again.";
    static constexpr const char* signInNotRecordedMessage =
        "Couldn't save which account is signed in on this computer, so sign-in was stopped. Make sure Wendril's "
        "settings file can be changed, then sign in again.";

private:
    Reason reason_;
    QString detail_;
};

// Remembers which user signed in last, so that a different account signing in
// on this device never opens, sees or pushes the previous account's data.
class AccountSwitchTracker {
public:
    explicit AccountSwitchTracker(PreferenceStore& preferences, const Clock& clock = Clock::system())
        : preferences_(preferences), clock_(clock)
    {
    }

    static constexpr const char* lastUserIdKey = "wendril.lastAuthenticatedUserId";

    // The user of the last sign-in; none when nothing (or no text) is stored.
    std::optional<QString> lastUserId() const;

    // At start-up with a stored sign-in: makes its user count as the last one,
    // never replacing a recorded user.
    void seedIfAbsent(const QString& userId);

    // After a successful sign-in, before the new session is stored and before
    // any database is opened for it. When another user signed in last, their
    // database at `databasePath` with its "-wal" and "-shm" files goes: moved
    // aside under a dated name when it still holds changes the backend never
    // received, or when it cannot be read to tell (`notice` then gets the
    // sentence for the user), removed otherwise. Only once all three are gone
    // is the new user recorded, so a failure leaves the previous user
    // recorded and the next attempt tries again. Returns true when the
    // account changed.
    // Throws AccountSwitchError when a file stays or the user cannot be
    // recorded.
    bool registerLogin(const QString& userId, const QString& databasePath, QString* notice = nullptr);

    // Whether any row still waits to be sent: a task, pillar, project, goal,
    // follow-up, goal review or assistant record marked changed, or a queued
    // repeat change. Runs in the caller's read.
    static bool hasUnsentChanges(Database& db);
    // What a previous account's database file holds, read without changing
    // it: nothing to keep (no file, or every change sent), unsent changes, or
    // nothing that can be told because it cannot be read.
    enum class PreviousData { NothingToKeep, Unsent, Unreadable };
    static PreviousData previousData(const QString& databasePath);
    // Whether the file is known to hold unsent changes.
    static bool hasUnsentChanges(const QString& databasePath);

    // Renames the database and its companions to "<name>-<why>-<date and
    // time>.sqlite3" (with "-wal" and "-shm" after it; "-2", "-3" after the
    // time when a copy of that second is already kept) in the same folder and
    // returns the new path of the main file. Throws AccountSwitchError when
    // one of them cannot be moved.
    static QString moveDatabaseAside(
        const QString& databasePath, const QDateTime& now, const QString& why = QStringLiteral("unsent"));

    // The sentence a sign-in shows after keeping the previous account's
    // unsent changes in `keptPath`.
    static QString keptUnsentMessage(const QString& keptPath);
    // The sentence a sign-in shows after keeping the previous account's
    // database, which could not be read, in `keptPath`.
    static QString keptUnreadableMessage(const QString& keptPath);

    // The database file and its two SQLite companions.
    static QStringList databaseFiles(const QString& databasePath);

    // Removes the database file and its companions; a missing file counts as
    // removed. When one of them clearly cannot go (a folder in its place, a
    // folder that cannot be changed) none is removed. Throws
    // AccountSwitchError naming each file left.
    static void removeDatabaseFiles(const QString& databasePath);

private:
    PreferenceStore& preferences_;
    const Clock& clock_;
};

}  // namespace wendril
