/*
 * Decides whether a task takes over a proposed goal, and writes the link. `linkIfUnset` loads the
 * task and asks the database overload of `goalToLink`, which gathers the project and the live
 * goals and leaves the decision to the overload without a database.
 */
#include "brief/BriefGoalLink.h"

#include "coding/Records.h"
#include "goals/EffectiveGoal.h"
#include "goals/GoalQueries.h"
#include "goals/GoalRules.h"
#include "sql/Database.h"

namespace wendril::BriefGoalLink {

QSet<QString> focusGoalIds(const std::vector<Goal>& goals)
{
    QSet<QString> ids;
    for (const Goal& goal : GoalRules::linkOptions(goals).focus)
        ids.insert(goal.id);
    return ids;
}

std::optional<QString> goalToLink(const WendrilTask& task, const std::optional<QString>& goalId,
    const std::vector<Project>& projects, const std::vector<Goal>& goals)
{
    if (task.trashedAt || !GoalRules::displayedGoal(goalId, goals))
        return std::nullopt;
    // A result here means the task already serves a goal, directly or through its project, and
    // keeps it.
    if (EffectiveGoal::resolve(task, projects, goals))
        return std::nullopt;
    return goalId;
}

std::optional<QString> goalToLink(Database& db, const WendrilTask& task, const std::optional<QString>& goalId)
{
    if (!goalId || goalId->isEmpty())
        return std::nullopt;
    std::vector<Project> projects;
    // Only the task's own project is loaded. When its row is missing the list stays empty and the
    // decision goes on without it.
    if (const std::optional<QString> projectId = EffectiveGoal::projectId(task)) {
        if (std::optional<Project> project = Records::fetchByKey<Project>(db, *projectId))
            projects.push_back(std::move(*project));
    }
    return goalToLink(task, goalId, projects, GoalQueries::live(db));
}

bool linkIfUnset(Database& db, const QString& taskId, const std::optional<QString>& goalId)
{
    if (!goalId || goalId->isEmpty())
        return false;
    std::optional<WendrilTask> task = Records::fetchByKey<WendrilTask>(db, taskId);
    if (!task)
        return false;
    const std::optional<QString> link = goalToLink(db, *task, goalId);
    if (!link)
        return false;
    task->goalId = link;
    task->goalIdDirty = true;
    task->syncQuarantinedAt.reset();
    task->syncLastError.reset();
    Records::save(db, *task);
    return true;
}

}  // namespace wendril::BriefGoalLink
