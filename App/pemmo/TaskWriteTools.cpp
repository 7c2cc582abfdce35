// The tools that create and change one task.

#include "pemmo/ToolExecutorParts.h"

#include "coding/Records.h"
#include "services/Analytics.h"
#include "writes/TaskFieldWrites.h"
#include "writes/TaskMoves.h"
#include "writes/TaskStateWrites.h"
#include "writetools/DayPlanTools.h"
#include "writetools/GoalTools.h"
#include "writetools/TaskTools.h"
#include "writetools/ToolOutput.h"

namespace wendril {

namespace {

using Private = AIToolExecutor::Private;
using stores::TaskStore;

// Names the assistant as the actor in the store calls. The direct database forms carry the same
// fact in a WriteOrigin instead.
const QString& ai = AIToolExecutor::actor;

// For arguments where the caller needs plain text. Where a missing argument has to be told from a
// given one, textOrNothing is the one to use, as createTask does when it falls back from
// description to notes.
QString textOrEmpty(const QJsonObject& input, const QString& key)
{
    return ToolArguments::requiredString(input, key);
}

std::optional<QString> textOrNothing(const QJsonObject& input, const QString& key)
{
    return ToolArguments::string(input, key);
}

// For input the model has to correct: the code is "validation" and the last argument false, unlike
// the database failures, which pass true.
QString validation(const QString& message)
{
    return AIToolExecutor::toolError(message, QStringLiteral("validation"), false);
}

using DayArgument = std::variant<std::optional<QDateTime>, PemmoDayPlanToolInput::InputError>;

// Hands on the raw JSON value, so a missing key arrives as undefined and stays distinct from null.
// The day is read in the time zone of the executor's calendar. The result holds a day, an empty
// optional or an error, and callers must ask dayError before they take the day out, because
// std::get throws on the error.
DayArgument dayArgument(const AIToolExecutor& executor, const QJsonObject& input, const QString& key)
{
    return PemmoDayPlanToolInput::day(input.value(key), key, Private::calendar(executor).timeZone());
}

// The answer for a day argument that does not read, or none.
std::optional<QString> dayError(const DayArgument& day)
{
    if (const auto* error = std::get_if<PemmoDayPlanToolInput::InputError>(&day))
        return AIToolExecutor::toolError(error->message, error->code, false);
    return std::nullopt;
}

// Has to run before titleRefusal, so that a title of nothing but spaces is judged as empty and "
// Buy milk " is stored as "Buy milk".
QString trimmedTitle(const QString& title)
{
    return title.trimmed();
}

// A task write through the store or straight on the database, after the
// task guard.
using StoreForm = std::function<TaskStore::TaskResult(TaskStore&)>;
using DirectForm = std::function<TaskWrites::Change(Database&, const WriteOrigin&)>;

// Hands taskTool two forms of the same write, one for the store and one for the bare database, so
// a change to a tool's effect has to be made in both. The origin takes its time once, here. The
// inner lambda refers to locals and parameters, so it must be run before taskTool returns.
QString runTaskTool(AIToolExecutor& executor, const StoreForm& viaStore, const DirectForm& direct)
{
    const WriteOrigin origin = WriteOrigin::assistant(Private::now(executor));
    return Private::taskTool(executor, viaStore, [&](Database& db) { return direct(db, origin); });
}

// A day-plan change of a guarded task, answered as its schedule.
QString planTool(AIToolExecutor& executor, const QString& taskId, const QString& failure,
    const std::function<DayPlanWrites::Change(Database&)>& write)
{
    try {
        const DayPlanWrites::Change change = Private::dayPlanWrite(executor, write);
        return PemmoDayPlanToolOutput::json(
            PemmoDayPlanToolOutput::schedule(change, Private::calendar(executor).timeZone()));
    } catch (const WriteError&) {
        // WriteError has to be caught ahead of the catch-all. It is answered as a task that is not
        // there, with the id in the text; every other exception becomes a database error with the
        // caller's own wording.
        return AIToolExecutor::toolError(
            QStringLiteral("Task not found: ") + taskId, QStringLiteral("not_found"), false);
    } catch (...) {
        return AIToolExecutor::toolError(failure, QStringLiteral("database"), true);
    }
}

}  // namespace

// Toggles instead of setting: a task that is already completed is opened again, so a second call
// undoes the first.
QCoro::Task<QString> AIToolExecutor::Private::completeTask(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = textOrEmpty(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    // The guard returns a finished error answer or nothing, so a failure is passed on unchanged.
    // The other tools for an existing task start the same way, before they look at their remaining
    // arguments.
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    co_return runTaskTool(
        executor, [&](TaskStore& store) { return store.toggleCompleteById(id, ai); },
        [&](Database& db, const WriteOrigin& origin) {
            // The direct form has to look up the current state itself, within the same database
            // call as the write, to know which way to flip it.
            const WendrilTask stored = TaskWrites::fetch(db, id);
            return TaskWrites::setCompleted(db, id, !stored.completed, origin);
        });
}

// Checks the task first, then that a target was named, then that the target exists. The write
// starts only after all three, so a refused move changes nothing.
QCoro::Task<QString> AIToolExecutor::Private::moveTask(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = textOrEmpty(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    const std::optional<TaskWrites::Parent> home = TaskToolInput::parent(
        textOrNothing(call.input, QStringLiteral("project_id")), textOrNothing(call.input, QStringLiteral("folder_id")));
    // A move needs a target, so none is an error here, while createTask accepts a task without a
    // home.
    if (!home)
        co_return validation(TaskTools::missingTargetMessage);
    auto parentGuard = executor.parentExistsError(home->id, home->type);
    if (std::optional<QString> failure = co_await parentGuard)
        co_return *failure;
    co_return runTaskTool(
        executor,
        [&](TaskStore& store) {
            // Anything that is not the folder type goes down the project path; folders are handled
            // by updateFolder below.
            if (home->type != TaskWrites::folderParentType) {
                TaskStore::TaskResult result = store.moveToProject(id, home->id, ai);
                const auto* change = std::get_if<TaskWrites::Change>(&result);
                // The event is sent only for a real change. get_if gives null when the store
                // answered with something other than a Change, and a change whose flag is false is
                // not counted either. The result itself goes back to taskTool untouched.
                if (change && change->changed && executor.environment_.analytics)
                    executor.environment_.analytics->track(
                        QStringLiteral("task_moved"), {{QStringLiteral("to_pillar"), home->id}});
                return result;
            }
            return store.updateFolder(id, home->id, ai);
        },
        [&](Database& db, const WriteOrigin& origin) { return TaskWrites::move(db, id, home, origin); });
}

// Needs nothing but the task id, so the write follows straight after the guard.
QCoro::Task<QString> AIToolExecutor::Private::moveToSomeday(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = textOrEmpty(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    co_return runTaskTool(
        executor, [&](TaskStore& store) { return store.moveToSomeday(id, ai); },
        [&](Database& db, const WriteOrigin& origin) {
            return TaskWrites::moveToSomeday(db, id, std::nullopt, origin);
        });
}

// Reads goal_id three ways: left out, null or an id. Left out is refused because there would be
// nothing to do, null clears the link, and an id is resolved and checked before it is written.
QCoro::Task<QString> AIToolExecutor::Private::setTaskGoal(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = textOrEmpty(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    const auto link = PemmoGoalToolInput::goalLink(call.input);
    if (const auto* error = std::get_if<PemmoGoalToolInput::InputError>(&link))
        co_return validation(error->message);
    const auto& goalLink = std::get<PemmoGoalToolInput::GoalLink>(link);
    std::optional<QString> goalId;
    switch (goalLink.kind) {
    case PemmoGoalToolInput::GoalLink::Kind::Unchanged:
        co_return validation(QStringLiteral("goal_id is required: a goal id, or null to clear."));
    case PemmoGoalToolInput::GoalLink::Kind::Clear:
        // goalId stays empty, and that empty value is what both write forms receive as the wish to
        // clear the link.
        break;
    case PemmoGoalToolInput::GoalLink::Kind::Link: {
        // From here on the resolved id is used, for the check and for both write forms, so the
        // goal that was checked is also the one that is linked.
        goalId = executor.resolvedGoalId(goalLink.goalId);
        auto linkGuard = executor.goalLinkError(*goalId);
        if (std::optional<QString> failure = co_await linkGuard)
            co_return *failure;
        break;
    }
    }
    co_return runTaskTool(
        executor, [&](TaskStore& store) { return store.setGoal(id, goalId, ai); },
        [&](Database& db, const WriteOrigin& origin) { return TaskWrites::setGoal(db, id, goalId, origin); });
}

// The direct form goes through TaskWrites::trash.
QCoro::Task<QString> AIToolExecutor::Private::deleteTask(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = textOrEmpty(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    co_return runTaskTool(
        executor, [&](TaskStore& store) { return store.deleteTask(id, ai); },
        [&](Database& db, const WriteOrigin& origin) { return TaskWrites::trash(db, id, origin); });
}

// The direct form sets the state to true and does not flip it, so unlike completeTask a repeated
// call does not bring the task back.
QCoro::Task<QString> AIToolExecutor::Private::cancelTask(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = textOrEmpty(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    co_return runTaskTool(
        executor, [&](TaskStore& store) { return store.cancelTask(id, ai); },
        [&](Database& db, const WriteOrigin& origin) { return TaskWrites::setCanceled(db, id, true, origin); });
}

// Trims, then checks, then writes, and both forms get the trimmed title, so the text that passed
// the check is the text that is stored.
QCoro::Task<QString> AIToolExecutor::Private::updateTitle(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = textOrEmpty(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    const QString title = trimmedTitle(textOrEmpty(call.input, QStringLiteral("title")));
    if (const std::optional<QString> refusal = TaskToolInput::titleRefusal(title))
        co_return validation(*refusal);
    // Only the direct form takes the calendar; the store call is made without one.
    const Calendar days = calendar(executor);
    co_return runTaskTool(
        executor, [&](TaskStore& store) { return store.updateTitle(id, title, ai); },
        [&](Database& db, const WriteOrigin& origin) { return TaskWrites::setTitle(db, id, title, origin, days); });
}

// The text is neither trimmed nor checked, and an empty one is passed on to the write as well.
// createTask differs there and skips an empty description.
QCoro::Task<QString> AIToolExecutor::Private::updateDescription(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = textOrEmpty(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    const QString description = textOrEmpty(call.input, QStringLiteral("description"));
    co_return runTaskTool(
        executor, [&](TaskStore& store) { return store.updateDescription(id, description, ai); },
        [&](Database& db, const WriteOrigin& origin) { return TaskWrites::setNotes(db, id, description, origin); });
}

// The guard runs before the day is read, so an unknown task is reported first even when the date
// is wrong too.
QCoro::Task<QString> AIToolExecutor::Private::setDeadline(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = textOrEmpty(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    const DayArgument due = dayArgument(executor, call.input, QStringLiteral("due_at"));
    if (std::optional<QString> failure = dayError(due))
        co_return *failure;
    // dayError has ruled out the error by now, so this cannot throw. The optional may still be
    // empty, and it goes to both forms that way, as no deadline.
    const std::optional<QDateTime> day = std::get<std::optional<QDateTime>>(due);
    co_return runTaskTool(
        executor, [&](TaskStore& store) { return store.updateDueAt(id, day, ai); },
        [&](Database& db, const WriteOrigin& origin) { return TaskWrites::setDeadline(db, id, day, origin); });
}

// Takes no target type from the model: which type the task ends up with is decided inside the
// write.
QCoro::Task<QString> AIToolExecutor::Private::convertType(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = textOrEmpty(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    co_return runTaskTool(
        executor, [&](TaskStore& store) { return store.convertTaskType(id, ai); },
        [&](Database& db, const WriteOrigin& origin) { return TaskWrites::convertType(db, id, origin); });
}

// Changes the plan through planTool, not runTaskTool, so there is no separate store form and the
// answer describes the schedule.
QCoro::Task<QString> AIToolExecutor::Private::scheduleTask(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = textOrEmpty(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    const DayArgument planned = dayArgument(executor, call.input, QStringLiteral("planned_at"));
    if (std::optional<QString> failure = dayError(planned))
        co_return *failure;
    const std::optional<QDateTime> day = std::get<std::optional<QDateTime>>(planned);
    const WriteOrigin origin = WriteOrigin::assistant(now(executor));
    const Calendar days = calendar(executor);
    co_return planTool(executor, id, QStringLiteral("Failed to date the task"), [&](Database& db) {
        // One tool does two things: a day puts the task on that day, and an empty value takes it
        // out of the plan. In the second case the someday flag is explicitly kept as it is.
        if (day)
            return DayPlanWrites::nominate(db, id, *day, origin, days);
        return DayPlanWrites::unplan(db, id, DayPlanWrites::SomedayFlag::keep, origin);
    });
}

// Calls unplace, while scheduleTask without a day calls unplan; the two are separate writes and
// should not be swapped for each other.
QCoro::Task<QString> AIToolExecutor::Private::unpinTask(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = textOrEmpty(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    const WriteOrigin origin = WriteOrigin::assistant(now(executor));
    co_return planTool(executor, id, QStringLiteral("Failed to take the task out of the plan"),
        [&](Database& db) { return DayPlanWrites::unplace(db, id, origin); });
}

// Works in two stages. First every argument that can be refused is checked, so that a refusal
// leaves no half-made task behind. Then the task is created with its title and home, and the day,
// goal and notes follow as writes of their own. Once the task exists, the answer reports it as
// written. A new check belongs in the first stage.
QCoro::Task<QString> AIToolExecutor::Private::createTask(AIToolExecutor& executor, ToolCallInput call)
{
    const QString title = trimmedTitle(textOrEmpty(call.input, QStringLiteral("title")));
    if (const std::optional<QString> refusal = TaskToolInput::titleRefusal(title))
        co_return validation(*refusal);
    const std::optional<TaskWrites::Parent> home = TaskToolInput::parent(
        textOrNothing(call.input, QStringLiteral("project_id")), textOrNothing(call.input, QStringLiteral("folder_id")));
    // Having no home is allowed, so the existence check runs only when one was named.
    if (home) {
        auto parentGuard = executor.parentExistsError(home->id, home->type);
        if (std::optional<QString> failure = co_await parentGuard)
            co_return *failure;
    }
    const DayArgument planned = dayArgument(executor, call.input, QStringLiteral("planned_at"));
    if (std::optional<QString> failure = dayError(planned))
        co_return *failure;
    const std::optional<QDateTime> day = std::get<std::optional<QDateTime>>(planned);
    const auto link = PemmoGoalToolInput::goalLink(call.input);
    if (const auto* error = std::get_if<PemmoGoalToolInput::InputError>(&link))
        co_return validation(error->message);
    std::optional<QString> goalId;
    // Only a real link sets a goal. Left out and null both mean a new task without one, whereas
    // setTaskGoal refuses a goal_id that was left out.
    if (const auto& goalLink = std::get<PemmoGoalToolInput::GoalLink>(link);
        goalLink.kind == PemmoGoalToolInput::GoalLink::Kind::Link) {
        goalId = executor.resolvedGoalId(goalLink.goalId);
        auto linkGuard = executor.goalLinkError(*goalId);
        if (std::optional<QString> failure = co_await linkGuard)
            co_return *failure;
    }

    // Fetched after the last co_await of this function, so the plain pointer is not held across a
    // suspension in which the store could go away. A new co_await further down would break that.
    // There is no direct database form here, so without a store the call ends with an error.
    TaskStore* store = executor.taskStoreRef.data();
    if (!store)
        co_return toolError(QStringLiteral("TaskStore not available"), QStringLiteral("dependency"), false);
    const std::optional<QString> newId = store->createTaskReturningId(title,
        home ? std::optional(home->id) : std::nullopt, home ? std::optional(home->type) : std::nullopt,
        QStringLiteral("pemmo"), std::nullopt, ai, false);
    // Without an id none of the following writes has a task to work on, and nothing after this
    // point returns an error answer.
    if (!newId)
        co_return toolError(QStringLiteral("Failed to create task"), QStringLiteral("database"), true);
    const QString id = *newId;

    // The rest follows the new task as far as it can; a follow-up that
    // fails leaves the task as it got.
    const WriteOrigin origin = WriteOrigin::assistant(now(executor));
    if (day) {
        const Calendar days = calendar(executor);
        // Runs without undo recording, like the goal and notes writes below, so these follow-ups
        // do not turn up as undo steps of their own beside the creation.
        const std::optional<DayPlanWrites::Change> planned = store->writes().withoutUndoRecording([&] {
            return store->writes().planWrite(
                [&](Database& db) { return DayPlanWrites::nominate(db, id, *day, origin, days); });
        });
        // An empty optional means the plan write gave no change to look at, and changed tells
        // whether the day really moved; the event needs both.
        if (planned && planned->changed && executor.environment_.analytics)
            executor.environment_.analytics->track(
                QStringLiteral("task_scheduled"), {{QStringLiteral("schedule_type"), QStringLiteral("date")}});
    }
    if (goalId) {
        const std::optional<QString> resolved = executor.resolvedGoalId(*goalId);
        store->writes().withoutUndoRecording([&] { return store->setGoal(id, resolved, ai); });
    }
    std::optional<QString> notes = textOrNothing(call.input, QStringLiteral("description"));
    // The fallback asks whether description is missing, not whether it is empty. When both are
    // given, description wins and notes is not read.
    if (!notes)
        notes = textOrNothing(call.input, QStringLiteral("notes"));
    if (notes && !notes->isEmpty())
        store->writes().withoutUndoRecording([&] { return store->updateDescription(id, *notes, ai); });

    // Reads the task back after all follow-ups, so the answer shows what was stored and not what
    // was asked for. If the goal write failed, for example, the answer has no goal_id.
    std::optional<WendrilTask> task;
    try {
        task = executor.db_.dbWriter().read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id); });
    } catch (...) {
        // A failed read is handled like a missing row and leads to the shorter answer below, with
        // the id and the requested title.
        task.reset();
    }
    QJsonObject answer = TaskToolOutput::written(true, QStringLiteral("task"));
    answer.insert(QStringLiteral("id"), id);
    if (!task) {
        // The task exists: a retry would make a second one.
        answer.insert(QStringLiteral("title"), title);
        co_return PemmoDayPlanToolOutput::json(answer);
    }
    // Taken from the stored row, so it shows any change the writes made to the title; the short
    // answer above can only repeat the trimmed input.
    answer.insert(QStringLiteral("title"), task->title);
    answer.insert(QStringLiteral("task"), TaskToolOutput::state(*task, calendar(executor).timeZone()));
    if (task->goalId)
        answer.insert(QStringLiteral("goal_id"), *task->goalId);
    co_return PemmoDayPlanToolOutput::json(answer);
}

}  // namespace wendril
