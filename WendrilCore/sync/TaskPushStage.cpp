/*
 * Carries local task changes to the backend, one request per row, and settles each row from the
 * reply. The order matters: repairParents fills the repair list, load copies it into the context
 * together with the dirty rows and the holds, and run then works through those rows. A row goes
 * out through createTask or pushTaskUpdate, and TaskPushRows stores the outcome in one write.
 * After the repeat-rule queue has drained, pushHeldForRepeats sends what the holds kept back.
 * Failures split two ways throughout: terminal ones are recorded against their row, passing ones
 * come back as a reason text, except in the parent repair, which only logs them.
 */
#include "sync/TaskPushStage.h"

#include "api/AwaitCall.h"
#include "api/BackendRPCClient.h"
#include "api/Endpoints.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "diagnostics/BestEffort.h"
#include "diagnostics/Logging.h"
#include "platform/Clock.h"
#include "sql/Database.h"
#include "sync/ErrorDetails.h"
#include "sync/ErrorTracker.h"
#include "sync/GoalLinkRules.h"
#include "sync/PushAccounting.h"
#include "sync/PushFailure.h"
#include "sync/PushLedger.h"
#include "sync/TaskParentRules.h"
#include "sync/TaskPushRows.h"
#include "writes/TaskDrafts.h"

namespace wendril {

namespace {

const QString createRejected = QStringLiteral("create rejected");
const QString updateRejected = QStringLiteral("update rejected");

// A task the backend must not get yet: a draft without a title, or one
// already in the trash (the draft sweep removes both in time).
bool isHeldDraft(const WendrilTask& task)
{
    return task.isHeldBlankDraft() || task.isTrashedDraft();
}

// The backend's id for a created task: the reply's "id", else its task's.
std::optional<QString> createdId(const QJsonObject& reply)
{
    // The nested task is consulted only if the top-level "id" is not a string: {"task": {"id":
    // "a1"}} gives "a1", while {"id": ""} gives none without looking further.
    QJsonValue id = reply.value(QLatin1String("id"));
    if (!id.isString()) {
        const QJsonValue task = reply.value(QLatin1String("task"));
        id = task.isObject() ? task.toObject().value(QLatin1String("id")) : QJsonValue();
    }
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    return id.toString();
}

QJsonValue textOrNull(const std::optional<QString>& text)
{
    // A missing text becomes an explicit JSON null, so the key still goes out and tells the
    // backend to hold no value; a present but empty text stays an empty string.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Tasks the task step leaves alone are left alone after the drain too.
bool skipsHeldTask(const WendrilTask& task, const TaskPushContext& context)
{
    // New rows are skipped because the pass after the drain only sends updates, and a row the
    // backend has never seen has no id there to update. The quarantine test is needed because that
    // pass selects rows by id, without the filter dirtyTasks applies.
    return context.parentRepairIds.contains(task.id) || task.isNew || task.syncQuarantinedAt
        || TaskParentRules::taskWaitsForParent(task, context.pendingParents);
}

}  // namespace

// --- Arguments of the task tools --------------------------------------------

QJsonValue TaskPushStage::isoString(const std::optional<QDateTime>& date)
{
    // An invalid date is treated like a missing one, so a malformed text never goes out.
    if (!date || !date->isValid())
        return QJsonValue::Null;
    // Converted to UTC and written in whole seconds: 10:00:00.250 at +02:00 goes out as 08:00:00Z.
    return date->toUTC().toString(Qt::ISODate);
}

// Builds a sparse update: apart from the id, a key appears only if its field is asked for, so the
// backend is not told about columns this push does not mean to change. The caller adds the goal
// link, which is not one of these fields.
QJsonObject TaskPushStage::taskUpdateParams(const WendrilTask& task, TaskSyncFields fields)
{
    QJsonObject params{{QStringLiteral("id"), task.id}};
    auto has = [&](TaskSyncFields member) { return fields.contains(member); };
    if (has(TaskSyncFields::title))
        params.insert(QStringLiteral("title"), task.title);
    if (has(TaskSyncFields::notes))
        params.insert(QStringLiteral("description"), textOrNull(task.description));
    // A default QJsonValue is null, not undefined, so turning a note back into a plain task sends
    // "task_type": null instead of dropping the key.
    if (has(TaskSyncFields::taskType))
        params.insert(QStringLiteral("task_type"), task.isNote() ? QJsonValue(QStringLiteral("note")) : QJsonValue());
    // The two flags travel as a pair even if only one bit is set, so a switch from completed to
    // canceled arrives as one consistent state.
    if (has(TaskSyncFields::completed) || has(TaskSyncFields::canceled)) {
        params.insert(QStringLiteral("completed"), task.completed);
        params.insert(QStringLiteral("canceled"), task.canceled);
    }
    if (has(TaskSyncFields::archived))
        params.insert(QStringLiteral("archived"), task.archived);
    if (has(TaskSyncFields::someday))
        params.insert(QStringLiteral("someday"), task.someday);
    if (has(TaskSyncFields::trash))
        params.insert(QStringLiteral("trashed_at"), isoString(task.trashedAt));
    if (has(TaskSyncFields::plannedAt))
        params.insert(QStringLiteral("planned_at"), isoString(task.plannedAt));
    if (has(TaskSyncFields::dueAt))
        params.insert(QStringLiteral("due_at"), isoString(task.dueAt));
    // Id and type only mean something together, so one bit covers both columns.
    if (has(TaskSyncFields::parent)) {
        params.insert(QStringLiteral("parentable_id"), textOrNull(task.parentableId));
        params.insert(QStringLiteral("parentable_type"), textOrNull(task.parentableType));
    }
    if (has(TaskSyncFields::pin)) {
        params.insert(QStringLiteral("pinned_type"), task.pinnedType ? QJsonValue(*task.pinnedType) : QJsonValue());
        params.insert(QStringLiteral("sort_index_pinned"),
            task.sortIndexPinned ? QJsonValue(*task.sortIndexPinned) : QJsonValue());
        params.insert(QStringLiteral("pinned_at"), isoString(task.pinnedAt));
    }
    if (has(TaskSyncFields::priority) && task.priority)
        params.insert(QStringLiteral("priority"), *task.priority);
    if (has(TaskSyncFields::state) && task.stateId)
        params.insert(QStringLiteral("state_id"), *task.stateId);
    return params;
}

// Sends no id, as the backend assigns one and createdId reads it from the reply. The set of fields
// here has to agree with the defaults createdState resets in TaskPushRows: a field that is neither
// sent nor reset there would be marked as delivered.
QJsonObject TaskPushStage::taskCreateParams(const WendrilTask& task, const GoalLinkPush& link)
{
    QJsonObject params{
        {QStringLiteral("title"), task.title},
        {QStringLiteral("description"), textOrNull(task.description)},
        {QStringLiteral("planned_at"), isoString(task.plannedAt)},
        {QStringLiteral("due_at"), isoString(task.dueAt)},
        {QStringLiteral("parentable_id"), textOrNull(task.parentableId)},
        {QStringLiteral("parentable_type"), textOrNull(task.parentableType)},
        {QStringLiteral("archived"), task.archived},
    };
    if (task.priority)
        params.insert(QStringLiteral("priority"), *task.priority);
    if (task.stateId)
        params.insert(QStringLiteral("state_id"), *task.stateId);
    if (task.isNote())
        params.insert(QStringLiteral("task_type"), QStringLiteral("note"));
    // The sends flag, not the presence of a goal id, decides whether the key goes out.
    if (link.sends)
        params.insert(QStringLiteral("goal_id"), textOrNull(link.goalId));
    return params;
}

// --- The stage ----------------------------------------------------------------

TaskPushStage::TaskPushStage(SyncServices services, TaskRemoteWriting& tools, PushAccounting& accounting, Hooks hooks)
    : services_(services), tools_(tools), accounting_(accounting), hooks_(std::move(hooks))
{
}

const QString& TaskPushStage::kind() const
{
    return PushKinds::tasks;
}

QCoro::Task<> TaskPushStage::repairParents()
{
    // Homeless rows go under the Inbox pillar and start a fresh count.
    bestEffort(logSync, "Filing homeless tasks under the Inbox", [&] {
        const QStringList filed =
            services_.db.dbWriter().write([](Database& db) { return TaskDrafts::fileBlankParentsUnderInbox(db); });
        // The failure counts are cleared only after the write has returned, for just the rows it
        // filed.
        for (const QString& id : filed)
            accounting_.clearRowTerminalFailures(id);
    });

    // Emptied before the read, so that a failed read leaves no ids from an earlier push to be
    // repaired again or skipped by the task step.
    repairIds_.clear();
    bestEffort(logSync, "Reading the tasks whose parent needs repair", [&] {
        repairIds_ = services_.db.dbWriter().read([](Database& db) { return TaskDrafts::blankParentRowsOnServer(db); });
    });
    // The loop walks a copy, because each repair suspends and the member could be refilled before
    // the loop resumes.
    const QStringList ids = repairIds_;
    for (const QString& id : ids) {
        QCoro::Task<> repair = repairParentFromServer(id);
        co_await repair;
    }
}

// Takes the snapshot run works from. It has to follow repairParents, whose ids it copies, so that
// rows under repair are not also pushed by the task step.
void TaskPushStage::load(GoalModelSupport support)
{
    TaskPushContext context;
    context.support = support;
    tasks_ = services_.db.dbWriter().read([&](Database& db) { return TaskPushRows::dirtyTasks(db, context.support); });
    context.unsyncedGoalIds = services_.db.dbWriter().read([](Database& db) { return TaskPushRows::unsyncedGoalIds(db); });
    context.pendingParents = services_.db.dbWriter().read([](Database& db) { return TaskParentRules::pendingParentIds(db); });
    holds_ = services_.db.dbWriter().read([](Database& db) { return RecurrenceOpQueue::holds(db); });
    context.parentRepairIds = QSet<QString>(repairIds_.begin(), repairIds_.end());
    context_ = std::move(context);
    // Starts empty for each load; pushTask adds the rows it pushes under a hold.
    heldIds_.clear();
}

QCoro::Task<std::optional<QString>> TaskPushStage::run(PushContext)
{
    // Takes the rows out of the member, so a second run without a new load has nothing to send.
    std::vector<WendrilTask> tasks = std::exchange(tasks_, {});
    std::optional<QString> failure;
    for (WendrilTask& task : tasks) {
        QCoro::Task<std::optional<QString>> push = pushTask(std::move(task));
        // One failing task does not stop the rest, and the last reason wins: if the second of
        // three tasks times out and the third succeeds, the second's reason is returned.
        if (std::optional<QString> reason = co_await push)
            failure = std::move(reason);
    }
    co_return failure;
}

QCoro::Task<std::optional<QString>> TaskPushStage::pushTask(WendrilTask task)
{
    const TaskPushContext& context = context_;
    // These rows are left untouched and dirty, so a later push considers them again. A task whose
    // pillar or project is still pending would otherwise name a home the backend does not know.
    if (isHeldDraft(task) || context.parentRepairIds.contains(task.id)
        || TaskParentRules::taskWaitsForParent(task, context.pendingParents))
        co_return std::nullopt;

    std::optional<QString> failure;
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and recording a terminal failure has to be awaited.
    std::exception_ptr error;
    try {
        if (task.isNew) {
            QCoro::Task<std::optional<QString>> create = createTask(task);
            failure = co_await create;
        } else {
            // No value means no hold, so all pending fields may go; a value is the subset that may
            // go now. Only rows with such a limit are remembered as held.
            const std::optional<TaskSyncFields> allowed = holds_.allowed(task);
            if (allowed)
                heldIds_.insert(task.id);
            QCoro::Task<> update = pushTaskUpdate(task, allowed, context.support, context.unsyncedGoalIds);
            co_await update;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return failure;
    // A terminal failure is recorded against the row and leaves the returned reason empty, so one
    // bad task does not make the whole step report a failure. Any other error becomes the reason.
    if (PushFailure::isTerminal(error)) {
        QCoro::Task<> record = accounting_.recordTerminalRowFailure(task.id, TerminalFailure::of(error));
        co_await record;
    } else {
        failure = ErrorTracker::reason(error);
    }
    qCCritical(logSync, "Push failed for task %s: %s", qUtf8Printable(task.id), qUtf8Printable(ErrorDetails::of(error).message));
    co_return failure;
}

QCoro::Task<std::optional<QString>> TaskPushStage::createTask(WendrilTask task)
{
    const TaskPushContext& context = context_;
    // The true argument marks a create, as opposed to the false that pushTaskUpdate passes. The
    // unsynced goal ids go along so that the rule can take into account goals the backend does not
    // have yet.
    const GoalLinkPush link =
        GoalLinkRules::goalLinkPush(task.goalId, task.goalIdDirty, true, context.unsyncedGoalIds, context.support);
    const QJsonObject params = taskCreateParams(task, link);
    QCoro::Task<QJsonObject> call =
        awaitTool([this, params](MCPCompletion completion) { return tools_.createTask(params, std::move(completion)); }, services_.guard);
    const QJsonObject reply = co_await call;

    const std::optional<QString> newId = createdId(reply);
    // The id is checked before the refusal: a reply that names one means the backend holds the
    // task, and the row must move to that id. A refusal is recorded as terminal; a reply with
    // neither is a passing failure, and the row stays new.
    if (!newId) {
        if (MCPClient::toolRefusal(reply)) {
            QCoro::Task<> record = accounting_.recordTerminalRowFailure(task.id, TerminalFailure::refusal(reply, createRejected));
            co_await record;
            co_return std::nullopt;
        }
        co_return QStringLiteral("create returned no id");
    }

    const std::optional<TaskParent> serverParent = TaskParentRules::responseTaskParent(reply);
    const QDateTime now = services_.clock.now();
    // Settles against the task as it was sent, not as it is now; settleCreate reads the current
    // row itself to find edits made during the request. An error thrown here reaches the handler
    // in pushTask.
    services_.db.dbWriter().write(
        [&](Database& db) { TaskPushRows::settleCreate(db, task, link, serverParent, *newId, now); });
    // Called after the write, so whoever follows the change of id finds the row under the new one.
    // The hook is optional.
    if (hooks_.taskRekeyed)
        hooks_.taskRekeyed(task.id, *newId);
    // Earlier failures were recorded under the local id, so that is the id to clear.
    accounting_.clearRowTerminalFailures(task.id);
    co_return std::nullopt;
}

// The task is taken by value, so the copy lives in the coroutine across the request and still
// shows exactly what was sent when settleUpdate compares it with the row. Errors are left to the
// caller; a refusal is recorded here and ends the update without settling, so the row keeps its
// dirty bits.
QCoro::Task<> TaskPushStage::pushTaskUpdate(
    WendrilTask task, std::optional<TaskSyncFields> allowed, GoalModelSupport support, QSet<QString> unsyncedGoalIds)
{
    TaskSyncFields fields = task.pendingSyncFields();
    // With title and due date pending and only title allowed, title alone goes out. The due date
    // keeps its bit, because the settle below is given the reduced set too.
    if (allowed)
        fields = fields & *allowed;
    const GoalLinkPush link = GoalLinkRules::goalLinkPush(task.goalId, task.goalIdDirty, false, unsyncedGoalIds, support);
    // Nothing may go now, either because a hold blocks all pending fields or because the goal link
    // has to wait. No request is made and the row stays dirty.
    if (fields.isEmpty() && !link.sends)
        co_return;

    QJsonObject params = taskUpdateParams(task, fields);
    if (link.sends)
        params.insert(QStringLiteral("goal_id"), textOrNull(link.goalId));
    QCoro::Task<QJsonObject> call =
        awaitTool([this, params](MCPCompletion completion) { return tools_.updateTask(params, std::move(completion)); }, services_.guard);
    const QJsonObject reply = co_await call;

    if (MCPClient::toolRefusal(reply)) {
        QCoro::Task<> record = accounting_.recordTerminalRowFailure(task.id, TerminalFailure::refusal(reply, updateRejected));
        co_await record;
        co_return;
    }
    noteUnconfirmedReply(QStringLiteral("update_task"), task.id, reply);
    accounting_.clearRowTerminalFailures(task.id);
    const std::optional<TaskParent> serverParent = TaskParentRules::responseTaskParent(reply);
    services_.db.dbWriter().write([&](Database& db) { TaskPushRows::settleUpdate(db, task, fields, link, serverParent); });
}

QCoro::Task<std::optional<QString>> TaskPushStage::pushUpdateIsolated(
    WendrilTask task, std::optional<TaskSyncFields> allowed, GoalModelSupport support, QSet<QString> unsyncedGoalIds)
{
    // Kept aside because the task is moved into the update below, while the failure paths still
    // need its id.
    const QString taskId = task.id;
    std::exception_ptr error;
    try {
        QCoro::Task<> update = pushTaskUpdate(std::move(task), allowed, support, std::move(unsyncedGoalIds));
        co_await update;
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return std::nullopt;
    qCCritical(logSync, "Push failed for task %s: %s", qUtf8Printable(taskId), qUtf8Printable(ErrorDetails::of(error).message));
    // A terminal failure is stored against the row and hidden from the caller; only a passing one
    // is returned.
    if (PushFailure::isTerminal(error)) {
        QCoro::Task<> record = accounting_.recordTerminalRowFailure(taskId, TerminalFailure::of(error));
        co_await record;
        co_return std::nullopt;
    }
    co_return ErrorTracker::reason(error);
}

void TaskPushStage::noteUnconfirmedReply(const QString& tool, const QString& taskId, const QJsonObject& reply)
{
    // The backend's contract takes a reply without "success" as done; say
    // so once per task, in case a backend starts answering differently.
    if (reply.value(QLatin1String("success")).isBool() || loggedUnconfirmedReplies_.contains(taskId))
        return;
    loggedUnconfirmedReplies_.insert(taskId);
    qCWarning(logSync, "%s answered for task %s without \"success\"; taking it as done", qUtf8Printable(tool),
        qUtf8Printable(taskId));
}

// --- Parent repair ----------------------------------------------------------

QCoro::Task<> TaskPushStage::repairParentFromServer(QString taskId)
{
    // Repairs one task in three steps: fetch the server's copy, merge it into the local row under
    // the Inbox, then send the new home. Each step ends the repair if it fails, and nothing is
    // reported to the caller beyond the log and the recorded failures.
    std::optional<QString> inboxId;
    bestEffort(logSync, "Reading the Inbox pillar for a parent repair", [&] {
        inboxId = services_.db.dbWriter().read([](Database& db) { return TaskDrafts::inboxFolderId(db); });
    });
    // Without an Inbox there is no home to give the task, so the row is left as it is.
    if (!inboxId)
        co_return;

    std::optional<WendrilTask> serverCopy;
    std::exception_ptr fetchError;
    try {
        QCoro::Task<DataWrapper<WendrilTask>> call = awaitCall(services_.api, APIEndpoints::fetchTask(taskId), services_.guard);
        serverCopy = (co_await call).data;
    } catch (...) {
        fetchError = std::current_exception();
    }
    if (fetchError) {
        // Only a clear "not found" quarantines the row. Any other error, such as a lost
        // connection, says nothing about whether the task exists, so the row is left alone.
        if (APIError::isNotFound(fetchError)) {
            const QDateTime now = services_.clock.now();
            bestEffort(logSync, "Quarantining a task the backend does not have", [&] {
                services_.db.dbWriter().write([&](Database& db) { TaskPushRows::quarantineMissingTask(db, taskId, now); });
            });
        } else {
            qCCritical(logSync, "Parent repair for %s waits: fetching the server copy failed: %s",
                qUtf8Printable(taskId), qUtf8Printable(ErrorDetails::of(fetchError).message));
        }
        co_return;
    }

    std::optional<WendrilTask> toSend;
    try {
        const QDateTime now = services_.clock.now();
        // Unlike taskRekeyed, this hook is called without a test, so it has to be set before any
        // repair runs.
        const Calendar userCalendar = hooks_.calendar();
        toSend = services_.db.dbWriter().write([&](Database& db) {
            return TaskPushRows::fileServerCopyUnderInbox(db, taskId, *serverCopy, *inboxId, now, userCalendar);
        });
    } catch (...) {
        qCCritical(logSync, "Parent repair for %s failed locally: %s", qUtf8Printable(taskId),
            qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
        co_return;
    }
    // The merge has landed, so old failures no longer describe this row. Clearing them before the
    // request means a refusal below starts a new count.
    accounting_.clearRowTerminalFailures(taskId);
    // Empty if the server already files the task under the Inbox, or if the row was deleted during
    // the fetch.
    if (!toSend)
        co_return;

    // Only the home goes out here; the row's other edits wait for the task
    // step of a later push.
    const QJsonObject params = taskUpdateParams(*toSend, TaskSyncFields::parent);
    std::exception_ptr pushError;
    try {
        QCoro::Task<QJsonObject> call = awaitTool(
            [this, params](MCPCompletion completion) { return tools_.updateTask(params, std::move(completion)); }, services_.guard);
        const QJsonObject reply = co_await call;
        if (MCPClient::toolRefusal(reply)) {
            QCoro::Task<> record = accounting_.recordTerminalRowFailure(taskId, TerminalFailure::refusal(reply, updateRejected));
            co_await record;
            co_return;
        }
        const std::optional<TaskParent> serverParent = TaskParentRules::responseTaskParent(reply);
        // Settles the parent bit alone. GoalLinkPush::omit() states that no goal link was sent, so
        // a pending link keeps its flag along with the other edits.
        services_.db.dbWriter().write([&](Database& db) {
            TaskPushRows::settleUpdate(db, *toSend, TaskSyncFields::parent, GoalLinkPush::omit(), serverParent);
        });
    } catch (...) {
        pushError = std::current_exception();
    }
    if (!pushError)
        co_return;
    // A passing error is only logged. The merge left the parent bit set, so the new home is still
    // pending and can go out with a later push.
    if (PushFailure::isTerminal(pushError)) {
        QCoro::Task<> record = accounting_.recordTerminalRowFailure(taskId, TerminalFailure::of(pushError));
        co_await record;
    }
    qCCritical(logSync, "Parent push for %s failed: %s", qUtf8Printable(taskId), qUtf8Printable(ErrorDetails::of(pushError).message));
}

// --- Tasks held back by queued edits --------------------------------------------

QCoro::Task<std::optional<QString>> TaskPushStage::pushHeldForRepeats(QSet<QString> ids, TaskPushContext context)
{
    if (ids.isEmpty())
        co_return std::nullopt;

    std::vector<WendrilTask> tasks;
    RecurrenceOpQueue::Holds holds;
    try {
        // Rows and holds come from the same read, so each limit belongs to the row state it is
        // applied to. The holds are read afresh, as those kept by load date from before the drain.
        std::tie(tasks, holds) = services_.db.dbWriter().read([&](Database& db) {
            QStringList marks;
            Arguments arguments;
            for (const QString& id : ids) {
                // One placeholder per id, bound in the same order: three ids give "?, ?, ?".
                marks << QStringLiteral("?");
                arguments.push_back(id);
            }
            std::vector<WendrilTask> dirty = Records::fetchAll<WendrilTask>(db,
                QStringLiteral("WHERE id IN (%1) AND (is_dirty = 1 OR goal_id_dirty = 1)").arg(marks.join(QLatin1String(", "))),
                arguments);
            return std::pair(std::move(dirty), RecurrenceOpQueue::holds(db));
        });
    } catch (...) {
        co_return std::nullopt;
    }

    // A task whose edit went out is free now and pushes everything; one still
    // held pushes only what its edit allows.
    std::optional<QString> lastFailure;
    for (const WendrilTask& task : tasks) {
        // Judged by the context passed in, so this pass leaves alone the same repaired and waiting
        // tasks as the task step did.
        if (skipsHeldTask(task, context))
            continue;
        QCoro::Task<std::optional<QString>> push =
            pushUpdateIsolated(task, holds.allowed(task), context.support, context.unsyncedGoalIds);
        const std::optional<QString> failure = co_await push;
        // As in run, a later failure replaces an earlier one and a success does not erase it.
        if (failure)
            lastFailure = failure;
    }
    co_return lastFailure;
}

}  // namespace wendril
