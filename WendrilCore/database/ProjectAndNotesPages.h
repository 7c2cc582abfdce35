#pragma once

// The reads of the project page and the Notes page.

#include "database/TaskRequests.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

namespace ListPageRequests {

// A project's page in one read: the project (none when missing or deleted)
// and the tasks filed in it that are not trashed and are open or were
// finished since `todayStart`, in no set order. Throws the database's error.
struct ProjectPage {
    std::optional<Project> project;
    std::vector<WendrilTask> tasks;
    friend bool operator==(const ProjectPage&, const ProjectPage&) = default;
};
ProjectPage projectPage(Database& db, const QString& projectId, const QDateTime& todayStart);

// Every note that is neither trashed nor archived, finished or not, in the
// table's own order.
TaskRequest notes();

// The names the Notes page groups by, of every pillar and project whatever
// its state, and which pillars count as the Inbox.
struct NoteHomes {
    QHash<QString, QString> folders;
    QSet<QString> inboxFolderIds;
    QHash<QString, QString> projects;
    friend bool operator==(const NoteHomes&, const NoteHomes&) = default;
};
NoteHomes noteHomes(Database& db);

}  // namespace ListPageRequests
}  // namespace wendril
