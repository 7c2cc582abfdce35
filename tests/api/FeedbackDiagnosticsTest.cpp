#include "api/EndpointModels.h"

#include "support/Printers.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

struct SyncLine {
    const char* name;
    std::optional<qint64> syncedAgo;  // seconds
    std::optional<QString> error;
    const char* line;
};

class FeedbackSyncSummary : public testing::TestWithParam<SyncLine> {};

TEST_P(FeedbackSyncSummary, SaysHowSyncIsDoing)
{
    const QDateTime now = test::utc(2026, 3, 10, 12, 0, 0);
    const std::optional<QDateTime> last =
        GetParam().syncedAgo ? std::optional(now.addSecs(-*GetParam().syncedAgo)) : std::nullopt;
    EXPECT_EQ(FeedbackDiagnostics::syncSummaryLine(last, GetParam().error, now), QString::fromUtf8(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(Lines, FeedbackSyncSummary,
    testing::Values(SyncLine{"empty_error_is_no_error", 30, QString(), "OK — synced under a minute ago"},
        SyncLine{"fifty_nine_seconds", 59, std::nullopt, "OK — synced under a minute ago"},
        SyncLine{"one_minute", 60, std::nullopt, "OK — synced 1m ago"},
        SyncLine{"fifty_nine_minutes", 3599, std::nullopt, "OK — synced 59m ago"},
        SyncLine{"one_hour", 3600, std::nullopt, "OK — synced 1h 0m ago"},
        SyncLine{"a_day_and_a_minute", 86460, std::nullopt, "OK — synced 24h 1m ago"},
        SyncLine{"clock_moved_back", -300, std::nullopt, "OK — synced under a minute ago"},
        SyncLine{"never", std::nullopt, std::nullopt, "No sync yet this session"},
        SyncLine{"error_wins", 60, QStringLiteral("Server unavailable"), "Failing: Server unavailable"}),
    test::RowName{});

TEST(FeedbackDiagnostics, LinesPayloadAndCategories)
{
    const FeedbackDiagnostics diagnostics{"unknown", "unknown", "Linux 6.1", "No sync yet this session", std::nullopt};
    EXPECT_EQ(diagnostics.payload(), (QMap<QString, QString>{{"sync_state", "No sync yet this session"}}));
    const std::vector<FeedbackDiagnostics::Line> lines = diagnostics.displayLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.front().value, QStringLiteral("unknown (unknown)"));
    EXPECT_EQ(lines.back(), (FeedbackDiagnostics::Line{"Last crash", "None found"}));
    EXPECT_EQ(FeedbackCategories::fromRawValue("idea"), FeedbackCategory::Idea);
    EXPECT_EQ(FeedbackCategories::fromRawValue("Bug"), std::nullopt);
    // The sheet's segments, in order, with the names the backend receives.
    const QStringList shown{"Bug", "Idea", "Other"};
    const QStringList sent{"bug", "idea", "other"};
    ASSERT_EQ(qsizetype(std::size(FeedbackCategories::allCases)), shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const FeedbackCategory category = FeedbackCategories::allCases[std::size_t(i)];
        EXPECT_EQ(FeedbackCategories::displayName(category), shown[i]);
        EXPECT_EQ(wireName(category), sent[i]);
        EXPECT_EQ(FeedbackCategories::fromRawValue(sent[i]), category);
    }
}

}  // namespace
}  // namespace wendril
