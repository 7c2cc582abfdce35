#pragma once

#include "models/Project.h"
#include "models/WendrilTask.h"
#include "sync/SyncState.h"

#include <QSet>
#include <QString>

#include <optional>

namespace wendril {

// Whether a push carries a goal link: `send` with an id, `send` without one
// ("goal_id": null clears the link on the backend), or no key at all.
struct GoalLinkPush {
    bool sends = false;
    std::optional<QString> goalId;

    static GoalLinkPush send(std::optional<QString> goalId) { return {true, std::move(goalId)}; }
    static GoalLinkPush omit() { return {}; }

    friend bool operator==(const GoalLinkPush&, const GoalLinkPush&) = default;
};

// When a task or project push carries its goal link, and when the push
// settled it. A link travels only while the backend has the goals model and
// the goal itself is on the backend (`unsyncedGoalIds` are the local goals
// that are not).
namespace GoalLinkRules {

// A task push's link: a create carries its goal, an update only a changed
// link; an emptied link on an update goes out as null.
GoalLinkPush goalLinkPush(const std::optional<QString>& goalId, bool goalIdDirty, bool isCreate,
    const QSet<QString>& unsyncedGoalIds, GoalModelSupport support);
// Whether the task's `goal_id_dirty` may be cleared after the push of
// `snapshot`: the link is unchanged since and went out (or a create had no
// goal to send). An absent and an empty id differ here.
bool pushSettlesGoalLink(const GoalLinkPush& sent, bool isCreate, const WendrilTask& snapshot, const WendrilTask& current);
// A project push's link: only a dirty one, null when it was emptied.
GoalLinkPush projectGoalLinkPush(const Project& project, const QSet<QString>& unsyncedGoalIds, GoalModelSupport support);
// Whether the project's `goal_id_dirty` may be cleared: it is still set and
// the link is what was sent (an absent id counting as empty).
bool projectPushSettlesGoalLink(const Project& sent, const Project& current);

}  // namespace GoalLinkRules

}  // namespace wendril
