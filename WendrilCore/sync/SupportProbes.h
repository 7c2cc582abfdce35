#pragma once

#include "models/Folder.h"
#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "sync/SyncState.h"

#include <optional>
#include <vector>

namespace wendril {

// What pulled lists tell about the backend's features. An empty list tells
// nothing and keeps the current value.
namespace SupportProbes {

// Present once any task carried a "goal_id" key; once present it stays.
GoalModelSupport observing(const std::vector<WendrilTask>& tasks, GoalModelSupport current);
// Present once any goal carried its "status"; once present it stays.
GoalModelSupport observing(const std::vector<Goal>& goals, GoalModelSupport current);
// Present when any pillar carried an "updated_at" key, else absent: a
// backend seen with the endpoints can be seen without them again.
FolderProjectAPISupport observing(const std::vector<Folder>& folders, FolderProjectAPISupport current);

// A pulled pillar nests a task or project carrying a "goal_id" key, or a
// project that nests such a task.
bool nestsGoalIdKey(const std::vector<Folder>& folders);

}  // namespace SupportProbes

// The server's values of a pillar as the pushes compare them: percentage
// and order rounded half away from zero; absent when absent or not finite.
namespace FolderServerCopies {

std::optional<qint64> wholeNumber(const std::optional<double>& value);
FolderServerCopy of(const Folder& folder);

}  // namespace FolderServerCopies

}  // namespace wendril
