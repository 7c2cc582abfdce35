/*
 * Works out from finished tasks when a goal last moved and what its row of dots shows. Tasks are
 * first matched to goals through their own link or their project's, then each finished task is
 * given a day string, and both the last movement and the dots compare those strings. Nothing is
 * kept between calls, so the results depend on the arguments alone. Because the day strings come
 * from the calendar, one result should be built with the same calendar throughout.
 */
#include "goals/GoalProgress.h"

#include "days/DayNavigation.h"
#include "goals/EffectiveGoal.h"

#include <algorithm>

namespace wendril::GoalProgress {

namespace {

// Takes the project goals as a prepared map, so a caller looping over many tasks does not search
// the project list for each one. The default of the resolver applies, so closed goals are not
// counted.
std::optional<QString> effectiveGoalId(
    const WendrilTask& task, const std::map<QString, QString>& projectGoals, const std::vector<Goal>& goals)
{
    std::optional<QString> projectGoalId;
    if (const std::optional<QString> projectId = EffectiveGoal::projectId(task)) {
        const auto entry = projectGoals.find(*projectId);
        if (entry != projectGoals.end())
            projectGoalId = entry->second;
    }
    const std::optional<EffectiveGoal> effective = EffectiveGoal::resolve(task.goalId, projectGoalId, goals);
    if (!effective)
        return std::nullopt;
    return effective->goal.id;
}

}  // namespace

std::optional<QString> finishedDay(const WendrilTask& task, const Calendar& calendar)
{
    // The completion time is tested here because it is dereferenced below.
    if (!task.completed || task.canceled || task.trashedAt || !task.completedAt)
        return std::nullopt;
    return DayNavigation::dayString(DayNavigation::activeDay(*task.completedAt, calendar), calendar);
}

std::map<QString, QString> projectGoalIds(const std::vector<Project>& projects)
{
    std::map<QString, QString> result;
    for (const Project& project : projects) {
        // A project without a goal writes nothing, so it does not clear an entry already made for
        // the same id.
        if (project.goalId && !project.goalId->isEmpty())
            result[project.id] = *project.goalId;
    }
    return result;
}

std::map<QString, QString> effectiveGoalIds(
    const std::vector<WendrilTask>& tasks, const std::vector<Project>& projects, const std::vector<Goal>& goals)
{
    const std::map<QString, QString> projectGoals = projectGoalIds(projects);
    std::map<QString, QString> result;
    for (const WendrilTask& task : tasks) {
        if (const std::optional<QString> goalId = effectiveGoalId(task, projectGoals, goals))
            result[task.id] = *goalId;
    }
    return result;
}

std::vector<WendrilTask> linkedTasks(const QString& goalId, const std::vector<WendrilTask>& tasks,
    const std::vector<Project>& projects, const std::vector<Goal>& goals)
{
    const std::map<QString, QString> projectGoals = projectGoalIds(projects);
    std::vector<WendrilTask> result;
    for (const WendrilTask& task : tasks) {
        // A task that serves no goal yields an empty optional, which equals no id, not even an
        // empty one.
        if (effectiveGoalId(task, projectGoals, goals) == goalId)
            result.push_back(task);
    }
    return result;
}

LastMoved lastMoved(const Goal& goal, const std::vector<WendrilTask>& tasks, const std::vector<Project>& projects,
    const std::vector<Goal>& goals, const std::optional<QString>& linksStartDay, const Calendar& calendar)
{
    std::optional<QString> latest;
    for (const WendrilTask& task : linkedTasks(goal.id, tasks, projects, goals)) {
        const std::optional<QString> day = finishedDay(task, calendar);
        // Days are compared as strings, so this relies on day strings sorting in date order.
        if (day && (!latest || *day > *latest))
            latest = day;
    }
    if (latest)
        return {*latest, true};

    // Never moved: count from when it could first have moved, that is from
    // its creation, or from when links began to be tracked if that is later.
    QString fallback = DayNavigation::dayString(DayNavigation::activeDay(goal.createdAt, calendar), calendar);
    // With a goal created on 1 March and links tracked from 10 March, counting starts on 10 March,
    // so the goal is not charged for days when no task could be linked.
    if (linksStartDay && *linksStartDay > fallback)
        fallback = *linksStartDay;
    return {fallback, false};
}

int days(const LastMoved& since, const QDateTime& activeDay, const Calendar& calendar)
{
    const std::optional<QDateTime> start = DayNavigation::date(since.day, calendar);
    if (!start)
        return 0;
    // Both ends are reduced to calendar days first, so a day made shorter or longer by a clock
    // change still counts as one. From 3 May to 10 May gives 7; a movement after the active day
    // gives 0.
    const qint64 count = calendar.day(*start).daysTo(calendar.day(activeDay));
    return count > 0 ? static_cast<int>(count) : 0;
}

int daysSinceMoved(const Goal& goal, const std::vector<WendrilTask>& tasks, const std::vector<Project>& projects,
    const std::vector<Goal>& goals, const std::optional<QString>& linksStartDay, const QDateTime& activeDay,
    const Calendar& calendar)
{
    return days(lastMoved(goal, tasks, projects, goals, linksStartDay, calendar), activeDay, calendar);
}

std::optional<QString> lastMovedLine(int daysSinceMoved)
{
    // The limit itself counts as stalled: 6 days give no line, 7 give "last moved 7 days ago".
    if (daysSinceMoved < stallDays)
        return std::nullopt;
    return lastMovedPrefix + QString::number(daysSinceMoved) + lastMovedSuffix;
}

std::vector<GoalDot> dots(const QString& goalId, const std::vector<WendrilTask>& tasks,
    const std::vector<Project>& projects, const std::vector<Goal>& goals, const QDateTime& activeDay,
    const std::optional<QDateTime>& endingOn, const Calendar& calendar)
{
    // Today comes from the active day, not from the end of the row, so a row ending on an earlier
    // day may have no dot marked as today.
    const QString today = DayNavigation::dayString(calendar.startOfDay(activeDay), calendar);
    const QDateTime endDay = calendar.startOfDay(endingOn.value_or(activeDay));

    struct Finished {
        QString day;
        QDateTime completedAt;
        QString title;
    };
    std::vector<Finished> finished;
    for (const WendrilTask& task : linkedTasks(goalId, tasks, projects, goals)) {
        if (const std::optional<QString> day = finishedDay(task, calendar))
            finished.push_back({*day, *task.completedAt, task.title});
    }
    // Sorting once by completion time puts the titles of each dot in order, since the loop below
    // keeps this order; tasks completed at the same moment stay in input order.
    std::stable_sort(finished.begin(), finished.end(),
        [](const Finished& a, const Finished& b) { return a.completedAt < b.completedAt; });

    std::vector<GoalDot> result;
    result.reserve(dotCount);
    // Offsets run from 6 down to 0, so a row ending on 10 May starts with 4 May and its last dot
    // is 10 May.
    for (int offset = dotCount - 1; offset >= 0; --offset) {
        const QDateTime moment = calendar.addingDays(endDay, -offset).value_or(endDay);
        GoalDot dot;
        dot.day = DayNavigation::dayString(moment, calendar);
        dot.isToday = dot.day == today;
        for (const Finished& entry : finished) {
            if (entry.day == dot.day)
                dot.taskTitles.append(entry.title);
        }
        result.push_back(dot);
    }
    return result;
}

QString dotsSummary(const std::vector<GoalDot>& dots, const Calendar& calendar, const QLocale& locale)
{
    QStringList lines;
    for (const GoalDot& dot : dots) {
        if (!dot.isFilled())
            continue;
        // The raw day string stays as the label when it cannot be read back as a date.
        QString label = dot.day;
        if (dot.isToday) {
            label = todayLabel;
        } else if (const std::optional<QDateTime> start = DayNavigation::date(dot.day, calendar)) {
            label = locale.toString(calendar.inZone(*start), QStringLiteral("ddd d MMM"));
        }
        lines.append(label + QStringLiteral(": ") + dot.taskTitles.join(QStringLiteral(", ")));
    }
    if (lines.isEmpty())
        return nothingFinishedPrefix + QString::number(dotCount) + nothingFinishedSuffix;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace wendril::GoalProgress
