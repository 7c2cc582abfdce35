/*
 * Checks how a day's events are summed into a load: busy, free and focus hours, the largest free
 * block, the counts, and for each item its kind and overlaps. Events are first classified as
 * meeting, focus, unanswered or declined; meetings are then clipped to a time window and merged,
 * and the gaps between them give the free time. Two tables drive the window sums and the
 * classification, and single tests cover sorting, rounding, conversion from a cached event and the
 * work window. All times lie in a New York calendar around the spring clock change, so wall-clock
 * and elapsed hours can be told apart.
 */
#include "viewlogic/CalendarLoad.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Kind = CalendarLoadKind;

const QTimeZone zone("America/New_York");
// Built from the zone above, and the case tables further down call at(), which uses zone and day.
// Globals in one file are initialised in the order they are defined, so these must stay ahead of
// the tables.
const Calendar calendar(zone, Qt::Sunday, QLocale(QLocale::English, QLocale::UnitedStates));
const QDate day(2026, 3, 9);  // the Monday after clocks went forward

QDateTime at(int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute), zone);
}

// The default of two attendees and no answer makes an event a plain meeting. Tests that want a
// focus block pass 0 attendees and a title without a meeting keyword.
CalendarLoadEvent event(const char* id, const char* summary, QDateTime start, QDateTime end, qint64 attendees = 2,
    std::optional<QString> answer = std::nullopt, bool conference = false)
{
    return {id, summary, start, end, attendees, answer, conference};
}

// The default window runs from 08:00 to 17:00 on the fixed day, so busy and free hours add up to
// nine.
CalendarLoad load(const std::vector<CalendarLoadEvent>& events, int fromHour = 8, int toHour = 17)
{
    return CalendarLoad::compute(events, at(fromHour), at(toHour), calendar);
}

struct LoadCase {
    std::string name;
    std::vector<CalendarLoadEvent> events;
    double busy;
    double free;
    QString largest;
    int toHour = 17;
};

// Meetings are cut to the window and merged before summing: 10:00 to 11:00 and 10:30 to 12:00 make
// 2 busy hours, not 2.5. The largest gap is named after the time it starts, so 11:00 to 17:00 is
// "6h morning", a gap from 16:30 is afternoon and one from 17:15 is evening. The text is rounded
// to half hours while the number is not, hence 2.75 beside "3h". On equal gaps the earlier one
// wins. "(no meetings)" means no meeting time inside the window, even if a meeting lies outside
// it.
const std::vector<LoadCase> loadCases = {
    {"NoEvents", {}, 0, 9, "9h (no meetings)"},
    {"StartsBeforeTheWindow", {event("a", "Standup", at(7), at(9))}, 1, 8, "8h morning"},
    {"OverlapsCountOnce", {event("a", "Review", at(10), at(11)), event("b", "Sync", at(10, 30), at(12))}, 2, 7,
        "5h afternoon"},
    {"TouchingMeetingsJoin", {event("a", "One", at(9), at(10)), event("b", "Two", at(10), at(11))}, 2, 7,
        "6h morning"},
    {"FillsTheWindow", {event("a", "Offsite", at(6), at(19))}, 9, 0, "0h morning"},
    {"LongestGapInTheMiddle", {event("a", "A", at(9), at(10)), event("b", "B", at(15), at(16))}, 2, 7, "5h morning"},
    {"EqualGapsEarlierWins", {event("a", "Workshop", at(9), at(16))}, 7, 2, "1h morning"},
    {"LastGapInTheAfternoon", {event("a", "A", at(8), at(12, 30))}, 4.5, 4.5, "4.5h afternoon"},
    {"AfternoonUntilFive", {event("a", "A", at(8), at(16, 30))}, 8.5, 3.5, "3.5h afternoon", 20},
    {"EveningStretch", {event("a", "A", at(8), at(17, 15))}, 9.25, 2.75, "3h evening", 20},
    {"OnlyFocusAndInvites",
        {event("a", "Deep work", at(9), at(11), 0), event("b", "Board", at(13), at(14), 3, "needsAction")}, 0, 9,
        "9h (no meetings)"},
    {"MeetingsOutsideTheWindowOnly", {event("a", "Late call", at(18), at(19), 0)}, 0, 9, "9h (no meetings)"},
};

class CalendarLoadDay : public testing::TestWithParam<LoadCase> {};

TEST_P(CalendarLoadDay, SumsTheWindow)
{
    const LoadCase& c = GetParam();
    const CalendarLoad result = load(c.events, 8, c.toHour);
    EXPECT_DOUBLE_EQ(result.busyHours, c.busy);
    EXPECT_DOUBLE_EQ(result.freeHours, c.free);
    EXPECT_EQ(result.largestFreeBlock, c.largest);
}

INSTANTIATE_TEST_SUITE_P(Table, CalendarLoadDay, testing::ValuesIn(loadCases), test::RowName());

// Review overlaps Board and Deep work. The declined event is left out although its times are
// identical, and Touching only shares the instant 11:00, which is no overlap. Board is listed
// before Deep work although it starts later, so the names are not in start order.
TEST(CalendarLoad, OverlapsNameOtherEventsTheUserHasNotDeclined)
{
    const CalendarLoad result = load({
        event("m", "Review", at(10), at(11)),
        event("d", "Declined thing", at(10), at(11), 4, "declined"),
        event("u", "Board", at(10, 30), at(11, 30), 3, "needsAction"),
        event("f", "Deep work", at(9), at(10, 15), 0),
        event("t", "Touching", at(11), at(12)),
    });
    // Stops the test here if the size is wrong, since the lines below index into items.
    ASSERT_EQ(result.items.size(), 5u);
    EXPECT_EQ(result.items[0].event.id, "f");
    // Review and the declined event both start at 10:00, so this check accepts either order; the
    // order of ties has its own test.
    const CalendarLoadItem& review = result.items[1].event.id == "m" ? result.items[1] : result.items[2];
    EXPECT_EQ(review.overlaps, QStringList({"Board", "Deep work"}));
    EXPECT_EQ(review.tag(), QStringLiteral("same time as Board, Deep work"));
    EXPECT_EQ(result.meetingCount, 2);  // Review and Touching
    EXPECT_EQ(result.unansweredCount, 1);
    // Deep work from 09:00 to 10:15 counts in full, although Review overlaps its last quarter
    // hour.
    EXPECT_DOUBLE_EQ(result.focusHours, 1.25);
    EXPECT_DOUBLE_EQ(result.busyHours, 2);  // unanswered and declined take no time
}

TEST(CalendarLoad, SortIsStableOnEqualStarts)
{
    // B and A both start at 10:00. B stays first because it came first in the input, although A
    // ends earlier and has the smaller id.
    const CalendarLoad result = load({event("b", "B", at(10), at(11)), event("a", "A", at(10), at(10, 30)),
        event("c", "C", at(9), at(9, 30))});
    QStringList order;
    for (const CalendarLoadItem& item : result.items)
        order << item.event.id;
    EXPECT_EQ(order, QStringList({"c", "b", "a"}));
}

// The counts cover all events passed in, while the hours cover only the window: the 06:00 meeting
// and the unanswered 20:00 invite are counted but add no busy time.
TEST(CalendarLoad, CountsEventsOutsideTheWindow)
{
    const CalendarLoad result =
        load({event("a", "Early", at(6), at(7)), event("b", "Late", at(20), at(21), 2, "tentative")});
    EXPECT_EQ(result.meetingCount, 1);
    EXPECT_EQ(result.unansweredCount, 1);
    EXPECT_DOUBLE_EQ(result.busyHours, 0);
}

// The window ends nine hours before it starts. It is treated as having no length, so free time is
// 0 rather than -9.
TEST(CalendarLoad, BackwardsWindowIsEmpty)
{
    const CalendarLoad result = load({event("a", "A", at(9), at(10))}, 17, 8);
    EXPECT_DOUBLE_EQ(result.busyHours, 0);
    EXPECT_DOUBLE_EQ(result.focusHours, 0);
    EXPECT_DOUBLE_EQ(result.freeHours, 0);
    EXPECT_EQ(result.largestFreeBlock, "0h (no meetings)");
}

struct KindCase {
    std::string name;
    CalendarLoadEvent event;
    Kind kind;
    std::optional<QString> tag;
};

// The answer is compared without regard to case, and declined comes first. Tentative or
// needsAction on an event with guests is unanswered, while a tentative event without guests is a
// Meeting, not Focus. Only a guest count of exactly 0 can lead to Focus, so -1 still gives a
// Meeting. Keywords match inside words, as "call" does in "Recall plan", but "with" does not match
// in "Withdraw cash".
const std::vector<KindCase> kindCases = {
    {"Declined", event("e", "Board", at(9), at(10), 3, "DECLINED"), Kind::Declined, "declined"},
    {"TentativeAlone", event("e", "Block", at(9), at(10), 0, "tentative"), Kind::Meeting, std::nullopt},
    {"TentativeWithGuests", event("e", "Board", at(9), at(10), 3, "tentative"), Kind::Unanswered,
        "unanswered invite"},
    {"NeedsActionAnyCase", event("e", "Board", at(9), at(10), 1, "NeedsAction"), Kind::Unanswered,
        "unanswered invite"},
    {"AcceptedOwnBlock", event("e", "Deep work", at(9), at(10), 0, "accepted"), Kind::Focus, "own block, no guests"},
    {"Guests", event("e", "Plan", at(9), at(10), 1), Kind::Meeting, std::nullopt},
    {"NegativeGuests", event("e", "Plan", at(9), at(10), -1), Kind::Meeting, std::nullopt},
    {"Conference", event("e", "Plan", at(9), at(10), 0, std::nullopt, true), Kind::Meeting, std::nullopt},
    {"KeywordWith", event("e", "Lunch with the plumber", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordInsideAWord", event("e", "Recall plan", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordArrows", event("e", "Editor <> Plumber", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordOneOnOne", event("e", "1:1 Ann", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    // Each of the fourteen keywords alone names a meeting.
    {"KeywordCall", event("e", "Call Ann", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordMeeting", event("e", "Team Meeting", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordAppointment", event("e", "Appointment", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordInterview", event("e", "Interview", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordStandup", event("e", "Standup", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordStandUpHyphenated", event("e", "Stand-up", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordOneOnOneAlone", event("e", "1:1", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordArrowsAlone", event("e", "Ann <> Bo", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordWithAlone", event("e", "Walk with Ann", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordDentist", event("e", "Dentist", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordDoctor", event("e", "Doctor", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordLunch", event("e", "Lunch", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordDinner", event("e", "Dinner", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"KeywordCoffee", event("e", "Coffee", at(9), at(10), 0), Kind::Meeting, std::nullopt},
    {"WithNeedsSpaces", event("e", "Withdraw cash", at(9), at(10), 0), Kind::Focus, "own block, no guests"},
    {"Focus", event("e", "Deep work", at(9), at(10), 0), Kind::Focus, "own block, no guests"},
};

class CalendarLoadKindOf : public testing::TestWithParam<KindCase> {};

TEST_P(CalendarLoadKindOf, TellsMeetingsFromOwnBlocks)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(CalendarLoad::kind(c.event), c.kind);
    // The empty overlap list leaves the tag to depend on the kind alone. The extra parentheses are
    // required, because the macro would otherwise split its arguments at the commas inside the
    // braces.
    EXPECT_EQ((CalendarLoadItem{c.event, c.kind, {}}.tag()), c.tag);
}

INSTANTIATE_TEST_SUITE_P(Table, CalendarLoadKindOf, testing::ValuesIn(kindCases), test::RowName());

TEST(CalendarLoad, HoursToTheNearestHalf)
{
    // Exact quarters round up: 2.25 doubled is 4.5, rounds to 5 and halves to 2.5. Rounding ties
    // to even would give 2 instead. Whole results are written without a decimal, as in "2h".
    const std::pair<double, const char*> cases[] = {{0, "0h"}, {0.2, "0h"}, {0.25, "0.5h"}, {2, "2h"}, {2.24, "2h"},
        {2.25, "2.5h"}, {7.75, "8h"}, {12.5, "12.5h"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(CalendarLoad::hours(value), text) << value;
}

// One cached event is changed step by step, so each check builds on the fields set before it. An
// absent summary becomes "(untitled)" and an absent attendee count becomes 0.
TEST(CalendarLoadEvent, FromACachedEvent)
{
    CalendarEvent cached;
    cached.id = QStringLiteral("e1");
    cached.startAt = at(9);
    cached.endAt = at(10);
    cached.selfResponseStatus = QStringLiteral("needsAction");
    EXPECT_EQ(CalendarLoadEvent::from(cached),
        (CalendarLoadEvent{"e1", "(untitled)", at(9), at(10), 0, "needsAction", false}));

    cached.summary = QStringLiteral("Board");
    cached.attendeesCount = 4;
    // A conference URL that is present but empty does not count as a conference.
    cached.conferenceUrl = QString();
    EXPECT_FALSE(CalendarLoadEvent::from(cached)->hasConference);
    cached.conferenceUrl = QStringLiteral("https://meet.example/x");
    EXPECT_EQ(CalendarLoadEvent::from(cached),
        (CalendarLoadEvent{"e1", "Board", at(9), at(10), 4, "needsAction", true}));

    cached.status = QStringLiteral("confirmed");
    EXPECT_TRUE(CalendarLoadEvent::from(cached));
    cached.status = QStringLiteral("cancelled");
    EXPECT_FALSE(CalendarLoadEvent::from(cached));
    // The status is cleared first, so that the missing end is the only reason left for the
    // conversion to yield nothing.
    cached.status.reset();
    cached.endAt.reset();
    EXPECT_FALSE(CalendarLoadEvent::from(cached));
}

TEST(CalendarLoad, WorkWindowInTheUsersZone)
{
    // The day clocks go forward at 02:00: the window is still 08:00 to 17:00
    // on the wall clock, nine hours.
    const CalendarLoad::Window window = CalendarLoad::workWindow(QDate(2026, 3, 8), 17, calendar);
    // On this day 02:00 jumps to 03:00, so adding eight elapsed hours to midnight would give
    // 09:00. The window has to be built from wall-clock times.
    EXPECT_EQ(window.start, QDateTime(QDate(2026, 3, 8), QTime(8, 0), zone));
    EXPECT_EQ(window.end, QDateTime(QDate(2026, 3, 8), QTime(17, 0), zone));
    EXPECT_EQ(CalendarLoad::compute({}, window.start, window.end, calendar).largestFreeBlock, "9h (no meetings)");
    // Hour 24 means midnight at the start of the next day. QTime accepts hours 0 to 23 only, so
    // this value needs handling of its own.
    EXPECT_EQ(CalendarLoad::workWindow(QDate(2026, 3, 8), 24, calendar).end,
        QDateTime(QDate(2026, 3, 9), QTime(0, 0), zone));
}

// Pins the exact text of the four kinds, so that renaming an enumerator cannot silently change its
// string.
TEST(CalendarLoad, KindRawValues)
{
    EXPECT_EQ(rawValue(Kind::Meeting), "meeting");
    EXPECT_EQ(rawValue(Kind::Focus), "focus");
    EXPECT_EQ(rawValue(Kind::Unanswered), "unanswered");
    EXPECT_EQ(rawValue(Kind::Declined), "declined");
}

}  // namespace
}  // namespace wendril
