/*
 * Both coroutines finish without suspending or using their arguments: one returns a default
 * BatchResult, the other the deleted() outcome.
 */
#include "sync/SyncEngine.h"

#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "database/DatabaseManager.h"
#include "diagnostics/BestEffort.h"
#include "diagnostics/Logging.h"
#include "sync/ErrorDetails.h"
#include "sync/GoalLinkRules.h"
#include "sync/RecurrenceOpQueue.h"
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
    QJsonValue id = reply.value(QLatin1String("id"));
    if (!id.isString()) {
        const QJsonValue task = reply.value(QLatin1String("task"));
        id = task.isObject() ? task.toObject().value(QLatin1String("id")) : QJsonValue();
    }
    // An empty id counts as none, so createTask cannot rekey a row to an empty string.
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    return id.toString();
}

// Keeps the key in the arguments with an explicit null when there is no text; an empty string
// stays an empty string.
QJsonValue textOrNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

}  // namespace

// --- Arguments of the task tools --------------------------------------------

QJsonValue SyncEngine::isoString(const std::optional<QDateTime>& date)
{
    // A missing date and an invalid one both go out as null.
    if (!date || !date->isValid())
        return QJsonValue::Null;
    // Converted to UTC and written without milliseconds: 14:30:05.250 at UTC+2 has the time part
    // 12:30:05Z.
    return date->toUTC().toString(Qt::ISODate);
}

// Builds a partial update: a key is present only when its field is in `fields`, so anything left
// out is not mentioned to the backend. The goal link is not handled here; pushTaskUpdate adds it.
QJsonObject SyncEngine::taskUpdateParams(const WendrilTask& task, TaskSyncFields fields)
{
    QJsonObject params{{QStringLiteral("id"), task.id}};
    auto has = [&](TaskSyncFields member) { return fields.contains(member); };
    if (has(TaskSyncFields::title))
        params.insert(QStringLiteral("title"), task.title);
    if (has(TaskSyncFields::notes))
        params.insert(QStringLiteral("description"), textOrNull(task.description));
    // A task that is not a note sends null, which is how a note turned back into a task goes out.
    if (has(TaskSyncFields::taskType))
        params.insert(QStringLiteral("task_type"), task.isNote() ? QJsonValue(QStringLiteral("note")) : QJsonValue());
    // The two flags travel as a pair: a change to either sends both current values.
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
    // Id and type together name the parent, so one is not sent without the other.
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
    // Priority and state are left out when the task has none, whereas dates, notes and parent send
    // null.
    if (has(TaskSyncFields::priority) && task.priority)
        params.insert(QStringLiteral("priority"), *task.priority);
    if (has(TaskSyncFields::state) && task.stateId)
        params.insert(QStringLiteral("state_id"), *task.stateId);
    return params;
}

// Unlike an update, a create names its basic fields even when they are null. Priority, state, type
// and goal are added only when there is something to send.
QJsonObject SyncEngine::taskCreateParams(const WendrilTask& task, const GoalLinkPush& link)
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
    // `sends` and `goalId` are separate: a link that sends without a goal id puts an explicit null
    // in the arguments.
    if (link.sends)
        params.insert(QStringLiteral("goal_id"), textOrNull(link.goalId));
    return params;
}

// --- The push ---------------------------------------------------------------

QCoro::Task<> SyncEngine::pushDirty()
{
    // Gathers the failure reasons of the whole push. It is handed to recordPushCycle at the end
    // and also before either rethrow below, so reasons filed up to then are not lost.
    PushLedger ledger;
    // One timestamp serves the purge and the repeat drain; the quarantine refresh reads the clock
    // again, because the awaits in between take time.
    const QDateTime now = clock();

    try {
        db_.dbWriter().write([&](Database& db) { TaskDrafts::purgeDeadLitter(db, now); });
    } catch (...) {
        recordPushCycle(ledger);
        throw;
    }

    // Homeless rows go under the Inbox pillar and start a fresh count.
    bestEffort(logSync, "Filing homeless tasks under the Inbox", [&] {
        const QStringList filed = db_.dbWriter().write([](Database& db) { return TaskDrafts::fileBlankParentsUnderInbox(db); });
        for (const QString& id : filed)
            clearRowTerminalFailures(id);
    });

    // Needed twice: for the repairs just below and, through `parentRepairIds`, to keep pushTask
    // away from the same rows in this push. If the read throws, the list stays empty.
    QStringList repairIds;
    bestEffort(logSync, "Reading the tasks whose parent needs repair", [&] {
        repairIds = db_.dbWriter().read([](Database& db) { return TaskDrafts::blankParentRowsOnServer(db); });
    });
    for (const QString& id : std::as_const(repairIds)) {
        QCoro::Task<> repair = repairParentFromServer(id);
        co_await repair;
    }

    // Homes and goals before the tasks that point at them.
    const std::pair<QCoro::Task<std::optional<QString>> (SyncEngine::*)(), const QString*> stages[] = {
        {&SyncEngine::pushFolders, &PushKinds::folders},
        {&SyncEngine::pushProjects, &PushKinds::projects},
        {&SyncEngine::pushProjectDeletes, &PushKinds::projects},
        {&SyncEngine::pushFolderDeletes, &PushKinds::folders},
        {&SyncEngine::pushGoals, &PushKinds::goals},
        {&SyncEngine::pushProjectGoalLinks, &PushKinds::projects},
        {&SyncEngine::pushGoalReviews, &PushKinds::goalReviews},
        {&SyncEngine::pushFollowUps, &PushKinds::followUps},
    };
    // Stages run strictly one after another. A kind can be filed more than once in a push: three
    // of these stages file under projects and two under folders.
    for (const auto& [stage, kind] : stages) {
        QCoro::Task<std::optional<QString>> step = (this->*stage)();
        const std::optional<QString> reason = co_await step;
        ledger.file(*kind, reason);
    }

    TaskPushContext context;
    context.support = goalModelSupport_;
    std::vector<WendrilTask> tasks;
    RecurrenceOpQueue::Holds holds;
    try {
        // Read after the stages above, since their awaits and writes can change which tasks are
        // dirty and which goals or parents are still unsynced.
        tasks = db_.dbWriter().read([&](Database& db) { return TaskPushRows::dirtyTasks(db, context.support); });
        context.unsyncedGoalIds = db_.dbWriter().read([](Database& db) { return TaskPushRows::unsyncedGoalIds(db); });
        context.pendingParents = db_.dbWriter().read([](Database& db) { return TaskParentRules::pendingParentIds(db); });
        holds = db_.dbWriter().read([](Database& db) { return RecurrenceOpQueue::holds(db); });
    } catch (...) {
        // Without the holds or pending parents a task could go out too early, so a failed read
        // ends the push here.
        recordPushCycle(ledger);
        throw;
    }
    context.parentRepairIds = QSet<QString>(repairIds.begin(), repairIds.end());

    // Filled by pushTask with the rows that queued repeat edits restrict; pushTasksHeldForRepeats
    // takes them up after the drain.
    QSet<QString> heldIds;
    // pushTask keeps references to these locals, which stay valid because each call is awaited
    // before the next begins.
    for (WendrilTask& task : tasks) {
        QCoro::Task<> push = pushTask(std::move(task), context, holds, heldIds, ledger);
        co_await push;
    }

    QCoro::Task<RecurrenceDrainResult> drainStep = pushRecurrenceOps(context, now);
    const RecurrenceDrainResult drain = co_await drainStep;
    ledger.file(PushKinds::repeats, drain.failureReason);
    QCoro::Task<std::optional<QString>> heldStep = pushTasksHeldForRepeats(heldIds, drain, context);
    const std::optional<QString> heldFailure = co_await heldStep;
    ledger.file(PushKinds::tasks, heldFailure);

    QCoro::Task<> assistant = pushAssistantRecords(ledger);
    co_await assistant;

    // Comes after the last stage, when the row failures of this push have been recorded.
    QCoro::Task<> refresh = refreshQuarantineState(clock());
    co_await refresh;
    recordPushCycle(ledger);
}

// Pushes one task and keeps its failure to itself, so that the loop in pushDirty goes on to the
// next one.
QCoro::Task<> SyncEngine::pushTask(WendrilTask task, const TaskPushContext& context,
    const RecurrenceOpQueue::Holds& holds, QSet<QString>& heldIds, PushLedger& ledger)
{
    // Skipped rows are neither sent nor counted as failures; they keep their edits for a later
    // push.
    if (isHeldDraft(task) || context.parentRepairIds.contains(task.id)
        || TaskParentRules::taskWaitsForParent(task, context.pendingParents))
        co_return;

    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and recording a terminal failure has to be awaited.
    std::exception_ptr error;
    try {
        if (task.isNew) {
            QCoro::Task<> create = createTask(task, context, ledger);
            co_await create;
        } else {
            // No value means no restriction. A value limits the update to those fields and marks
            // the row for another try after the drain.
            const std::optional<TaskSyncFields> allowed = holds.allowed(task);
            if (allowed)
                heldIds.insert(task.id);
            QCoro::Task<> update = pushTaskUpdate(task, allowed, context.support, context.unsyncedGoalIds);
            co_await update;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    // A terminal failure belongs to this row and is recorded under its id; any other goes into the
    // ledger as a reason for the tasks kind.
    if (PushFailure::isTerminal(error)) {
        QCoro::Task<> record = recordTerminalRowFailure(task.id, TerminalFailure::of(error));
        co_await record;
    } else {
        ledger.file(PushKinds::tasks, ErrorTracker::reason(error));
    }
    qCCritical(logSync, "Push failed for task %s: %s", qUtf8Printable(task.id), qUtf8Printable(ErrorDetails::of(error).message));
}

QCoro::Task<> SyncEngine::createTask(WendrilTask task, const TaskPushContext& context, PushLedger& ledger)
{
    // Passes true for a create, where pushTaskUpdate passes false. The same link is used for the
    // arguments and for settling, so both agree on whether a goal was sent.
    const GoalLinkPush link =
        GoalLinkRules::goalLinkPush(task.goalId, task.goalIdDirty, true, context.unsyncedGoalIds, context.support);
    const QJsonObject params = taskCreateParams(task, link);
    QCoro::Task<QJsonObject> call =
        awaitTool([this, params](MCPCompletion completion) { return mcp_.createTask(params, std::move(completion)); }, this);
    const QJsonObject reply = co_await call;

    const std::optional<QString> newId = createdId(reply);
    if (!newId) {
        // Looked at only when the reply has no id: a reply with a usable id counts as a created
        // task.
        if (MCPClient::toolRefusal(reply)) {
            QCoro::Task<> record = recordTerminalRowFailure(task.id, TerminalFailure::refusal(reply, createRejected));
            co_await record;
        } else {
            // With neither an id nor a refusal the row is left unsettled and the reason is filed
            // for the tasks kind.
            ledger.file(PushKinds::tasks, QStringLiteral("create returned no id"));
        }
        co_return;
    }

    const std::optional<TaskParent> serverParent = TaskParentRules::responseTaskParent(reply);
    const QDateTime now = clock();
    // The row may have been edited during the await, so settleCreate is given the task as it was
    // sent along with the new id.
    db_.dbWriter().write(
        [&](Database& db) { TaskPushRows::settleCreate(db, task, link, serverParent, *newId, now); });
    // Called after the write has returned, so a handler that reads the database finds the settled
    // row. If the write throws, it is not called.
    if (onTaskIdRekeyed)
        onTaskIdRekeyed(task.id, *newId);
    // Failures were recorded under the id the task had when it was sent, so that is the one to
    // clear.
    clearRowTerminalFailures(task.id);
}

// Sends one task's pending fields. Refusals are dealt with here, but a failed call or write
// throws, so callers must catch it, as pushTask and pushTaskUpdateIsolated do.
QCoro::Task<> SyncEngine::pushTaskUpdate(
    WendrilTask task, std::optional<TaskSyncFields> allowed, GoalModelSupport support, QSet<QString> unsyncedGoalIds)
{
    TaskSyncFields fields = task.pendingSyncFields();
    // With title and planned date pending and only title and notes allowed, just the title goes
    // out.
    if (allowed)
        fields = fields & *allowed;
    const GoalLinkPush link = GoalLinkRules::goalLinkPush(task.goalId, task.goalIdDirty, false, unsyncedGoalIds, support);
    // Nothing may be sent now, so no call is made and the row's failure count is left as it is.
    if (fields.isEmpty() && !link.sends)
        co_return;

    QJsonObject params = taskUpdateParams(task, fields);
    if (link.sends)
        params.insert(QStringLiteral("goal_id"), textOrNull(link.goalId));
    QCoro::Task<QJsonObject> call =
        awaitTool([this, params](MCPCompletion completion) { return mcp_.updateTask(params, std::move(completion)); }, this);
    const QJsonObject reply = co_await call;

    // Returns before settling, so the refused edits are not marked as sent.
    if (MCPClient::toolRefusal(reply)) {
        QCoro::Task<> record = recordTerminalRowFailure(task.id, TerminalFailure::refusal(reply, updateRejected));
        co_await record;
        co_return;
    }
    noteUnconfirmedReply(QStringLiteral("update_task"), task.id, reply);
    clearRowTerminalFailures(task.id);
    const std::optional<TaskParent> serverParent = TaskParentRules::responseTaskParent(reply);
    // Gets the reduced field set, so pending fields that `allowed` held back are not settled with
    // the rest.
    db_.dbWriter().write([&](Database& db) { TaskPushRows::settleUpdate(db, task, fields, link, serverParent); });
}

// Does the work of pushTaskUpdate but returns the failure reason instead of throwing. An empty
// result covers success and also a terminal failure, which is already recorded against the row.
QCoro::Task<std::optional<QString>> SyncEngine::pushTaskUpdateIsolated(
    WendrilTask task, std::optional<TaskSyncFields> allowed, GoalModelSupport support, QSet<QString> unsyncedGoalIds)
{
    // Copied first because the task is moved into the call, while the id is still needed for
    // logging and recording.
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
    if (PushFailure::isTerminal(error)) {
        QCoro::Task<> record = recordTerminalRowFailure(taskId, TerminalFailure::of(error));
        co_await record;
        co_return std::nullopt;
    }
    co_return ErrorTracker::reason(error);
}

void SyncEngine::noteUnconfirmedReply(const QString& tool, const QString& taskId, const QJsonObject& reply)
{
    // The backend's contract takes a reply without "success" as done; say
    // so once per task, in case a backend starts answering differently.
    if (reply.value(QLatin1String("success")).isBool() || loggedUnconfirmedReplies_.contains(taskId))
        return;
    // The set belongs to the engine, not to one push, so later pushes stay quiet about the same
    // task.
    loggedUnconfirmedReplies_.insert(taskId);
    qCWarning(logSync, "%s answered for task %s without \"success\"; taking it as done", qUtf8Printable(tool),
        qUtf8Printable(taskId));
}

// --- Parent repair ----------------------------------------------------------

QCoro::Task<> SyncEngine::repairParentFromServer(QString taskId)
{
    std::optional<QString> inboxId;
    bestEffort(logSync, "Reading the Inbox pillar for a parent repair", [&] {
        inboxId = db_.dbWriter().read([](Database& db) { return TaskDrafts::inboxFolderId(db); });
    });
    // Without an Inbox there is no home to give the task, so nothing is fetched or changed.
    if (!inboxId)
        co_return;

    std::optional<WendrilTask> serverCopy;
    std::exception_ptr fetchError;
    try {
        QCoro::Task<DataWrapper<WendrilTask>> call = awaitCall(api_, APIEndpoints::fetchTask(taskId), this);
        serverCopy = (co_await call).data;
    } catch (...) {
        fetchError = std::current_exception();
    }
    // A task the backend does not have is quarantined; any other fetch failure is only logged, and
    // the row stays as it was.
    if (fetchError) {
        if (APIError::isNotFound(fetchError)) {
            const QDateTime now = clock();
            bestEffort(logSync, "Quarantining a task the backend does not have", [&] {
                db_.dbWriter().write([&](Database& db) { TaskPushRows::quarantineMissingTask(db, taskId, now); });
            });
        } else {
            qCCritical(logSync, "Parent repair for %s waits: fetching the server copy failed: %s",
                qUtf8Printable(taskId), qUtf8Printable(ErrorDetails::of(fetchError).message));
        }
        co_return;
    }

    std::optional<WendrilTask> toSend;
    try {
        const QDateTime now = clock();
        // Clock and calendar are read after the fetch, so they are current when the row is
        // written.
        const Calendar userCalendar = calendar();
        toSend = db_.dbWriter().write([&](Database& db) {
            return TaskPushRows::fileServerCopyUnderInbox(db, taskId, *serverCopy, *inboxId, now, userCalendar);
        });
    } catch (...) {
        qCCritical(logSync, "Parent repair for %s failed locally: %s", qUtf8Printable(taskId),
            qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
        co_return;
    }
    // Cleared before the parent is sent, so a refusal below starts a new count.
    clearRowTerminalFailures(taskId);
    if (!toSend)
        co_return;

    // Only the home goes out here; the row's other edits wait for the task
    // step of a later push.
    const QJsonObject params = taskUpdateParams(*toSend, TaskSyncFields::parent);
    std::exception_ptr pushError;
    try {
        QCoro::Task<QJsonObject> call = awaitTool(
            [this, params](MCPCompletion completion) { return mcp_.updateTask(params, std::move(completion)); }, this);
        const QJsonObject reply = co_await call;
        if (MCPClient::toolRefusal(reply)) {
            QCoro::Task<> record = recordTerminalRowFailure(taskId, TerminalFailure::refusal(reply, updateRejected));
            co_await record;
            co_return;
        }
        const std::optional<TaskParent> serverParent = TaskParentRules::responseTaskParent(reply);
        db_.dbWriter().write([&](Database& db) {
            // Settles only the parent, and passes an omitted goal link because no goal_id was in
            // the arguments.
            TaskPushRows::settleUpdate(db, *toSend, TaskSyncFields::parent, GoalLinkPush::omit(), serverParent);
        });
    } catch (...) {
        pushError = std::current_exception();
    }
    if (!pushError)
        co_return;
    // Only a terminal failure is recorded against the row; other failures are just logged, and
    // neither reaches the ledger.
    if (PushFailure::isTerminal(pushError)) {
        QCoro::Task<> record = recordTerminalRowFailure(taskId, TerminalFailure::of(pushError));
        co_await record;
    }
    qCCritical(logSync, "Parent push for %s failed: %s", qUtf8Printable(taskId), qUtf8Printable(ErrorDetails::of(pushError).message));
}

}  // namespace wendril
