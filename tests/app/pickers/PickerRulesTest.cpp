/*
 * Checks the date, focus, badge, density and repeat rules behind the pickers by calling their
 * functions with fixed days and comparing what comes back; no view is built. Where a rule has many
 * inputs, a table of cases goes through INSTANTIATE_TEST_SUITE_P to one TEST_P body, which makes
 * the call and compares it with the expected value held in the case. Smaller rules have plain
 * TESTs. The current time is passed in as a value, so results follow from the case and not from
 * the day of the run. The tests share constants but no changing variables.
 */
#include "pickers/DateSuggestions.h"
#include "pickers/DayDensity.h"
#include "pickers/PickerFocus.h"
#include "pickers/RepeatPresets.h"
#include "pickers/ScheduleBadgeView.h"
#include "pickers/SharedCalendarView.h"

#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace wendril::test {
namespace {

using namespace pickers;

// Days are cut in UTC, whatever zone the machine is in. The small hours still belong to the day
// before: cases further down expect 9 March to be the active day at 02:00 and at 03:00 on 10
// March.
const Calendar utcCalendar{QTimeZone::utc()};
// Tuesday 10 March 2026.
const QDateTime tuesday = utc(2026, 3, 10, 9, 0, 0);

// --- Typed days ---------------------------------------------------------------------

struct TypedCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits and underscores, or GoogleTest refuses it.
    const char* name;
    DateReader reader;
    // Set per case because the same text gives another day from another start: "fri" means 13
    // March on Tuesday the 10th, but 20 March when today is itself Friday the 13th.
    QDateTime now;
    QString text;
    // Order and number of rows both count. An empty list means that the text must give no row at
    // all.
    QStringList rows;  // "label | relative | day"
};

// Flattens the rows to text so that one comparison covers them all. The id and the time of day are
// left out here; EveryReadingGivesNewRowIds looks at those. The three-argument arg() fills all
// places in one pass, so a percent sign inside a label is not filled a second time.
QStringList described(const std::vector<DateSuggestion>& rows)
{
    QStringList out;
    for (const DateSuggestion& row : rows)
        out << QStringLiteral("%1 | %2 | %3").arg(row.label, row.relativeText, row.date.date().toString(Qt::ISODate));
    return out;
}

class TypedDays : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedDays, ReadAsRows)
{
    const TypedCase& c = GetParam();
    EXPECT_EQ(described(readTypedDay(c.reader, c.text, c.now, utcCalendar)), c.rows);
}

// The two readers differ in more than wording. For "t" the When reader also offers This Evening,
// and its relative text says Today where the Deadline reader's says 10 Mar. The Deadline reader
// takes "fridge" as Friday and "mon 5" as Monday; the When reader gives nothing for either.
const auto W = DateReader::When;
const auto D = DateReader::Deadline;

// A bare number is read twice, as days from now and as a day of the month: on 10 March, 5 gives 15
// March and then 5 April. On 31 January, 30 gives just 2 March, since January's 30th is past and
// February has none. A bare 100 gives nothing, while "in 400" is accepted. A named date already
// past moves to next year, but today's date stays. When's relative text names the weekday six days
// ahead (Monday the 16th) and writes the date at seven (20 Mar).
INSTANTIATE_TEST_SUITE_P(Pickers, TypedDays,
    ::testing::Values(TypedCase{"t", W, tuesday, "t",
                          {"This Evening | Today | 2026-03-10", "Today | Today | 2026-03-10",
                              "Tomorrow | Tomorrow | 2026-03-11"}},
        TypedCase{"tom", W, tuesday, "tom", {"Tomorrow | Tomorrow | 2026-03-11"}},
        TypedCase{"tod", W, tuesday, " tod ", {"Today | Today | 2026-03-10"}},
        TypedCase{"deadline_t", D, tuesday, "t", {"Today | 10 Mar | 2026-03-10", "Tomorrow | 11 Mar | 2026-03-11"}},
        TypedCase{"deadline_tonight", D, tuesday, "tonight", {}},
        TypedCase{"every", W, tuesday, "every", {"This Evening | Today | 2026-03-10"}},
        TypedCase{"S", W, tuesday, "S", {"Someday | No date | 2026-03-10"}},
        TypedCase{"sat", W, tuesday, "sat", {"Saturday | Saturday | 2026-03-14"}},
        TypedCase{"fri_on_friday", W, utc(2026, 3, 13, 9, 0, 0), "fri", {"Friday | 20 Mar | 2026-03-20"}},
        TypedCase{"next_fri", W, tuesday, "next fri", {"Next Friday | Friday | 2026-03-13"}},
        TypedCase{"next_two_spaces_fri", W, tuesday, "next  fri", {"Next Friday | Friday | 2026-03-13"}},
        TypedCase{"deadline_next_two_spaces_fri", D, tuesday, "next  fri", {}},
        TypedCase{"next_w", W, tuesday, "next w", {"Next Week | Monday | 2026-03-16"}},
        TypedCase{"next_wed", W, tuesday, "next wed", {"Next Wednesday | Tomorrow | 2026-03-11"}},
        TypedCase{"next_weekend", W, tuesday, "next weekend", {}},
        TypedCase{"next_alone", W, tuesday, "next ", {}},
        TypedCase{"next_fr", D, tuesday, "next fr", {}},
        TypedCase{"in_3", W, tuesday, "in 3", {"In 3 days | Friday | 2026-03-13"}},
        TypedCase{"in_3_days", W, tuesday, "in 3 days", {"In 3 days | Friday | 2026-03-13"}},
        TypedCase{"in_3_d", D, tuesday, "in 3 d", {"In 3 days | 13 Mar | 2026-03-13"}},
        TypedCase{"in_3_weeks", W, tuesday, "in 3 weeks", {}},
        TypedCase{"in_1", W, tuesday, "in 1", {"In 1 day | Tomorrow | 2026-03-11"}},
        TypedCase{"in_0", W, tuesday, "in 0", {}}, TypedCase{"in_minus_2", W, tuesday, "in -2", {}},
        TypedCase{"in_x", W, tuesday, "in x", {}},
        TypedCase{"in_400", W, tuesday, "in 400", {"In 400 days | 14 Apr | 2027-04-14"}},
        TypedCase{"bare_5", W, tuesday, "5", {"In 5 days | Sunday | 2026-03-15", "Sunday, Apr 5 | 5 Apr | 2026-04-05"}},
        TypedCase{"bare_plus_05", W, tuesday, "+05",
            {"In 5 days | Sunday | 2026-03-15", "Sunday, Apr 5 | 5 Apr | 2026-04-05"}},
        TypedCase{"bare_45", W, tuesday, "45", {"In 45 days | 24 Apr | 2026-04-24"}},
        TypedCase{"bare_0", W, tuesday, "0", {}}, TypedCase{"bare_100", W, tuesday, "100", {}},
        TypedCase{"bare_minus_5", W, tuesday, "-5", {}},
        TypedCase{"bare_30_on_31_january", W, utc(2026, 1, 31, 9, 0, 0), "30", {"In 30 days | 2 Mar | 2026-03-02"}},
        TypedCase{"bare_1_on_last_day", W, utc(2026, 3, 31, 9, 0, 0), "1",
            {"In 1 day | Tomorrow | 2026-04-01", "Wednesday, Apr 1 | Tomorrow | 2026-04-01"}},
        TypedCase{"deadline_day_of_month", D, tuesday, "12", {"In 12 days | 22 Mar | 2026-03-22", "12 Mar | 12 Mar | 2026-03-12"}},
        TypedCase{"march_12", W, tuesday, "march 12", {"Thursday, Mar 12 | Thursday | 2026-03-12"}},
        TypedCase{"MAR_12", W, tuesday, "MAR 12", {"Thursday, Mar 12 | Thursday | 2026-03-12"}},
        TypedCase{"may_5_read_once", W, tuesday, "May 5", {"Tuesday, May 5 | 5 May | 2026-05-05"}},
        TypedCase{"march_5_next_year", W, tuesday, "March 5", {"Friday, Mar 5 | 5 Mar | 2027-03-05"}},
        TypedCase{"march_10_is_today", W, tuesday, "March 10", {"Tuesday, Mar 10 | Today | 2026-03-10"}},
        TypedCase{"day_first_not_read", W, tuesday, "5 March", {}},
        TypedCase{"fridge_deadline", D, tuesday, "fridge", {"Friday | 13 Mar | 2026-03-13"}},
        TypedCase{"fridge_when", W, tuesday, "fridge", {}},
        TypedCase{"mon_5_deadline", D, tuesday, "mon 5", {"Monday | 16 Mar | 2026-03-16"}},
        TypedCase{"mon_5_when", W, tuesday, "mon 5", {}},
        TypedCase{"today_before_five", W, utc(2026, 3, 10, 2, 0, 0), "today", {"Today | Today | 2026-03-09"}},
        TypedCase{"blank", W, tuesday, "   ", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading the same text twice must give different ids, so an id names a row of one reading and
// can't be used to find the same suggestion in the next.
TEST(TypedDaysRows, EveryReadingGivesNewRowIds)
{
    const auto first = readTypedDay(DateReader::When, "tom", tuesday, utcCalendar);
    const auto second = readTypedDay(DateReader::When, "tom", tuesday, utcCalendar);
    // A fatal check, since first[0] below would read past the end of an empty vector.
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first[0].id, second[0].id);
    // The date is the start of the day: the 09:00 of the current time does not carry over into
    // tomorrow's value.
    EXPECT_EQ(first[0].date, utc(2026, 3, 11, 0, 0, 0));
}

// --- Focus walks -----------------------------------------------------------------------

struct WalkCase {
    const char* name;
    PickerFocus from;
    ArrowDirection key;
    std::optional<PickerFocus> to;  // none: the key goes on to the field
};

class WhenFocusWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WhenFocusWalk, MovesOneStep)
{
    // From a Tuesday: the first week's Monday is blank.
    const WeekGrid grid = fourWeeksFrom(QDate(2026, 3, 10));
    const WalkCase& c = GetParam();
    const auto to = moveFocus(c.from, c.key, grid);
    // After this, both values are set or both are empty, so testing one is enough before
    // dereferencing the two.
    ASSERT_EQ(to.has_value(), c.to.has_value());
    if (to) {
        // A failure reports just that the comparison was false, so the case name has to tell which
        // step went wrong.
        EXPECT_TRUE(*to == *c.to);
    }
}

using R = QuickOptionRow;
using A = ArrowDirection;
const PickerFocus today = PickerFocus::onRow(R::Today);
const PickerFocus evening = PickerFocus::onRow(R::Evening);
const PickerFocus someday = PickerFocus::onRow(R::Someday);
const PickerFocus clearRow = PickerFocus::onRow(R::Clear);
const PickerFocus arrow = PickerFocus::onArrow();
// Week and weekday count from 0, Monday first. In the grid from 10 March, cell(0, 1) is the 10th
// itself, cell(0, 0) is blank and cell(3, 5) is 4 April.
PickerFocus cell(int w, int d)
{
    return PickerFocus::onCell(w, d);
}

// At an edge the walk mostly returns the focus it was given, which still uses up the key; Left on
// the Today row is the case that lets it pass. Blank days are not landed on: Up from cell(1, 0)
// would reach Monday the 9th, so it goes to Evening, and Down from Evening enters at column 1,
// where the 10th stands. The arrow acts as the place right of cell(3, 5) and below cell(2, 6).
// Right on a Sunday does not wrap to the next week.
INSTANTIATE_TEST_SUITE_P(Pickers, WhenFocusWalk,
    ::testing::Values(WalkCase{"today_up_stays", today, A::Up, today},
        WalkCase{"today_down", today, A::Down, evening}, WalkCase{"today_left_passes", today, A::Left, std::nullopt},
        WalkCase{"evening_down_enters_at_today", evening, A::Down, cell(0, 1)},
        WalkCase{"evening_up", evening, A::Up, today},
        WalkCase{"up_over_blank_to_evening", cell(1, 0), A::Up, evening},
        WalkCase{"up_within_weeks", cell(1, 1), A::Up, cell(0, 1)},
        WalkCase{"left_of_today_stays", cell(0, 1), A::Left, cell(0, 1)},
        WalkCase{"right_at_sunday_stays", cell(0, 6), A::Right, cell(0, 6)},
        WalkCase{"last_saturday_right_to_arrow", cell(3, 5), A::Right, arrow},
        WalkCase{"third_sunday_down_to_arrow", cell(2, 6), A::Down, arrow},
        WalkCase{"last_week_down_to_someday", cell(3, 2), A::Down, someday},
        WalkCase{"arrow_up", arrow, A::Up, cell(2, 6)}, WalkCase{"arrow_down", arrow, A::Down, someday},
        WalkCase{"arrow_left", arrow, A::Left, cell(3, 5)}, WalkCase{"arrow_right_stays", arrow, A::Right, arrow},
        WalkCase{"someday_up_to_arrow", someday, A::Up, arrow}, WalkCase{"someday_down", someday, A::Down, clearRow},
        WalkCase{"clear_down_stays", clearRow, A::Down, clearRow}),
    [](const auto& info) { return std::string(info.param.name); });

// The second argument is true for a step down, the third when there is a Clear row. Clear moves
// the lower end: Down from InTwoWeeks gives nothing without it and goes to Clear with it. Nothing
// means that the focus leaves the rows; at the top, Up stays on Today instead.
TEST(DeadlineFocusWalk, HandsTheKeyboardToTheCalendarBelowTheLastRow)
{
    using F = DeadlinePickerFocus;
    EXPECT_EQ(moveDeadlineFocus(F::Today, false, false), F::Today);
    EXPECT_EQ(moveDeadlineFocus(F::Today, true, false), F::Tomorrow);
    EXPECT_EQ(moveDeadlineFocus(F::Tomorrow, true, false), F::NextWeek);
    EXPECT_EQ(moveDeadlineFocus(F::Tomorrow, false, false), F::Today);
    EXPECT_EQ(moveDeadlineFocus(F::NextWeek, true, false), F::InTwoWeeks);
    EXPECT_EQ(moveDeadlineFocus(F::NextWeek, false, false), F::Tomorrow);
    EXPECT_EQ(moveDeadlineFocus(F::InTwoWeeks, false, true), F::NextWeek);
    EXPECT_EQ(moveDeadlineFocus(F::InTwoWeeks, true, false), std::nullopt);
    EXPECT_EQ(moveDeadlineFocus(F::InTwoWeeks, true, true), F::Clear);
    EXPECT_EQ(moveDeadlineFocus(F::Clear, true, true), std::nullopt);
    EXPECT_EQ(moveDeadlineFocus(F::Clear, false, true), F::InTwoWeeks);
}

// The grid is four rows from the Monday of the start day's week, with the days before the start
// left blank. The number of days shown therefore depends on the weekday: 27 from a Monday, 21 from
// a Sunday.
TEST(FourWeeks, StartOnTheActiveDayAndLeaveTheLastSundayToTheArrow)
{
    const WeekGrid fromMonday = fourWeeksFrom(QDate(2026, 3, 9));
    EXPECT_EQ(fromMonday[0][0], QDate(2026, 3, 9));
    EXPECT_EQ(fromMonday[3][5], QDate(2026, 4, 4));  // 26 days on
    // Sunday 5 April would fall here but is left empty, because the focus walk treats this place
    // as the arrow.
    EXPECT_FALSE(fromMonday[3][6]);
    const WeekGrid fromSunday = fourWeeksFrom(QDate(2026, 3, 15));
    for (int d = 0; d < 6; ++d)
        EXPECT_FALSE(fromSunday[0][size_t(d)]);
    EXPECT_EQ(fromSunday[0][6], QDate(2026, 3, 15));
    EXPECT_EQ(fromSunday[3][5], QDate(2026, 4, 4));  // 20 days on
    // Qt numbers Sunday as 7, while grid columns run from 0 for Monday to 6.
    EXPECT_EQ(weekdayColumn(QDate(2026, 3, 15)), 6);
}

// Control counts only together with Shift, where it turns Big3 into Evening; alone it gives Date,
// as if no key were held.
TEST(PickerKeys, HeldKeysChooseTheSectionAndAltPlaysNoPart)
{
    EXPECT_EQ(dayChoice(Qt::NoModifier), DayChoice::Date);
    EXPECT_EQ(dayChoice(Qt::ShiftModifier), DayChoice::Big3);
    EXPECT_EQ(dayChoice(Qt::ShiftModifier | Qt::AltModifier), DayChoice::Big3);
    EXPECT_EQ(dayChoice(Qt::ShiftModifier | Qt::ControlModifier), DayChoice::Evening);
    EXPECT_EQ(dayChoice(Qt::ControlModifier), DayChoice::Date);
    EXPECT_EQ(dayChoice(Qt::AltModifier), DayChoice::Date);
    // The key event of Shift going down may not yet carry Shift.
    EXPECT_EQ(modifiersAfterKey(Qt::Key_Shift, true, Qt::NoModifier), Qt::ShiftModifier);
    // On release the key's own bit is taken out although the event still carries it, and Control,
    // still held, stays.
    EXPECT_EQ(modifiersAfterKey(Qt::Key_Shift, false, Qt::ShiftModifier | Qt::ControlModifier), Qt::ControlModifier);
    // Alt is dropped from the result even as its key goes down, which leaves the Shift already
    // held.
    EXPECT_EQ(modifiersAfterKey(Qt::Key_Alt, true, Qt::ShiftModifier | Qt::AltModifier), Qt::ShiftModifier);
}

// Distance is measured in a straight line and the limit is inclusive: 3 across and 4 down make 5
// and still rest, while 4 and 4 make about 5.7 and do not.
TEST(PickerKeys, ARestingPointerKeepsTheHighlight)
{
    // With no earlier point there is nothing to compare with, so the pointer does not count as
    // resting.
    EXPECT_FALSE(hoverIsResting(std::nullopt, QPoint(0, 0)));
    EXPECT_TRUE(hoverIsResting(QPoint(10, 10), QPoint(13, 14)));  // exactly 5 away
    EXPECT_FALSE(hoverIsResting(QPoint(10, 10), QPoint(14, 14)));
}

// The result is strictly later than the day given, so a Monday gives the one seven days on and not
// itself.
TEST(PickerKeys, NextWeekIsTheFirstMondayAfter)
{
    EXPECT_EQ(nextMondayAfter(QDate(2026, 3, 9)), QDate(2026, 3, 16));   // Monday
    EXPECT_EQ(nextMondayAfter(QDate(2026, 3, 15)), QDate(2026, 3, 16));  // Sunday
    EXPECT_EQ(nextMondayAfter(QDate(2026, 3, 13)), QDate(2026, 3, 16));  // Friday
}

// --- The schedule badge -------------------------------------------------------------------

struct BadgeCase {
    const char* name;
    std::optional<QDateTime> plannedAt;
    // Empty means no section, which differs from 0: zero is a section of its own, so testing the
    // number for truth would lose it.
    std::optional<qint64> pinnedType;
    bool mdHideDate;
    BadgeIndicator expected;
    // From here on the members have defaults, so a case can stop after the expected value. Cases
    // are filled by position, so a new member belongs at the end.
    QDateTime now = tuesday;
    TimelineDirection direction = TimelineDirection::Forward;
    std::optional<QDateTime> completedAt = std::nullopt;
    std::optional<QDateTime> placementDay = std::nullopt;
};

class Badge : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(Badge, ResolvesItsIndicator)
{
    const BadgeCase& c = GetParam();
    WendrilTask t = task(QStringLiteral("t1"));
    t.plannedAt = c.plannedAt;
    t.pinnedType = c.pinnedType;
    t.completedAt = c.completedAt;
    EXPECT_EQ(resolveIndicator({t, c.mdHideDate, c.direction, c.placementDay}, c.now, utcCalendar), c.expected);
}

using K = BadgeIndicator::Kind;
// Both days stand at noon, clear of the small hours that count to the day before. Two tests below
// declare their own thursday, a LocalDate that hides this one.
const QDateTime thursday = utc(2026, 3, 12, 12, 0, 0);
const QDateTime monday = utc(2026, 3, 9, 12, 0, 0);

// A task with a section shows nothing on the active day, its date when later and a plain dot when
// past; hiding the date turns the later badge into a pin that keeps the section. The active day
// decides, not the calendar date: at 03:00 on the 10th a task for the 9th counts as today's, and
// one for noon on the 10th shows "Tue". Backward shows the finishing day, so planned Thursday and
// finished Monday gives "Mon". A placementDay equal to the planned day leaves the badge empty.
INSTANTIATE_TEST_SUITE_P(Pickers, Badge,
    ::testing::Values(BadgeCase{"big3_today", tuesday, 0, false, {}},
        BadgeCase{"big3_later", thursday, 0, false, {K::Date, "Thu", 0}},
        BadgeCase{"evening_later", thursday, 2, false, {K::Date, "Thu", 2}},
        BadgeCase{"section_later_hidden_date", thursday, 0, true, {K::Pin, {}, 0}},
        BadgeCase{"section_past", monday, 1, false, {K::Dot, {}, {}}},
        BadgeCase{"section_past_hidden_date", monday, 1, true, {K::Dot, {}, {}}},
        BadgeCase{"no_section_today", tuesday, {}, false, {K::Date, "Tue", {}}},
        BadgeCase{"no_section_hidden_date", thursday, {}, true, {}},
        BadgeCase{"section_without_day", {}, 0, false, {}},
        BadgeCase{"section_without_day_hidden_date", {}, 0, true, {K::Pin, {}, 0}},
        BadgeCase{"no_day", {}, {}, false, {}},
        BadgeCase{"in_the_rows_own_day", thursday, 0, false, {}, tuesday, TimelineDirection::Forward, {}, thursday},
        BadgeCase{"previous_day_still_active_at_three", monday, 0, false, {}, utc(2026, 3, 10, 3, 0, 0)},
        BadgeCase{"calendar_date_at_three", utc(2026, 3, 10, 12, 0, 0), 0, false, {K::Date, "Tue", 0},
            utc(2026, 3, 10, 3, 0, 0)},
        BadgeCase{"finished_yesterday", thursday, {}, false, {K::Date, "Mon", {}}, tuesday,
            TimelineDirection::Backward, monday}),
    [](const auto& info) { return std::string(info.param.name); });

// Both sides of each step are checked: 7 days ahead is a weekday, 8 is day and month, 90 is still
// 8 June, and 91 drops the day for the year. The weekday lasts a day longer here than in the typed
// rows, where seven days ahead is already written as a date.
TEST(BadgeDate, WidensWithDistanceFromNow)
{
    const QDateTime now = tuesday;
    EXPECT_EQ(formatScheduleDate(now.addDays(7), now, utcCalendar), "Tue");
    EXPECT_EQ(formatScheduleDate(now.addDays(8), now, utcCalendar), "18 Mar");
    EXPECT_EQ(formatScheduleDate(now.addDays(90), now, utcCalendar), "8 Jun");
    EXPECT_EQ(formatScheduleDate(now.addDays(91), now, utcCalendar), "Jun 2026");
    EXPECT_EQ(formatScheduleDate(now.addDays(-10), now, utcCalendar), "28 Feb");
}

// A day is the same wall-clock time a date later, so the days that the
// clocks change on count whole (Berlin goes to summer time on 29 March 2026
// and back on 25 October).
TEST(BadgeDate, CountsCalendarDaysAcrossAClockChange)
{
    const QTimeZone berlin("Europe/Berlin");
    // Without time zone data on the machine the zone is invalid, and the cases below would fail
    // for a reason that has nothing to do with counting days.
    ASSERT_TRUE(berlin.isValid());
    const Calendar calendar(berlin);
    // Takes wall-clock time in Berlin, so the same hour on either side of a clock change is not a
    // multiple of 24 hours apart.
    const auto at = [&](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), berlin);
    };
    struct Case {
        const char* name;
        QDateTime now;
        QDateTime date;
        QString text;
    };
    // From 22 to 30 March at noon is 191 hours; divided by 24 that is 7 whole days and would show
    // a weekday, but by date and clock it is 8. From 20 October 12:00 to 28 October 11:30 is 192.5
    // hours, 8 days by division, yet the eighth day is half an hour short, so it counts as 7 and
    // shows "Wed".
    for (const Case& c : {
             Case{"eight days over the short day", at(3, 22, 12, 0), at(3, 30, 12, 0), "30 Mar"},
             Case{"eight days back over the short day", at(3, 30, 12, 0), at(3, 22, 12, 0), "22 Mar"},
             Case{"seven days and a half hour short over the long day", at(10, 20, 12, 0), at(10, 28, 11, 30), "Wed"},
         }) {
        // The loop runs several cases in one test, so the message has to say which one failed.
        EXPECT_EQ(formatScheduleDate(c.date, c.now, calendar), c.text) << c.name;
    }
}

// --- Density ------------------------------------------------------------------------------

TEST(Density, SummaryNamesTasksWithTheirStarsAndMoonsThenEvents)
{
    const QString date = QStringLiteral("Tue Mar 4");
    // The counts are, in order, tasks with a star, tasks with a moon, other tasks, and events.
    // Here 1 + 2 + 0 gives the 3 tasks; the event stays out of that sum.
    const DensityInfo full{1, 2, 0, 1};
    const DensityInfo regular{0, 0, 3, 0};
    const DensityInfo events{0, 0, 0, 2};
    const DensityInfo one{1, 0, 0, 0};
    const DensityInfo none{};
    EXPECT_EQ(densitySummary(date, &full), "Tue Mar 4 · 3 tasks (1★ 2☽) · 1 event");
    EXPECT_EQ(densitySummary(date, &regular), "Tue Mar 4 · 3 tasks");
    EXPECT_EQ(densitySummary(date, &events), "Tue Mar 4 · 2 events");
    EXPECT_EQ(densitySummary(date, &one), "Tue Mar 4 · 1 task (1★)");
    EXPECT_EQ(densitySummary(date, &none), "Tue Mar 4");
    // A null pointer reads the same as a day with zero counts: the date alone.
    EXPECT_EQ(densitySummary(date, nullptr), "Tue Mar 4");
}

// Four counts become three flags, and size plays no part: a count of ten lights one dot. The last
// flag is for events. The first lights in the second check although the first count is zero there,
// so it is not tied to that count alone.
TEST(Density, DotsShowPresenceInAFixedOrder)
{
    // The outer parentheses are needed, because the preprocessor would take the commas inside the
    // braces as further macro arguments.
    EXPECT_EQ(densityDots({0, 0, 0, 1}), (DensityDots{false, false, true}));
    EXPECT_EQ(densityDots({0, 1, 1, 1}), (DensityDots{true, true, true}));
    EXPECT_EQ(densityDots({10, 0, 0, 0}), (DensityDots{true, false, false}));
    EXPECT_EQ(densityDots({}).count(), 0);
}

TEST(Density, CountsSectionsAndEventsByLocalDay)
{
    auto planned = [](const QString& id, std::optional<qint64> pinned, const QDateTime& at) {
        WendrilTask t = task(id);
        t.plannedAt = at;
        t.pinnedType = pinned;
        return t;
    };
    CalendarEvent timed;
    timed.id = QStringLiteral("e1");
    timed.startAt = utc(2026, 3, 11, 15, 0, 0);
    // No start time is set on this event, so its day has to come from the startDate text; the
    // timed event is placed by startAt.
    CalendarEvent allDay;
    allDay.id = QStringLiteral("e2");
    allDay.allDay = true;
    allDay.startDate = QStringLiteral("2026-03-12");
    const DensityMap map = countDensity({planned("a", 0, utc(2026, 3, 11, 8, 0, 0)),
                                            planned("b", 1, utc(2026, 3, 11, 20, 0, 0)),
                                            planned("c", 2, utc(2026, 3, 11, 9, 0, 0)),
                                            planned("d", std::nullopt, utc(2026, 3, 12, 9, 0, 0)),
                                            planned("e", 7, utc(2026, 3, 12, 9, 0, 0))},
        {timed, allDay}, utcCalendar);
    // Sections 0 and 1 both go into the first count and 2 into the second, which gives 2 and 1. On
    // the 12th, the task without a section and the one with the value 7 both land in the third.
    EXPECT_EQ(map.at(QDate(2026, 3, 11)), (DensityInfo{2, 1, 0, 1}));
    EXPECT_EQ(map.at(QDate(2026, 3, 12)), (DensityInfo{0, 0, 2, 1}));
    // Days with nothing on them get no entry, so a lookup must allow for a missing day.
    EXPECT_EQ(map.size(), 2u);
}

// --- Month rows --------------------------------------------------------------------------

TEST(MonthRows, AWeekAcrossAMonthsEndIsShownInBothMonths)
{
    // 1 March 2025 is a Saturday, so five blanks and 31 days take 36 places, one more than five
    // rows hold; the 31st begins a sixth row by itself.
    const auto march = SharedCalendarView::weeksInMonth(QDate(2025, 3, 15));
    ASSERT_EQ(march.size(), 6u);
    EXPECT_EQ(march.front()[5], QDate(2025, 3, 1));  // a Saturday
    EXPECT_EQ(march.back()[0], QDate(2025, 3, 31));
    EXPECT_FALSE(march.back()[1]);
    // February 2021 starts on a Monday and has 28 days: four whole rows.
    EXPECT_EQ(SharedCalendarView::weeksInMonth(QDate(2021, 2, 1)).size(), 4u);

    // Six months before, the month itself and sixty after make 67. Months are given by their first
    // day, so 10 March 2025 leads back to 1 September 2024.
    const auto months = SharedCalendarView::computeMonths(QDate(2025, 3, 10), 6, 60);
    ASSERT_EQ(months.size(), 67u);
    EXPECT_EQ(months.front(), QDate(2024, 9, 1));
    const auto weeks = SharedCalendarView::computeAllWeeks(months);
    std::set<QString> ids;
    QStringList around;
    for (const auto& week : weeks) {
        ids.insert(week.id);
        // The week of Monday 31 March is listed once for March and once for April. Its id is the
        // first day it shows in that month, without zero padding, which keeps the two rows apart
        // as 2025-3-31 and 2025-4-1.
        if (week.id == "2025-3-31" || week.id == "2025-4-1" || week.id == "2025-3-3")
            around << week.id + (week.isFirstWeekOfMonth ? "*" : "");
    }
    // A set drops duplicates, so equal sizes prove that no two rows share an id.
    EXPECT_EQ(ids.size(), weeks.size());
    EXPECT_EQ(around, (QStringList{"2025-3-3", "2025-3-31", "2025-4-1*"}));
}


// --- Repeat rules ----------------------------------------------------------------------------

QStringList labels(const std::vector<RepeatPreset>& presets)
{
    QStringList out;
    for (const RepeatPreset& preset : presets)
        out << preset.label;
    return out;
}

// The presets come in a fixed order that the indexes below rely on: 2 is weekly, 3 monthly and 4
// yearly.
TEST(RepeatPresets, AreBuiltFromTheAnchorDay)
{
    const auto wednesday = repeatPresets(LocalDate(2025, 3, 12));
    EXPECT_EQ(labels(wednesday), (QStringList{"Every Day", "Every Weekday", "Weekly on Wednesday",
                                     "Monthly on the 12th", "Yearly on Mar 12"}));
    // Weekdays are bits with Monday as 1, so Wednesday is 1 << 2 = 4 and Sunday 1 << 6 = 64.
    EXPECT_EQ(wednesday[2].byWeekday, 4);
    EXPECT_EQ(repeatPresets(LocalDate(2026, 3, 15))[2].byWeekday, 64);  // a Sunday
    const auto leap = repeatPresets(LocalDate(2028, 2, 29));
    EXPECT_EQ(leap[4].label, "Yearly on Feb 29");
    EXPECT_EQ(leap[4].byMonth, 2);
    QStringList ordinals;
    // 11 ends in 1 yet takes "th", while 22 and 31 follow their last digit.
    for (int day : {1, 2, 3, 11, 22, 31})
        ordinals << repeatPresets(LocalDate(2026, 1, day))[3].label;
    EXPECT_EQ(ordinals, (QStringList{"Monthly on the 1st", "Monthly on the 2nd", "Monthly on the 3rd",
                            "Monthly on the 11th", "Monthly on the 22nd", "Monthly on the 31st"}));
}

TEST(RepeatPresets, MarkOnlyTheRuleTheyAre)
{
    auto rule = [](RecurrenceMode mode, RecurrenceFreq freq, qint64 interval, std::optional<qint64> weekdays,
                    std::optional<qint64> monthDay = std::nullopt) {
        RecurrenceRule r;
        r.mode = mode;
        r.freq = freq;
        r.interval = interval;
        r.byWeekday = weekdays;
        r.byMonthDay = monthDay;
        return r;
    };
    // Collects every matching id instead of stopping at the first, so a result of one also shows
    // that no other preset claims the rule.
    auto marked = [](const RecurrenceRule& r) {
        QStringList out;
        for (const RepeatPreset& preset : repeatPresets(LocalDate(2025, 3, 12)))
            if (preset.matches(r))
                out << preset.id;
        return out;
    };
    using M = RecurrenceMode;
    using F = RecurrenceFreq;
    // 31 is the five bits from Monday to Friday, 1 + 2 + 4 + 8 + 16. Changing just the interval or
    // just the mode, as in the next two checks, leaves nothing marked.
    EXPECT_EQ(marked(rule(M::FixedSchedule, F::Weekly, 1, 31)), QStringList{"everyWeekday"});
    EXPECT_EQ(marked(rule(M::FixedSchedule, F::Weekly, 2, 31)), QStringList{});
    EXPECT_EQ(marked(rule(M::AfterCompletion, F::Weekly, 1, 31)), QStringList{});
    // An interval of 0 in a rule counts as 1.
    EXPECT_EQ(marked(rule(M::FixedSchedule, F::Daily, 0, std::nullopt)), QStringList{"everyDay"});
    // A weekly rule without weekdays marks nothing, although a draft with an empty mask is
    // summarised with the anchor's day.
    EXPECT_EQ(marked(rule(M::FixedSchedule, F::Weekly, 1, std::nullopt)), QStringList{});
    // The anchor is the 12th, so a rule for the 15th is not the monthly preset even though
    // frequency and interval agree.
    EXPECT_EQ(marked(rule(M::FixedSchedule, F::Monthly, 1, std::nullopt, 15)), QStringList{});
    EXPECT_EQ(marked(rule(M::FixedSchedule, F::Monthly, 1, std::nullopt, 12)), QStringList{"monthly"});
}

TEST(RepeatDrafts, SummariseTheRuleBeingEdited)
{
    const LocalDate thursday(2026, 3, 12);
    auto summary = [&](RecurrenceMode mode, RecurrenceFreq freq, int interval, int weekdays = 0, int monthDay = 1,
                       int month = 1) {
        RepeatDraft draft;
        draft.mode = mode;
        draft.freq = freq;
        draft.interval = interval;
        draft.weekdayMask = weekdays;
        draft.monthDay = monthDay;
        draft.month = month;
        return draftSummary(draft, thursday);
    };
    using M = RecurrenceMode;
    using F = RecurrenceFreq;
    EXPECT_EQ(summary(M::FixedSchedule, F::Daily, 3), "Every 3 days");
    // 0b101 is Monday (1) plus Wednesday (4).
    EXPECT_EQ(summary(M::FixedSchedule, F::Weekly, 2, 0b101), "Every 2 weeks on Mon, Wed");
    EXPECT_EQ(summary(M::FixedSchedule, F::Weekly, 1, 31), "Every weekday");
    EXPECT_EQ(summary(M::FixedSchedule, F::Weekly, 1, 0), "Weekly on Thu");  // no chip: the anchor's day
    // A month day of -1 means the last day of the month, whatever its length.
    EXPECT_EQ(summary(M::FixedSchedule, F::Monthly, 1, 0, -1), "Monthly on the last day");
    EXPECT_EQ(summary(M::FixedSchedule, F::Yearly, 5, 0, 25, 12), "Every 5 years on Dec 25");
    // After completion the weekdays are left out of the text, though the mask is set.
    EXPECT_EQ(summary(M::AfterCompletion, F::Weekly, 2, 0b101), "2 weeks after completion");
    EXPECT_EQ(unitWord(F::Monthly, 1), "month");
    EXPECT_EQ(unitWord(F::Yearly, 2), "years");
}

TEST(RepeatDrafts, SeedFromTheRuleOrTheAnchor)
{
    const LocalDate thursday(2026, 3, 12);
    // With no rule, the anchor supplies weekday, day and month; Thursday is 1 << 3 = 8.
    const RepeatDraft fresh = seededDraft(nullptr, thursday);
    EXPECT_EQ(fresh.weekdayMask, 8);
    EXPECT_EQ(fresh.monthDay, 12);
    EXPECT_EQ(fresh.month, 3);
    RecurrenceRule rule;
    rule.mode = RecurrenceMode::FixedSchedule;
    rule.freq = RecurrenceFreq::Monthly;
    rule.interval = 0;
    // Fallback to the anchor goes field by field: this 15 wins over the anchor's 12, while the
    // weekdays, which the rule leaves empty, still come from Thursday.
    rule.byMonthDay = 15;
    // Text that can't be read as a date must leave the draft without an end day, and not make the
    // seeding fail.
    rule.untilDate = QStringLiteral("not a day");
    const RepeatDraft seeded = seededDraft(&rule, thursday);
    // The rule's 0 is raised to 1, in line with how the presets match it.
    EXPECT_EQ(seeded.interval, 1);
    EXPECT_EQ(seeded.monthDay, 15);
    EXPECT_EQ(seeded.weekdayMask, 8);
    EXPECT_FALSE(seeded.endsOn);
}

// Weekdays by their first letters: the When picker needs three of them,
// trimmed of spaces; the Deadline picker three, untrimmed.
INSTANTIATE_TEST_SUITE_P(WeekdayLetters, TypedDays,
    ::testing::Values(TypedCase{"fr_when", W, tuesday, "fr", {}},
        TypedCase{"fr_spaced_when", W, tuesday, " fr ", {}},
        TypedCase{"fri_spaced_when", W, tuesday, " fri ", {"Friday | Friday | 2026-03-13"}},
        TypedCase{"fr_deadline", D, tuesday, "fr", {}},
        TypedCase{"we_when", W, tuesday, "we", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wendril::test
