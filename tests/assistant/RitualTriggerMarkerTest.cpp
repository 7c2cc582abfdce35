/*
 * Checks the bracketed line that announces a ritual, built from its kind, the target day, an
 * optional payload and any stalled goals, plus the list of leftovers that can follow it. Most
 * expectations compare the whole text, so the order of the parts, the separators and the wording
 * are all fixed. Small builders make a base payload, and each test changes just the fields it is
 * about. Zone and locale come in through the calendar, which keeps the results apart from the
 * machine's own settings.
 */
#include "assistant/RitualTriggerMarker.h"

#include "assistant/ActiveRitual.h"
#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

const QTimeZone berlinZone("Europe/Berlin");
// The two calendars differ in the locale's country alone, and that decides between "09:30" and
// "9:30 AM".
const Calendar twentyFourHour(berlinZone, Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));
const Calendar twelveHour(berlinZone, Qt::Monday, QLocale(QLocale::English, QLocale::UnitedStates));

// Days are in March 2025. Berlin is one hour ahead of UTC until summer time starts on the 30th, so
// the days used here need no offset other than +1.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), berlinZone);
}

// The first leftover has all its optional details and the second has none, so one expected text
// shows both forms of the line. The 4 is printed as given and not worked out: from the planned 12
// March to the target 14 March would be 2 days.
const std::vector<CarryLeftover> twoLeftovers{{"T1", "Renew passport", "Evening", "2025-03-12", 4},
    {"T2", "Call the bank", std::nullopt, std::nullopt, std::nullopt}};

// A missing list and an empty one differ. Without a list the marker prints carryCount; with one it
// prints the list's length, even when that is 0.
RitualChipPayload payload(std::optional<std::vector<CarryLeftover>> leftovers = std::nullopt, int carryCount = 3)
{
    return RitualChipPayload(carryCount, 1, 0, std::nullopt, false, 0, std::nullopt, false, std::move(leftovers));
}

QString content(AISessionType kind, std::optional<QString> targetDay, std::optional<RitualChipPayload> p,
    std::vector<GoalStall> stalls = {}, const Calendar& calendar = twentyFourHour)
{
    return RitualTriggerMarker::content(kind, targetDay, p, stalls, calendar);
}

TEST(RitualTriggerMarker, MorningWithLeftoversMeetingAndWeeklyReview)
{
    // carryCount is still 3 here, but the two attached leftovers take precedence, hence "carry: 2"
    // below.
    RitualChipPayload p = payload(twoLeftovers);
    p.firstMeeting = at(14, 9, 30);
    p.foldWeeklyReview = true;
    EXPECT_EQ(content(AISessionType::MorningPlanning, QStringLiteral("2025-03-14"), p),
        "[Ritual trigger: morning planning | target: 2025-03-14 | carry: 2, due today: 1, overdue: 0, first meeting: "
        "09:30, fast: false | weekly review folded]\n"
        "Leftovers (all 2 carry-overs, as on the Today page; ids are ready for pin_task):\n"
        "- \"Renew passport\" (Evening, planned 2025-03-12, carried 4 days, id: T1)\n"
        "- \"Call the bank\" (id: T2)");
    EXPECT_TRUE(content(AISessionType::MorningPlanning, std::nullopt, p, {}, twelveHour)
                    .contains("first meeting: 9:30 AM, fast: false"));
}

TEST(RitualTriggerMarker, EveryPartInOrder)
{
    RitualChipPayload p = payload();
    p.fastVariant = true;
    p.unresolvedDayCount = 2;
    p.foldWeeklyReview = true;
    // Brief texts go into the line unchanged, even where they contain the pipe and bracket that
    // the marker itself uses.
    p.brief = BriefMarkerPayload{"Heavy | day]", {"Ship the deck", "Call Ana"}, "Two meetings"};
    // Of each stall just the id and the date reach the line; the title and the number do not.
    const std::vector<GoalStall> stalls{{"G1", "Run", 9, "2025-03-05"}, {"G2", "Read", 8, "2025-03-06"}};
    EXPECT_EQ(content(AISessionType::MorningPlanning, QStringLiteral("2025-03-14"), p, stalls),
        "[Ritual trigger: morning planning | target: 2025-03-14 | carry: 3, due today: 1, overdue: 0, first meeting: "
        "none, fast: true | unresolved days: 2 | weekly review folded | brief: Heavy | day] | brief big3: Ship the "
        "deck; Call Ana | brief rationale: Two meetings | stalled goals: G1 since 2025-03-05; G2 since 2025-03-06]");
}

// One row is one generated test. GoogleTest needs names that are distinct and made of letters and
// digits.
struct TriggerRow {
    std::string name;
    AISessionType kind;
    std::optional<QString> targetDay;
    std::optional<RitualChipPayload> payload;
    std::vector<GoalStall> stalls;
    QString expected;
};

class TriggerLines : public testing::TestWithParam<TriggerRow> {};

TEST_P(TriggerLines, Build)
{
    const TriggerRow& row = GetParam();
    EXPECT_EQ(content(row.kind, row.targetDay, row.payload, row.stalls), row.expected);
}

RitualChipPayload withBrief(BriefMarkerPayload brief)
{
    RitualChipPayload p = payload();
    p.brief = std::move(brief);
    return p;
}

RitualChipPayload unresolved(int days)
{
    RitualChipPayload p = payload();
    p.unresolvedDayCount = days;
    return p;
}

// What payload() prints without leftovers: 3 carried, 1 due, 0 overdue. A change to its defaults
// has to be made here too.
const QString counts3 = QStringLiteral("carry: 3, due today: 1, overdue: 0, first meeting: none, fast: false");

// Parts are dropped by different rules: zero unresolved days leave no part, while a brief without
// titles keeps its "brief big3" label with nothing after it. Stalled goals do not depend on a
// payload.
INSTANTIATE_TEST_SUITE_P(RitualTriggerMarker, TriggerLines,
    testing::Values(
        TriggerRow{"EveningReviewAlone", AISessionType::EveningReview, std::nullopt, std::nullopt, {},
            "[Ritual trigger: evening review]"},
        TriggerRow{"OnboardingWithTarget", AISessionType::Onboarding, QStringLiteral("2025-03-14"), std::nullopt, {},
            "[Ritual trigger: onboarding | target: 2025-03-14]"},
        TriggerRow{"AttachedEmptyLeftoversCountZero", AISessionType::MorningPlanning, std::nullopt,
            payload(std::vector<CarryLeftover>{}), {},
            "[Ritual trigger: morning planning | carry: 0, due today: 1, overdue: 0, first meeting: none, fast: "
            "false]"},
        TriggerRow{"NoLeftoversAttachedCountsTheContext", AISessionType::MorningPlanning, std::nullopt, payload(),
            {}, "[Ritual trigger: morning planning | " + counts3 + "]"},
        TriggerRow{"NoUnresolvedDaysNoPart", AISessionType::EveningReview, std::nullopt, unresolved(0), {},
            "[Ritual trigger: evening review | " + counts3 + "]"},
        TriggerRow{"TwoUnresolvedDays", AISessionType::EveningReview, std::nullopt, unresolved(2), {},
            "[Ritual trigger: evening review | " + counts3 + " | unresolved days: 2]"},
        TriggerRow{"BriefWithoutTitles", AISessionType::MorningPlanning, std::nullopt,
            withBrief(BriefMarkerPayload{"Calm", {}, "Nothing due"}), {},
            "[Ritual trigger: morning planning | " + counts3
                + " | brief: Calm | brief big3:  | brief rationale: Nothing due]"},
        TriggerRow{"StallsWithoutPayload", AISessionType::EveningReview, std::nullopt, std::nullopt,
            {{"G1", "Run", 9, "2025-03-05"}},
            "[Ritual trigger: evening review | stalled goals: G1 since 2025-03-05]"}),
    test::RowName());

// At 01:30 on the 15th an evening review still belongs to the 14th, while morning planning already
// belongs to the 15th. Both use the same moment, so the difference comes from the kind alone.
TEST(RitualTriggerMarker, AnEveningReviewStartedAfterMidnightTargetsThePreviousDay)
{
    const QDateTime now = at(15, 1, 30);
    EXPECT_EQ(content(AISessionType::EveningReview,
                  RitualCompletionDates::targetDay(AISessionType::EveningReview, now, twentyFourHour), std::nullopt),
        "[Ritual trigger: evening review | target: 2025-03-14]");
    EXPECT_EQ(content(AISessionType::MorningPlanning,
                  RitualCompletionDates::targetDay(AISessionType::MorningPlanning, now, twentyFourHour), std::nullopt),
        "[Ritual trigger: morning planning | target: 2025-03-15]");
}

// 23:15 UTC on the 14th is 00:15 on the 15th in Berlin. The marker gives the time without a date,
// and the 12-hour calendar writes the same moment as 12:15 AM.
TEST(RitualTriggerMarker, AMeetingAfterMidnightIsWrittenInTheCalendarsZone)
{
    RitualChipPayload p = payload();
    p.firstMeeting = test::utc(2025, 3, 14, 23, 15, 0);  // 00:15 in Berlin
    EXPECT_TRUE(content(AISessionType::EveningReview, std::nullopt, p).contains("first meeting: 00:15,"));
    EXPECT_TRUE(content(AISessionType::EveningReview, std::nullopt, p, {}, twelveHour).contains("first meeting: 12:15 AM,"));
}

}  // namespace
}  // namespace wendril
