// The tool that completes, lets go, dates, parks and places many tasks in
// one call, one write per entry, outside the user's undo history.

#include "pemmo/ToolExecutorParts.h"

#include "writes/TaskStateWrites.h"
#include "writetools/DayPlanTools.h"
#include "writetools/ToolOutput.h"

#include <QJsonArray>
#include <QStringList>

namespace wendril {

namespace {

using stores::TaskStore;

// Answer for an entry refused before any write. It carries no status or action, unlike
// withEntry(). The text is put together by hand, so both values must be escaped or a quote in an
// id would break the JSON.
QString entryFailure(const QString& taskId, const QString& error)
{
    return QStringLiteral("{\"task_id\": \"") + AIToolExecutor::escapeJSON(taskId) + QStringLiteral("\", \"error\": \"")
        + AIToolExecutor::escapeJSON(error) + QStringLiteral("\"}");
}

// Works on its own copy of the answer. A status, task_id or action already present in it is
// overwritten.
QString withEntry(QJsonObject answer, const QString& status, const QString& taskId, const QString& action)
{
    answer.insert(QStringLiteral("status"), status);
    answer.insert(QStringLiteral("task_id"), taskId);
    answer.insert(QStringLiteral("action"), action);
    return PemmoDayPlanToolOutput::json(answer);
}

// The single tools whose gate a batch action passes too.
QString gatedTool(const QString& action)
{
    if (action == QStringLiteral("complete"))
        return QStringLiteral("complete_task");
    if (action == QStringLiteral("cancel"))
        return QStringLiteral("cancel_task");
    // An empty name means no gate, which is the case for someday, schedule, pin and unknown
    // actions.
    return {};
}

}  // namespace

// Checks the call as a whole first: malformed updates or a held gate return before anything is
// written. After that the entries run in order, and a refused one adds its error to the results
// while the loop goes on. Writes made for earlier entries stay.
QCoro::Task<QString> AIToolExecutor::Private::batchUpdateTasks(AIToolExecutor& executor, ToolCallInput call)
{
    const QJsonValue updates = call.input.value(QStringLiteral("updates"));
    const QJsonArray entries = updates.toArray();
    // toArray() turns a non-array into an empty array, which all_of accepts, so isArray() has to
    // be asked separately. A real empty array passes and ends as {"results": []}. One entry that
    // is not an object refuses the whole batch.
    if (!updates.isArray()
        || !std::all_of(entries.begin(), entries.end(), [](const QJsonValue& entry) { return entry.isObject(); }))
        co_return toolError(QStringLiteral("Missing updates array"), QStringLiteral("validation"), false);

    // A batch may not complete or let go what the single tools could not
    // without the user's word.
    QStringList gated;
    // Lists each gated tool once: complete, complete, cancel gives complete_task and cancel_task,
    // so the gate is asked twice, not three times.
    for (const QJsonValue& entry : entries) {
        const QString tool = gatedTool(entry.toObject().value(QStringLiteral("action")).toString());
        if (!tool.isEmpty() && !gated.contains(tool))
            gated << tool;
    }
    if (!gated.isEmpty()) {
        const bool confirmed = PemmoToolGate::confirmationReceivedIn(call.input);
        const std::optional<ActiveRitual> ritual
            = executor.activeRitualProvider ? executor.activeRitualProvider() : std::nullopt;
        bool held = false;
        // The check stands left of the || so that it runs for each tool. With held first, a held
        // complete_task would skip the check for cancel_task.
        for (const QString& tool : gated)
            held = PemmoToolGate::check(tool, confirmed, ritual, call.sessionId, executor.confirmationRequests(call.sessionId))
                || held;
        // One held tool refuses the whole batch, including entries such as schedule that have no
        // gate of their own.
        if (held)
            co_return toolError(PemmoToolGate::confirmationRequiredMessage, PemmoToolGate::confirmationRequiredCode,
                PemmoToolGate::confirmationRequiredRetryable);
    }

    QStringList results;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonValue idValue = entry.value(QStringLiteral("task_id"));
        const QJsonValue actionValue = entry.value(QStringLiteral("action"));
        // Catches missing, null and numeric values alike. Only this entry is dropped.
        if (!idValue.isString() || !actionValue.isString()) {
            results << QStringLiteral("{\"error\": \"missing task_id or action\"}");
            continue;
        }
        const QString id = idValue.toString();
        const QString action = actionValue.toString();
        const QJsonObject params = entry.value(QStringLiteral("params")).toObject();
        const WriteOrigin origin = WriteOrigin::assistant(now(executor));
        const Calendar days = calendar(executor);
        const QTimeZone zone = days.timeZone();

        // Stays empty unless the action is one of the three below, and that emptiness sends the
        // entry on to the day plan actions. The lambdas refer to locals of this iteration, so they
        // must not be kept beyond it.
        std::function<TaskWrites::Change(Database&)> taskWrite;
        if (action == QStringLiteral("complete"))
            taskWrite = [&](Database& db) { return TaskWrites::setCompleted(db, id, true, origin); };
        else if (action == QStringLiteral("cancel"))
            taskWrite = [&](Database& db) { return TaskWrites::setCanceled(db, id, true, origin); };
        else if (action == QStringLiteral("someday"))
            taskWrite = [&](Database& db) { return TaskWrites::moveToSomeday(db, id, std::nullopt, origin); };
        if (taskWrite) {
            const TaskWrites::Result result = taskResult(
                executor, [&](TaskStore& store) { return store.writes().taskWrite(taskWrite); }, taskWrite);
            // The result holds either the change or a WriteError, and both become an answer with
            // the same added fields.
            const QJsonObject answer = std::holds_alternative<TaskWrites::Change>(result)
                ? TaskToolOutput::answer(std::get<TaskWrites::Change>(result), zone)
                : TaskToolOutput::error(std::get<WriteError>(result));
            results << withEntry(answer, TaskToolOutput::batchStatus(result), id, action);
            continue;
        }

        std::function<DayPlanWrites::Change(Database&)> planWrite;
        std::function<QJsonObject(const DayPlanWrites::Change&)> render;
        if (action == QStringLiteral("schedule")) {
            const auto day = PemmoDayPlanToolInput::day(params.value(QStringLiteral("planned_at")),
                QStringLiteral("planned_at"), zone);
            if (std::holds_alternative<PemmoDayPlanToolInput::InputError>(day)) {
                results << entryFailure(id, QStringLiteral("planned_at must be a day written as YYYY-MM-DD"));
                continue;
            }
            const std::optional<QDateTime> planned = std::get<std::optional<QDateTime>>(day);
            // Captures by copy because planned ends with this branch, while planWrite runs after
            // it. With a day the task is nominated for it; without one it is unplanned and its
            // someday flag kept.
            planWrite = [=](Database& db) {
                if (planned)
                    return DayPlanWrites::nominate(db, id, *planned, origin, days);
                return DayPlanWrites::unplan(db, id, DayPlanWrites::SomedayFlag::keep, origin);
            };
            render = [&](const DayPlanWrites::Change& change) { return PemmoDayPlanToolOutput::schedule(change, zone); };
        } else if (action == QStringLiteral("pin")) {
            const auto placement = PemmoDayPlanToolInput::placement(params.value(QStringLiteral("section")),
                params.value(QStringLiteral("date")), activeDay(executor), zone);
            if (std::holds_alternative<PemmoDayPlanToolInput::InputError>(placement)) {
                results << entryFailure(id, QStringLiteral("date must be a day written as YYYY-MM-DD"));
                continue;
            }
            const auto where = std::get<PemmoDayPlanToolInput::Placement>(placement);
            // Copies for the same reason: where is gone by the time the write runs.
            planWrite = [=](Database& db) {
                return DayPlanWrites::place(db, id, where.section, where.day, std::nullopt, 0, origin, std::nullopt, days);
            };
            render = [&](const DayPlanWrites::Change& change) { return PemmoDayPlanToolOutput::pin(change, zone); };
        } else {
            // An action "delete" for task "t1" gives {"task_id": "t1", "error": "unknown action:
            // delete"}, and nothing is written.
            results << entryFailure(id, QStringLiteral("unknown action: ") + action);
            continue;
        }
        // Failures arrive here as exceptions, not as a returned variant. Each must become an
        // answer, since one that escaped would end the batch and lose the results of entries
        // already written.
        try {
            const DayPlanWrites::Change change = dayPlanWrite(executor, planWrite);
            results << withEntry(render(change), PemmoDayPlanToolOutput::batchStatus(change), id, action);
        } catch (const WriteError&) {
            const QJsonObject answer{
                {QStringLiteral("success"), false}, {QStringLiteral("error"), WriteError::taskNotFoundReason}};
            results << withEntry(answer, PemmoDayPlanToolOutput::batchStatus(std::nullopt), id, action);
        } catch (...) {
            const QJsonObject answer{
                {QStringLiteral("success"), false}, {QStringLiteral("error"), WriteError::failedReason}};
            results << withEntry(answer, QStringLiteral("error"), id, action);
        }
    }
    // The results are already JSON text, so they are only joined. Each entry adds exactly one, in
    // input order, so an error without a task_id can still be matched by its position.
    co_return QStringLiteral("{\"results\": [") + results.join(QLatin1Char(',')) + QStringLiteral("]}");
}

}  // namespace wendril
