#pragma once

#include "api/EndpointModels.h"
#include "models/Folder.h"
#include "models/Project.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// Which table a create stamp or a restore touches.
enum class FolderProjectTable { Folder, Project };

// Where the project push may place projects: the pillars still waiting for
// their create, and the Inbox pillar the server has (if any).
struct ProjectPlacementFacts {
    QSet<QString> pendingFolderIds;
    std::optional<QString> inboxFolderId;
};

// The database side of the pillar and project pushes. Each function runs
// inside its caller's transaction and throws the first failing statement's
// error. The settles re-read the row and compare it with the snapshot that
// was sent, so an edit made while a request ran stays marked for the next
// push.
namespace FolderProjectPushRows {

// --- What the pushes read ------------------------------------------------------

// Live pillars and projects never created on the backend, oldest first.
std::vector<Folder> newFolders(Database& db);
std::vector<Project> newProjects(Database& db);
// Live pillars and projects the backend has, with unsent changes.
std::vector<Folder> changedFolders(Database& db);
std::vector<Project> changedProjects(Database& db);
// Rows deleted here and not yet on the backend's side of the delete.
std::vector<Folder> pendingFolderDeletes(Database& db);
std::vector<Project> pendingProjectDeletes(Database& db);
ProjectPlacementFacts projectPlacementFacts(Database& db);
QStringList taskIdsUnder(const QString& parentType, const QString& parentId, Database& db);

// --- Writes ----------------------------------------------------------------------

// Stamps when the first create of a row leaves the device (an earlier stamp
// stays). False when the row is no longer new, is deleted or missing.
bool markCreateSent(FolderProjectTable table, const QString& id, const QDateTime& now, Database& db);
// A deleted row the backend refused to delete for good comes back.
void restoreDeleted(FolderProjectTable table, const QString& id, Database& db);

// After an accepted create: the row is on the backend and the tasks held
// for it are released. An edit made meanwhile stays dirty. A row removed for
// good meanwhile comes back as a pending delete with the server's values.
void settleFolderCreate(const Folder& snapshot, const FolderPushResult& server, const QDateTime& now, Database& db);
// After an accepted update (or one with nothing to send): clears the flags
// whose values still are the snapshot's.
void settleFolderUpdate(const Folder& snapshot, Database& db);
// Local edits of this pillar stay here: both change flags are cleared.
void clearFolderChanges(const QString& id, Database& db);

void settleProjectCreate(const Project& snapshot, const ProjectPushResult& server,
    const std::optional<QString>& inboxFolderId, const QDateTime& now, Database& db);
void settleProjectUpdate(const Project& snapshot, bool settlesName, bool settlesPlacement, Database& db);
// The provider refused the rename: the server's name comes back (when known)
// unless the user renamed the project again since.
void restoreRefusedProjectRename(const Project& snapshot, const std::optional<QString>& serverName, Database& db);

}  // namespace FolderProjectPushRows

}  // namespace wendril
