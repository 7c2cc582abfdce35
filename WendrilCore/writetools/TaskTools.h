#pragma once

#include "writetools/ToolCall.h"
#include "writetools/ToolDescriptor.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// How the task tools read a pillar or project id.
namespace TaskToolInput {

// Absent for a missing or blank text; otherwise the text trimmed, in lower
// case when it is a UUID (ClientIds::lowercasedIfUUID: ids made here are
// stored lower case, while models often write them upper case). Any other
// text is kept as given.
std::optional<QString> id(const std::optional<QString>& text);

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
