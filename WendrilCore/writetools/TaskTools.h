#pragma once

#include "writes/TaskMoves.h"
#include "writetools/ToolCall.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// How the task tools read their arguments: ids, the home of a task, titles.
namespace TaskToolInput {

// Absent for a missing or blank text; otherwise the text trimmed, in lower
// case when it is a UUID (ClientIds::lowercasedIfUUID: ids made here are
// stored lower case, while models often write them upper case). Any other
// text is kept as given.
std::optional<QString> id(const std::optional<QString>& text);
// The home named by a project id or a pillar id; a project wins over a
// pillar. Absent when neither gives an id.
std::optional<TaskWrites::Parent> parent(
    const std::optional<QString>& projectId, const std::optional<QString>& folderId);
// "A task needs a title." for a missing or blank title, else absent.
std::optional<QString> titleRefusal(const std::optional<QString>& title);

}  // namespace TaskToolInput

// The write tools that create and change one task.
namespace TaskTools {

inline const QString missingTargetMessage = QStringLiteral("Give a project_id or a folder_id.");

// The handlers the tool registry names, one per tool: the answer of one
// call, success or failure, in one write transaction.
ToolResult createTask(const QJsonObject& input, const ToolContext& context);
ToolResult completeTask(const QJsonObject& input, const ToolContext& context);
ToolResult moveTask(const QJsonObject& input, const ToolContext& context);
ToolResult moveToSomeday(const QJsonObject& input, const ToolContext& context);
ToolResult deleteTask(const QJsonObject& input, const ToolContext& context);
ToolResult cancelTask(const QJsonObject& input, const ToolContext& context);
ToolResult updateTitle(const QJsonObject& input, const ToolContext& context);
ToolResult updateDescription(const QJsonObject& input, const ToolContext& context);
ToolResult setDeadline(const QJsonObject& input, const ToolContext& context);
ToolResult convertType(const QJsonObject& input, const ToolContext& context);

}  // namespace TaskTools

}  // namespace wendril
