#pragma once

// Everything the sidebar shows besides its fixed entries: the pillars with
// their projects, the projects under no pillar, the Inbox pillars, the
// Inbox, Today and Trash badges, each project's open tasks and the projects
// the sidebar leaves out. One observation reads all of it at once, so the
// lists and the counts always belong to the same moment of the database.
// The badges depend on the active day, which a commit alone does not move:
// the owner restarts the observation on a new day. Main thread; no writes.

#include "database/DatabaseManager.h"
#include "database/InboxCount.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sql/DatabaseWriter.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace wendril::stores {

class SidebarViewModel : public QObject {
    Q_OBJECT

public:
    // One read's worth, in the order it is read.
    struct Fetched {
        std::vector<Folder> folders;  // live, not Inbox-like, by sort index
        QSet<QString> inboxFolderIds;
        std::vector<Project> projects;  // live and neither completed nor archived, by sort index
        qint64 inboxCount = 0;
        qint64 todayCount = 0;
        qint64 trashCount = 0;
        QHash<QString, qint64> projectTaskCounts;
        QSet<QString> hiddenProjectIds;

        friend bool operator==(const Fetched&, const Fetched&) = default;
    };

    // The badges count for the active day of `now`.
    static Fetched fetch(Database& db, const QDateTime& now, const Calendar& calendar);

    // What the observation keeps from one fetch to the next.
    struct Following {
        std::optional<Fetched> last;
        InboxCount inbox;
    };
    // The same value as `fetch`, after `changes` (everything committed since
    // the last call with `following`): the pillars and projects are read
    // again only when they changed, and the Inbox count looks again only at
    // the tasks a change can have moved. A task written, the most common
    // change, so costs a few index searches instead of a walk of every open
    // task.
    static Fetched fetchAfter(Database& db, const QDateTime& now, const Calendar& calendar,
        const DatabaseChanges& changes, Following& following);

    // Filled when it returns.
    SidebarViewModel(
        DatabaseManager& db, const Clock& clock, std::function<Calendar()> calendar, QObject* parent = nullptr);

    // Drops the running observation and starts a new one, which counts the
    // badges for the day it is now; the owner calls it on a new active day.
    void restartObserving();

    // Each with its `projects` filled, possibly empty.
    const std::vector<Folder>& folders() const { return folders_; }
    // Under no pillar, or under an Inbox pillar.
    const std::vector<Project>& unassignedProjects() const { return unassignedProjects_; }
    const QSet<QString>& inboxFolderIds() const { return inboxFolderIds_; }
    qint64 inboxCount() const { return inboxCount_; }
    qint64 todayCount() const { return todayCount_; }
    qint64 trashCount() const { return trashCount_; }
    // Project id to its open tasks; a project without any has no entry.
    const QHash<QString, qint64>& projectTaskCounts() const { return projectTaskCounts_; }
    // Projects from a connected app with no open task.
    const QSet<QString>& hiddenProjectIds() const { return hiddenProjectIds_; }

Q_SIGNALS:
    void foldersChanged();
    void unassignedProjectsChanged();
    void inboxFolderIdsChanged();
    void inboxCountChanged();
    void todayCountChanged();
    void trashCountChanged();
    void projectTaskCountsChanged();
    void hiddenProjectIdsChanged();

private:
    void apply(const Fetched& fetched);

    DatabaseManager& db_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;

    std::vector<Folder> folders_;
    std::vector<Project> unassignedProjects_;
    QSet<QString> inboxFolderIds_;
    qint64 inboxCount_ = 0;
    qint64 todayCount_ = 0;
    qint64 trashCount_ = 0;
    QHash<QString, qint64> projectTaskCounts_;
    QSet<QString> hiddenProjectIds_;

    std::optional<Observation> observation_;
};

}  // namespace wendril::stores
