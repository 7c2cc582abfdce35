/*
 * Reads a creation time with the clock as fallback, and hashes a share over the fields its
 * equality compares, so equal shares with different `touchedAt` hash alike.
 */
#include "models/Share.h"

#include "platform/Clock.h"

namespace wendril {

QDateTime ShareCodecs::TimestampOrNow::read(const FieldInput& in)
{
    if (std::optional<QDateTime> moment = LenientTimestamp::read(in))
        return *moment;
    return Clock::system().now();
}

size_t qHash(const Share& share, size_t seed)
{
    // QDateTime hashes the instant, as its equality compares it.
    const auto optionalHash = [](const std::optional<QDateTime>& moment) {
        // No date counts as 0; a date that hashes to 0 merely collides.
        return moment ? qHash(*moment) : size_t(0);
    };
    return qHashMulti(seed, share.id, share.taskId, share.token, share.url, share.createdAt,
        optionalHash(share.expiresAt), optionalHash(share.revokedAt));
}

}  // namespace wendril
