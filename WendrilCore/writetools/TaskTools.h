#pragma once

#include "writes/TaskMoves.h"
#include "writetools/ToolCall.h"
#include "writetools/ToolDescriptor.h"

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

// This family's tools: name, accepted arguments and handler.
const std::vector<ToolDescriptor>& descriptors();

// The answer text for one of these tools (success or failure, one write
// transaction); absent for any other tool name. Never throws.
std::optional<QString> run(const QString& tool, const QJsonObject& input, const ToolContext& context);

}  // namespace TaskTools

}  // namespace wendril
