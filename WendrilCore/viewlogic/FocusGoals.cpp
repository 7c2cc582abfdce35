/*
 * Works out which focus goals appear as chips, which Big 3 lines serve them, and what happens to
 * an armed goal when tasks are placed. servedLines produces line numbers per goal, and status
 * turns one goal's numbers into the text that tooltip and accessibilityLabel share. An arm passes
 * through toggle, kept and placed as a value: each returns the arm that should remain, so the
 * caller must store the result. Links are returned too, not written here.
 */
#include "viewlogic/FocusGoals.h"

#include "brief/BriefGoalLink.h"
#include "coding/Records.h"
#include "days/DayNavigation.h"
#include "goals/EffectiveGoal.h"
#include "goals/GoalProgress.h"
#include "goals/GoalQueries.h"
#include "goals/GoalRules.h"
#include "planning/DayPlanBuckets.h"
#include "writes/DayPlanWrites.h"

#include <algorithm>

namespace wendril {

namespace {

QString withFirstCharacter(const QString& text, bool upper)
{
    if (text.isEmpty())
        return text;
    return (upper ? text.left(1).toUpper() : text.left(1).toLower()) + text.mid(1);
}

}  // namespace

namespace FocusGoals {

std::vector<Goal> goals(const std::vector<Goal>& goals)
{
    return GoalRules::linkOptions(goals).focus;
}

std::vector<Goal> row(const std::vector<Goal>& goals, TodayHeader::Stage stage)
{
    if (stage == TodayHeader::Stage::Settled)
        return {};
    // The qualifier is needed because the parameter named goals hides the function.
    return FocusGoals::goals(goals);
}

QString title(const Goal& goal)
{
    return goal.description.trimmed();
}

ServedLines servedLines(const std::vector<WendrilTask>& lines, const std::map<QString, QString>& projectGoalIds,
    const std::vector<Goal>& goals)
{
    ServedLines result;
    // Lines past the limit are ignored, however many are passed in.
    const int count = std::min<int>(static_cast<int>(lines.size()), limit);
    for (int index = 0; index < count; ++index) {
        const WendrilTask& task = lines[static_cast<size_t>(index)];
        std::optional<QString> projectGoalId;
        // A project missing from the map leaves projectGoalId empty, so resolve has only the
        // task's own goal to work with.
        if (const std::optional<QString> projectId = EffectiveGoal::projectId(task)) {
            const auto entry = projectGoalIds.find(*projectId);
            if (entry != projectGoalIds.end())
                projectGoalId = entry->second;
        }
        if (const std::optional<EffectiveGoal> effective = EffectiveGoal::resolve(task.goalId, projectGoalId, goals))
            result[effective->goal.id].push_back(index + 1);
    }
    return result;
}

QString onLines(const std::vector<int>& lines)
{
    if (lines.empty())
        return {};
    if (lines.size() == 1)
        return onLinePrefix + QString::number(lines.front());
    QStringList leading;
    for (size_t index = 0; index + 1 < lines.size(); ++index)
        leading.append(QString::number(lines[index]));
    return onLinesPrefix + leading.join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + QString::number(lines.back());
}

std::optional<QString> status(const std::vector<int>& servedLines, const std::optional<int>& daysSinceMoved)
{
    // Served lines take precedence, so the days since the goal moved matter only when no line
    // serves it.
    if (!servedLines.empty())
        return onLines(servedLines);
    if (!daysSinceMoved)
        return std::nullopt;
    const std::optional<QString> line = GoalProgress::lastMovedLine(*daysSinceMoved);
    if (!line)
        return std::nullopt;
    return withFirstCharacter(*line, true);
}

QString tooltip(const QString& title, const std::vector<int>& servedLines, const std::optional<int>& daysSinceMoved)
{
    const std::optional<QString> text = status(servedLines, daysSinceMoved);
    return text ? title + QLatin1Char('\n') + *text : title;
}

QString accessibilityLabel(
    const QString& title, const std::vector<int>& servedLines, const std::optional<int>& daysSinceMoved)
{
    const std::optional<QString> text = status(servedLines, daysSinceMoved);
    return text ? title + QStringLiteral(", ") + withFirstCharacter(*text, false) : title;
}

QString armedPlaceholder(const QString& goalTitle)
{
    return armedPlaceholderPrefix + goalTitle;
}

}  // namespace FocusGoals

std::optional<FocusGoalArm> FocusGoalArm::toggle(
    const std::optional<FocusGoalArm>& current, const QString& goalId, const QString& day, bool hasEmptyLine)
{
    // The day is part of the test: picking the same goal while it is armed for another day doesn't
    // disarm it, but arms it for the given day if a line is free.
    if (current && current->goalId == goalId && current->day == day)
        return std::nullopt;
    if (hasEmptyLine)
        return FocusGoalArm{goalId, day};
    return std::nullopt;
}

std::optional<FocusGoalArm> FocusGoalArm::kept(const std::optional<FocusGoalArm>& current, const std::vector<Goal>& row)
{
    if (!current)
        return std::nullopt;
    const bool inRow = std::any_of(row.begin(), row.end(), [&](const Goal& goal) { return goal.id == current->goalId; });
    return inRow ? current : std::nullopt;
}

FocusGoalArm::Outcome FocusGoalArm::placed(const FocusGoalArm& arm, const std::vector<WendrilTask>& placedTasks,
    const std::vector<Project>& projects, const std::vector<Goal>& goals, const Calendar& calendar)
{
    // Returned when the day string yields no date or none of the tasks landed in that day's Big 3;
    // the arm then waits for a later placement.
    const Outcome unchanged{std::nullopt, arm};
    const std::optional<QDateTime> day = DayNavigation::date(arm.day, calendar);
    if (!day)
        return unchanged;
    // Takes the first match, so the order of placedTasks decides which task can receive the link.
    const auto inBig3 = std::find_if(placedTasks.begin(), placedTasks.end(), [&](const WendrilTask& task) {
        return DayPlanWrites::placement(task, *day, calendar) == DayPageSection::big3;
    });
    if (inBig3 == placedTasks.end())
        return unchanged;

    // The first Big 3 placement on the armed day ends the arm, linked or not.
    const std::optional<QString> goalId = BriefGoalLink::goalToLink(*inBig3, arm.goalId, projects, goals);
    // The arm is spent even without a link, so a later task can't pick it up.
    if (!goalId)
        return {std::nullopt, std::nullopt};
    return {Link{inBig3->id, *goalId}, std::nullopt};
}

FocusGoalArm::Outcome FocusGoalArm::placed(
    const FocusGoalArm& arm, Database& db, const QStringList& taskIds, const Calendar& calendar)
{
    std::vector<WendrilTask> tasks;
    std::vector<QString> projectIds;
    // Tasks are collected in the order of taskIds, which the other overload relies on to find the
    // first one placed. Ids without a stored record are skipped.
    for (const QString& id : taskIds) {
        std::optional<WendrilTask> task = Records::fetchByKey<WendrilTask>(db, id);
        if (!task)
            continue;
        if (const std::optional<QString> projectId = EffectiveGoal::projectId(*task)) {
            // Each project is fetched once, even when several placed tasks share it.
            if (std::find(projectIds.begin(), projectIds.end(), *projectId) == projectIds.end())
                projectIds.push_back(*projectId);
        }
        tasks.push_back(std::move(*task));
    }
    std::vector<Project> projects;
    for (const QString& id : projectIds) {
        if (std::optional<Project> project = Records::fetchByKey<Project>(db, id))
            projects.push_back(std::move(*project));
    }
    const std::vector<Goal> goals = GoalQueries::live(db);
    return placed(arm, tasks, projects, goals, calendar);
}

}  // namespace wendril
