/*
 * Describes the queries of the task list pages and reads the data behind a pillar's page and the
 * names on rows. The requests for open, trashed and Someday tasks are only built here; the caller
 * fetches them. pillarPage and names read at once, and the lookups in Names then work from its two
 * hashes without touching the database.
 */
#include "database/ListPageRequests.h"

#include "coding/Records.h"
#include "sql/SqlText.h"
#include "sql/SqlTraits.h"

#include <algorithm>
#include <limits>

namespace wendril::ListPageRequests {

namespace {

const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");

}  // namespace

TaskRequest allOpen()
{
    // Unlike someday, this has no condition on waiting, so a task with an open follow-up is
    // included.
    return TaskRequest{
        {QStringLiteral("completed = 0"), QStringLiteral("canceled = 0"), QStringLiteral("archived = 0"),
            QStringLiteral("someday = 0"), QStringLiteral("task_type IS NULL"), QStringLiteral("trashed_at IS NULL")},
        {},
        QStringLiteral("created_at DESC"),
        {},
    };
}

TaskRequest trashed()
{
    TaskRequest request = TaskRequests::trashRequest();
    request.ordering = QStringLiteral("trashed_at DESC");
    return request;
}

TaskRequest someday()
{
    // Membership is read from someday_at, while allOpen tests the someday flag. Writers must keep
    // the two in step: a task with only one of them set can show on both pages or on neither.
    return TaskRequest{
        {QStringLiteral("someday_at IS NOT NULL"), QStringLiteral("completed = 0"), QStringLiteral("canceled = 0"),
            QStringLiteral("trashed_at IS NULL"), TaskRequests::excludingWaitingSQL()},
        {},
        QStringLiteral("someday_at DESC, created_at DESC"),
        {},
    };
}

PillarPage pillarPage(Database& db, const QString& folderId, const QDateTime& todayStart)
{
    PillarPage page;
    // Without a match the folder stays absent, but the projects and tasks are still read.
    for (Folder& folder : Folder::live(db))
        if (folder.id == folderId)
            page.folder = std::move(folder);
    for (Project& project : Project::live(db))
        if (project.folderId == folderId && !project.completed && !project.archived)
            page.projects.push_back(std::move(project));
    // A missing index sorts as SQLite's NULL would: first.
    std::stable_sort(page.projects.begin(), page.projects.end(), [](const Project& a, const Project& b) {
        // Indexes 2, none, 1 come out as none, 1, 2. The sort is stable, so projects with equal or
        // missing indexes keep the order they were read in.
        return a.sortIndex.value_or(-std::numeric_limits<double>::infinity())
            < b.sortIndex.value_or(-std::numeric_limits<double>::infinity());
    });
    // Taken from the projects kept above, so tasks filed in a completed or archived project do not
    // reach the page.
    QStringList projectIds;
    for (const Project& project : page.projects)
        projectIds << project.id;
    const TaskRequest request = TaskRequest{{QStringLiteral("trashed_at IS NULL")}, {}, {}, {}}
        .filtered(TaskPredicate{
            QStringLiteral("(parentable_type = 'Folder' AND parentable_id = ?) OR (parentable_type = 'Project' "
                           "AND parentable_id IN (SELECT value FROM json_each(?)))"),
            {folderId, SqlText::jsonArray(projectIds)}})
        .filtered(TaskRequests::browsingCompletionPredicate(todayStart));
    page.tasks = request.fetchAll(db);
    return page;
}

std::optional<QString> Names::projectName(const WendrilTask& task) const
{
    if (task.parentableType != projectType || !task.parentableId)
        return std::nullopt;
    const auto found = projects.constFind(*task.parentableId);
    if (found == projects.constEnd())
        return std::nullopt;
    return found->name;
}

std::optional<QString> Names::folderName(const WendrilTask& task) const
{
    if (!task.parentableId || task.parentableId->isEmpty())
        return Folder::homelessName();
    std::optional<QString> folderId;
    if (task.parentableType == folderType) {
        folderId = task.parentableId;
    } else if (task.parentableType == projectType) {
        const auto project = projects.constFind(*task.parentableId);
        if (project != projects.constEnd())
            folderId = project->folderId;
    }
    // An unknown project, a project without a folder and any other parent type all end here: the
    // answer is absent, not the Inbox name.
    if (!folderId)
        return std::nullopt;
    const auto folder = folders.constFind(*folderId);
    if (folder == folders.constEnd())
        return std::nullopt;
    return *folder;
}

Names names(Database& db)
{
    // The names are copied, so a later rename shows only after another call.
    Names names;
    for (const Folder& folder : Records::fetchAll<Folder>(db))
        names.folders.insert(folder.id, folder.name);
    for (const Project& project : Records::fetchAll<Project>(db))
        names.projects.insert(project.id, {project.name, project.folderId});
    return names;
}

}  // namespace wendril::ListPageRequests
