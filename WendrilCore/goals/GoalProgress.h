#pragma once

#include "models/Goal.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace wendril {

// One day of a goal's dot row: filled when something serving the goal was
// finished that day.
struct GoalDot {
    QString day;             // the day string
    bool isToday = false;    // the caller's active day
    QStringList taskTitles;  // finished that day, earliest completion first

    bool isFilled() const { return !taskTitles.isEmpty(); }

    friend bool operator==(const GoalDot&, const GoalDot&) = default;
};

// How a goal moves: a goal moves when a task serving it is finished. Pure:
// the caller passes the tasks, projects and goals it holds, its active day
// and its calendar.
namespace GoalProgress {

// The dots of a row, one per day.
inline constexpr int dotCount = 7;
// From this many days without movement on, a goal is stalled.
inline constexpr int stallDays = 7;

inline const QString lastMovedPrefix = QStringLiteral("last moved ");
inline const QString lastMovedSuffix = QStringLiteral(" days ago");
inline const QString nothingFinishedPrefix = QStringLiteral("Nothing finished in the last ");
inline const QString nothingFinishedSuffix = QStringLiteral(" days");
inline const QString todayLabel = QStringLiteral("Today");

// When a goal last moved.
struct LastMoved {
    QString day;               // a day string
    bool hasFinished = false;  // false: nothing ever finished, `day` is the fallback start

    friend bool operator==(const LastMoved&, const LastMoved&) = default;
};

// The active day (turning at 05:00) on which the task was finished: only a
// completed task with a completion time that is neither canceled nor trashed
// has one, so a task done at 02:00 counts for the day before.
std::optional<QString> finishedDay(const WendrilTask& task, const Calendar& calendar);

// Project id to goal id, for the projects with a goal; a later project with
// the same id replaces an earlier one.
std::map<QString, QString> projectGoalIds(const std::vector<Project>& projects);

// Task id to the id of the displayed goal the task serves (its own, else its
// project's); tasks serving none are left out.
std::map<QString, QString> effectiveGoalIds(
    const std::vector<WendrilTask>& tasks, const std::vector<Project>& projects, const std::vector<Goal>& goals);

// The tasks serving the goal, in input order. A closed or deleted goal has none.
std::vector<WendrilTask> linkedTasks(const QString& goalId, const std::vector<WendrilTask>& tasks,
    const std::vector<Project>& projects, const std::vector<Goal>& goals);

// The latest finished day of the goal's tasks; without any, the later of the
// goal's creation day and the day goal links started to be tracked.
LastMoved lastMoved(const Goal& goal, const std::vector<WendrilTask>& tasks, const std::vector<Project>& projects,
    const std::vector<Goal>& goals, const std::optional<QString>& linksStartDay, const Calendar& calendar);

// Whole calendar days from the last movement to the active day; never
// negative, 0 when the day cannot be read.
int days(const LastMoved& since, const QDateTime& activeDay, const Calendar& calendar);

int daysSinceMoved(const Goal& goal, const std::vector<WendrilTask>& tasks, const std::vector<Project>& projects,
    const std::vector<Goal>& goals, const std::optional<QString>& linksStartDay, const QDateTime& activeDay,
    const Calendar& calendar);

// "last moved N days ago" once the goal is stalled, else absent.
std::optional<QString> lastMovedLine(int daysSinceMoved);

// The 7 days ending on `endingOn` (the active day when absent), oldest first.
std::vector<GoalDot> dots(const QString& goalId, const std::vector<WendrilTask>& tasks,
    const std::vector<Project>& projects, const std::vector<Goal>& goals, const QDateTime& activeDay,
    const std::optional<QDateTime>& endingOn, const Calendar& calendar);

// The spoken form of a dot row: one line per filled dot.
QString dotsSummary(const std::vector<GoalDot>& dots, const Calendar& calendar, const QLocale& locale);

}  // namespace GoalProgress

}  // namespace wendril
