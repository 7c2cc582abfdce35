/*
 * Finds the goal a task serves by trying its own link, then the link of its project. The overload
 * taking a task only looks up the project's goal id and hands both ids to the other, which makes
 * the choice.
 */
#include "goals/EffectiveGoal.h"

#include "goals/GoalRules.h"

#include <algorithm>

namespace wendril {

std::optional<QString> EffectiveGoal::projectId(const WendrilTask& task)
{
    if (task.parentableType != QLatin1String("Project") || !task.parentableId || task.parentableId->isEmpty())
        return std::nullopt;
    return task.parentableId;
}

std::optional<EffectiveGoal> EffectiveGoal::resolve(const WendrilTask& task, const std::vector<Project>& projects,
    const std::vector<Goal>& goals, bool includingClosed)
{
    std::optional<QString> projectGoalId;
    if (const std::optional<QString> id = projectId(task)) {
        const auto project = std::find_if(
            projects.begin(), projects.end(), [&](const Project& candidate) { return candidate.id == *id; });
        if (project != projects.end())
            projectGoalId = project->goalId;
    }
    return resolve(task.goalId, projectGoalId, goals, includingClosed);
}

std::optional<EffectiveGoal> EffectiveGoal::resolve(const std::optional<QString>& taskGoalId,
    const std::optional<QString>& projectGoalId, const std::vector<Goal>& goals, bool includingClosed)
{
    // One lookup serves both links, so own and inherited goals are held to the same test.
    const auto lookUp = includingClosed ? &GoalRules::liveGoal : &GoalRules::displayedGoal;
    // A link that the lookup refuses falls through to the project's goal instead of ending the
    // search.
    if (std::optional<Goal> own = lookUp(taskGoalId, goals))
        return EffectiveGoal{std::move(*own), Source::Task};
    if (std::optional<Goal> inherited = lookUp(projectGoalId, goals))
        return EffectiveGoal{std::move(*inherited), Source::Project};
    return std::nullopt;
}

}  // namespace wendril
