#pragma once

#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "writes/GoalWrites.h"
#include "writes/TaskWrites.h"
#include "writes/WriteError.h"
#include "writetools/ToolCall.h"

#include <QJsonObject>
#include <QString>
#include <QTimeZone>

namespace wendril {

// The text every tool answers with: compact JSON, keys sorted at every level.
// A tool's answer says it failed when it carries "error" (and no "success")
// or "success" false; the tool sets the flag of its result to match.
namespace ToolJson {

// Stands for any answer that cannot be written as JSON text.
inline const QString fallbackText = QStringLiteral("{\"success\": false}");

// The object as compact JSON text, or the fallback text.
QString text(const QJsonObject& object);
// The object's text with the flag; the fallback text says the call failed,
// so it is always flagged.
ToolResult result(const QJsonObject& object, bool isError);
// A failure answer as text: exactly "error", "code" and "retryable".
QString failure(const QString& message, const QString& code, bool retryable);
// The same answer, flagged.
ToolResult failed(const QString& message, const QString& code, bool retryable);
// The flagged failure answer for the exception being handled, one no write
// named (see `WriteError::unexpected`): only call it inside a catch block.
ToolResult unexpectedFailure();
// Appends the text as a JSON string, quotes included, exactly as `text`
// writes a string value.
void appendString(QString& out, QStringView text);

}  // namespace ToolJson

// The answers of task and goal writes.
namespace TaskToolOutput {

// "success" true and "changed"; when nothing changed also "unchanged" true
// and "message": "Nothing changed: the <entity> was already like that."
QJsonObject written(bool changed, const QString& entity);
// The twelve keys of a task's state, its days in `timeZone`.
QJsonObject state(const WendrilTask& task, const QTimeZone& timeZone);
QJsonObject answer(const TaskWrites::Change& change, const QTimeZone& timeZone);
QJsonObject answer(const TaskWrites::Result& result, const QTimeZone& timeZone);
QString json(const TaskWrites::Result& result, const QTimeZone& timeZone);
// The same text, flagged when the write failed.
ToolResult result(const TaskWrites::Result& result, const QTimeZone& timeZone);
// create_task's answer for a new task ("success", "changed", "task" and
// "task_id"), the same text as `ToolJson::text` of that object, written
// without building one: every created task answers with it.
QString createdText(const QString& taskId, const WendrilTask& task, const QTimeZone& timeZone);
QJsonObject error(const WriteError& error);
QJsonObject answer(const GoalWrites::Change& change);
QJsonObject error(const GoalWrites::WriteError& error);
QJsonObject failure(const QString& message, const QString& code, bool retryable);
// "ok", "unchanged", "not_found", "refused", "validation" or "error".
QString batchStatus(const TaskWrites::Result& result);

}  // namespace TaskToolOutput

namespace PemmoGoalToolOutput {

// The eleven keys of a goal in tool answers.
QJsonObject dictionary(const Goal& goal);

}  // namespace PemmoGoalToolOutput

}  // namespace wendril
