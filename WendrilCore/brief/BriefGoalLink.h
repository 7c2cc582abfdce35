#pragma once

#include "models/Goal.h"
#include "models/Project.h"
#include "models/WendrilTask.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// Which goals the morning brief may tie its picks to, and whether a task
// takes over a proposed goal. A task is linked only while it serves no
// linkable goal, neither its own nor its project's: a link the user made, or
// inherits, is never overwritten by a proposal.
namespace BriefGoalLink {

// The ids of the focus goals among these goals: open, undeleted, titled and
// starred, the first ones in list order up to the focus limit.
QSet<QString> focusGoalIds(const std::vector<Goal>& goals);

// The proposed goal id when the task should take it, else absent: never for
// a task in the trash or a goal id that names no linkable goal. A task whose
// own or project goal is closed, deleted or blank serves nothing, so the
// proposal replaces that stale link.
std::optional<QString> goalToLink(const WendrilTask& task, const std::optional<QString>& goalId,
    const std::vector<Project>& projects, const std::vector<Goal>& goals);

// The same answer from the stored task's project and the live goals. An
// absent or empty id reads nothing. Database errors go to the caller.
std::optional<QString> goalToLink(Database& db, const WendrilTask& task, const std::optional<QString>& goalId);

// Inside the caller's write: links the stored task to the goal when
// `goalToLink` allows it, marking only the goal link for the next push and
// taking the task out of sync quarantine; the update time, the other dirty
// marks and the activity log are left alone. Whether it linked; a missing
// task is no error. Database errors go to the caller.
bool linkIfUnset(Database& db, const QString& taskId, const std::optional<QString>& goalId);

}  // namespace BriefGoalLink

}  // namespace wendril
