#include "stores/SidebarViewModel.h"

#include "database/FolderQueries.h"
#include "stores/StoreSupport.h"

#include "coding/Records.h"
#include "database/ProjectTaskCounts.h"
#include "database/TaskRequests.h"
#include "days/DayNavigation.h"
#include "sql/Database.h"

namespace wendril::stores {

SidebarViewModel::Fetched SidebarViewModel::fetch(Database& db, const QDateTime& now, const Calendar& calendar)
{
    Fetched fetched;
    const std::vector<Folder> live = FolderQueries::livePillarsInOrder(db);
    fetched.folders = Folder::excludingInboxLike(live);
    for (const Folder& folder : live) {
        if (folder.isInboxLike())
            fetched.inboxFolderIds.insert(folder.id);
    }
    fetched.projects = FolderQueries::openProjectsInOrder(db);

    const QDateTime dayStart = DayNavigation::activeDay(now, calendar);
    // Staleness too goes by the given time, not the database's clock.
    fetched.inboxCount = TaskRequests::inboxActiveCountRequest(dayStart, now).fetchCount(db);
    fetched.todayCount =
        TaskRequests::todayBadgeRequest(dayStart, DayNavigation::dayWindowEnd(dayStart, calendar)).fetchCount(db);
    fetched.trashCount = TaskRequests::trashRequest().fetchCount(db);

    QSet<QString> projectIds;
    for (const Project& project : fetched.projects)
        projectIds.insert(project.id);
    fetched.projectTaskCounts = ProjectTaskCounts::fetch(db, projectIds);
    for (const Project& project : fetched.projects) {
        if (project.integrationType && fetched.projectTaskCounts.value(project.id) == 0)
            fetched.hiddenProjectIds.insert(project.id);
    }
    return fetched;
}

SidebarViewModel::SidebarViewModel(
    DatabaseManager& db, const Clock& clock, std::function<Calendar()> calendar, QObject* parent)
    : QObject(parent)
    , db_(db)
    , clock_(clock)
    , calendar_(std::move(calendar))
{
    restartObserving();
}

void SidebarViewModel::restartObserving()
{
    observation_.reset();
    // The clock is read at every fetch; only a new day needs a restart,
    // because no commit tells the observation that the day moved on.
    observation_ = observeFor<Fetched, SidebarViewModel>(
        this, db_.dbWriter(),
        [&clock = clock_, calendar = calendar_](Database& db) { return fetch(db, clock.now(), calendar()); },
        [](SidebarViewModel& model, const Fetched& fetched) { model.apply(fetched); },
        "SidebarVM observation error");
}

void SidebarViewModel::apply(const Fetched& fetched)
{
    publish(this, inboxFolderIds_, fetched.inboxFolderIds, &SidebarViewModel::inboxFolderIdsChanged);

    // Projects go under their pillar; those of no pillar or of an Inbox
    // pillar are unassigned. A project whose pillar is deleted or hidden is
    // listed nowhere.
    QHash<QString, std::vector<Project>> byFolder;
    std::vector<Project> unassigned;
    for (const Project& project : fetched.projects) {
        if (project.folderId && !project.folderId->isEmpty() && !fetched.inboxFolderIds.contains(*project.folderId))
            byFolder[*project.folderId].push_back(project);
        else
            unassigned.push_back(project);
    }
    publish(this, unassignedProjects_, std::move(unassigned), &SidebarViewModel::unassignedProjectsChanged);
    std::vector<Folder> folders = fetched.folders;
    for (Folder& folder : folders)
        folder.projects = byFolder.value(folder.id);
    publish(this, folders_, std::move(folders), &SidebarViewModel::foldersChanged);

    publish(this, inboxCount_, fetched.inboxCount, &SidebarViewModel::inboxCountChanged);
    publish(this, todayCount_, fetched.todayCount, &SidebarViewModel::todayCountChanged);
    publish(this, trashCount_, fetched.trashCount, &SidebarViewModel::trashCountChanged);
    publish(this, projectTaskCounts_, fetched.projectTaskCounts, &SidebarViewModel::projectTaskCountsChanged);
    publish(this, hiddenProjectIds_, fetched.hiddenProjectIds, &SidebarViewModel::hiddenProjectIdsChanged);
}

}  // namespace wendril::stores
