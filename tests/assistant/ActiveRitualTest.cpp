/*
 * Pins down how a moment, a ritual type and optional stored days become the date string a ritual
 * completion is recorded under. The tests first cover the wire names of the completion kinds and
 * which kind a running ritual matches, then the date rules. Nearly all date checks go through one
 * fixed Berlin calendar, so results do not depend on the machine's time zone. Two notions of day
 * run through them: the calendar day, which changes at midnight, and the active day, which changes
 * at 05:00. The parameterised suites feed rows of instants and expected strings into one test body
 * each.
 */
#include "assistant/ActiveRitual.h"

#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Kind = RitualCompletionKind;
namespace Dates = RitualCompletionDates;

// Declared before the calendar, the helper and the instants below, which all read it during static
// initialisation; within one source file that runs from top to bottom.
const QTimeZone berlinZone("Europe/Berlin");
const Calendar berlin(berlinZone, Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));

// The year is fixed at 2025 and the time is Berlin wall-clock time, so a row in another year has
// to build its own QDateTime.
QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, minute), berlinZone);
}

ActiveRitual ritual(AISessionType type, const QString& targetDay, const QString& sessionId = QStringLiteral("S1"))
{
    return ActiveRitual{sessionId, type, targetDay, false, {}};
}

TEST(RitualCompletionKind, WireNamesAreExact)
{
    // Listed in the order of allCases, because the loop pairs the two by index. A new kind needs
    // its name at the same position here.
    const QStringList names{"morning_planning", "evening_review", "weekly_review", "onboarding"};
    // ASSERT rather than EXPECT: a longer allCases would make the loop index past the end of
    // names, so the test has to stop here.
    ASSERT_EQ(RitualCompletionKinds::allCases.size(), 4u);
    for (size_t i = 0; i < RitualCompletionKinds::allCases.size(); ++i) {
        EXPECT_EQ(RitualCompletionKinds::rawValue(RitualCompletionKinds::allCases[i]), names[qsizetype(i)]);
        EXPECT_EQ(RitualCompletionKinds::fromRawValue(names[qsizetype(i)]), RitualCompletionKinds::allCases[i]);
    }
    // Parsing is exact: a difference in case, a trailing space, a mere prefix or a null string
    // gives no kind instead of the nearest one.
    for (const QString& other : {QStringLiteral("Morning_Planning"), QStringLiteral("morning_planning "),
             QStringLiteral("morning"), QString()})
        EXPECT_EQ(RitualCompletionKinds::fromRawValue(other), std::nullopt) << other.toStdString();
}

TEST(ActiveRitual, TypeOnlyForItsOwnSession)
{
    const ActiveRitual active = ritual(AISessionType::EveningReview, "2025-03-14");
    EXPECT_EQ(active.typeFor(std::nullopt), std::nullopt);
    EXPECT_EQ(active.typeFor(QStringLiteral("S2")), std::nullopt);
    EXPECT_EQ(active.typeFor(QStringLiteral("S1")), AISessionType::EveningReview);
}

// Tries each of the three types against all four kinds. No row has WeeklyReview as its own kind,
// so kind == ownKind is false for it throughout, which is the "never" in the test name.
TEST(ActiveRitual, MatchesItsOwnKindAndNeverTheWeeklyReview)
{
    const std::pair<AISessionType, Kind> own[] = {{AISessionType::MorningPlanning, Kind::MorningPlanning},
        {AISessionType::EveningReview, Kind::EveningReview}, {AISessionType::Onboarding, Kind::Onboarding}};
    for (const auto& [type, ownKind] : own) {
        for (const Kind kind : RitualCompletionKinds::allCases)
            EXPECT_EQ(ritual(type, "2025-03-14").matches(kind), kind == ownKind)
                << int(type) << " " << RitualCompletionKinds::rawValue(kind).toStdString();
    }
}

struct DayRow {
    std::string name;
    QDateTime now;
    QString today;      // calendar day
    QString closedDay;  // active day
};

class DaysAroundMidnight : public testing::TestWithParam<DayRow> {};

TEST_P(DaysAroundMidnight, CalendarDayAndActiveDay)
{
    const DayRow& row = GetParam();
    EXPECT_EQ(Dates::todayString(row.now, berlin), row.today);
    EXPECT_EQ(Dates::closedDayString(row.now, berlin), row.closedDay);
    // The evening review belongs to the day being closed, while morning planning and onboarding
    // belong to the calendar day. At 01:30 on 14 March the review targets 2025-03-13 and the other
    // two target 2025-03-14.
    EXPECT_EQ(Dates::targetDay(AISessionType::EveningReview, row.now, berlin), row.closedDay);
    EXPECT_EQ(Dates::targetDay(AISessionType::MorningPlanning, row.now, berlin), row.today);
    EXPECT_EQ(Dates::targetDay(AISessionType::Onboarding, row.now, berlin), row.today);
}

// The rows at 04:59 and 05:00 fix the switch of the active day to the minute: 2025-03-13 before,
// 2025-03-14 from 05:00 on. The UTC row is 00:30 on 15 March in Berlin, so its calendar day is the
// 15th but its active day still the 14th. The last row shows that stepping back a day also crosses
// month and year.
INSTANTIATE_TEST_SUITE_P(RitualCompletionDates, DaysAroundMidnight,
    testing::Values(DayRow{"At2359", at(3, 13, 23, 59), "2025-03-13", "2025-03-13"},
        DayRow{"At0001", at(3, 14, 0, 1), "2025-03-14", "2025-03-13"},
        DayRow{"At0130", at(3, 14, 1, 30), "2025-03-14", "2025-03-13"},
        DayRow{"At0400", at(3, 14, 4), "2025-03-14", "2025-03-13"},
        DayRow{"At0459", at(3, 14, 4, 59), "2025-03-14", "2025-03-13"},
        DayRow{"At0500", at(3, 14, 5), "2025-03-14", "2025-03-14"},
        // 23:30 UTC is already the next day in Berlin.
        DayRow{"UtcEveningIsBerlinNight", test::utc(2025, 3, 14, 23, 30, 0), "2025-03-15", "2025-03-14"},
        // The clocks go forward at 02:00 on 30 March 2025 in Berlin.
        DayRow{"DaylightSavingNight", at(3, 30, 3, 30), "2025-03-30", "2025-03-29"},
        DayRow{"NewYearsNight", QDateTime(QDate(2026, 1, 1), QTime(2, 0), berlinZone), "2026-01-01", "2025-12-31"}),
    test::RowName());

struct CompletionRow {
    std::string name;
    Kind kind;
    // This day and the next field are both optional; an empty one means that the source has
    // nothing to say and the next in line decides.
    std::optional<QString> toolDay;
    std::optional<QString> targetDay;
    QDateTime now;
    QString expected;
};

class CompletionDate : public testing::TestWithParam<CompletionRow> {};

// For the evening review and morning planning the order is tool day, then target day, then a day
// derived from now: the active day for the evening, the calendar day for the morning. The weekly
// review and onboarding skip both stored days and take the calendar day, so at 01:30 on 14 March
// they give 2025-03-14 even when 2025-03-10 and 2025-03-12 are passed.
TEST_P(CompletionDate, IsTheFirstThatApplies)
{
    const CompletionRow& row = GetParam();
    EXPECT_EQ(Dates::completionDateString(row.kind, row.toolDay, row.targetDay, row.now, berlin), row.expected);
}

// At this instant the calendar day is the 14th and the active day the 13th, so a row that used the
// wrong one would fail. At noon below, both are the 14th.
const QDateTime night = at(3, 14, 1, 30);
const QDateTime noon = at(3, 14, 12);

INSTANTIATE_TEST_SUITE_P(RitualCompletionDates, CompletionDate,
    testing::Values(
        CompletionRow{"EveningAfterMidnightClosesYesterday", Kind::EveningReview, std::nullopt, std::nullopt, night,
            "2025-03-13"},
        CompletionRow{"EveningToolDayFirst", Kind::EveningReview, "2025-03-10", "2025-03-12", night, "2025-03-10"},
        CompletionRow{"EveningTargetDayNext", Kind::EveningReview, std::nullopt, "2025-03-12", night, "2025-03-12"},
        CompletionRow{"MorningAfterMidnightIsTheCalendarDay", Kind::MorningPlanning, std::nullopt, std::nullopt, night,
            "2025-03-14"},
        CompletionRow{"MorningToolDayFirst", Kind::MorningPlanning, "2025-03-11", "2025-03-13", noon, "2025-03-11"},
        CompletionRow{"MorningTargetDayOfARitualStartedYesterday", Kind::MorningPlanning, std::nullopt, "2025-03-13",
            noon, "2025-03-13"},
        CompletionRow{"WeeklyReviewIgnoresTheToolDay", Kind::WeeklyReview, "2025-03-10", "2025-03-12", night,
            "2025-03-14"},
        CompletionRow{"OnboardingIgnoresBoth", Kind::Onboarding, "2025-03-10", "2025-03-12", night, "2025-03-14"}),
    test::RowName());

// The second argument is the running ritual and the third an expired one. The running ritual wins
// if it matches the kind, otherwise a matching expired one supplies the day, otherwise there is
// none. With both mornings present the result is the 14th; without a running one it falls back to
// the 13th. A ritual of another kind lends its day to nobody.
TEST(RitualCompletionDates, ResolvedTargetDay)
{
    const ActiveRitual morning = ritual(AISessionType::MorningPlanning, "2025-03-14");
    const ActiveRitual expiredEvening = ritual(AISessionType::EveningReview, "2025-03-13");
    const ActiveRitual expiredMorning = ritual(AISessionType::MorningPlanning, "2025-03-13");
    EXPECT_EQ(Dates::resolvedTargetDay(Kind::WeeklyReview, morning, expiredEvening), std::nullopt);
    EXPECT_EQ(Dates::resolvedTargetDay(Kind::EveningReview, morning, expiredEvening), "2025-03-13");
    EXPECT_EQ(Dates::resolvedTargetDay(Kind::MorningPlanning, morning, expiredMorning), "2025-03-14");
    EXPECT_EQ(Dates::resolvedTargetDay(Kind::MorningPlanning, std::nullopt, expiredMorning), "2025-03-13");
    EXPECT_EQ(Dates::resolvedTargetDay(Kind::Onboarding, morning, expiredEvening), std::nullopt);
    EXPECT_EQ(Dates::resolvedTargetDay(Kind::EveningReview, std::nullopt, std::nullopt), std::nullopt);
}

TEST(RitualCompletionDates, AcceptableToolDaysAreTheActiveDayAndTheSevenBefore)
{
    // With the 14th as active day the window runs from 2025-03-07 to 2025-03-14, both ends
    // included.
    const QDateTime now = at(3, 14, 12);
    for (const QString& day : {QStringLiteral("2025-03-14"), QStringLiteral("2025-03-07"),
             QStringLiteral("2025-03-10")})
        EXPECT_TRUE(Dates::isAcceptableToolDay(day, now, berlin)) << day.toStdString();
    // The first two lie just outside the window. The others fail on form: no zero padding, a date
    // that does not exist, plain words, a null string, a trailing space and an added time.
    for (const QString& day : {QStringLiteral("2025-03-06"), QStringLiteral("2025-03-15"),
             QStringLiteral("2025-3-14"), QStringLiteral("2025-02-30"), QStringLiteral("yesterday"), QString(),
             QStringLiteral("2025-03-14 "), QStringLiteral("2025-03-14T00:00")})
        EXPECT_FALSE(Dates::isAcceptableToolDay(day, now, berlin)) << day.toStdString();

    // At 03:00 on 15 March the active day is still the 14th.
    const QDateTime early = at(3, 15, 3);
    // The window ends at the active day, so at 03:00 even the current calendar day is refused.
    EXPECT_FALSE(Dates::isAcceptableToolDay("2025-03-15", early, berlin));
    EXPECT_TRUE(Dates::isAcceptableToolDay("2025-03-14", early, berlin));
    EXPECT_TRUE(Dates::isAcceptableToolDay("2025-03-07", early, berlin));
    EXPECT_FALSE(Dates::isAcceptableToolDay("2025-03-06", early, berlin));

    // Across the start of daylight saving time the window is still eight calendar days.
    const QDateTime afterSwitch = at(4, 2, 12);
    // Seven days before 2 April is 26 March, the oldest day accepted, although the 23-hour day of
    // 30 March lies in between.
    EXPECT_TRUE(Dates::isAcceptableToolDay("2025-03-26", afterSwitch, berlin));
    EXPECT_FALSE(Dates::isAcceptableToolDay("2025-03-25", afterSwitch, berlin));
}

}  // namespace
}  // namespace wendril
