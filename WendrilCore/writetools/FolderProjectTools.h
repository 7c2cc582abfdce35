#pragma once

#include "writetools/ToolCall.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// The write tools of pillars (table "folder") and projects.
namespace FolderProjectTools {

inline const QString missingFolderIdMessage = QStringLiteral("Missing folder_id.");
inline const QString missingProjectIdMessage = QStringLiteral("Missing project_id.");
inline const QString nothingToUpdateFolderMessage = QStringLiteral("Nothing to update. Send a name or a percentage.");
inline const QString nothingToUpdateProjectMessage = QStringLiteral("Nothing to update. Send a name or a folder_id.");
inline const QString percentageOutOfRangeMessage = QStringLiteral("percentage is out of range.");
inline const QString deletedFolderNote = QStringLiteral("Its projects moved to Unassigned and its tasks to Inbox.");
inline const QString deletedProjectNote = QStringLiteral("Its tasks moved to Inbox.");

// The handlers the tool registry names, one per tool: the answer of one
// call, success or failure, in one write transaction.
ToolResult createFolder(const QJsonObject& input, const ToolContext& context);
ToolResult updateFolder(const QJsonObject& input, const ToolContext& context);
ToolResult deleteFolder(const QJsonObject& input, const ToolContext& context);
ToolResult createProject(const QJsonObject& input, const ToolContext& context);
ToolResult updateProject(const QJsonObject& input, const ToolContext& context);
ToolResult deleteProject(const QJsonObject& input, const ToolContext& context);

}  // namespace FolderProjectTools

}  // namespace wendril
