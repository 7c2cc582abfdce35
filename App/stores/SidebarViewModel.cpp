/*
 * Reads the sidebar's lists and badges together and publishes them piece by piece, so that an
 * unchanged piece emits nothing. `fetch` works everything out from scratch; `fetchAfter`, which
 * the observation uses, carries its last result and the Inbox counter along in a `Following`. On
 * both paths the lists must be in place before the other counts, because the task counts and the
 * hidden projects are derived from the projects read. `apply` then sorts the projects under their
 * pillars.
 */
#include "stores/SidebarViewModel.h"

#include "database/FolderQueries.h"
#include "stores/StoreSupport.h"

#include "coding/Records.h"
#include "database/ProjectTaskCounts.h"
#include "database/TaskRequests.h"
#include "days/DayNavigation.h"
#include "sql/Database.h"

namespace wendril::stores {

namespace {

// Inbox-like pillars drop out of the shown list, but their ids are kept: `apply` needs them to
// treat the projects of such a pillar as unassigned.
void fetchLists(Database& db, SidebarViewModel::Fetched& fetched)
{
    const std::vector<Folder> live = FolderQueries::livePillarsInOrder(db);
    fetched.folders = Folder::excludingInboxLike(live);
    fetched.inboxFolderIds.clear();
    for (const Folder& folder : live) {
        if (folder.isInboxLike())
            fetched.inboxFolderIds.insert(folder.id);
    }
    fetched.projects = FolderQueries::openProjectsInOrder(db);
}

// Every count but the Inbox's.
void fetchCounts(Database& db, const QDateTime& dayStart, const Calendar& calendar, SidebarViewModel::Fetched& fetched)
{
    fetched.todayCount =
        TaskRequests::todayBadgeRequest(dayStart, DayNavigation::dayWindowEnd(dayStart, calendar)).fetchCount(db);
    fetched.trashCount = TaskRequests::trashRequest().fetchCount(db);

    QSet<QString> projectIds;
    for (const Project& project : fetched.projects)
        projectIds.insert(project.id);
    fetched.projectTaskCounts = ProjectTaskCounts::fetch(db, projectIds);
    // On the incremental path `fetched` is the previous result, so the set must be emptied: a
    // project hidden at 0 tasks that now has 1 would otherwise stay hidden.
    fetched.hiddenProjectIds.clear();
    for (const Project& project : fetched.projects) {
        // A project without an entry reads as 0 here, so a missing count hides it too. One with no
        // integration type stays visible even at 0.
        if (project.integrationType && fetched.projectTaskCounts.value(project.id) == 0)
            fetched.hiddenProjectIds.insert(project.id);
    }
}

}  // namespace

SidebarViewModel::Fetched SidebarViewModel::fetch(Database& db, const QDateTime& now, const Calendar& calendar)
{
    Fetched fetched;
    fetchLists(db, fetched);
    const QDateTime dayStart = DayNavigation::activeDay(now, calendar);
    // Staleness too goes by the given time, not the database's clock.
    fetched.inboxCount = TaskRequests::inboxActiveCountRequest(dayStart, now).fetchCount(db);
    fetchCounts(db, dayStart, calendar, fetched);
    return fetched;
}

SidebarViewModel::Fetched SidebarViewModel::fetchAfter(Database& db, const QDateTime& now, const Calendar& calendar,
    const DatabaseChanges& changes, Following& following)
{
    static const QSet<QString> listTables{QStringLiteral("folder"), QStringLiteral("project")};
    // Taken out rather than copied: should anything below throw, `last` stays empty and the next
    // call reads the lists anew.
    std::optional<Fetched> last = std::exchange(following.last, std::nullopt);
    Fetched fetched;
    // The lists are kept only with an earlier result, a complete account of the changes and no
    // write to either table. A change to `project` alone still reads both lists again, as does an
    // incomplete account that names neither.
    if (last && changes.complete && !changes.tables.intersects(listTables)) {
        fetched = std::move(*last);
        // The lists kept still come from their tables, which the
        // observation must go on watching.
        FolderQueries::touchPillarsAndProjects(db);
    } else {
        fetchLists(db, fetched);
    }
    // Runs on both branches, because the counter carries its own state from call to call and has
    // to be given each set of changes.
    fetched.inboxCount = following.inbox.update(db, now, changes);
    fetchCounts(db, DayNavigation::activeDay(now, calendar), calendar, fetched);
    following.last = fetched;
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
    // The old observation ends before the new one begins. The new one gets an empty `Following`,
    // so its first fetch reads the lists and counts without leaning on the previous day's result.
    observation_.reset();
    // The clock is read at every fetch; only a new day needs a restart,
    // because no commit tells the observation that the day moved on.
    auto following = std::make_shared<Following>();
    observation_ = observeFor<Fetched, SidebarViewModel>(
        this, db_.dbWriter(),
        [&clock = clock_, calendar = calendar_, following](Database& db) {
            return fetchAfter(db, clock.now(), calendar(), DatabaseChanges::sinceLastFetch(), *following);
        },
        [](SidebarViewModel& model, const Fetched& fetched) { model.apply(fetched); },
        "SidebarVM observation error");
}

void SidebarViewModel::apply(const Fetched& fetched)
{
    // Each `publish` emits at once, so a slot called directly by an early signal still finds the
    // later fields at their previous values.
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
    // A pillar without projects gets an empty list. Within a pillar the projects keep the order in
    // which they were fetched.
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
