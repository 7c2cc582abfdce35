/*
 * Decides from two timestamps whether to fetch again: a fresh enough fetch settles it, otherwise
 * the last attempt holds back the next.
 */
#include "services/AIConfigFreshness.h"

namespace wendril {

bool AIConfigFreshness::needsRefresh(
    const std::optional<QDateTime>& fetchedAt, const std::optional<QDateTime>& attemptedAt, const QDateTime& now)
{
    const auto secondsSince = [&](const QDateTime& moment) { return moment.msecsTo(now) / 1000.0; };
    if (fetchedAt && *fetchedAt <= now && secondsSince(*fetchedAt) < maxAge)
        return false;
    // After a fetch 700 seconds old, an attempt 30 seconds ago still says no; at exactly 60 it
    // says yes.
    if (attemptedAt && *attemptedAt <= now)
        return secondsSince(*attemptedAt) >= retryAfter;
    return true;
}

}  // namespace wendril
