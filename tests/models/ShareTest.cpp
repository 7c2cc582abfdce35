/*
 * Checks when a share counts as live and how its times are decoded from JSON. Liveness is asked
 * for a given moment, so the first test uses a fixed one, while decoding falls back to the system
 * clock and has to be measured against it.
 */
#include "models/Share.h"

#include "coding/Records.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

const QDateTime now = test::utc(2026, 3, 4, 9, 0, 0);

TEST(Share, LiveUntilRevokedOrTheMomentItEnds)
{
    // The end is exclusive: one millisecond before it the share is live, at the exact moment it is
    // not. A revocation outweighs an end that still lies ahead.
    const struct {
        const char* name;
        std::optional<QDateTime> expiresAt;
        std::optional<QDateTime> revokedAt;
        bool live;
    } cases[] = {
        {"no end", std::nullopt, std::nullopt, true},
        {"ends a moment later", now.addMSecs(1), std::nullopt, true},
        {"ends exactly now", now, std::nullopt, false},
        {"ended", now.addSecs(-60), std::nullopt, false},
        {"revoked, no end", std::nullopt, now.addSecs(-60), false},
        {"revoked, ends later", now.addDays(1), now.addSecs(-60), false},
    };
    for (const auto& c : cases) {
        Share share;
        share.expiresAt = c.expiresAt;
        share.revokedAt = c.revokedAt;
        EXPECT_EQ(share.isLive(now), c.live) << c.name;
        EXPECT_EQ(share.isRevoked(), c.revokedAt.has_value()) << c.name;
    }
}

TEST(Share, AMissingOrUnreadableCreationTimeIsTheMomentOfDecoding)
{
    for (const char* json : {R"({"id":"s1","task_id":"t1","token":"k","url":"https://x/s/k"})",
             R"({"id":"s1","task_id":"t1","token":"k","url":"https://x/s/k","created_at":"soon"})",
             R"({"id":"s1","task_id":"t1","token":"k","url":"https://x/s/k","created_at":null,"expires_at":"never"})"}) {
        // The fallback time cannot be known in advance, so the clock is read before and after
        // decoding and the result must lie between the two.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const Share decoded = Coding::fromJson<Share>(test::object(json));
        const QDateTime after = QDateTime::currentDateTimeUtc();
        EXPECT_GE(decoded.createdAt, before) << json;
        EXPECT_LE(decoded.createdAt, after) << json;
        // An unreadable "expires_at" such as "never" decodes to no end at all; it does not make
        // the share expired or the decoding fail.
        EXPECT_EQ(decoded.expiresAt, std::nullopt) << json;
        EXPECT_EQ(decoded.url, QStringLiteral("https://x/s/k"));
    }
}

}  // namespace
}  // namespace wendril
