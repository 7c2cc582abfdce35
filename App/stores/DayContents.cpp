/*
 * Reads what a day page needs from the database and turns it into lookups. DayContents::fetch
 * makes all its queries through the caller's handle, so a caller that holds one read gets tasks
 * and homes that agree. After that, projectGoalIds and homeNames work on the loaded values alone
 * and need no database.
 */
#include "stores/DayContents.h"

#include "coding/Records.h"
#include "database/CalendarEventRequests.h"
#include "database/TaskRequests.h"
#include "days/DayNavigation.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "sql/Database.h"

namespace wendril::stores {

DayContents DayContents::fetch(
    Database& db, const QDateTime& dayStart, const QDateTime& dayEnd, bool includeDue, const Calendar& calendar)
{
    DayContents contents;
    contents.placed = TaskRequests::pinnedDayRequest(dayStart, dayEnd).fetchAll(db);
    contents.candidates = TaskRequests::candidatesRequest(dayStart, dayEnd, includeDue, calendar).fetchAll(db);
    fetchHomes(db, contents.pillarNames, contents.projects);
    return contents;
}

void DayContents::fetchHomes(Database& db, QHash<QString, QString>& pillarNames, QHash<QString, DayProject>& projects)
{
    for (const Folder& folder : Records::fetchAll<Folder>(db))
        pillarNames.insert(folder.id, folder.name);
    for (const Project& project : Records::fetchAll<Project>(db))
        projects.insert(project.id, DayProject{project.name, project.folderId, project.goalId});
}

QHash<QString, QString> DayContents::projectGoalIds() const
{
    QHash<QString, QString> goals;
    for (auto it = projects.cbegin(); it != projects.cend(); ++it) {
        if (it->goalId)
            goals.insert(it.key(), *it->goalId);
    }
    return goals;
}

void TaskHomeNames::add(
    const WendrilTask& task, const QHash<QString, QString>& pillarNames, const QHash<QString, DayProject>& projects)
{
    if (!task.parentableId || task.parentableId->isEmpty()) {
        // A task without a home is in the Inbox, as one filed there is.
        folderNames.insert(task.id, Folder::homelessName());
        return;
    }
    // An id without a type could belong to either table, so the task is left unnamed rather than
    // guessed at.
    if (!task.parentableType)
        return;
    const QString& home = *task.parentableId;
    if (*task.parentableType == QLatin1String("Project")) {
        const auto project = projects.constFind(home);
        if (project == projects.cend())
            return;
        projectNames.insert(task.id, project->name);
        // A project "p1" in pillar "f1", with pillarNames holding f1 as "Work", gives the task
        // both its project name and "Work". If the project has no pillar, or the pillar is
        // unknown, the project name stands alone.
        if (project->folderId) {
            const auto pillar = pillarNames.constFind(*project->folderId);
            if (pillar != pillarNames.cend())
                folderNames.insert(task.id, *pillar);
        }
    } else if (*task.parentableType == QLatin1String("Folder")) {
        const auto pillar = pillarNames.constFind(home);
        if (pillar != pillarNames.cend())
            folderNames.insert(task.id, *pillar);
    }
}

TaskHomeNames homeNames(const DayPlanBuckets& plan, const std::vector<WendrilTask>& candidates,
    const QHash<QString, QString>& pillarNames, const QHash<QString, DayProject>& projects)
{
    TaskHomeNames names;
    // Entries are keyed by task id, so a task found in both the plan and the candidates still ends
    // up with one entry.
    for (const WendrilTask& task : plan.rows())
        names.add(task, pillarNames, projects);
    for (const WendrilTask& task : candidates)
        names.add(task, pillarNames, projects);
    return names;
}

bool hasCalendarEvents(Database& db, const QDateTime& dayStart, const Calendar& calendar)
{
    return CalendarEventRequests::on(dayStart, calendar).fetchCount(db) > 0;
}

QDateTime dayEndAfter(const QDateTime& dayStart, const Calendar& calendar)
{
    // The end is asked of the calendar instead of adding 24 hours, because a day on which the
    // clocks change can last 23 or 25. The day window's end stands in when the calendar has no
    // answer.
    return calendar.startOfDayAfter(dayStart, 1).value_or(DayNavigation::dayWindowEnd(dayStart, calendar));
}

}  // namespace wendril::stores
