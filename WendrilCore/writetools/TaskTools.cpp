/*
 * Turns the JSON arguments of the tools that work on one task into database writes, and the
 * outcome of each write into a JSON answer. The nine tools that address an existing task go
 * through oneTask, which reads the id and the moment and passes them to a body; the body reads its
 * other arguments and hands taskWrite a lambda that runs in the transaction. createTask takes its
 * own path, because it makes the id itself and answers with an extra task_id. An argument refused
 * in this code is answered before the writer is used, so it opens no transaction.
 */
#include "writetools/TaskTools.h"

#include "models/ActivityLog.h"
#include "models/ClientIds.h"
#include "writes/DayPlanWrites.h"
#include "writes/TaskFieldWrites.h"
#include "writes/TaskMoves.h"
#include "writes/TaskStateWrites.h"
#include "writes/TaskWrites.h"
#include "writetools/DayPlanTools.h"
#include "writetools/ToolOutput.h"


#include <functional>
#include <variant>

namespace wendril {

namespace TaskToolInput {

std::optional<QString> id(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Trimmed before the blank test, so a text of spaces counts as missing instead of becoming an
    // id that no row can have.
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return ClientIds::lowercasedIfUUID(trimmed);
}

// Both texts go through id first, so a blank project id does not hide a pillar: a project_id of
// two spaces with a folder_id of "f1" gives the parent "f1" with the folder type.
std::optional<TaskWrites::Parent> parent(const std::optional<QString>& projectId, const std::optional<QString>& folderId)
{
    if (std::optional<QString> project = id(projectId))
        return TaskWrites::Parent{*project, TaskWrites::projectParentType};
    if (std::optional<QString> pillar = id(folderId))
        return TaskWrites::Parent{*pillar, TaskWrites::folderParentType};
    return std::nullopt;
}

// Only judges the title and does not hand back the trimmed text, so a caller that stores the title
// has to trim it itself.
std::optional<QString> titleRefusal(const std::optional<QString>& title)
{
    if (!title || title->trimmed().isEmpty())
        return TaskWrites::blankTitle;
    return std::nullopt;
}

}  // namespace TaskToolInput

namespace TaskTools {

namespace {

using Body = std::function<TaskWrites::Change(Database&)>;

// One task write in one transaction, answered as the task write object or
// the failure of its error.
ToolResult taskWrite(const ToolContext& context, const Body& body)
{
    // The result holds either the change or the write error. TaskToolOutput::result sets the
    // failure flag from which of the two it is, so a body needs no error handling of its own.
    return TaskToolOutput::result(TaskWrites::run(context.writer, body), context.timeZone);
}

// Where create_task and move_task file a task.
std::optional<TaskWrites::Parent> parentArgument(const QJsonObject& input)
{
    return TaskToolInput::parent(ToolArguments::string(input, QStringLiteral("project_id")),
        ToolArguments::string(input, QStringLiteral("folder_id")));
}

// Not retryable, since the same arguments would be refused again.
ToolResult validationFailure(const QString& message)
{
    return ToolJson::failed(message, QStringLiteral("validation"), false);
}

using DayArgument = std::variant<std::optional<QDateTime>, PemmoDayPlanToolInput::InputError>;

// The code comes from the day reader's error instead of being fixed to "validation", so a caller
// sees the reader's own classification.
ToolResult dayFailure(const PemmoDayPlanToolInput::InputError& error)
{
    return ToolJson::failed(error.message, error.code, false);
}

}  // namespace

// Creates the task and, when a day is given, plans it in the same transaction, so that both steps
// share one outcome. The day is read first: a call with both an unreadable planned_at and a blank
// title is answered with the day's error.
ToolResult createTask(const QJsonObject& input, const ToolContext& context)
{
    // A blank title is refused by the write itself, after the day was read.
    const QString title = ToolArguments::string(input, QStringLiteral("title")).value_or(QString()).trimmed();
    const std::optional<TaskWrites::Parent> parent = parentArgument(input);
    // "notes" is a second name for the description, read only when "description" is missing or not
    // a string. An empty "description" counts as given, so the notes beside it are ignored.
    std::optional<QString> description = ToolArguments::string(input, QStringLiteral("description"));
    if (!description)
        description = ToolArguments::string(input, QStringLiteral("notes"));
    // Three outcomes are possible: an input error, which ends the call, no day, which leaves the
    // new task unplanned, or a day to plan it on.
    const DayArgument day =
        PemmoDayPlanToolInput::day(input.value(QStringLiteral("planned_at")), QStringLiteral("planned_at"),
            context.timeZone);
    if (const auto* error = std::get_if<PemmoDayPlanToolInput::InputError>(&day))
        return dayFailure(*error);
    const std::optional<QDateTime> plannedDay = std::get<std::optional<QDateTime>>(day);

    // Made before the transaction, because the creation, the planning, the second read and the
    // answer's task_id all need the same id.
    const QString id = ClientIds::newUppercaseId();
    // Read once, so the creation and the planning carry the same moment.
    const QDateTime now = context.clock.now();
    const Calendar calendar = context.calendar();
    const TaskWrites::Result result = TaskWrites::run(context.writer, [=](Database& db) {
        const WendrilTask created =
            TaskWrites::create(db, title, parent, description, id, WriteOrigin::assistant(now), calendar);
        if (!plannedDay)
            return TaskWrites::Change{created, created, true, std::nullopt, std::nullopt};
        // Planning the day changes the row just read.
        DayPlanWrites::nominate(db, id, *plannedDay, WriteOrigin::assistant(now), calendar);
        // Read again because the row returned by create predates the planning; the answer would
        // otherwise show planned_at as it was before.
        return TaskWrites::Change{created, TaskWrites::fetch(db, id), true, std::nullopt, std::nullopt};
    });

    if (const auto* error = std::get_if<WriteError>(&result))
        return ToolJson::result(TaskToolOutput::error(*error), true);
    // A new task is always a change; it never carries "unchanged".
    return {TaskToolOutput::createdText(id, std::get<TaskWrites::Change>(result).after, context.timeZone), false};
}

namespace {

// The tools that act on one task by its id, given it and the moment of the
// call. No tool checks the id itself: a missing or unknown one reaches the
// write, which answers that no task has it.
using OneTaskBody = ToolResult (*)(
    const QString& taskId, const QDateTime& now, const QJsonObject& input, const ToolContext& context);

// The moment is taken here, before the write has to wait for the writer, so it is the moment of
// the call. A missing task_id, or one that is not a string, becomes the empty text.
ToolResult oneTask(const QJsonObject& input, const ToolContext& context, OneTaskBody body)
{
    const QString taskId = ToolArguments::requiredString(input, QStringLiteral("task_id"));
    const QDateTime now = context.clock.now();
    return body(taskId, now, input, context);
}

ToolResult updateTitleBody(
    const QString& taskId, const QDateTime& now, const QJsonObject& input, const ToolContext& context)
{
    const std::optional<QString> titleArgument = ToolArguments::string(input, QStringLiteral("title"));
    if (std::optional<QString> refusal = TaskToolInput::titleRefusal(titleArgument))
        return validationFailure(*refusal);
    // The dereference relies on the refusal above: once titleRefusal returns nothing, the argument
    // is present and not blank.
    const QString title = titleArgument->trimmed();
    const Calendar calendar = context.calendar();
    // The lambda copies what it uses, including the id and the moment that arrive by reference, so
    // it does not depend on the locals of oneTask.
    return taskWrite(context, [=](Database& db) {
        return TaskWrites::setTitle(db, taskId, title, WriteOrigin::assistant(now), calendar);
    });
}

// A description that is not a string, such as the number 5, also reads as empty and so empties the
// notes. Unlike a title, the text is not trimmed.
ToolResult updateDescriptionBody(
    const QString& taskId, const QDateTime& now, const QJsonObject& input, const ToolContext& context)
{
    // Kept as given: a missing description empties the notes.
    const QString description = ToolArguments::requiredString(input, QStringLiteral("description"));
    return taskWrite(context,
        [=](Database& db) { return TaskWrites::setNotes(db, taskId, description, WriteOrigin::assistant(now)); });
}

ToolResult setDeadlineBody(
    const QString& taskId, const QDateTime& now, const QJsonObject& input, const ToolContext& context)
{
    const DayArgument day =
        PemmoDayPlanToolInput::day(input.value(QStringLiteral("due_at")), QStringLiteral("due_at"),
            context.timeZone);
    if (const auto* error = std::get_if<PemmoDayPlanToolInput::InputError>(&day))
        return dayFailure(*error);
    // An absent day is not refused: it goes to the write as an absent deadline.
    const std::optional<QDateTime> dueDay = std::get<std::optional<QDateTime>>(day);
    return taskWrite(context,
        [=](Database& db) { return TaskWrites::setDeadline(db, taskId, dueDay, WriteOrigin::assistant(now)); });
}

ToolResult moveTaskBody(const QString& taskId, const QDateTime& now, const QJsonObject& input, const ToolContext& context)
{
    const std::optional<TaskWrites::Parent> target = parentArgument(input);
    // Checked before the task is looked up, so a call with neither a target nor a known task is
    // answered with the missing target.
    if (!target)
        return validationFailure(missingTargetMessage);
    return taskWrite(context,
        [=](Database& db) { return TaskWrites::move(db, taskId, target, WriteOrigin::assistant(now)); });
}

// Repeating the call is not harmless: a caller that sends it twice for an open task completes it
// and then reopens it.
ToolResult completeTaskBody(const QString& taskId, const QDateTime& now, const QJsonObject&, const ToolContext& context)
{
    // A toggle: an open task is completed, a completed one reopened.
    return taskWrite(context, [=](Database& db) {
        // Read inside the transaction that writes it, so the flag being inverted is the current
        // one and no other write can come between.
        const bool completed = TaskWrites::fetch(db, taskId).completed;
        return TaskWrites::setCompleted(db, taskId, !completed, WriteOrigin::assistant(now));
    });
}

// Passes a fixed true, so unlike completion this is no toggle: a second call asks for the same
// state and cannot restore the task.
ToolResult cancelTaskBody(const QString& taskId, const QDateTime& now, const QJsonObject&, const ToolContext& context)
{
    return taskWrite(context,
        [=](Database& db) { return TaskWrites::setCanceled(db, taskId, true, WriteOrigin::assistant(now)); });
}

// The call names no type, so which type the task gets is settled by the write alone.
ToolResult convertTypeBody(const QString& taskId, const QDateTime& now, const QJsonObject&, const ToolContext& context)
{
    return taskWrite(context,
        [=](Database& db) { return TaskWrites::convertType(db, taskId, WriteOrigin::assistant(now)); });
}

// Deleting goes through the trash write, and a successful answer still carries the task, with
// in_trash showing whether it has a trash date.
ToolResult deleteTaskBody(const QString& taskId, const QDateTime& now, const QJsonObject&, const ToolContext& context)
{
    return taskWrite(context,
        [=](Database& db) { return TaskWrites::trash(db, taskId, WriteOrigin::assistant(now)); });
}

ToolResult moveToSomedayBody(const QString& taskId, const QDateTime& now, const QJsonObject&, const ToolContext& context)
{
    return taskWrite(context, [=](Database& db) {
        return TaskWrites::moveToSomeday(db, taskId, std::nullopt, WriteOrigin::assistant(now));
    });
}

}  // namespace

// This and the handlers below give the bodies the two-parameter form a descriptor's handler needs.
// The work stays in the bodies, and oneTask keeps the reading of the id and the clock in one
// place.
ToolResult completeTask(const QJsonObject& input, const ToolContext& context)
{
    return oneTask(input, context, completeTaskBody);
}

ToolResult moveTask(const QJsonObject& input, const ToolContext& context)
{
    return oneTask(input, context, moveTaskBody);
}

ToolResult moveToSomeday(const QJsonObject& input, const ToolContext& context)
{
    return oneTask(input, context, moveToSomedayBody);
}

ToolResult deleteTask(const QJsonObject& input, const ToolContext& context)
{
    return oneTask(input, context, deleteTaskBody);
}

ToolResult cancelTask(const QJsonObject& input, const ToolContext& context)
{
    return oneTask(input, context, cancelTaskBody);
}

ToolResult updateTitle(const QJsonObject& input, const ToolContext& context)
{
    return oneTask(input, context, updateTitleBody);
}

ToolResult updateDescription(const QJsonObject& input, const ToolContext& context)
{
    return oneTask(input, context, updateDescriptionBody);
}

// An unreadable due_at is answered before the id is looked up, so the caller gets the day's error
// even when no task has that id.
ToolResult setDeadline(const QJsonObject& input, const ToolContext& context)
{
    return oneTask(input, context, setDeadlineBody);
}

ToolResult convertType(const QJsonObject& input, const ToolContext& context)
{
    return oneTask(input, context, convertTypeBody);
}

}  // namespace TaskTools

}  // namespace wendril
