// The tools that place a task in a day's plan and propose tasks to the
// Inbox's Suggested group.

#include "pemmo/ToolExecutorParts.h"

#include "assistant/CaptureGhostWriter.h"
#include "writetools/DayPlanTools.h"

#include <QJsonArray>

namespace wendril {

// Runs in three stages: the task must exist, the section and date must make a valid placement, and
// then the day plan is written. The answer is built from the change that the write returned.
QCoro::Task<QString> AIToolExecutor::Private::pinTask(AIToolExecutor& executor, ToolCallInput call)
{
    const QString id = ToolArguments::requiredString(call.input, QStringLiteral("task_id"));
    auto guard = executor.requireExistingTask(id);
    if (std::optional<QString> failure = co_await guard)
        co_return *failure;
    // One calendar serves reading the date, placing the task and wording the answer, so the three
    // agree on the time zone.
    const Calendar days = calendar(executor);
    // The raw JSON values are handed over, missing ones included, so the defaults and refusals for
    // section and date are decided in one place. The result holds either an error or a placement.
    const auto placement = PemmoDayPlanToolInput::placement(call.input.value(QStringLiteral("section")),
        call.input.value(QStringLiteral("date")), activeDay(executor), days.timeZone());
    if (const auto* error = std::get_if<PemmoDayPlanToolInput::InputError>(&placement))
        co_return toolError(error->message, error->code, false);
    // The error case has returned by now; std::get would throw if it were still held. The
    // reference points into placement, which must stay alive until the write is done.
    const auto& where = std::get<PemmoDayPlanToolInput::Placement>(placement);
    const WriteOrigin origin = WriteOrigin::assistant(now(executor));
    try {
        const DayPlanWrites::Change change = dayPlanWrite(executor, [&](Database& db) {
            return DayPlanWrites::place(db, id, where.section, where.day, std::nullopt, 0, origin, std::nullopt, days);
        });
        co_return PemmoDayPlanToolOutput::json(PemmoDayPlanToolOutput::pin(change, days.timeZone()));
    } catch (const WriteError&) {
        co_return toolError(QStringLiteral("Task not found: ") + id, QStringLiteral("not_found"), false);
    } catch (...) {
        co_return toolError(QStringLiteral("Failed to place the task"), QStringLiteral("database"), true);
    }
}

// Bad input is treated in two ways. One element that is not an object refuses the whole list,
// while an object without a title is merely dropped, so [{"title": "A"}, {"reason": "x"}] goes on
// with one suggestion.
QCoro::Task<QString> AIToolExecutor::Private::suggestTasks(AIToolExecutor& executor, ToolCallInput call)
{
    const QJsonValue suggestions = call.input.value(QStringLiteral("suggestions"));
    const QJsonArray elements = suggestions.toArray();
    // all_of is true for an empty list, and toArray gives an empty list for a value that is no
    // array, so the tests for both in the condition below are needed as well.
    const bool allObjects
        = std::all_of(elements.begin(), elements.end(), [](const QJsonValue& element) { return element.isObject(); });
    if (!suggestions.isArray() || elements.isEmpty() || !allObjects)
        co_return toolError(QStringLiteral("suggest_tasks requires a non-empty suggestions array"),
            QStringLiteral("validation"), false);
    std::vector<CaptureGhostWriter::Proposed> proposed;
    for (const QJsonValue& element : elements) {
        const QJsonObject suggestion = element.toObject();
        const std::optional<QString> title = ToolArguments::string(suggestion, QStringLiteral("title"));
        if (!title)
            continue;
        proposed.push_back({*title, ToolArguments::string(suggestion, QStringLiteral("reason")),
            ToolArguments::string(suggestion, QStringLiteral("source_ref"))});
    }
    // Reached with nothing proposed only when every element lacked a title.
    if (proposed.empty())
        co_return toolError(QStringLiteral("each suggestion needs a title"), QStringLiteral("validation"), false);
    const QDateTime moment = now(executor);
    int written = 0;
    try {
        // The list goes down in a single write with one shared moment, and the number of rows
        // written comes back.
        written = executor.db_.dbWriter().write(
            [&](Database& db) { return CaptureGhostWriter::write(db, proposed, moment); });
    } catch (...) {
        co_return toolError(QStringLiteral("Couldn't write suggestions"), QStringLiteral("database"), true);
    }
    // Duplicates are counted against the titled suggestions, not the raw input: with 5 elements, 1
    // untitled and 3 written, the answer says 3 suggested and 4 - 3 = 1 skipped.
    co_return QStringLiteral("{\"suggested\": %1, \"skipped_duplicates\": %2, \"note\": \"Added to the Inbox Suggested "
                             "group \u2014 tell the user they can Accept or Dismiss each.\"}")
        .arg(written)
        .arg(qsizetype(proposed.size()) - written);
}

}  // namespace wendril
