/*
 * Builds the reads of two list pages. The project page is fetched at once, as a project and its
 * tasks, while the notes come back as a request the caller still has to run, with the names to
 * group them by as a separate read.
 */
#include "database/ProjectAndNotesPages.h"

#include "coding/Records.h"

namespace wendril::ListPageRequests {

ProjectPage projectPage(Database& db, const QString& projectId, const QDateTime& todayStart)
{
    ProjectPage page;
    static const QString liveById = QStringLiteral("WHERE ") + QLatin1String(Project::liveCondition) + QStringLiteral(" AND id = ?");
    std::vector<Project> found = Records::fetchAll<Project>(db, liveById, {projectId});
    if (!found.empty())
        page.project = std::move(found.front());
    // Runs even when no project was found above, so tasks filed under a missing or deleted project
    // still come back beside an empty `project`.
    const TaskRequest request = TaskRequest{{QStringLiteral("trashed_at IS NULL")}, {}, {}, {}}
        .filtered(TaskPredicate{QStringLiteral("parentable_type = 'Project' AND parentable_id = ?"), {projectId}})
        .filtered(TaskRequests::browsingCompletionPredicate(todayStart));
    page.tasks = request.fetchAll(db);
    return page;
}

TaskRequest notes()
{
    return TaskRequest{
        {QStringLiteral("task_type = 0"), QStringLiteral("trashed_at IS NULL"), QStringLiteral("archived = 0")},
        {},
        {},
        {},
    };
}

NoteHomes noteHomes(Database& db)
{
    NoteHomes homes;
    for (const Folder& folder : Records::fetchAll<Folder>(db)) {
        homes.folders.insert(folder.id, folder.name);
        if (folder.isInboxLike())
            homes.inboxFolderIds.insert(folder.id);
    }
    for (const Project& project : Records::fetchAll<Project>(db))
        homes.projects.insert(project.id, project.name);
    return homes;
}

}  // namespace wendril::ListPageRequests
