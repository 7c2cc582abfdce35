// The tools that write notes, turn tasks into notes, track who a task waits
// on and send the user's feedback.

#include "pemmo/ToolExecutorParts.h"

#include "api/EndpointModels.h"
#include "services/Analytics.h"
#include "services/FeedbackSubmitter.h"
#include "sync/ErrorDetails.h"
#include "writes/TaskFieldWrites.h"
#include "writetools/DayPlanTools.h"
#include "writetools/LocalMCPTools.h"
#include "writetools/TaskTools.h"
#include "writetools/ToolOutput.h"

#include <QUuid>

namespace wendril {

// Input is checked in full before anything is written: the title first, then the folder, and only
// then does the one write run. A refusal at either check therefore leaves no half-made note
// behind.
QCoro::Task<QString> AIToolExecutor::Private::createNote(AIToolExecutor& executor, ToolCallInput call)
{
    const QString title = ToolArguments::requiredString(call.input, QStringLiteral("title")).trimmed();
    // The title was trimmed on the line above, so a title of three spaces is judged here as an
    // empty one, and the stored title carries no outer blanks.
    if (const std::optional<QString> refusal = TaskToolInput::titleRefusal(title))
        co_return toolError(*refusal, QStringLiteral("validation"), false);
    std::optional<TaskWrites::Parent> home;
    // With no folder id, home stays empty, the parent check is skipped and create receives no
    // parent. With one, a missing folder ends the call here, before the write.
    if (const std::optional<QString> pillar = TaskToolInput::id(ToolArguments::string(call.input, QStringLiteral("folder_id")))) {
        home = TaskWrites::Parent{*pillar, TaskWrites::folderParentType};
        auto guard = executor.parentExistsError(home->id, home->type);
        if (std::optional<QString> failure = co_await guard)
            co_return *failure;
    }
    std::optional<QString> notes = ToolArguments::string(call.input, QStringLiteral("description"));
    // An empty description is turned into an absent one, so create sees "" and a missing argument
    // as the same case.
    if (notes && notes->isEmpty())
        notes.reset();
    // The id is chosen before the write, in upper case and without braces: 36 characters, of which
    // 32 are hex digits and 4 are hyphens.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const WriteOrigin origin = WriteOrigin::assistant(now(executor));
    const Calendar days = calendar(executor);
    WendrilTask created;
    try {
        created = executor.db_.dbWriter().write([&](Database& db) {
            return TaskWrites::create(db, title, home, notes, id, origin, days, TaskWrites::NewTaskOptions{true, false});
        });
    } catch (const WriteError& error) {
        // A WriteError has its own translation into an answer, so its handler must stand ahead of
        // the catch-all, which knows only a general database message.
        co_return PemmoDayPlanToolOutput::json(TaskToolOutput::error(error));
    } catch (...) {
        co_return toolError(QStringLiteral("Failed to create note"), QStringLiteral("database"), true);
    }
    // Tracking comes after the write, so a failed note is not counted. Analytics may be null, and
    // the note then succeeds without an event.
    if (executor.environment_.analytics)
        executor.environment_.analytics->track(
            QStringLiteral("task_created"), {{QStringLiteral("source"), QStringLiteral("pemmo")}});
    QJsonObject answer = TaskToolOutput::written(true, QStringLiteral("note"));
    answer.insert(QStringLiteral("created"), true);
    // The id and title are read back from the row that create returned, so the answer reports what
    // was stored even if the write adjusted it.
    answer.insert(QStringLiteral("id"), created.id);
    answer.insert(QStringLiteral("title"), created.title);
    answer.insert(QStringLiteral("type"), QStringLiteral("note"));
    co_return PemmoDayPlanToolOutput::json(answer);
}

// The task's existence is checked first; the change itself is then left to taskTool, which also
// builds the answer.
QCoro::Task<QString> AIToolExecutor::Private::convertToNote(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = ToolArguments::requiredString(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    const WriteOrigin origin = WriteOrigin::assistant(now(executor));
    // The lambda holds references to id and origin, which live in this coroutine's frame. It may
    // be used during the taskTool call but must not be kept after it.
    const std::function<TaskWrites::Change(Database&)> write
        = [&](Database& db) { return TaskWrites::setNote(db, id, true, origin); };
    // taskTool gets the same write in two forms, one going through a TaskStore and one working on
    // the database directly. Both end in the one setNote call, so a change to it reaches either
    // route.
    co_return taskTool(executor, [&](stores::TaskStore& store) { return store.writes().taskWrite(write); }, write);
}

// Serves more than one tool: the name in the call is passed on, and LocalMCPTools picks the work.
// The context bundles the writer, clock, active day, user and time zone it needs.
QCoro::Task<QString> AIToolExecutor::Private::waitingTool(AIToolExecutor& executor, ToolCallInput call)
{
    QJsonObject input = call.input;
    // The confirmation flag is taken out of a copy, so the tool's own input handling never meets
    // the key while call.input keeps it.
    input.remove(QStringLiteral("confirmation_received"));
    const ToolContext context{
        executor.db_.dbWriter(), clock(executor), activeDay(executor), userId(executor), calendar(executor).timeZone()};
    // An empty result means that run did not take the name, which is why it falls through to the
    // unknown-tool error.
    if (std::optional<QString> answer = LocalMCPTools::run(call.name, input, context))
        co_return *answer;
    co_return toolError(QStringLiteral("Unknown tool: ") + call.name, QStringLiteral("validation"), false);
}

QCoro::Task<QString> AIToolExecutor::Private::sendFeedback(AIToolExecutor& executor, ToolCallInput call)
{
    // QPointer turns null once the submitter is destroyed, so this one test covers both a
    // submitter never set and one already gone. Nothing after the co_await uses it again.
    QPointer<FeedbackSubmitter> submitter = executor.feedbackSubmitter;
    if (!submitter)
        co_return toolError(QStringLiteral("Feedback is not available right now."), QStringLiteral("unavailable"), false);
    const QString categoryText = ToolArguments::string(call.input, QStringLiteral("category")).value_or(QString());
    std::optional<FeedbackCategory> category;
    // The comparison is exact and case-sensitive: "bug" is accepted, "Bug" is refused with the
    // list of valid words.
    for (const FeedbackCategory candidate : {FeedbackCategory::Bug, FeedbackCategory::Idea, FeedbackCategory::Other})
        if (wireName(candidate) == categoryText)
            category = candidate;
    if (!category)
        co_return toolError(QStringLiteral("category must be one of: bug, idea, other"), QStringLiteral("validation"), false);
    const QString body = ToolArguments::requiredString(call.input, QStringLiteral("body")).trimmed();
    if (body.isEmpty())
        co_return toolError(QStringLiteral("body must be non-empty feedback text"), QStringLiteral("validation"), false);
    QString failure;
    // Success returns from inside the try, so the code after it is reached only when submitting
    // threw and failure has been filled in.
    try {
        auto submitting = submitter->submit(*category, body, clock(executor));
        const FeedbackRecord stored = co_await submitting;
        // This answer is assembled by hand as JSON text, so the id must go through escapeJSON; a
        // quote inside it would otherwise end the string early.
        co_return QStringLiteral("{\"success\": true, \"id\": \"") + escapeJSON(stored.id)
            + QStringLiteral("\", \"note\": \"Delivered \u2014 tell the user: thanks, we read every one.\"}");
    } catch (...) {
        failure = ErrorDetails::of(std::current_exception()).message;
    }
    co_return toolError(QStringLiteral("Couldn't send feedback (%1). The user's text is preserved in this conversation "
                                       "\u2014 offer to retry when they're back online.")
                            .arg(failure),
        QStringLiteral("network"), true);
}

}  // namespace wendril
