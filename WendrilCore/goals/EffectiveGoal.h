#pragma once

#include "models/Goal.h"
#include "models/Project.h"
#include "models/WendrilTask.h"

#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// The goal a task serves: its own goal link first, else the goal of the
// project it lives in. Only linkable goals count, or on request every live
// goal, closed ones included. A link to a goal that does not count never
// blocks the project's goal.
struct EffectiveGoal {
    enum class Source { Task, Project };

    Goal goal;
    Source source = Source::Task;

    friend bool operator==(const EffectiveGoal&, const EffectiveGoal&) = default;

    // The id of the project the task lives in: a home of type exactly
    // "Project" with a non-empty id. A pillar or no home gives none.
    static std::optional<QString> projectId(const WendrilTask& task);

    // The project's goal is that of the first listed project with the task's
    // project id; a project missing from the list has none.
    static std::optional<EffectiveGoal> resolve(const WendrilTask& task, const std::vector<Project>& projects,
        const std::vector<Goal>& goals, bool includingClosed = false);
    static std::optional<EffectiveGoal> resolve(const std::optional<QString>& taskGoalId,
        const std::optional<QString>& projectGoalId, const std::vector<Goal>& goals, bool includingClosed = false);
};

}  // namespace wendril
