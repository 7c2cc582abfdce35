/*
 * Files tasks into an Inbox column and one column per other folder, and works out the columns'
 * sizes on screen. Building runs in a fixed order: folders and live projects become id sets, those
 * sets decide which bucket a dated task or candidate lands in, and only then are the buckets
 * ordered and joined into columns. Dated tasks are filed before candidates, because their ids keep
 * the same task from being listed a second time. The size helpers are plain arithmetic and share
 * no state with the builder.
 */
#include "planning/BacklogColumns.h"

#include "planning/DayFirstOrder.h"

#include <QHash>

#include <algorithm>

namespace wendril {

namespace {

const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");

// A list's tasks before ordering: the dated ones in `dated` order and the
// candidates in backlog order.
struct Bucket {
    std::vector<WendrilTask> dated;
    std::vector<WendrilTask> candidates;
};

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Dated tasks first, then the candidates that passed their day, then the
// other candidates newest first.
std::vector<WendrilTask> orderedList(Bucket bucket, const QSet<QString>& pastItsDay, const Calendar& calendar)
{
    std::stable_sort(bucket.candidates.begin(), bucket.candidates.end(),
        [](const WendrilTask& a, const WendrilTask& b) { return a.createdAt > b.createdAt; });
    return DayFirstOrder::ordered(bucket.dated, bucket.candidates, pastItsDay, calendar);
}

// Ascending sort index, none counting as 0, ties in input order.
template <class Record>
std::vector<Record> bySortIndex(std::vector<Record> records)
{
    std::stable_sort(records.begin(), records.end(),
        [](const Record& a, const Record& b) { return a.sortIndex.value_or(0) < b.sortIndex.value_or(0); });
    return records;
}

}  // namespace

QString BacklogColumn::id() const
{
    // The prefix keeps a folder whose own id is "inbox" apart from the Inbox column: it becomes
    // "folder:inbox".
    if (kind.folderId)
        return QStringLiteral("folder:") + *kind.folderId;
    return QStringLiteral("inbox");
}

int BacklogColumn::taskCount() const
{
    size_t count = folderTasks.size();
    for (const BacklogProjectGroup& group : projectGroups)
        count += group.tasks.size();
    return int(count);
}

bool BacklogColumn::contains(const QString& taskId) const
{
    const auto hasId = [&taskId](const WendrilTask& task) { return task.id == taskId; };
    if (std::any_of(folderTasks.begin(), folderTasks.end(), hasId))
        return true;
    return std::any_of(projectGroups.begin(), projectGroups.end(), [&hasId](const BacklogProjectGroup& group) {
        return std::any_of(group.tasks.begin(), group.tasks.end(), hasId);
    });
}

std::optional<QString> BacklogColumn::idContaining(
    const std::optional<QString>& taskId, const std::vector<BacklogColumn>& columns)
{
    if (!taskId)
        return std::nullopt;
    for (const BacklogColumn& column : columns) {
        if (column.contains(*taskId))
            return column.id();
    }
    return std::nullopt;
}

namespace BacklogColumnBuilder {

bool isCandidate(const WendrilTask& task, const QDateTime& dayStart, const QDateTime& /*dayEnd*/,
    const std::optional<QDateTime>& shownDayStart)
{
    if (task.completed || task.canceled || task.archived || task.trashedAt || task.someday || task.isNote())
        return false;
    if (!task.plannedAt)
        return true;
    // The later of the two days wins, so showing a day before the active one does not shrink the
    // backlog. With the active day on the 10th and the 12th shown, the limit is the 12th; with the
    // 8th shown it stays the 10th.
    const QDateTime limit = std::max(dayStart, shownDayStart.value_or(dayStart));
    if (!(*task.plannedAt < limit))
        return false;
    // From here the task is planned before the limit. Without a pinned type it passes; with one it
    // passes only if its time lies before the active day. With the 10th active and the 12th shown,
    // a task planned on the 11th is a candidate when unpinned and not when pinned.
    return !task.pinnedType || *task.plannedAt < dayStart;
}

std::vector<BacklogColumn> build(const std::vector<Folder>& folders, const std::vector<Project>& projects,
    const std::vector<WendrilTask>& tasks, const QDateTime& dayStart, const std::optional<QDateTime>& shownDay,
    const std::vector<WendrilTask>& dated, const QSet<QString>& pastItsDay, const Calendar& calendar)
{
    QSet<QString> inboxFolderIds;
    for (const Folder& folder : folders) {
        if (folder.isInboxLike())
            inboxFolderIds.insert(folder.id);
    }
    const std::vector<Folder> otherFolders = Folder::excludingInboxLike(folders);
    QSet<QString> otherFolderIds;
    for (const Folder& folder : otherFolders)
        otherFolderIds.insert(folder.id);

    // Projects outside every pillar sit in the Inbox column with those of
    // the Inbox pillar; a project whose pillar is not shown has no column.
    const auto isInboxProject = [&inboxFolderIds](const Project& project) {
        // The text test must come first: it guards the dereference here, and a false result tells
        // the loop below that the project has a folder id to look up.
        return !hasText(project.folderId) || inboxFolderIds.contains(*project.folderId);
    };
    std::vector<Project> liveProjects;
    QSet<QString> keptProjectIds;
    for (const Project& project : projects) {
        if (project.completed || project.archived)
            continue;
        liveProjects.push_back(project);
        if (isInboxProject(project) || otherFolderIds.contains(*project.folderId))
            keptProjectIds.insert(project.id);
    }

    Bucket inbox;
    QHash<QString, Bucket> byFolder;
    QHash<QString, Bucket> byProject;

    // A dated task always shows somewhere: a home without a column of its
    // own sends it to the Inbox.
    QSet<QString> datedIds;
    for (const WendrilTask& task : dated) {
        datedIds.insert(task.id);
        const std::optional<QString>& type = task.parentableType;
        // A dated task filed in an Inbox-like folder matches neither middle branch and reaches the
        // Inbox through the last one.
        if (!hasText(task.parentableId) || !type)
            inbox.dated.push_back(task);
        else if (*type == projectType && keptProjectIds.contains(*task.parentableId))
            byProject[*task.parentableId].dated.push_back(task);
        else if (*type == folderType && otherFolderIds.contains(*task.parentableId))
            byFolder[*task.parentableId].dated.push_back(task);
        else
            inbox.dated.push_back(task);
    }

    // A candidate whose home has no column or group is not shown.
    for (const WendrilTask& task : tasks) {
        if (datedIds.contains(task.id) || !isCandidate(task, dayStart, QDateTime(), shownDay))
            continue;
        const std::optional<QString>& type = task.parentableType;
        // Unlike a dated task, a candidate with a home id but no type matches no branch and is
        // dropped, since an absent optional equals neither type name.
        if (!hasText(task.parentableId)
            || (type == folderType && inboxFolderIds.contains(*task.parentableId)))
            inbox.candidates.push_back(task);
        else if (type == folderType && otherFolderIds.contains(*task.parentableId))
            byFolder[*task.parentableId].candidates.push_back(task);
        else if (type == projectType && keptProjectIds.contains(*task.parentableId))
            byProject[*task.parentableId].candidates.push_back(task);
    }

    // Sorted once, so the groups of every column follow the same project order. Projects of
    // folders that are not shown are still in this list, but no column's test picks them.
    const std::vector<Project> sortedProjects = bySortIndex(liveProjects);
    const auto groupsWhere = [&](const auto& belongs) {
        std::vector<BacklogProjectGroup> groups;
        for (const Project& project : sortedProjects) {
            if (!belongs(project))
                continue;
            // For a project without tasks, value() gives an empty bucket and adds nothing to the
            // hash; the project then gets no group.
            std::vector<WendrilTask> list = orderedList(byProject.value(project.id), pastItsDay, calendar);
            if (!list.empty())
                groups.push_back({project, std::move(list)});
        }
        return groups;
    };

    std::vector<BacklogColumn> columns;
    // The Inbox column comes first and exists even with no tasks. Its bucket can be moved from
    // because nothing reads it afterwards.
    columns.push_back(BacklogColumn{BacklogColumn::Kind::inbox(), inboxTitle,
        orderedList(std::move(inbox), pastItsDay, calendar), groupsWhere(isInboxProject)});
    for (const Folder& folder : bySortIndex(otherFolders)) {
        const auto inFolder = [&folder](const Project& project) { return project.folderId == folder.id; };
        columns.push_back(BacklogColumn{BacklogColumn::Kind::folder(folder.id), folder.name,
            orderedList(byFolder.value(folder.id), pastItsDay, calendar), groupsWhere(inFolder)});
    }
    return columns;
}

QStringList visibleTaskIds(const std::vector<BacklogColumn>& columns, const QSet<QString>& collapsedProjectIds)
{
    QStringList ids;
    for (const BacklogColumn& column : columns) {
        for (const WendrilTask& task : column.folderTasks)
            ids.append(task.id);
        for (const BacklogProjectGroup& group : column.projectGroups) {
            if (collapsedProjectIds.contains(group.project.id))
                continue;
            for (const WendrilTask& task : group.tasks)
                ids.append(task.id);
        }
    }
    return ids;
}

}  // namespace BacklogColumnBuilder

namespace ColumnFocusLayout {

bool fits(int count, double available, double minimum)
{
    // An exact fit counts: four columns of 240 fit in 960 but not in 959.
    return count < 1 || count * minimum <= available;
}

std::vector<double> widths(int count, double available, std::optional<int> hoveredIndex, double minimum)
{
    if (count < 1)
        return {};
    const std::optional<int> hovered =
        hoveredIndex && *hoveredIndex >= 0 && *hoveredIndex < count ? hoveredIndex : std::nullopt;
    double base = minimum;
    // Dividing by count - 1 + growFactor makes the widths add up to the room. Four columns in 1020
    // with one hovered give 1020 / 4.25 = 240, and 300 for the hovered one. The neighbours can
    // drop below the minimum this way: in 960 they get about 226.
    if (fits(count, available, minimum))
        base = hovered ? available / (count - 1 + growFactor) : available / count;
    std::vector<double> result(size_t(count), base);
    if (hovered)
        result[size_t(*hovered)] = base * growFactor;
    return result;
}

double rowHeight(double available, bool fits, bool legacyScroller, double scrollerThickness)
{
    // Only a scrolling row with a legacy scroll bar gives up height; the clamp covers a bar
    // thicker than the room, such as 15 in 10.
    const double height = !fits && legacyScroller ? available - scrollerThickness : available;
    return std::max(height, 0.0);
}

}  // namespace ColumnFocusLayout

}  // namespace wendril
