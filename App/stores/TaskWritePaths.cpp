/*
 * Runs caller-supplied bodies inside the writer's transactions and turns the outcome into undo
 * records, listener calls, log lines and returned values. A body only sees the database; recording
 * and announcing wait until the write has returned, so a write that throws leaves no undo step and
 * reports no placement. Task changes and day-plan changes take separate paths, because a
 * placement's listener may add writes that belong to the same undo step. The suspension flag
 * silences both the undo history and the listeners, while the failure scope count decides whether
 * a failure is told at once or held until the outermost scope ends.
 */
#include "stores/TaskWritePaths.h"

#include "stores/StoreSupport.h"

#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "models/ActivityLog.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"

#include <QLoggingCategory>
#include <QUuid>

#include <utility>

namespace wendril::stores {

namespace {

// The failure being handled as a write error: a write's own unchanged, any
// other as `WriteError::unexpected` sorts it. Only inside a catch block.
WriteError currentFailure()
{
    // A bare throw raises the exception now being handled again, so its type can be sorted here;
    // with none active it would end the program through std::terminate.
    try {
        throw;
    } catch (const WriteError& error) {
        return error;
    } catch (...) {
        return WriteError::unexpected();
    }
}

}  // namespace

TaskWritePaths::TaskWritePaths(DatabaseManager& db, TaskActionHistory* undoHistory, const Clock& clock,
    const std::function<Calendar()>& calendar, Feedback feedback)
    : db_(db), clock_(clock), calendar_(calendar), undoHistory_(undoHistory), feedback_(std::move(feedback))
{
}

void TaskWritePaths::setUndoRecordingSuspended(bool suspended)
{
    // Setting the same value again emits nothing. The flag changes before the signal, so a
    // directly connected slot already sees the new state.
    if (undoRecordingSuspended_ == suspended)
        return;
    undoRecordingSuspended_ = suspended;
    Q_EMIT undoRecordingSuspendedChanged(suspended);
}

void TaskWritePaths::record(const TaskPairs& pairs, const QHash<QString, QString>& closedFollowUps)
{
    if (!undoRecordingSuspended_ && undoHistory_ && !pairs.empty())
        undoHistory_->record(pairs, closedFollowUps);
}

namespace {

// Maps the changed task's id to the id of the follow-up its write closed, so the history receives
// both together. An unchanged write adds nothing, even if it names a follow-up.
void noteClosedFollowUp(QHash<QString, QString>& closed, const TaskWrites::Change& change)
{
    if (change.changed && change.closedFollowUpId)
        closed.insert(change.after.id, *change.closedFollowUpId);
}

}  // namespace

TaskWritePaths::TaskResult TaskWritePaths::taskWrite(const TaskBody& body)
{
    try {
        TaskWrites::Change change = db_.dbWriter().write([&](Database& db) { return body(db); });
        QHash<QString, QString> closed;
        noteClosedFollowUp(closed, change);
        record(change.undoPairs(), closed);
        return change;
    } catch (const WriteError& error) {
        // A refusal, as opposed to a database failure, is an ordinary outcome: it is logged as
        // information and returned, but the failure listener is not called.
        if (!error.isDatabaseFailure()) {
            qCInfo(logStores).noquote() << QStringLiteral("TaskStore write not made: %1").arg(error.reason());
            return error;
        }
        logStoreError("TaskStore write error", error.reason());
        announceFailed(error);
        return error;
    } catch (const std::exception& error) {
        logStoreError("TaskStore write error", std::current_exception());
        const WriteError failed = WriteError::unexpected();
        announceFailed(failed);
        return failed;
    }
}

// Lets a failed write throw on to planWriteOrError, which logs and announces it; recordPlacement
// is then never reached.
DayPlanWrites::Change TaskWritePaths::dayPlanChange(const PlanBody& body)
{
    DayPlanWrites::Change change = db_.dbWriter().write([&](Database& db) { return body(db); });
    recordPlacement(change.undoPairs());
    return change;
}

std::optional<DayPlanWrites::Change> TaskWritePaths::planWrite(const PlanBody& body)
{
    std::variant<DayPlanWrites::Change, WriteError> result = planWriteOrError(body);
    if (auto* change = std::get_if<DayPlanWrites::Change>(&result))
        return std::move(*change);
    return std::nullopt;
}

std::variant<DayPlanWrites::Change, WriteError> TaskWritePaths::planWriteOrError(const PlanBody& body)
{
    try {
        return dayPlanChange(body);
    } catch (const WriteError& error) {
        logStoreError("TaskStore day plan write error", std::current_exception());
        announceFailed(error);
        return error;
    } catch (...) {
        logStoreError("TaskStore day plan write error", std::current_exception());
        const WriteError failed = WriteError::unexpected();
        announceFailed(failed);
        return failed;
    }
}

void TaskWritePaths::recordPlacement(const TaskPairs& pairs)
{
    if (!undoHistory_) {
        announcePlaced(pairs);
        return;
    }
    // What the listener records joins the placement's undo step.
    undoHistory_->grouped([&] {
        record(pairs);
        announcePlaced(pairs);
    });
}

void TaskWritePaths::announcePlaced(const TaskPairs& pairs)
{
    if (undoRecordingSuspended_ || !onPlaced)
        return;
    QStringList placed;
    for (const auto& [before, after] : pairs) {
        if (!after.pinnedType)
            continue;
        // Moving a task from one day's section to the same section on another day counts, since
        // plannedAt differs; a new position within the same section and day does not. A task left
        // without a section was skipped above.
        if (after.pinnedType != before.pinnedType || after.plannedAt != before.plannedAt)
            placed << after.id;
    }
    if (!placed.isEmpty())
        onPlaced(placed);
}

int TaskWritePaths::batchTaskWrite(
    const QStringList& ids, const std::function<TaskWrites::Change(Database&, const QString&)>& body)
{
    TaskPairs pairs;
    QHash<QString, QString> closed;
    try {
        db_.dbWriter().write([&](Database& db) {
            for (const QString& id : ids) {
                // The inner catch keeps one refused task from ending the batch: with A, B and C
                // where B is refused, A and C are still written and share one undo step. A
                // database failure is rethrown through the writer instead, so the whole batch
                // returns 0 and the collected pairs are dropped.
                try {
                    const TaskWrites::Change change = body(db, id);
                    const TaskPairs own = change.undoPairs();
                    pairs.insert(pairs.end(), own.begin(), own.end());
                    noteClosedFollowUp(closed, change);
                } catch (const WriteError& error) {
                    if (error.isDatabaseFailure())
                        throw;
                    qCInfo(logStores).noquote()
                        << QStringLiteral("TaskStore batch skipped %1: %2").arg(id, error.reason());
                }
            }
        });
    } catch (...) {
        // The return here also keeps pairs gathered before the failure from reaching the undo
        // history.
        logStoreError("TaskStore batch write error", std::current_exception());
        announceFailed(currentFailure());
        return 0;
    }
    record(pairs, closed);
    return int(pairs.size());
}

int TaskWritePaths::batchPlanWrite(
    const QStringList& ids, const std::function<std::optional<DayPlanWrites::Change>(Database&, const QString&)>& body)
{
    TaskPairs pairs;
    try {
        db_.dbWriter().write([&](Database& db) {
            for (const QString& id : ids) {
                try {
                    if (const std::optional<DayPlanWrites::Change> change = body(db, id)) {
                        const TaskPairs own = change->undoPairs();
                        pairs.insert(pairs.end(), own.begin(), own.end());
                    }
                } catch (const WriteError& error) {
                    // A task that is not there is skipped without a word.
                    if (error.kind() != WriteError::Kind::TaskNotFound && error.kind() != WriteError::Kind::NotFound)
                        throw;
                }
            }
        });
    } catch (...) {
        logStoreError("TaskStore batch day plan write error", std::current_exception());
        announceFailed(currentFailure());
        return 0;
    }
    recordPlacement(pairs);
    return DayPlanWrites::changedTaskCount(pairs, ids);
}

// Acts only when the write really turned the task completed; reopening or an unchanged write
// passes through silently. It hands back the caller's own reference, so a temporary result must
// not be kept beyond the full expression.
const TaskWritePaths::TaskResult& TaskWritePaths::completionFeedback(const TaskResult& result)
{
    const auto* change = std::get_if<TaskWrites::Change>(&result);
    if (!change || !change->changed || !change->after.completed)
        return result;
    if (feedback_.playCompletion)
        feedback_.playCompletion();
    if (feedback_.analytics)
        feedback_.analytics->trackTaskCompleted(change->after.id, std::nullopt, false);
    announceEnded(change->after.id);
    return result;
}

void TaskWritePaths::announceEnded(const QString& taskId)
{
    if (!undoRecordingSuspended_ && onEnded)
        onEnded(taskId);
}

void TaskWritePaths::announceFailed(const WriteError& error)
{
    if (undoRecordingSuspended_ || !onFailed || !error.isDatabaseFailure())
        return;
    // Within a scope only the first failure is kept, so a run of failing writes calls the listener
    // once. Failures during suspension were already dropped above and are not held.
    if (failureScopes_ > 0) {
        if (!heldFailure_)
            heldFailure_ = error;
        return;
    }
    onFailed(error);
}

void TaskWritePaths::endFailureScope()
{
    // Each call must match one opened scope. With two nested scopes the inner end takes the count
    // from 2 to 1 and returns; the outer end reaches 0 and delivers what was held.
    if (--failureScopes_ > 0 || !heldFailure_)
        return;
    // Emptied before the listener is called, so a failure raised from inside it is not mixed up
    // with this one.
    const WriteError held = *std::exchange(heldFailure_, std::nullopt);
    if (onFailed)
        onFailed(held);
}

void TaskWritePaths::announceTitledWaiting(const QString& taskId, bool wasWaiting)
{
    if (!undoRecordingSuspended_ && onTitledWaiting)
        onTitledWaiting(taskId, wasWaiting);
}

// Writes the history row in a transaction of its own, with no undo record. A failure is logged and
// announced but not returned, so the caller cannot tell that the row is absent.
void TaskWritePaths::logActivity(const QString& taskId, const QString& action, const QString& actor,
    const QString& context, const std::optional<QString>& details)
{
    ActivityLog entry;
    // This device's history rows carry the platform's upper-case UUID text.
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    entry.taskId = taskId;
    entry.action = action;
    entry.actor = actor;
    entry.context = context;
    entry.details = details;
    entry.timestamp = clock_.now();
    entry.isSynced = false;
    try {
        db_.dbWriter().write([&](Database& db) { Records::insert(db, entry); });
    } catch (const std::exception& error) {
        logStoreError("TaskStore ActivityLog write error", std::current_exception());
        announceFailed(WriteError::unexpected());
    }
}

WriteOrigin TaskWritePaths::origin(const QString& actor) const
{
    return {actor, ActivityLog::Context::manual, clock_.now()};
}

QDateTime TaskWritePaths::today() const
{
    // Both the clock and the calendar are asked on every call, so the day follows a change in
    // either.
    return DayNavigation::activeDay(clock_.now(), calendar_());
}

}  // namespace wendril::stores
