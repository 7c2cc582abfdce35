#pragma once

// When the cached assistant configuration must be fetched again before a
// message is sent, and how long the send may wait for it.

#include <QDateTime>

#include <optional>

namespace wendril::AIConfigFreshness {

inline constexpr double maxAge = 600;          // seconds a fetched configuration stays fresh
inline constexpr double retryAfter = 60;       // seconds after any attempt before the next
inline constexpr double refreshTimeout = 3;    // seconds a send waits for the fetch

// A time later than `now` (a clock set back) counts as absent.
bool needsRefresh(const std::optional<QDateTime>& fetchedAt, const std::optional<QDateTime>& attemptedAt,
    const QDateTime& now);

}  // namespace wendril::AIConfigFreshness
