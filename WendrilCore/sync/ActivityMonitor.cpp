#include "sync/ActivityMonitor.h"

namespace wendril {

ActivityMonitor::ActivityMonitor(Now now, IsFrontmost isAppFrontmost)
    : now_(std::move(now)), isAppFrontmost_(std::move(isAppFrontmost)), lastActivity_(now_())
{
}

void ActivityMonitor::recordActivity()
{
    lastActivity_ = now_();
}

bool ActivityMonitor::isIdle() const
{
    if (isAppFrontmost_())
        return false;
    return lastActivity_.msecsTo(now_()) > idleThreshold * 1000;
}

}  // namespace wendril
