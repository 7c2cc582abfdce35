/*
 * Checks when the AI configuration is due for another fetch, given the last successful fetch, the
 * last attempt and the current time. The table holds ages in seconds, which the test turns into
 * times around a fixed now.
 */
#include "services/AIConfigFreshness.h"

#include "support/Printers.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

struct Freshness {
    const char* name;
    std::optional<int> fetchedAgo;    // seconds before now; negative is in the future
    std::optional<int> attemptedAgo;
    bool needsRefresh;
};

class AIConfigFreshnessTable : public testing::TestWithParam<Freshness> {};

TEST_P(AIConfigFreshnessTable, DecidesWhetherToFetch)
{
    const QDateTime now = test::utc(2026, 3, 4, 9, 0, 0);
    // The sign is flipped: 600 becomes ten minutes before now and -60 one minute after it. No age
    // stays no time.
    const auto ago = [&](std::optional<int> seconds) -> std::optional<QDateTime> {
        return seconds ? std::optional(now.addSecs(-*seconds)) : std::nullopt;
    };
    EXPECT_EQ(AIConfigFreshness::needsRefresh(ago(GetParam().fetchedAgo), ago(GetParam().attemptedAgo), now),
        GetParam().needsRefresh);
}

// A fetch is still fresh at 599 seconds and stale at 600. An attempt blocks another at 59 seconds
// but not at 60. Times in the future do not hold back a refresh.
INSTANTIATE_TEST_SUITE_P(Cases, AIConfigFreshnessTable,
    testing::Values(Freshness{"never_fetched_never_tried", std::nullopt, std::nullopt, true},
        Freshness{"fetched_599_seconds_ago", 599, 5, false},
        Freshness{"stale_but_tried_30_seconds_ago", 600, 30, false},
        Freshness{"stale_and_tried_60_seconds_ago", 600, 60, true},
        Freshness{"failed_59_seconds_ago", std::nullopt, 59, false},
        Freshness{"failed_61_seconds_ago", std::nullopt, 61, true},
        Freshness{"fetched_in_the_future", -60, std::nullopt, true},
        Freshness{"tried_in_the_future", std::nullopt, -60, true}),
    test::RowName{});

}  // namespace
}  // namespace wendril
