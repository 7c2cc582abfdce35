#pragma once

#include "models/FollowUp.h"
#include "models/WendrilTask.h"
#include "platform/Clock.h"
#include "sql/Database.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

namespace wendril {

// Every local write to the follow-up table. Each runs inside the caller's
// write transaction (and never opens its own), marks what it changes dirty
// for the push, and returns the follow-up as it now stands or throws a
// `FollowUpWrites::WriteError`; database errors pass through unchanged, so
// the caller's rollback takes every change of the operation with it.
namespace FollowUpWrites {

// The failures of these writes, each with its sentence and tool code. The
// assistant's tools report them as they are; only `Failed` (what a caller
// reports for a database error) is worth a retry.
class WriteError : public std::exception {
public:
    enum class Kind { TaskNotFound, InvalidPersonName, InvalidDay, NoOpenFollowUp, NotFound, TaskNotOpen, Failed };

    static inline const QString taskNotFoundReason = QStringLiteral("No task found with that id.");
    static inline const QString invalidPersonNameReason =
        QStringLiteral("person_name is required and must be at most %1 characters.")
            .arg(FollowUpRules::maxPersonNameLength);
    static inline const QString invalidDayReason =
        QStringLiteral("follow_up_on must be a day written as YYYY-MM-DD.");
    static inline const QString noOpenFollowUpReason = QStringLiteral("That task is not waiting on anyone.");
    static inline const QString notFoundReason = QStringLiteral("No follow-up found with that id.");
    static inline const QString taskNotOpenReason = QStringLiteral(
        "Only an open task can wait on someone. This one is done, let go, in Trash or a note.");
    static inline const QString failedReason = QStringLiteral("Couldn't save the change.");

    explicit WriteError(Kind kind);

    Kind kind() const { return kind_; }
    const QString& reason() const { return reason_; }
    QString code() const;
    bool retryable() const { return kind_ == Kind::Failed; }
    const char* what() const noexcept override { return utf8_.constData(); }

    friend bool operator==(const WriteError& a, const WriteError& b) { return a.kind_ == b.kind_; }

private:
    Kind kind_;
    QString reason_;
    QByteArray utf8_;
};

size_t qHash(const WriteError& error, size_t seed = 0);

// Who asks a task to wait: the user (through any view or tool) or the
// waiting marker of its title. Only a marker's follow-up follows the title.
enum class WaitingSource { byHand, titleMarker };

// Makes an open task wait on the person until the day (validated in that
// order before any read).
FollowUp setWaiting(Database& db, const QString& taskId, const QString& personName, const QString& followUpOn,
    const std::optional<QString>& userId, WaitingSource source, const QDateTime& now);

// Cancels the task's open follow-up.
FollowUp clearWaiting(Database& db, const QString& taskId, const QDateTime& now);

// The close rule: sets the follow-up to `state`. A cancelled follow-up the
// server never saw becomes a tombstone at `now`; the state it already has
// writes nothing. Any target is allowed, open included.
FollowUp close(Database& db, const QString& id, FollowUpState state, const QDateTime& now);

// A new day for the follow-up, open again whatever it was.
FollowUp chase(Database& db, const QString& id, const QString& followUpOn);

// The state a follow-up closes to when the task write moves the task into
// completion (done, which wins over canceled) or into canceled (cancelled).
std::optional<FollowUpState> finishedState(const WendrilTask& task);
std::optional<FollowUpState> entersFinishedState(const std::optional<WendrilTask>& before, const WendrilTask& after);

// The same rule over a task's two finishing flags, for callers that hold no
// task row.
struct FinishFlags {
    bool completed = false;
    bool canceled = false;
};
std::optional<FollowUpState> entersFinishedState(FinishFlags before, FinishFlags after);

// Run by every task write with the task before (none for a new task) and
// after; returns the closed follow-up, none when nothing closed.
std::optional<FollowUp> closeIfTaskFinished(Database& db, const std::optional<WendrilTask>& before,
    const WendrilTask& after, const QDateTime& now);

// For the undo of a write that finished the task and so closed this
// follow-up: opens it again (a tombstone the close left comes back), when the
// task can wait again, the follow-up is still the task's and closed, and the
// task has no other open one; none otherwise.
std::optional<FollowUp> reopenClosed(Database& db, const QString& followUpId, const WendrilTask& task);

// For the sync engine: closes the task's open follow-up as `state`; none when
// there is nothing open.
std::optional<FollowUp> closeOpenFollowUp(Database& db, const QString& taskId, FollowUpState state,
    const QDateTime& now);

// For a task deleted for good: follow-ups the server never saw go, the others
// become tombstones in their state.
void tombstoneForTask(Database& db, const QString& taskId, const QDateTime& now);

}  // namespace FollowUpWrites

}  // namespace wendril
