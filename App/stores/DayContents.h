#pragma once

// What the Today and future day pages show of one day, read in one read:
// the placed tasks, the candidates and the names of their homes. Also the
// rules both pages apply to that read, so the two never drift apart.

#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {
class Database;
}

namespace wendril::stores {

// A project as the day pages need it.
struct DayProject {
    QString name;
    std::optional<QString> folderId;
    std::optional<QString> goalId;
    friend bool operator==(const DayProject&, const DayProject&) = default;
};

// Pillar and project name of each task shown, keyed by task id.
struct TaskHomeNames {
    QHash<QString, QString> folderNames;
    QHash<QString, QString> projectNames;
    friend bool operator==(const TaskHomeNames&, const TaskHomeNames&) = default;

    // Names the task: its project and that project's pillar, or its pillar.
    // A task without a home, or whose home is unknown, gets no entry.
    void add(const WendrilTask& task, const QHash<QString, QString>& pillarNames,
        const QHash<QString, DayProject>& projects);
};

struct DayContents {
    std::vector<WendrilTask> placed;      // in the day's pinned order
    std::vector<WendrilTask> candidates;  // in the candidates' order
    QHash<QString, QString> pillarNames;  // pillar id to name, every row
    QHash<QString, DayProject> projects;  // project id to its entry, every row

    friend bool operator==(const DayContents&, const DayContents&) = default;

    // The day [dayStart, dayEnd). Only the active day offers tasks that are
    // merely due (`includeDue`). Runs in the caller's read; database errors
    // go to the caller.
    static DayContents fetch(
        Database& db, const QDateTime& dayStart, const QDateTime& dayEnd, bool includeDue, const Calendar& calendar);

    // Every pillar's name and every project's entry, deleted ones included,
    // so that a task still names its home. Runs in the caller's read.
    static void fetchHomes(Database& db, QHash<QString, QString>& pillarNames, QHash<QString, DayProject>& projects);

    // Project id to goal id, for the projects that serve a goal.
    QHash<QString, QString> projectGoalIds() const;
};

// Names over the plan's rows (Big 3, Other, Evening), then the candidates.
TaskHomeNames homeNames(const DayPlanBuckets& plan, const std::vector<WendrilTask>& candidates,
    const QHash<QString, QString>& pillarNames, const QHash<QString, DayProject>& projects);

// Whether the day of `dayStart` has a cached calendar event. Runs in the
// caller's read.
bool hasCalendarEvents(Database& db, const QDateTime& dayStart, const Calendar& calendar);

// The start of the day after the one that begins at `dayStart`.
QDateTime dayEndAfter(const QDateTime& dayStart, const Calendar& calendar);

}  // namespace wendril::stores
