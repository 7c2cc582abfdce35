#include "sync/GoalLinkRules.h"

namespace wendril::GoalLinkRules {

// TODO(skeleton)
GoalLinkPush goalLinkPush(const std::optional<QString>&, bool, bool, const QSet<QString>&, GoalModelSupport)
{
    return GoalLinkPush::omit();
}
bool pushSettlesGoalLink(const GoalLinkPush&, bool, const WendrilTask&, const WendrilTask&) { return false; }
GoalLinkPush projectGoalLinkPush(const Project&, const QSet<QString>&, GoalModelSupport) { return GoalLinkPush::omit(); }
bool projectPushSettlesGoalLink(const Project&, const Project&) { return false; }

}  // namespace wendril::GoalLinkRules
