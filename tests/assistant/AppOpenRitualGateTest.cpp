/*
 * Covers the decisions taken when the app opens: whether to skip starting a ritual, whether to
 * start the morning one by itself, and whether resolved suggestions already count as a finished
 * morning. Each decision depends only on the values passed in, with time supplied as a fixed
 * instant, so the tests are tables of inputs and expected booleans.
 */
#include "assistant/AppOpenRitualGate.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

const QDateTime now = test::utc(2025, 3, 14, 8, 0, 0);

// Returns an optional so that a row can take either this or std::nullopt for the running ritual.
std::optional<ActiveRitual> ritual(AISessionType type, const QString& targetDay)
{
    return ActiveRitual{QStringLiteral("S1"), type, targetDay, false, {}};
}

struct SkipRow {
    std::string name;
    // Age counted back from now: a negative value puts the message in the future, and an empty one
    // means there was no message at all.
    std::optional<double> lastMessageAgeSeconds;
    std::optional<ActiveRitual> activeRitual;
    AISessionType trigger;
    QString targetDay;
    bool skip;
};

class ShouldSkip : public testing::TestWithParam<SkipRow> {};

TEST_P(ShouldSkip, WhenTheSameRitualRunsOrTheConversationIsFresh)
{
    const SkipRow& row = GetParam();
    std::optional<QDateTime> last;
    // Goes through milliseconds to keep fractions of a second. An age of 7199.9 becomes about
    // 7,199,900 ms, still under the two-hour limit, where rounding to whole seconds would reach
    // it.
    if (row.lastMessageAgeSeconds)
        last = now.addMSecs(qint64(-*row.lastMessageAgeSeconds * 1000));
    EXPECT_EQ(AppOpenRitualGate::shouldSkip(last, row.activeRitual, row.trigger, row.targetDay, now), row.skip);
}

using T = AISessionType;
const QString today = QStringLiteral("2025-03-14");
const QString yesterday = QStringLiteral("2025-03-13");

// Two independent reasons lead to a skip. A running ritual of the same type and target day skips
// whatever the message age, even at 86400 seconds. Otherwise a message less than 7200 seconds old
// skips: 7199.9 does, exactly 7200 does not, and a future one counts as fresh. Target days are
// compared as strings, so 2025-3-14 is a different day from 2025-03-14.
INSTANTIATE_TEST_SUITE_P(AppOpenRitualGate, ShouldSkip,
    testing::Values(
        SkipRow{"SameMorningSameDayEvenADayLater", 86400, ritual(T::MorningPlanning, today), T::MorningPlanning, today,
            true},
        SkipRow{"SameMorningForYesterday", 86400, ritual(T::MorningPlanning, yesterday), T::MorningPlanning, today,
            false},
        SkipRow{"EveningRitualOldMessage", 7200, ritual(T::EveningReview, today), T::MorningPlanning, today, false},
        SkipRow{"EveningRitualFreshMessage", 600, ritual(T::EveningReview, today), T::MorningPlanning, today, true},
        SkipRow{"Message7199SecondsAgo", 7199, std::nullopt, T::MorningPlanning, today, true},
        SkipRow{"Message7199Point9SecondsAgo", 7199.9, std::nullopt, T::MorningPlanning, today, true},
        SkipRow{"MessageExactlyTwoHoursAgo", 7200, std::nullopt, T::MorningPlanning, today, false},
        SkipRow{"MessageFromTheFuture", -60, std::nullopt, T::EveningReview, today, true},
        SkipRow{"NoMessageNoRitual", std::nullopt, std::nullopt, T::MorningPlanning, today, false},
        SkipRow{"TargetDayComparedAsText", std::nullopt, ritual(T::Onboarding, "2025-3-14"), T::Onboarding, today,
            false}),
    test::RowName());

TEST(AppOpenRitualGate, AutoTriggerOnlyWhenTheMorningIsOpenAndNothingRuns)
{
    EXPECT_TRUE(AppOpenRitualGate::shouldAutoTriggerMorning(false, false));
    EXPECT_FALSE(AppOpenRitualGate::shouldAutoTriggerMorning(true, false));
    EXPECT_FALSE(AppOpenRitualGate::shouldAutoTriggerMorning(false, true));
    EXPECT_FALSE(AppOpenRitualGate::shouldAutoTriggerMorning(true, true));
}

// The static counter gives each suggestion its own id, so two in one list never share one. The
// default section is the one that counts towards completion; rows pass another only to test that
// filter.
TaskSuggestion suggestion(SuggestionStatus status, std::optional<QString> section = TaskSuggestion::TargetSection::big3)
{
    static int next = 0;
    return TaskSuggestion::make(QStringLiteral("S%1").arg(++next), today, QStringLiteral("Pick"), std::nullopt,
        SuggestionSource::brief(), std::nullopt, section, std::nullopt, std::nullopt, status, now, std::nullopt,
        std::nullopt, std::nullopt);
}

TEST(BriefCompletion, ResolvingTheBriefsBig3WithOneAcceptanceCompletesTheMorning)
{
    using S = SuggestionStatus;
    struct Case {
        const char* name;
        std::vector<TaskSuggestion> suggestions;
        bool completes;
    };
    // Only suggestions whose section is exactly the big3 value are looked at. Among them at least
    // one must be accepted and none may be pending. Accepted plus declined therefore completes the
    // morning, while accepted plus pending does not. A pending one in the evening section blocks
    // nothing, and an accepted one without a section does not help.
    const std::vector<Case> cases = {
        {"accepted and declined", {suggestion(S::Accepted), suggestion(S::Declined)}, true},
        {"accepted and pending", {suggestion(S::Accepted), suggestion(S::Pending)}, false},
        {"declined and expired only", {suggestion(S::Declined), suggestion(S::Expired)}, false},
        {"superseded and accepted", {suggestion(S::Superseded), suggestion(S::Accepted)}, true},
        {"empty", {}, false},
        {"only accepted one targets other",
            {suggestion(S::Accepted, TaskSuggestion::TargetSection::other), suggestion(S::Declined)}, false},
        {"only accepted one has no section", {suggestion(S::Accepted, std::nullopt)}, false},
        {"pending outside the big3 is ignored",
            {suggestion(S::Accepted), suggestion(S::Pending, TaskSuggestion::TargetSection::evening)}, true},
        {"section compared exactly", {suggestion(S::Accepted, QStringLiteral("Big3"))}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BriefCompletion::isImplicitMorningCompletion(c.suggestions), c.completes) << c.name;
}

}  // namespace
}  // namespace wendril
