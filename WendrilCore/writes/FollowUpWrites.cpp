/*
 * Keeps the follow-ups that record whom a task waits on and until which day. setWaiting opens one
 * or edits the open one, so a task is not given a second; close, chase and reopenClosed then
 * change its state. Task writes reach close through closeIfTaskFinished, which acts only when a
 * task passes from unfinished to finished. Changes are marked dirty and saved through store, while
 * a call that finds the wanted values already there returns without writing. Deleted follow-ups
 * stay as tombstones when the server may hold them.
 */
#include "writes/FollowUpWrites.h"

#include "coding/Records.h"
#include "database/FollowUpQueries.h"

#include <QHash>
#include <QUuid>

namespace wendril::FollowUpWrites {

namespace {

// Failed leaves the switch and shares the final return, so a value outside the listed kinds would
// also get the general sentence.
QString reasonFor(WriteError::Kind kind)
{
    switch (kind) {
    case WriteError::Kind::TaskNotFound:
        return WriteError::taskNotFoundReason;
    case WriteError::Kind::InvalidPersonName:
        return WriteError::invalidPersonNameReason;
    case WriteError::Kind::InvalidDay:
        return WriteError::invalidDayReason;
    case WriteError::Kind::NoOpenFollowUp:
        return WriteError::noOpenFollowUpReason;
    case WriteError::Kind::NotFound:
        return WriteError::notFoundReason;
    case WriteError::Kind::TaskNotOpen:
        return WriteError::taskNotOpenReason;
    case WriteError::Kind::Failed:
        break;
    }
    return WriteError::failedReason;
}

// Only a task that can still be worked on can wait: not finished, let go,
// archived or in Trash, and not a note.
bool canWait(const WendrilTask& task)
{
    return !task.completed && !task.canceled && !task.archived && !task.trashedAt && !task.isNote();
}

// A tombstone counts as not found, so close and chase can't change a deleted follow-up.
// reopenClosed reads the row directly because it has to see tombstones.
FollowUp liveFollowUp(Database& db, const QString& id)
{
    std::optional<FollowUp> followUp = Records::fetchByKey<FollowUp>(db, id);
    if (!followUp || followUp->isTombstoned())
        throw WriteError(WriteError::Kind::NotFound);
    return *followUp;
}

// The whole row back; inserted when it has gone in the meantime.
void store(Database& db, const FollowUp& followUp)
{
    if (!Records::update(db, followUp))
        Records::insert(db, followUp);
}

}  // namespace

// The members are built in the order the class declares them, so reason_ is ready when utf8_ is
// made from it. what() returns a pointer into utf8_, valid as long as the error lives.
WriteError::WriteError(Kind kind) : kind_(kind), reason_(reasonFor(kind)), utf8_(reason_.toUtf8()) {}

// Several kinds share one code: a bad name, a bad day and a task that can't wait are all
// invalid_parameter. Use kind() to tell them apart.
QString WriteError::code() const
{
    switch (kind_) {
    case Kind::TaskNotFound:
        return QStringLiteral("task_id_not_found");
    case Kind::InvalidPersonName:
    case Kind::InvalidDay:
    case Kind::TaskNotOpen:
        return QStringLiteral("invalid_parameter");
    case Kind::NoOpenFollowUp:
        return QStringLiteral("no_open_follow_up");
    case Kind::NotFound:
        return QStringLiteral("not_found");
    case Kind::Failed:
        break;
    }
    return QStringLiteral("database");
}

// Hashes the kind alone because equality compares the kind alone; equal errors must have equal
// hashes.
size_t qHash(const WriteError& error, size_t seed)
{
    return ::qHash(int(error.kind()), seed);
}

FollowUp setWaiting(Database& db, const QString& taskId, const QString& personName, const QString& followUpOn,
    const std::optional<QString>& userId, WaitingSource source, const QDateTime& now)
{
    const bool createdByParse = source == WaitingSource::titleMarker;
    // From here on the normalized name is used for both storing and comparing, so input that
    // differs only in what normalizing removes does not count as a change.
    const std::optional<QString> name = FollowUpRules::normalizedPersonName(personName);
    if (!name)
        throw WriteError(WriteError::Kind::InvalidPersonName);
    if (!FollowUpRules::isValidDay(followUpOn))
        throw WriteError(WriteError::Kind::InvalidDay);
    const std::optional<WendrilTask> task = Records::fetchByKey<WendrilTask>(db, taskId);
    if (!task)
        throw WriteError(WriteError::Kind::TaskNotFound);
    if (!canWait(*task))
        throw WriteError(WriteError::Kind::TaskNotOpen);

    // An open follow-up is edited in place, keeping its id and creation time; a new row is made
    // only when there is none.
    std::optional<FollowUp> existing = FollowUpQueries::open(db, taskId);
    if (!existing) {
        FollowUp made;
        made.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        made.userId = userId;
        made.taskId = taskId;
        made.personName = *name;
        made.followUpOn = followUpOn;
        made.state = FollowUpState::Open;
        made.createdAt = now;
        made.isDirty = true;
        made.isNew = true;
        made.createdByParse = createdByParse;
        Records::insert(db, made);
        return made;
    }
    // Returning here leaves the dirty mark alone, so repeating the same request causes no push.
    if (existing->personName == *name && existing->followUpOn == followUpOn)
        return *existing;
    existing->personName = *name;
    existing->followUpOn = followUpOn;
    existing->isDirty = true;
    // Set by hand, the follow-up stops belonging to the marker; the marker
    // itself never claims a follow-up that already exists.
    if (!createdByParse)
        existing->createdByParse = false;
    store(db, *existing);
    return *existing;
}

// Unlike closeOpenFollowUp, having nothing open is an error here, because the caller asked for a
// wait to end.
FollowUp clearWaiting(Database& db, const QString& taskId, const QDateTime& now)
{
    const std::optional<FollowUp> open = FollowUpQueries::open(db, taskId);
    if (!open)
        throw WriteError(WriteError::Kind::NoOpenFollowUp);
    return close(db, open->id, FollowUpState::Cancelled, now);
}

// The cancelled case is tested before the equal-state case, so a new follow-up that is already
// Cancelled but still live becomes a tombstone as well. Closing a new one as Done keeps it live,
// since the server still has to learn of it.
FollowUp close(Database& db, const QString& id, FollowUpState state, const QDateTime& now)
{
    FollowUp followUp = liveFollowUp(db, id);
    // A cancelled follow-up the server never confirmed has nothing to tell
    // it but its end: it leaves as a tombstone (the push asks the backend to
    // delete it when a create of it may have landed).
    if (followUp.isNew && state == FollowUpState::Cancelled) {
        followUp.state = FollowUpState::Cancelled;
        followUp.deletedAt = now;
        followUp.isDirty = true;
        store(db, followUp);
        return followUp;
    }
    if (followUp.state == state)
        return followUp;
    followUp.state = state;
    followUp.isDirty = true;
    store(db, followUp);
    return followUp;
}

FollowUp chase(Database& db, const QString& id, const QString& followUpOn)
{
    if (!FollowUpRules::isValidDay(followUpOn))
        throw WriteError(WriteError::Kind::InvalidDay);
    FollowUp followUp = liveFollowUp(db, id);
    // Both must match to skip the write: a Done follow-up chased to the day it already has is
    // still opened again.
    if (followUp.followUpOn == followUpOn && followUp.state == FollowUpState::Open)
        return followUp;
    followUp.followUpOn = followUpOn;
    followUp.state = FollowUpState::Open;
    followUp.isDirty = true;
    store(db, followUp);
    return followUp;
}

std::optional<FollowUpState> finishedState(const WendrilTask& task)
{
    if (task.completed)
        return FollowUpState::Done;
    if (task.canceled)
        return FollowUpState::Cancelled;
    return std::nullopt;
}

// Only the step from unfinished to finished counts. A new task saved as completed gives Done; a
// canceled task that becomes completed gives none, because it was finished before.
std::optional<FollowUpState> entersFinishedState(const std::optional<WendrilTask>& before, const WendrilTask& after)
{
    const std::optional<FollowUpState> target = finishedState(after);
    if (!target || (before && (before->completed || before->canceled)))
        return std::nullopt;
    return target;
}

// Completed is tested first, so going from neither flag to both gives Done, as in finishedState.
std::optional<FollowUpState> entersFinishedState(FinishFlags before, FinishFlags after)
{
    if (before.completed || before.canceled)
        return std::nullopt;
    if (after.completed)
        return FollowUpState::Done;
    if (after.canceled)
        return FollowUpState::Cancelled;
    return std::nullopt;
}

std::optional<FollowUp> closeIfTaskFinished(Database& db, const std::optional<WendrilTask>& before,
    const WendrilTask& after, const QDateTime& now)
{
    // The flags are compared before any query, so a save that doesn't finish the task costs no
    // read of follow-ups.
    const std::optional<FollowUpState> target = entersFinishedState(before, after);
    if (!target)
        return std::nullopt;
    return closeOpenFollowUp(db, after.id, *target, now);
}

std::optional<FollowUp> reopenClosed(Database& db, const QString& followUpId, const WendrilTask& task)
{
    // Checking for another open follow-up first keeps the undo from leaving the task with two.
    if (!canWait(task) || FollowUpQueries::open(db, task.id))
        return std::nullopt;
    std::optional<FollowUp> followUp = Records::fetchByKey<FollowUp>(db, followUpId);
    // A tombstone whose state is still Open, as tombstoneForTask can leave it, is turned down too:
    // it was deleted with its task, not closed.
    if (!followUp || followUp->taskId != task.id || followUp->state == FollowUpState::Open)
        return std::nullopt;
    followUp->state = FollowUpState::Open;
    // Clearing the deletion time brings back a follow-up that close had turned into a tombstone;
    // for the others it changes nothing.
    followUp->deletedAt.reset();
    followUp->isDirty = true;
    store(db, *followUp);
    return followUp;
}

std::optional<FollowUp> closeOpenFollowUp(Database& db, const QString& taskId, FollowUpState state, const QDateTime& now)
{
    const std::optional<FollowUp> open = FollowUpQueries::open(db, taskId);
    if (!open)
        return std::nullopt;
    // Goes through close so that a new follow-up being cancelled becomes a tombstone here as well.
    return close(db, open->id, state, now);
}

void tombstoneForTask(Database& db, const QString& taskId, const QDateTime& now)
{
    // The rows are all read before the loop starts to delete and update them.
    const std::vector<FollowUp> followUps =
        FollowUpQueries::live().filter(QStringLiteral("task_id = ?"), {taskId}).fetchAll(db);
    for (FollowUp followUp : followUps) {
        // With no chance that the server holds it, there is no deletion to push, so the row can go
        // at once.
        if (!followUp.mayExistOnServer()) {
            Records::deleteByKey<FollowUp>(db, followUp.id);
            continue;
        }
        followUp.deletedAt = now;
        followUp.isDirty = true;
        store(db, followUp);
    }
}

}  // namespace wendril::FollowUpWrites
