// The guards every tool runs before it changes anything, and the runners its
// writes go through.

#include "pemmo/ToolExecutorParts.h"

#include "stores/GoalStore.h"

#include "coding/Records.h"
#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "viewlogic/ContainerHistory.h"
#include "writetools/GoalTools.h"
#include "writetools/ToolOutput.h"

namespace wendril {

namespace {

// One read; a read that fails answers false.
bool readsTrue(DatabaseManager& db, const std::function<bool(Database&)>& test)
{
    try {
        return db.dbWriter().read([&](Database& database) { return test(database); });
    } catch (...) {
        // Callers can't tell a failed read from a missing row, so requireExisting and
        // parentExistsError answer "not_found" in both cases.
        return false;
    }
}

// Returns nothing when the row exists, otherwise a finished error answer that a tool can hand back
// as it is. The entity word serves both messages: "task" gives "Missing task_id." and "No task
// found with id 7."
std::optional<QString> requireExisting(
    DatabaseManager& db, const QString& entity, const QString& id, const std::function<bool(Database&)>& exists)
{
    // Comes first so that an empty id is reported as a bad argument without a database read.
    if (id.isEmpty())
        return AIToolExecutor::toolError(QStringLiteral("Missing %1_id.").arg(entity), QStringLiteral("validation"), false);
    if (readsTrue(db, exists))
        return std::nullopt;
    return AIToolExecutor::toolError(
        QStringLiteral("No %1 found with id %2.").arg(entity, id), QStringLiteral("not_found"), false);
}

}  // namespace

QCoro::Task<std::optional<QString>> AIToolExecutor::requireExistingTask(QString id)
{
    // Presence of the row is the whole test here; no deletion mark is looked at, unlike for goals.
    // The lambda may hold id by reference because it runs before requireExisting returns.
    co_return requireExisting(db_, QStringLiteral("task"), id,
        [&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id).has_value(); });
}

QCoro::Task<std::optional<QString>> AIToolExecutor::requireExistingGoal(QString id)
{
    co_return requireExisting(db_, QStringLiteral("goal"), id, [&](Database& db) {
        const std::optional<Goal> goal = Records::fetchByKey<Goal>(db, id);
        // A goal marked as deleted still has a row but counts as not existing.
        return goal && !goal->deletedAt;
    });
}

// Checks that the container can take a child: it must be live and of the given type. The type also
// picks the word in the message, where anything but "Project" is called a pillar.
QCoro::Task<std::optional<QString>> AIToolExecutor::parentExistsError(QString id, QString type)
{
    if (readsTrue(db_, [&](Database& db) { return ContainerHistory::isLiveContainer(db, id, type); }))
        co_return std::nullopt;
    const QString kind = type == QStringLiteral("Project") ? QStringLiteral("project") : QStringLiteral("pillar");
    co_return toolError(QStringLiteral("No %1 with id %2.").arg(kind, id), QStringLiteral("not_found"), false);
}

QString AIToolExecutor::resolvedGoalId(const QString& id) const
{
    // Re-keyed goal ids are redirected by the goal store; without one the id
    // is used as given.
    return goalStoreRef ? goalStoreRef->idRedirects().resolve(id) : id;
}

// Decides whether something may be linked to this goal. The rule itself sits in linkRejection;
// this function loads the goal and turns a reason into a tool error.
QCoro::Task<std::optional<QString>> AIToolExecutor::goalLinkError(QString goalId)
{
    std::optional<Goal> goal;
    try {
        goal = db_.dbWriter().read([&](Database& db) { return Records::fetchByKey<Goal>(db, goalId); });
    } catch (...) {
        // A failed read is treated as a missing goal, so linkRejection decides that case as well.
        goal.reset();
    }
    const std::optional<QString> reason = PemmoGoalToolInput::linkRejection(goalId, goal);
    if (!reason)
        co_return std::nullopt;
    // Sets the error code only: a missing or deleted goal is "not_found", while a live goal that
    // was refused is "validation".
    const bool gone = !goal || goal->deletedAt;
    co_return toolError(*reason, gone ? QStringLiteral("not_found") : QStringLiteral("validation"), false);
}

TaskWrites::Result AIToolExecutor::Private::taskResult(AIToolExecutor& executor,
    const std::function<stores::TaskStore::TaskResult(stores::TaskStore&)>& viaStore,
    const std::function<TaskWrites::Change(Database&)>& direct)
{
    // The pointer is null once the store is gone. While it exists, the change must go through it
    // rather than around it, and the result of viaStore is passed back out of the undo guard.
    if (stores::TaskStore* store = executor.taskStoreRef.data())
        return store->writes().withoutUndoRecording([&] { return viaStore(*store); });
    return TaskWrites::run(executor.db_.dbWriter(), direct);
}

QString AIToolExecutor::Private::taskTool(AIToolExecutor& executor,
    const std::function<stores::TaskStore::TaskResult(stores::TaskStore&)>& viaStore,
    const std::function<TaskWrites::Change(Database&)>& direct)
{
    // Both routes give the same result type, so the JSON has one form whichever ran.
    return TaskToolOutput::json(taskResult(executor, viaStore, direct), calendar(executor).timeZone());
}

// One function serves both routes here, since the store accepts a plain database change for the
// day plan. Errors pass through either route to the caller, which has to catch them.
DayPlanWrites::Change AIToolExecutor::Private::dayPlanWrite(
    AIToolExecutor& executor, const std::function<DayPlanWrites::Change(Database&)>& write)
{
    if (stores::TaskStore* store = executor.taskStoreRef.data())
        return store->writes().withoutUndoRecording([&] { return store->writes().dayPlanChange(write); });
    return executor.db_.dbWriter().write([&](Database& db) { return write(db); });
}

}  // namespace wendril
