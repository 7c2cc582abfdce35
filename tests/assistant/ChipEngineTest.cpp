/*
 * Checks which chips are offered for a given session, context and moment, and how they are worded.
 * Most tests turn a chip into one line of text with describe and compare that line, so a mismatch
 * in label, action, insistence or accent is readable at once. The ritual chips are covered by a
 * table of rows that share one test body, and the payloads, which the line shows only in part,
 * have a test of their own. Small helpers each change one aspect of a context and can be nested.
 */
#include "assistant/ChipEngine.h"

#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using ChipState = ChipEngine::ChipState;
using ChipAction = ChipEngine::ChipAction;
using ChipAccent = ChipEngine::ChipAccent;

const QTimeZone berlinZone("Europe/Berlin");
// Both calendars share zone and first weekday and differ in locale, which decides between 9:30 AM
// and 09:30 in a label.
const Calendar twelveHour(berlinZone, Qt::Monday, QLocale(QLocale::English, QLocale::UnitedStates));
const Calendar twentyFourHour(berlinZone, Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));

// A moment of March 2025 on Berlin's clock; 14 March 2025 is a Friday.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), berlinZone);
}

// One chip as a line: label, action, "!" when insistent, accent.
std::string describe(const ChipState& chip)
{
    QString text = chip.label;
    // Of the payload just the fast variant reaches the text; a wrong count or meeting would go
    // unnoticed here.
    if (const ChipAction::Ritual* ritual = chip.action.asRitual()) {
        text += ritual->type == AISessionType::MorningPlanning ? QStringLiteral(" <morning")
            : ritual->type == AISessionType::EveningReview     ? QStringLiteral(" <evening")
                                                               : QStringLiteral(" <onboarding");
        text += ritual->payload.fastVariant ? QStringLiteral(" fast>") : QStringLiteral(">");
    } else if (chip.action == ChipAction::message()) {
        text += QStringLiteral(" <message>");
    } else if (chip.action == ChipAction::planTomorrow()) {
        // Settings is the remaining case and is not compared, so an action of a new kind would be
        // shown as settings too.
        text += QStringLiteral(" <tomorrow>");
    } else {
        text += QStringLiteral(" <settings>");
    }
    if (chip.isInsistent)
        text += QStringLiteral(" !");
    // DayStale and WeeklyPending are values of one accent, so a chip can show just one of them.
    switch (chip.accent) {
    case ChipAccent::None: break;
    case ChipAccent::DayStale: text += QStringLiteral(" [stale]"); break;
    case ChipAccent::WeeklyPending: text += QStringLiteral(" [weekly]"); break;
    case ChipAccent::Attention: text += QStringLiteral(" [attention]"); break;
    }
    // UTF-8, so the dots and dashes in labels match the ones in the expected literals.
    return text.toStdString();
}

std::vector<std::string> describe(const std::vector<ChipState>& chips)
{
    std::vector<std::string> lines;
    for (const ChipState& chip : chips)
        lines.push_back(describe(chip));
    return lines;
}

// The wrap-up hour keeps its default, which the 16:59 and 17:00 rows below pin at 17. Due and
// overdue counts are nonzero although no label mentions them.
ChipContext context(int carry = 0, bool planExists = false, int openToday = 0)
{
    ChipContext c;
    c.carryCount = carry;
    c.dueTodayCount = 1;
    c.overdueCount = 2;
    c.planExists = planExists;
    c.openTodayCount = openToday;
    return c;
}

// This helper and those below take the context by value and return it, so they can be chained
// without touching the original.
ChipContext withMeeting(ChipContext c)
{
    c.firstMeeting = at(14, 9, 30);
    return c;
}

// Takes the weekly flag as well, so that a row can have both conditions at once and show which one
// wins.
ChipContext stale(ChipContext c, bool weekly)
{
    c.isDayStale = true;
    c.isWeeklyReviewPending = weekly;
    return c;
}

ChipContext weekly(ChipContext c)
{
    c.isWeeklyReviewPending = true;
    return c;
}

ChipContext broken(ChipContext c, QStringList providers)
{
    c.brokenIntegrations = std::move(providers);
    return c;
}

ChipContext wrapUpAt(ChipContext c, int hour)
{
    c.wrapUpHour = hour;
    return c;
}

const std::optional<QString> none;
const std::optional<QString> day14 = QStringLiteral("2025-03-14");
const std::optional<QString> day15 = QStringLiteral("2025-03-15");

// One case of the table. The calendar is a pointer to one of the file-level calendars, which live
// as long as the tests do.
struct RitualRow {
    std::string name;
    ChipContext context;
    std::optional<QString> lastMorningPlan;
    std::optional<QString> lastClosed;
    QDateTime now;
    const Calendar* calendar;
    std::vector<std::string> expected;
};

class RitualChips : public testing::TestWithParam<RitualRow> {};

TEST_P(RitualChips, ByHourAndContext)
{
    const RitualRow& row = GetParam();
    const ChipEngine engine(*row.calendar);
    // The sixth and seventh arguments are the same in every row, so a weekly review shows up here
    // through the context's own flag.
    EXPECT_EQ(describe(engine.welcomeChips("ritual", false, row.context, row.lastMorningPlan, row.lastClosed, none, 2,
                  row.now)),
        row.expected);
}

// Three rules run through the rows. The morning chip insists from 10:00, if something was carried
// over and no plan exists. The wrap-up chip needs a plan and an hour from the wrap-up hour until
// 05:00, and insists at 04:00 but not yet at 03:00. Both follow the active day, which changes at
// 05:00: at 03:00 on the 15th, a day closed as the 14th is still closed. A closed day offers
// planning tomorrow instead of the ritual chips, even if no morning plan was made.
INSTANTIATE_TEST_SUITE_P(ChipEngine, RitualChips,
    testing::Values(
        RitualRow{"Morning_0959_NotYetInsistent", context(2), none, none, at(14, 9, 59), &twentyFourHour,
            {"Plan today · 2 from yesterday <morning>"}},
        RitualRow{"Morning_1000_InsistsAndOffersTheFastVariant", context(2), none, none, at(14, 10), &twentyFourHour,
            {"Plan today · 2 from yesterday <morning> !", "Just plan it <morning fast>"}},
        RitualRow{"Morning_1000_WithAPlan_DoesNotInsist", context(2, true), none, none, at(14, 10), &twentyFourHour,
            {"Plan today · 2 from yesterday <morning>"}},
        RitualRow{"Morning_1000_NoLeftovers_DoesNotInsist", context(0), none, none, at(14, 10), &twentyFourHour,
            {"Plan today <morning>"}},
        RitualRow{"Morning_Meeting_12Hour", withMeeting(context(2)), none, none, at(14, 8), &twelveHour,
            {"Plan today · 2 from yesterday, first meeting 9:30 AM <morning>"}},
        RitualRow{"Morning_Meeting_24Hour", withMeeting(context(2)), none, none, at(14, 8), &twentyFourHour,
            {"Plan today · 2 from yesterday, first meeting 09:30 <morning>"}},
        RitualRow{"Morning_StaleDayHidesTheWeeklyReview", stale(context(1), true), none, none, at(14, 8),
            &twentyFourHour, {"Plan today · new day, 1 from yesterday <morning> [stale]"}},
        RitualRow{"Morning_WeeklyReviewPending", weekly(context()), none, none, at(14, 8), &twentyFourHour,
            {"Plan today · includes weekly review <morning> [weekly]"}},
        RitualRow{"Morning_YesterdaysPlanIsNotToday", context(), day14, none, at(15, 8), &twentyFourHour,
            {"Plan today <morning>"}},
        RitualRow{"WrapUp_1659_Nothing", context(0, true, 3), day14, none, at(14, 16, 59), &twentyFourHour, {}},
        RitualRow{"WrapUp_1700", context(0, true, 3), day14, none, at(14, 17), &twentyFourHour,
            {"Wrap up · 3 left from today <evening>"}},
        RitualRow{"WrapUp_0300_NotInsistent", context(0, true, 3), day14, none, at(15, 3), &twentyFourHour,
            {"Wrap up · 3 left from today <evening>"}},
        RitualRow{"WrapUp_0400_Insists", context(0, true, 0), day14, none, at(15, 4), &twentyFourHour,
            {"Wrap up <evening> !"}},
        RitualRow{"WrapUp_0500_NewDay_Nothing", context(0, true, 3), day15, none, at(15, 5), &twentyFourHour, {}},
        RitualRow{"WrapUp_1200_Nothing", context(0, true, 3), day14, none, at(14, 12), &twentyFourHour, {}},
        RitualRow{"WrapUp_HourZero_AtNoon", wrapUpAt(context(0, true, 1), 0), day14, none, at(14, 12),
            &twentyFourHour, {"Wrap up · 1 left from today <evening>"}},
        RitualRow{"WrapUp_HourNineteen_At1800_Nothing", wrapUpAt(context(0, true, 1), 19), day14, none, at(14, 18),
            &twentyFourHour, {}},
        RitualRow{"WrapUp_NoPlan_Nothing", context(0, false, 3), day14, none, at(14, 20), &twentyFourHour, {}},
        RitualRow{"MorningAndWrapUpTogether", context(0, true, 2), none, none, at(14, 18), &twentyFourHour,
            {"Plan today <morning>", "Wrap up · 2 left from today <evening>"}},
        RitualRow{"ClosedDay_WithABrokenIntegration", broken(context(2, true), {"todoist"}), none, day14,
            at(14, 21), &twentyFourHour,
            {"Todoist disconnected · Reconnect <settings> [attention]", "Plan tomorrow? <tomorrow>"}},
        RitualRow{"ClosedDay_At0300_IsStillClosed", context(2, true), none, day14, at(15, 3), &twentyFourHour,
            {"Plan tomorrow? <tomorrow>"}},
        RitualRow{"BrokenIntegrationsComeFirst", broken(context(), {"todoist", "google_calendar"}), none, none,
            at(14, 8), &twentyFourHour,
            {"2 integrations disconnected · Reconnect <settings> [attention]", "Plan today <morning>"}}),
    test::RowName());

TEST(ChipEngine, RitualChipPayloadsCarryTheContextAndTheChoices)
{
    ChipContext c = weekly(withMeeting(context(2)));
    const ChipEngine engine(twentyFourHour);
    const auto chips = engine.welcomeChips("ritual", false, c, none, none, none, 2, at(14, 10));
    // Stops the test before chips[1] is read from a shorter list.
    ASSERT_EQ(chips.size(), 2u);
    // Both chips carry the same counts and meeting, but the weekly review goes with the full
    // planning chip alone; the fast variant below has that flag off.
    EXPECT_EQ(chips[0].action,
        ChipAction::ritual(AISessionType::MorningPlanning,
            RitualChipPayload(2, 1, 2, at(14, 9, 30), false, 0, std::nullopt, true, std::nullopt)));
    EXPECT_EQ(chips[1].action,
        ChipAction::ritual(AISessionType::MorningPlanning,
            RitualChipPayload(2, 1, 2, at(14, 9, 30), true, 0, std::nullopt, false, std::nullopt)));

    c.planExists = true;
    // With a plan made on the 14th the morning chip is gone at 17:00, which leaves the wrap-up
    // chip alone. It does not take over the weekly flag, though the context still has it set.
    const auto evening = engine.welcomeChips("ritual", false, c, day14, none, none, 2, at(14, 17));
    ASSERT_EQ(evening.size(), 1u);
    EXPECT_EQ(evening[0].action,
        ChipAction::ritual(AISessionType::EveningReview,
            RitualChipPayload(2, 1, 2, at(14, 9, 30), false, 0, std::nullopt, false, std::nullopt)));
}

TEST(ChipEngine, WelcomeChipsBySessionType)
{
    const ChipEngine engine(twentyFourHour);
    // A task session gets its fixed suggestions; the two leftovers and the late morning hour in
    // the context have no effect on them.
    EXPECT_EQ(describe(engine.welcomeChips("task", true, context(2), none, none, none, 2, at(14, 10))),
        (std::vector<std::string>{"Break into subtasks <message>", "Connect to goals <message>",
            "Suggest a deadline <message>"}));
    // With the second argument true a ritual session gets no welcome chips, although the same
    // moment and context give two when it is false.
    EXPECT_TRUE(engine.welcomeChips("ritual", true, context(2), none, none, none, 2, at(14, 10)).empty());
    EXPECT_TRUE(engine.welcomeChips("conversation", false, context(2), none, none, none, 2, at(14, 10)).empty());
    // Session types are matched by exact case, so "Ritual" is an unknown type and gets nothing.
    EXPECT_TRUE(engine.welcomeChips("Ritual", false, context(2), none, none, none, 2, at(14, 10)).empty());
}

TEST(ChipEngine, FloatingNudgeNeedsAQuietRitualSessionAndSkipsWhatTheUserJustSent)
{
    const ChipEngine engine(twentyFourHour);
    const auto nudge = [&](const QString& type, bool hasMessages, std::optional<double> age,
                           std::optional<QString> pending, ChipContext c = context()) {
        // The moment is fixed at 08:00, where a context without extras gives the plain morning
        // chip. A result of "none" therefore comes from the session, the age or the pending text.
        const auto chip = engine.floatingNudgeChip(type, hasMessages, age, pending, c, none, none, none, 2, at(14, 8));
        return chip ? describe(*chip) : std::string("none");
    };
    EXPECT_EQ(nudge("ritual", true, std::nullopt, std::nullopt), "Plan today <morning>");
    // The limit is inclusive: 300 is quiet enough and 299 is not. A missing age counts as quiet.
    EXPECT_EQ(nudge("ritual", true, 300, std::nullopt), "Plan today <morning>");
    EXPECT_EQ(nudge("ritual", true, 299, std::nullopt), "none");
    EXPECT_EQ(nudge("ritual", false, std::nullopt, std::nullopt), "none");
    EXPECT_EQ(nudge("task", true, std::nullopt, std::nullopt), "none");
    // The pending text is compared with the chip's kickoff text after trimming and without regard
    // to case, so this equals "Plan my day". The next line shows that the chip's label counts as
    // well.
    EXPECT_EQ(nudge("ritual", true, 600, QStringLiteral(" plan my day\n")), "none");
    EXPECT_EQ(nudge("ritual", true, 600, QStringLiteral("plan today")), "none");
    EXPECT_EQ(nudge("ritual", true, 600, QStringLiteral("plan my week")), "Plan today <morning>");
    // Only the first chip is offered, and the kickoff test applies only to ritual chips.
    EXPECT_EQ(nudge("ritual", true, 600, QStringLiteral("Plan my day"), broken(context(), {"linear"})),
        "Linear disconnected · Reconnect <settings> [attention]");
    // A closed day works through the nudge too: its first chip is the one for tomorrow, which is
    // not a ritual chip.
    EXPECT_EQ(describe(*engine.floatingNudgeChip("ritual", true, std::nullopt, std::nullopt, context(), none, day14,
                  none, 2, at(14, 22))),
        "Plan tomorrow? <tomorrow>");
}

TEST(ChipEngine, TaskSessionChip)
{
    const ChipEngine engine(twentyFourHour);
    const auto chip = [&](bool hasMessages, std::optional<double> age, bool overdue) {
        const auto state = engine.taskSessionChip(hasMessages, age, overdue);
        return state ? describe(*state) : std::string("none");
    };
    EXPECT_EQ(chip(true, 300, true), "This is overdue — reschedule? <message>");
    EXPECT_EQ(chip(true, 299, true), "none");
    // A missing age passes for an overdue task, but not for one that is not overdue, as the last
    // check shows.
    EXPECT_EQ(chip(true, std::nullopt, true), "This is overdue — reschedule? <message>");
    EXPECT_EQ(chip(false, std::nullopt, true), "none");
    // Here the limit is exclusive, unlike the 300 above: 86400 gives nothing and 86401 gives the
    // chip.
    EXPECT_EQ(chip(true, 86400, false), "none");
    EXPECT_EQ(chip(true, 86401, false), "Any updates? <message>");
    EXPECT_EQ(chip(true, std::nullopt, false), "none");
}

TEST(ChipEngine, DoneTestsUseTheActiveDay)
{
    // Runs with both locales because the stored day strings must not depend on how a locale writes
    // dates or hours.
    for (const Calendar* calendar : {&twelveHour, &twentyFourHour}) {
        EXPECT_FALSE(ChipEngine::isMorningDone(none, at(14, 12), *calendar));
        EXPECT_FALSE(ChipEngine::isMorningDone(QStringLiteral("2025-03-13"), at(14, 12), *calendar));
        EXPECT_TRUE(ChipEngine::isMorningDone(day14, at(14, 12), *calendar));
        // At 04:30 the active day is still yesterday.
        EXPECT_TRUE(ChipEngine::isMorningDone(day14, at(15, 4, 30), *calendar));
        EXPECT_FALSE(ChipEngine::isMorningDone(day15, at(15, 4, 30), *calendar));
        // The new active day begins at exactly 05:00.
        EXPECT_TRUE(ChipEngine::isDayClosed(day15, at(15, 5), *calendar));
        // Days are compared as zero-padded text, so "2025-3-15" does not count as the 15th.
        EXPECT_FALSE(ChipEngine::isDayClosed(QStringLiteral("2025-3-15"), at(15, 12), *calendar));
    }
    // The zone decides the day: 23:30 UTC on 14 March is 00:30 on the 15th in Berlin, still the 14th's active day.
    EXPECT_TRUE(ChipEngine::isMorningDone(day14, test::utc(2025, 3, 14, 23, 30, 0), twentyFourHour));
}

TEST(ChipEngine, Labels)
{
    EXPECT_EQ(ChipEngine::planTodayLabel(context(), ChipAccent::None, twentyFourHour), "Plan today");
    EXPECT_EQ(ChipEngine::planTodayLabel(context(), ChipAccent::WeeklyPending, twentyFourHour),
        "Plan today · includes weekly review");
    // The parts after the dot are joined by commas in a fixed order: new day, carried count, first
    // meeting.
    EXPECT_EQ(ChipEngine::planTodayLabel(withMeeting(context(2)), ChipAccent::DayStale, twelveHour),
        "Plan today · new day, 2 from yesterday, first meeting 9:30 AM");
    EXPECT_EQ(ChipEngine::wrapUpLabel(0), "Wrap up");
    // Zero and negative counts drop the suffix, so a label never reads "0 left" or "-1 left".
    EXPECT_EQ(ChipEngine::wrapUpLabel(-1), "Wrap up");
    EXPECT_EQ(ChipEngine::wrapUpLabel(1), "Wrap up · 1 left from today");
    EXPECT_EQ(ChipEngine::kickoffText(AISessionType::MorningPlanning), "Plan my day");
    EXPECT_EQ(ChipEngine::kickoffText(AISessionType::EveningReview), "Close my day");
    EXPECT_EQ(ChipEngine::kickoffText(AISessionType::Onboarding), "Help me get set up");
}

TEST(ChipEngine, BrokenIntegrationLabels)
{
    const auto label = [](QStringList providers) {
        const auto chip = ChipEngine::brokenIntegrationChip(broken(context(), std::move(providers)));
        return chip ? describe(*chip) : std::string("none");
    };
    EXPECT_EQ(label({}), "none");
    // An id without a display name is shown as it is, so an unknown provider still gets a usable
    // label.
    EXPECT_EQ(label({"example"}), "example disconnected · Reconnect <settings> [attention]");
    EXPECT_EQ(label({"things"}), "Things 3 disconnected · Reconnect <settings> [attention]");
    EXPECT_EQ(label({"google_calendar"}), "Google Calendar disconnected · Reconnect <settings> [attention]");
    // From two providers on the label gives their number instead of names, and unknown ids count
    // too.
    EXPECT_EQ(label({"a", "b", "c"}), "3 integrations disconnected · Reconnect <settings> [attention]");
}

TEST(ChipEngine, WeeklyReviewPendingFromTheLastAnchorDay)
{
    // 17 March 2025 is a Monday (weekday 2).
    const int monday = 2;
    for (int day = 17; day <= 23; ++day)
        EXPECT_EQ(ChipEngine::isWeeklyReviewPending(none, monday, at(day, 12), twentyFourHour), day == 17) << day;
    EXPECT_TRUE(ChipEngine::isWeeklyReviewPending(QString(), monday, at(17, 12), twentyFourHour));
    // A review on the anchor day settles that week, while one on the 16th, a day before it, does
    // not.
    EXPECT_FALSE(ChipEngine::isWeeklyReviewPending(QStringLiteral("2025-03-17"), monday, at(17, 12), twentyFourHour));
    EXPECT_TRUE(ChipEngine::isWeeklyReviewPending(QStringLiteral("2025-03-16"), monday, at(17, 12), twentyFourHour));
    // Later in the week the anchor is still that Monday.
    EXPECT_FALSE(ChipEngine::isWeeklyReviewPending(QStringLiteral("2025-03-17"), monday, at(21, 12), twentyFourHour));
    // On Sunday the 23rd the last anchor is still the 17th, and a review of the 10th lies before
    // it.
    EXPECT_TRUE(ChipEngine::isWeeklyReviewPending(QStringLiteral("2025-03-10"), monday, at(23, 23), twentyFourHour));
    // The weekday is the calendar day's: 00:30 Monday counts as Monday.
    EXPECT_TRUE(ChipEngine::isWeeklyReviewPending(none, monday, at(17, 0, 30), twentyFourHour));
}

TEST(ChipEngine, AnchorWeekdayAndWrapUpWindow)
{
    // Weekdays run from 1 for Sunday to 7 for Saturday. The evening setting moves the anchor one
    // day back, and Sunday wraps around: 1 becomes 7, not 0.
    EXPECT_EQ(ChipEngine::weeklyReviewAnchorWeekday(1, "evening"), 7);
    EXPECT_EQ(ChipEngine::weeklyReviewAnchorWeekday(2, "evening"), 1);
    EXPECT_EQ(ChipEngine::weeklyReviewAnchorWeekday(7, "evening"), 6);
    EXPECT_EQ(ChipEngine::weeklyReviewAnchorWeekday(2, "morning"), 2);
    // The setting is matched by exact case, so "Evening" moves nothing.
    EXPECT_EQ(ChipEngine::weeklyReviewAnchorWeekday(1, "Evening"), 1);

    EXPECT_TRUE(ChipEngine::isInWrapUpWindow(at(14, 17), 17, twentyFourHour));
    EXPECT_FALSE(ChipEngine::isInWrapUpWindow(at(14, 16, 59), 17, twentyFourHour));
    // The window runs past midnight: 04:59 on the 15th still belongs to the evening of the 14th,
    // and 05:00 no longer does.
    EXPECT_TRUE(ChipEngine::isInWrapUpWindow(at(15, 4, 59), 17, twentyFourHour));
    EXPECT_FALSE(ChipEngine::isInWrapUpWindow(at(15, 5), 17, twentyFourHour));
    EXPECT_TRUE(ChipEngine::isInWrapUpWindow(at(15, 12), 0, twentyFourHour));
}

TEST(ChipEngine, CalendarDayStringHasNoEarlyMorningFlip)
{
    // At 01:00 the active day is still the 14th, but this string already names the 15th, so the
    // two must not be mixed when days are compared.
    EXPECT_EQ(ChipEngine::calendarDayString(at(15, 1), twentyFourHour), "2025-03-15");
    EXPECT_EQ(ChipEngine::calendarDayString(test::utc(2025, 3, 14, 23, 30, 0), twentyFourHour), "2025-03-15");
    // 16 March 2025 is a Sunday and the 15th a Saturday, which fixes both ends of the numbering.
    EXPECT_EQ(ChipEngine::weekday(at(16, 12), twentyFourHour), 1);
    EXPECT_EQ(ChipEngine::weekday(at(15, 12), twentyFourHour), 7);
}

}  // namespace
}  // namespace wendril
