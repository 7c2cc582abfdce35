/*
 * Compares the clock with the last recorded input: exactly 600,000 ms still counts as active,
 * 600,001 ms as idle, unless the application is frontmost.
 */
#include "sync/ActivityMonitor.h"

namespace wendril {

ActivityMonitor::ActivityMonitor(const Clock& clock, IsFrontmost isAppFrontmost)
    : clock_(clock), isAppFrontmost_(std::move(isAppFrontmost)), lastActivity_(clock_.now())
{
}

void ActivityMonitor::recordActivity()
{
    lastActivity_ = clock_.now();
}

bool ActivityMonitor::isIdle() const
{
    if (isAppFrontmost_())
        return false;
    return lastActivity_.msecsTo(clock_.now()) > idleThreshold * 1000;
}

}  // namespace wendril
