#pragma once

// The reads of the task list pages that no other screen shares: the open
// tasks of the All page, a pillar's page, the Trash and Someday in their
// display order, and the names of every pillar and project for the rows.

#include "database/TaskRequests.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

namespace ListPageRequests {

// Open ordinary tasks (not in Someday, archived or trashed), newest first.
TaskRequest allOpen();
// Every task in the Trash, the last trashed first.
TaskRequest trashed();
// Tasks parked in Someday that are still open, not trashed and not waiting
// on anyone; the last parked first, then the newest created.
TaskRequest someday();

// A pillar's page in one read: the pillar (none when missing or deleted),
// its open projects by their sort index, and the tasks filed in either that
// are open or were finished since `todayStart`. Throws the database's error.
struct PillarPage {
    std::optional<Folder> folder;
    std::vector<Project> projects;
    std::vector<WendrilTask> tasks;
    friend bool operator==(const PillarPage&, const PillarPage&) = default;
};
PillarPage pillarPage(Database& db, const QString& folderId, const QDateTime& todayStart);

// The names a row shows, of every pillar and project whatever its state.
struct Names {
    struct ProjectName {
        QString name;
        std::optional<QString> folderId;
        friend bool operator==(const ProjectName&, const ProjectName&) = default;
    };
    QHash<QString, QString> folders;
    QHash<QString, ProjectName> projects;

    // A task's project name (only for a task filed in a project).
    std::optional<QString> projectName(const WendrilTask& task) const;
    // A task's pillar: the one it is filed in, or its project's; the Inbox
    // for a task without a home.
    std::optional<QString> folderName(const WendrilTask& task) const;
    friend bool operator==(const Names&, const Names&) = default;
};
Names names(Database& db);

}  // namespace ListPageRequests
}  // namespace wendril
