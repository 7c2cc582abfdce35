/*
 * Sends the queued repeat-rule edits to the backend one by one in ascending seq and settles each
 * with a result that steers the loop. The drain reads the next edit, first pushes the task fields
 * that were pending before it, then hands it to the sender, which makes the call that fits its
 * kind. A set is the long path: it swaps the local rule id for the backend's, turns into an update
 * when the task repeats there already, or is undone. Edits that can't go yet stay in the table and
 * block later edits of the same rule or task for this run. Database work is done in short
 * transactions between the network calls, and at the end the edits still queued are laid over the
 * local rows again.
 */
#include "sync/RecurrencePushStage.h"

#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "coding/ApiDates.h"
#include "database/DatabaseManager.h"
#include "diagnostics/BestEffort.h"
#include "diagnostics/Logging.h"
#include "platform/Clock.h"
#include "sql/Database.h"
#include "sync/ErrorDetails.h"
#include "sync/ErrorTracker.h"
#include "sync/PushFailure.h"
#include "sync/PushLedger.h"
#include "sync/RecurrenceOpQueue.h"
#include "sync/SyncFailure.h"
#include "sync/TaskParentRules.h"
#include "sync/TaskPushStage.h"

namespace wendril {

namespace {

// Stands in when a reply carries no text under "error" or "message", so a message can read "Repeat
// not saved: the server refused it".
const QString refusedFallback = QStringLiteral("the server refused it");
const QString notSavedPrefix = QStringLiteral("Repeat not saved: ");
const QString changeRefusal = QStringLiteral("Couldn't change the repeat");
const QString pauseRefusal = QStringLiteral("Couldn't pause the repeat");
const QString stopRefusal = QStringLiteral("Couldn't stop the repeat");

// Only a JSON true counts. A missing key, the text "true" or the number 1 is taken as a refusal.
bool succeeded(const QJsonObject& reply)
{
    const QJsonValue success = reply.value(QLatin1String("success"));
    return success.isBool() && success.toBool();
}

// Both sides are lowered by the same locale, so one with casing rules of its own changes them
// alike. An empty text never matches the phrases looked for here.
bool containsIgnoringCase(const QString& text, const QString& words, const QLocale& locale)
{
    return locale.toLower(text).contains(locale.toLower(words));
}

// Tasks the task step leaves alone are left alone here too.
bool skipsTask(const WendrilTask& task, const TaskPushContext& context)
{
    // A skipped task does not hold the edit back: the drain passes over its fields and still goes
    // on to send the edit.
    return context.parentRepairIds.contains(task.id) || task.isNew || task.syncQuarantinedAt
        || TaskParentRules::taskWaitsForParent(task, context.pendingParents);
}

}  // namespace

// --- The stage ----------------------------------------------------------------

RecurrencePushStage::RecurrencePushStage(SyncServices services, TaskRemoteWriting& tools, TaskPushStage& tasks, Hooks hooks)
    : services_(services), tools_(tools), tasks_(tasks), hooks_(std::move(hooks))
{
}

const QString& RecurrencePushStage::kind() const
{
    return PushKinds::repeats;
}

// One time stamp serves the whole run: the start of the push if it has one, else the clock. The
// ids of the touched tasks are kept in a member after the drain; only the failure reason is
// returned, and it is empty when nothing failed.
QCoro::Task<std::optional<QString>> RecurrencePushStage::run(PushContext context)
{
    const QDateTime now = context.startedAt.isValid() ? context.startedAt : services_.clock.now();
    QCoro::Task<RecurrenceDrainResult> draining = drain(tasks_.context(), now);
    RecurrenceDrainResult result = co_await draining;
    touchedTaskIds_ = std::move(result.touchedTaskIds);
    co_return result.failureReason;
}

// --- Arguments and replies ----------------------------------------------------

QJsonObject RecurrencePushStage::setTaskRecurrenceParams(const RecurrenceOp& op)
{
    // Parts that are not set are left out here, while an update names each of them with a null. A
    // weekly rule without an end date therefore has no "until_date" key at all.
    QJsonObject params;
    if (op.taskId)
        params.insert(QStringLiteral("task_id"), *op.taskId);
    if (op.schedule) {
        const RecurrenceOpQueue::Schedule& schedule = *op.schedule;
        params.insert(QStringLiteral("mode"), RecurrenceModes::rawValue(schedule.mode));
        params.insert(QStringLiteral("freq"), RecurrenceFreqs::rawValue(schedule.freq));
        params.insert(QStringLiteral("interval"), schedule.interval);
        if (schedule.byWeekday)
            params.insert(QStringLiteral("by_weekday"), *schedule.byWeekday);
        if (schedule.byMonthDay)
            params.insert(QStringLiteral("by_month_day"), *schedule.byMonthDay);
        if (schedule.byMonth)
            params.insert(QStringLiteral("by_month"), *schedule.byMonth);
        if (schedule.untilDate)
            params.insert(QStringLiteral("until_date"), *schedule.untilDate);
    }
    if (op.startDate)
        params.insert(QStringLiteral("start_date"), *op.startDate);
    return params;
}

QMap<QString, MCPArg> RecurrencePushStage::updateRecurrenceParams(
    const QString& ruleId, const RecurrenceOpQueue::Schedule& schedule)
{
    // Every key always: a null clears that part of the rule on the backend.
    auto integerOrNull = [](const std::optional<qint64>& value) { return value ? MCPArg::integer(*value) : MCPArg::null(); };
    // An update replaces the whole schedule: going from monthly on day 15 to daily sends
    // by_month_day as null, so the old 15 does not linger.
    return {
        {QStringLiteral("rule_id"), MCPArg::string(ruleId)},
        {QStringLiteral("mode"), MCPArg::string(RecurrenceModes::rawValue(schedule.mode))},
        {QStringLiteral("freq"), MCPArg::string(RecurrenceFreqs::rawValue(schedule.freq))},
        {QStringLiteral("interval"), MCPArg::integer(schedule.interval)},
        {QStringLiteral("by_weekday"), integerOrNull(schedule.byWeekday)},
        {QStringLiteral("by_month_day"), integerOrNull(schedule.byMonthDay)},
        {QStringLiteral("by_month"), integerOrNull(schedule.byMonth)},
        {QStringLiteral("until_date"), schedule.untilDate ? MCPArg::string(*schedule.untilDate) : MCPArg::null()},
    };
}

// The first of the two keys that holds a string wins, even an empty one. A reply with an object
// under "error" and "No such rule" under "message" gives "No such rule". Callers that only search
// the text pass an empty fallback, so the fallback's own words can't match.
QString RecurrencePushStage::errorText(const QJsonObject& reply, const QString& fallback)
{
    for (const char* key : {"error", "message"}) {
        const QJsonValue value = reply.value(QLatin1String(key));
        if (value.isString())
            return value.toString();
    }
    return fallback;
}

// --- The drain ----------------------------------------------------------------

QCoro::Task<RecurrenceDrainResult> RecurrencePushStage::drain(TaskPushContext context, QDateTime now)
{
    RecurrenceDrainResult result;
    // Tools that can't make the repeat calls end the drain at once, with the queue untouched and
    // no failure reported.
    auto* writer = dynamic_cast<RecurrenceRemoteWriting*>(&tools_);
    if (!writer)
        co_return result;
    // Stays 0 when the count can't be read, and the drain then ends as it does for an empty queue.
    qint64 pending = 0;
    bestEffort(logSync, "Counting the queued repeat edits", [&] {
        pending = services_.db.dbWriter().read([](Database& db) { return RecurrenceOpQueue::pendingCount(db); });
    });
    if (pending == 0)
        co_return result;

    // The cursor of the loop: the next edit read is the first with a higher seq. Each outcome must
    // either move it to the current seq or leave the loop, or the same edit would come up forever;
    // the one exception is a retry, limited by the set of retried seqs.
    qint64 lastSeq = 0;
    // Once an edit is held back, every later edit sharing one of its keys
    // waits too, so a rule's and a task's edits reach the backend in order.
    QSet<QString> blocked;
    QSet<qint64> retried;
    QStringList refusals;
    std::optional<QString> lastFailure;
    std::optional<QString> stopReason;

    for (;;) {
        // Read afresh for each edit: the user may queue more while a call runs.
        std::optional<RecurrenceOp> op;
        RecurrenceOpQueue::Holds holds;
        try {
            // The edit and the holds come from one read, so the holds describe the same queue the
            // edit was taken from.
            std::tie(op, holds) = services_.db.dbWriter().read([&](Database& db) {
                return std::pair(RecurrenceOpQueue::next(db, lastSeq), RecurrenceOpQueue::holds(db));
            });
        } catch (...) {
            // A failed read ends the loop like an empty queue; the steps after the loop still run.
            op.reset();
        }
        if (!op || !op->seq)
            break;
        const qint64 seq = *op->seq;
        const RecurrenceOpQueue::Holds::Op* held = holds.op(seq);
        if (!held)
            break;

        // Two key sets are kept apart. For an update of rule R with fields recorded for task T1,
        // the chain keys are just "rule:R", while the wider set adds "task:T1". The wider set
        // decides whether the edit must wait; which set it blocks for later edits depends on the
        // outcome.
        const QSet<QString> chainKeys = op->chainKeys();
        QSet<QString> keys = chainKeys;
        for (const QString& taskId : held->before.keys())
            keys.insert(QStringLiteral("task:") + taskId);
        if (keys.intersects(blocked)) {
            // Blocking spreads. If "task:T1" is blocked and this edit has the keys "rule:R",
            // "task:T1" and "task:T2", then a later edit of T2 waits as well, since it must not
            // overtake this one.
            blocked.unite(keys);
            lastSeq = seq;
            continue;
        }

        // Recorded tasks count as touched even when they have nothing left to push, so the ids are
        // gathered before the dirty rows are read.
        for (const QString& taskId : held->before.keys())
            result.touchedTaskIds.insert(taskId);
        std::vector<WendrilTask> tasks;
        bestEffort(logSync, "Reading the tasks of a queued repeat edit", [&] {
            tasks = services_.db.dbWriter().read([&](Database& db) { return RecurrenceOpQueue::dirtyTasks(db, *held); });
        });
        for (const WendrilTask& task : tasks)
            result.touchedTaskIds.insert(task.id);

        // What was pending before the edit was queued goes first.
        bool heldBack = false;
        for (const WendrilTask& task : tasks) {
            if (skipsTask(task, context))
                continue;
            // The push is limited to the fields that were pending when the first holding edit was
            // queued. Changes made after that stay local until the edit has left the queue.
            QCoro::Task<std::optional<QString>> push =
                tasks_.pushUpdateIsolated(task, holds.allowed(task), context.support, context.unsyncedGoalIds);
            const std::optional<QString> failure = co_await push;
            if (failure) {
                // The edit must not pass the fields queued before it, so it is not sent in this
                // run. The task's own key is added because a task of the rule need not be among
                // the recorded ones.
                blocked.unite(keys);
                blocked.insert(QStringLiteral("task:") + task.id);
                lastFailure = failure;
                heldBack = true;
                break;
            }
        }
        if (heldBack) {
            lastSeq = seq;
            continue;
        }

        QCoro::Task<RecurrenceOpResult> sending = send(*op, *writer, now);
        const RecurrenceOpResult outcome = co_await sending;
        switch (outcome.kind) {
        case RecurrenceOpResult::Kind::Sent:
            lastSeq = seq;
            break;
        case RecurrenceOpResult::Kind::Waiting:
            // Only the chain is blocked here. A set waiting for its new task T1 stops the later
            // edits of T1 and of its local rule, but not edits that merely share another recorded
            // task.
            blocked.unite(chainKeys);
            lastSeq = seq;
            break;
        case RecurrenceOpResult::Kind::Retry:
            // The rewritten edit is read again at once, but only once.
            if (!retried.contains(seq)) {
                // The cursor stays where it is, so the same row is read again. With the cursor at
                // 4 and the edit at 7, the next read after 4 gives 7 once more, now rewritten as
                // an update.
                retried.insert(seq);
            } else {
                // A second retry of the same seq is treated like waiting, which keeps the loop
                // finite.
                blocked.unite(chainKeys);
                lastSeq = seq;
            }
            break;
        case RecurrenceOpResult::Kind::Refused:
            // A refusal blocks nothing, so later edits of the same rule or task still get their
            // turn in this run.
            refusals << outcome.text;
            lastSeq = seq;
            break;
        case RecurrenceOpResult::Kind::Failed:
            // The wider key set is blocked, because the edit is still queued and goes on holding
            // the fields of its recorded tasks.
            blocked.unite(keys);
            lastSeq = seq;
            if (outcome.stopsDrain)
                stopReason = outcome.text;
            else
                lastFailure = outcome.text;
            break;
        }
        // Tested outside the switch, where a break leaves the loop and not just the case.
        if (stopReason)
            break;
    }

    // The local rows show every edit still queued, whatever the calls did.
    bestEffort(logSync, "Showing the queued repeat edits on their tasks", [&] {
        const Calendar userCalendar = hooks_.calendar();
        services_.db.dbWriter().write([&](Database& db) { RecurrenceOpQueue::reapplyPending(db, userCalendar); });
    });
    // Messages are passed on only after the rows are laid out again, and a drain that stopped
    // early still delivers those it gathered.
    for (const QString& message : std::as_const(refusals)) {
        if (hooks_.refused)
            hooks_.refused(message);
    }
    // The reason that stopped the drain wins over a passing failure; among passing failures the
    // latest is reported. Refusals alone leave it empty, since those edits are not waiting for
    // another try.
    result.failureReason = stopReason ? stopReason : lastFailure;
    co_return result;
}

// Makes the call for one edit and turns the reply, or whatever is thrown on the way, into a
// result. The edit is taken by value because the coroutine outlives the call that starts it; the
// writer is only referenced and must live until the task ends.
QCoro::Task<RecurrenceOpResult> RecurrencePushStage::send(RecurrenceOp op, RecurrenceRemoteWriting& writer, QDateTime now)
{
    std::exception_ptr error;
    try {
        if (op.kind == RecurrenceOp::Kind::Set) {
            QCoro::Task<RecurrenceOpResult> sending = sendSet(op, writer, now);
            // Awaited inside the try, so an error from the set path is sorted by the same rules
            // below as one from the other calls.
            co_return co_await sending;
        }
        // The rule is not on the backend until its set is accepted.
        if (RecurrenceOpQueue::isLocalRuleId(op.ruleId))
            co_return RecurrenceOpResult::waiting();

        switch (op.kind) {
        case RecurrenceOp::Kind::Update: {
            // Without a schedule there is nothing to send, so the edit leaves the queue without a
            // call.
            if (!op.schedule)
                co_return drop(op);
            const QMap<QString, MCPArg> params = updateRecurrenceParams(op.ruleId, *op.schedule);
            QCoro::Task<QJsonObject> call = awaitTool(
                [&writer, params](MCPCompletion completion) { return writer.updateRecurrence(params, std::move(completion)); },
                services_.guard);
            const QJsonObject reply = co_await call;
            co_return settle(op, reply, changeRefusal);
        }
        case RecurrenceOp::Kind::Pause: {
            const QString ruleId = op.ruleId;
            // A missing flag is sent as false, which asks for the rule to run again.
            const bool paused = op.paused.value_or(false);
            QCoro::Task<QJsonObject> call = awaitTool(
                [&writer, ruleId, paused](MCPCompletion completion) {
                    return writer.pauseRecurrence(ruleId, paused, std::move(completion));
                },
                services_.guard);
            const QJsonObject reply = co_await call;
            co_return settle(op, reply, pauseRefusal);
        }
        case RecurrenceOp::Kind::Stop: {
            const QString ruleId = op.ruleId;
            QCoro::Task<QJsonObject> call = awaitTool(
                [&writer, ruleId](MCPCompletion completion) { return writer.removeRecurrence(ruleId, std::move(completion)); },
                services_.guard);
            const QJsonObject reply = co_await call;
            // A rule the backend no longer has is stopped already.
            if (succeeded(reply) || containsIgnoringCase(errorText(reply, QString()), QStringLiteral("not found"), hooks_.calendar().locale()))
                co_return drop(op);
            co_return settle(op, reply, stopRefusal);
        }
        // Sets have returned before the switch; the case is listed so that all four kinds are
        // named.
        case RecurrenceOp::Kind::Set:
            break;
        }
        co_return RecurrenceOpResult::sent();
    } catch (...) {
        error = std::current_exception();
    }

    // Checked first: a cancelled call says nothing about the edit, so it stays queued and the
    // whole drain stops.
    if (SyncFailure::isCancellation(error))
        co_return RecurrenceOpResult::failed(QStringLiteral("cancelled"), true);
    if (PushFailure::isTerminal(error)) {
        const QString reason = PushFailure::terminalReason(error);
        PushFailure::reportTerminal(
            services_.errorTracker, PushKinds::repeats, RecurrenceOp::rawValue(op.kind), PushFailure::reportedReason(error));
        try {
            services_.db.dbWriter().write([&](Database& db) {
                // A refused set also takes its local rule, the tasks' links to it and the later
                // edits of that rule with it. For the other kinds just the one row goes, as their
                // rule exists on the backend.
                if (op.kind == RecurrenceOp::Kind::Set)
                    RecurrenceOpQueue::dropRefusedSet(db, op);
                else if (op.seq)
                    RecurrenceOpQueue::remove(db, *op.seq);
            });
        } catch (...) {
            // The edit stays queued and goes again with the next push.
        }
        co_return RecurrenceOpResult::refused(notSavedPrefix + reason);
    }
    qCCritical(logSync, "Repeat edit %s waits: %s", qUtf8Printable(RecurrenceOp::rawValue(op.kind)),
        qUtf8Printable(ErrorDetails::of(error).message));
    // Only being offline stops the whole drain. Any other passing error holds back this edit and
    // those sharing its keys while the rest go on.
    co_return RecurrenceOpResult::failed(
        ErrorTracker::reason(error), SyncFailure::kindOf(error) == SyncFailure::Kind::Offline);
}

// Gives nothing when the backend has no such task and throws on every other failure. Callers rely
// on the difference: an empty answer lets them drop the set, a throw leaves it queued.
QCoro::Task<std::optional<WendrilTask>> RecurrencePushStage::serverCopy(QString taskId)
{
    std::optional<WendrilTask> server;
    std::exception_ptr error;
    try {
        QCoro::Task<DataWrapper<WendrilTask>> fetch = awaitCall(services_.api, APIEndpoints::fetchTask(taskId), services_.guard);
        server = (co_await fetch).data;
    } catch (...) {
        error = std::current_exception();
    }
    if (error && !APIError::isNotFound(error))
        std::rethrow_exception(error);
    co_return server;
}

// The backend's copy is fetched before anything is written, so a failed fetch leaves the queue and
// the rows as they were. A task that is missing here or not yet created there is dropped without a
// fetch.
QCoro::Task<> RecurrencePushStage::dropSet(RecurrenceOp op)
{
    // The set replaced the task's link here only: the backend's copy still
    // has the link it had before (a finished occurrence keeps a stopped
    // rule's), and a pull brings it back only when the task changes there.
    std::optional<WendrilTask> server;
    if (op.taskId) {
        const QString taskId = *op.taskId;
        const std::optional<WendrilTask> local =
            services_.db.dbWriter().read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, taskId); });
        // Any failure but not found keeps the edit queued for the next push.
        if (local && !local->isNew) {
            QCoro::Task<std::optional<WendrilTask>> reading = serverCopy(taskId);
            server = co_await reading;
        }
    }
    dropSet(op, server);
}

void RecurrencePushStage::dropSet(const RecurrenceOp& op, const std::optional<WendrilTask>& server)
{
    const Calendar userCalendar = hooks_.calendar();
    // Both steps share one transaction, so the task is never stored without its link in between.
    // With no backend copy the link simply stays removed.
    services_.db.dbWriter().write([&](Database& db) {
        RecurrenceOpQueue::dropRefusedSet(db, op);
        if (server)
            RecurrenceOpQueue::restoreServerLink(db, *server, userCalendar);
    });
}

// Turns a queued set into an update of the rule the backend already has. A set with seq 7 and a
// weekly schedule stays row 7 with that schedule, so it keeps its place ahead of later edits.
// Callers answer with a retry, and the drain then reads the row again as an update.
void RecurrencePushStage::adoptServerRule(const RecurrenceOp& op, const QString& serverRuleId, const QDateTime& now)
{
    const Calendar userCalendar = hooks_.calendar();
    services_.db.dbWriter().write([&](Database& db) {
        RecurrenceOpQueue::moveRule(db, op.ruleId, serverRuleId, op, now);
        db.execute(QStringLiteral("UPDATE recurrence_op SET kind = ?, task_id = NULL, start_date = NULL WHERE seq = ?"),
            {RecurrenceOp::rawValue(RecurrenceOp::Kind::Update), op.seq ? SqlValue(*op.seq) : SqlValue()});
        // A stop queued after the set still shows: the moved rule is gone here too.
        RecurrenceOpQueue::reapplyPending(db, userCalendar);
    });
    // Told only after the write has gone through, and not when the id stays the same.
    if (hooks_.moved && op.ruleId != serverRuleId)
        hooks_.moved(op.ruleId, serverRuleId);
}

// Decides the fate of a set by the state of its task: gone or trashed, not created yet, or ready
// to be sent. Errors are not caught here but go up to the sender.
QCoro::Task<RecurrenceOpResult> RecurrencePushStage::sendSet(RecurrenceOp op, RecurrenceRemoteWriting& writer, QDateTime now)
{
    // A set lacking its task or schedule can't be sent; its local rule is undone and it counts as
    // finished.
    if (!op.taskId || !op.schedule) {
        QCoro::Task<> drop = dropSet(op);
        co_await drop;
        co_return RecurrenceOpResult::sent();
    }
    const QString taskId = *op.taskId;
    const std::optional<WendrilTask> task =
        services_.db.dbWriter().read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, taskId); });
    const qint64 seq = op.seq.value_or(0);
    if (!task || task->trashedAt) {
        // The mark separates two cases. A set that never went out can be dropped with its later
        // edits, since the backend has no rule from it. One that went out may have left a rule
        // there that still needs those edits.
        const bool sentBefore =
            services_.db.dbWriter().read([&](Database& db) { return RecurrenceOpQueue::wasSent(db, seq); });
        if (sentBefore) {
            // Sent before, its answer lost: the backend may hold the rule, so
            // the edits queued after it (a stop among them) must reach it. The
            // rule the backend's task has takes them, as when the task
            // repeats there already.
            QCoro::Task<std::optional<WendrilTask>> reading = serverCopy(taskId);
            const std::optional<WendrilTask> server = co_await reading;
            if (server && server->recurrenceRuleId) {
                adoptServerRule(op, *server->recurrenceRuleId, now);
                co_return RecurrenceOpResult::retry();
            }
            // Uses the copy just fetched. It may be empty, when the backend has no such task
            // either.
            dropSet(op, server);
            co_return RecurrenceOpResult::sent();
        }
        QCoro::Task<> drop = dropSet(op);
        co_await drop;
        co_return RecurrenceOpResult::sent();
    }
    // The task step creates it first and moves this edit onto its new id.
    if (task->isNew)
        co_return RecurrenceOpResult::waiting();

    // Written in its own transaction before the call. If the program ended during the call with no
    // mark stored, the next run would take the set as never sent and could leave a rule behind on
    // the backend.
    if (op.seq)
        services_.db.dbWriter().write([&](Database& db) { RecurrenceOpQueue::markSent(db, seq, now); });
    const QJsonObject params = setTaskRecurrenceParams(op);
    QCoro::Task<QJsonObject> call = awaitTool(
        [&writer, params](MCPCompletion completion) { return writer.setTaskRecurrence(params, std::move(completion)); },
        services_.guard);
    const QJsonObject reply = co_await call;

    // Acceptance needs both the success flag and a rule id that is a string; without the id the
    // local rule could not be moved, so such a reply goes down the refusal path.
    const QJsonValue rule = reply.value(QLatin1String("rule"));
    const QJsonValue serverRuleId = rule.isObject() ? rule.toObject().value(QLatin1String("id")) : QJsonValue();
    if (succeeded(reply) && serverRuleId.isString()) {
        const QString ruleId = serverRuleId.toString();
        const QJsonObject serverTask = reply.value(QLatin1String("task")).toObject();
        // A reply without a task object gives an empty one here, so both dates come out unset and
        // the rule is still moved.
        const QJsonValue occurrenceDate = serverTask.value(QLatin1String("occurrence_date"));
        const QJsonValue plannedText = serverTask.value(QLatin1String("planned_at"));
        const std::optional<QDateTime> plannedAt =
            plannedText.isString() ? ApiDates::parse(plannedText.toString()) : std::nullopt;
        // One transaction, in this order: the task must already point at the backend's rule when
        // it takes the occurrence day. Removing the edit in the same step means a crash can't
        // leave an accepted set queued to be sent twice.
        services_.db.dbWriter().write([&](Database& db) {
            RecurrenceOpQueue::moveRule(db, op.ruleId, ruleId, op, now);
            RecurrenceOpQueue::takeAcceptedSet(db, taskId, ruleId,
                occurrenceDate.isString() ? std::optional(occurrenceDate.toString()) : std::nullopt, plannedAt);
            if (op.seq)
                RecurrenceOpQueue::remove(db, *op.seq);
        });
        if (hooks_.moved)
            hooks_.moved(op.ruleId, ruleId);
        co_return RecurrenceOpResult::sent();
    }

    // Read without a fallback, so only the backend's own words can select the branch below.
    const QString refusal = errorText(reply, QString());
    if (containsIgnoringCase(refusal, QStringLiteral("already repeats"), hooks_.calendar().locale())) {
        // The backend gave the task a rule already: the edit becomes an
        // update of that rule with the schedule asked for.
        QCoro::Task<DataWrapper<WendrilTask>> fetch = awaitCall(services_.api, APIEndpoints::fetchTask(taskId), services_.guard);
        // Not found is an error here, unlike in the helper that reads the backend's copy: it is
        // thrown on to the sender, and nothing is dropped at this point.
        const DataWrapper<WendrilTask> server = co_await fetch;
        if (server.data.recurrenceRuleId) {
            adoptServerRule(op, *server.data.recurrenceRuleId, now);
            co_return RecurrenceOpResult::retry();
        }
        // The backend says the task repeats, yet its copy names no rule that could take the edit,
        // so the set is undone and reported as refused.
        QCoro::Task<> drop = dropSet(op);
        co_await drop;
        co_return RecurrenceOpResult::refused(notSavedPrefix + refusal);
    }
    QCoro::Task<> drop = dropSet(op);
    co_await drop;
    co_return RecurrenceOpResult::refused(notSavedPrefix + errorText(reply, refusedFallback));
}

// Closes an update, pause or stop once a reply has come. The edit leaves the queue whether it was
// accepted or not, so a refused one is not sent again; the text becomes, for example, "Couldn't
// pause the repeat: the server refused it".
RecurrenceOpResult RecurrencePushStage::settle(const RecurrenceOp& op, const QJsonObject& reply, const QString& refusal)
{
    if (op.seq)
        services_.db.dbWriter().write([&](Database& db) { RecurrenceOpQueue::remove(db, *op.seq); });
    if (succeeded(reply))
        return RecurrenceOpResult::sent();
    return RecurrenceOpResult::refused(refusal + QStringLiteral(": ") + errorText(reply, refusedFallback));
}

// Finishes an edit that needs no further answer: an update without a schedule, or a stop whose
// rule is gone on the backend. It removes the one queue row and leaves the rule and task rows
// alone, unlike the undoing of a set.
RecurrenceOpResult RecurrencePushStage::drop(const RecurrenceOp& op)
{
    if (op.seq)
        services_.db.dbWriter().write([&](Database& db) { RecurrenceOpQueue::remove(db, *op.seq); });
    return RecurrenceOpResult::sent();
}

}  // namespace wendril
