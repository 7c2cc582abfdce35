#include "sync/GoalLinkRules.h"

namespace wendril::GoalLinkRules {

namespace {

bool isBlank(const std::optional<QString>& id)
{
    return !id || id->isEmpty();
}

}  // namespace

GoalLinkPush goalLinkPush(const std::optional<QString>& goalId, bool goalIdDirty, bool isCreate,
    const QSet<QString>& unsyncedGoalIds, GoalModelSupport support)
{
    if (support != GoalModelSupport::Present)
        return GoalLinkPush::omit();
    if (!goalIdDirty && !isCreate)
        return GoalLinkPush::omit();
    if (isBlank(goalId))
        return isCreate ? GoalLinkPush::omit() : GoalLinkPush::send(std::nullopt);
    // The link waits until its goal exists on the backend.
    if (unsyncedGoalIds.contains(*goalId))
        return GoalLinkPush::omit();
    return GoalLinkPush::send(goalId);
}

bool pushSettlesGoalLink(const GoalLinkPush& sent, bool isCreate, const WendrilTask& snapshot, const WendrilTask& current)
{
    // Relinked while the push ran: the new link still has to go out.
    if (current.goalId != snapshot.goalId)
        return false;
    if (sent.sends)
        return true;
    // Only a create without a goal has nothing left to send.
    return isCreate && isBlank(snapshot.goalId);
}

GoalLinkPush projectGoalLinkPush(const Project& project, const QSet<QString>& unsyncedGoalIds, GoalModelSupport support)
{
    if (support != GoalModelSupport::Present || !project.goalIdDirty)
        return GoalLinkPush::omit();
    if (isBlank(project.goalId))
        return GoalLinkPush::send(std::nullopt);
    if (unsyncedGoalIds.contains(*project.goalId))
        return GoalLinkPush::omit();
    return GoalLinkPush::send(project.goalId);
}

bool projectPushSettlesGoalLink(const Project& sent, const Project& current)
{
    return current.goalIdDirty && current.goalId.value_or(QString()) == sent.goalId.value_or(QString());
}

}  // namespace wendril::GoalLinkRules
