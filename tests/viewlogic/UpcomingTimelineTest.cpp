/*
 * Checks how planned tasks and calendar events are laid out over the coming days. The timeline
 * starts on the day after the active one and opens with seven day groups, present even when empty.
 * Further on, days get a group only if they hold something, and later dates are gathered by month
 * and then by year. The cases use Berlin time around both clock changes, where counting in blocks
 * of 24 hours would put things on the wrong day.
 */
#include "viewlogic/UpcomingTimeline.h"

#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;
using UpcomingTimeline::Group;

// Defined before the calendars, which are built from it; globals in one file are initialised from
// top to bottom.
const QTimeZone berlin("Europe/Berlin");
const Calendar english(berlin, Qt::Monday, QLocale(QLocale::English, QLocale::UnitedStates));
const Calendar german(berlin, Qt::Monday, QLocale(QLocale::German, QLocale::Germany));

QDateTime local(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin);
}

WendrilTask plannedFor(const QString& id, const QDateTime& when)
{
    WendrilTask t = test::task(id);
    t.plannedAt = when;
    return t;
}

CalendarEvent timed(const QString& id, const std::optional<QDateTime>& start)
{
    CalendarEvent e;
    e.id = id;
    e.startAt = start;
    return e;
}

// Takes a date text and an instant separately, so a test can let them disagree or leave one out.
CalendarEvent allDay(const QString& id, const std::optional<QString>& startDate, const std::optional<QDateTime>& start)
{
    CalendarEvent e = timed(id, start);
    e.allDay = true;
    e.startDate = startDate;
    return e;
}

std::vector<std::string> labels(const std::vector<Group>& groups)
{
    std::vector<std::string> result;
    for (const Group& group : groups)
        result.push_back(group.label.toStdString());
    return result;
}

// Returns a reference into the given vector, so that vector must outlive it. A missing label is
// recorded as a failure, and the static empty group lets the test carry on to its other checks.
const Group& groupNamed(const std::vector<Group>& groups, const QString& label)
{
    for (const Group& group : groups) {
        if (group.label == label)
            return group;
    }
    ADD_FAILURE() << "no group " << label.toStdString();
    static const Group none;
    return none;
}

// It is Wednesday 18 March, so the groups run from Thursday the 19th to Wednesday the 25th. The
// first is labelled "Tomorrow" in place of its weekday.
TEST(UpcomingTimelineGroups, NothingPlannedGivesSevenEmptyDays)
{
    const auto groups = UpcomingTimeline::groups({}, {}, local(2026, 3, 18, 10), english);
    EXPECT_EQ(labels(groups), (std::vector<std::string>{"Tomorrow", "Friday", "Saturday", "Sunday", "Monday",
                                  "Tuesday", "Wednesday"}));
    for (const Group& group : groups)
        EXPECT_TRUE(group.isEmptyDay()) << group.label.toStdString();
    EXPECT_EQ(groups.front().day, local(2026, 3, 19, 0));
    EXPECT_EQ(groups.back().day, local(2026, 3, 25, 0));
}

TEST(UpcomingTimelineGroups, TheDayTurnsAtFive)
{
    // At 02:00 on the 19th the active day is still the 18th, so the 19th comes first. From 05:00
    // on the 19th is the active day and the list begins with the 20th.
    const auto night = UpcomingTimeline::groups({}, {}, local(2026, 3, 19, 2), english);
    EXPECT_EQ(night.front().label, "Tomorrow");
    EXPECT_EQ(night.front().day, local(2026, 3, 19, 0)) << "before 05:00 the calendar date itself is tomorrow";
    EXPECT_EQ(UpcomingTimeline::firstDay(local(2026, 3, 19, 4, 59), english), local(2026, 3, 19, 0));
    const auto morning = UpcomingTimeline::groups({}, {}, local(2026, 3, 19, 5), english);
    EXPECT_EQ(morning.front().day, local(2026, 3, 20, 0));
    EXPECT_EQ(UpcomingTimeline::firstDay(local(2026, 3, 19, 5), english), local(2026, 3, 20, 0));
}

TEST(UpcomingTimelineGroups, DaysMonthsAndYearsAcrossTheSpringChange)
{
    // Active day Wednesday 25 March 2026; summer time begins on Sunday 29th.
    const QDateTime now = local(2026, 3, 25, 9);
    const std::vector<WendrilTask> tasks{plannedFor("today", local(2026, 3, 25, 18)),
        plannedFor("unplanned", local(2026, 3, 25, 18)), plannedFor("dst", local(2026, 3, 29, 3, 30)),
        plannedFor("tenth", local(2026, 4, 4, 9)), plannedFor("apr30", local(2026, 4, 30, 9)),
        plannedFor("eighth", local(2026, 4, 2, 9)), plannedFor("day29", local(2026, 4, 23, 9)),
        plannedFor("day30", local(2026, 4, 24, 9)),
        plannedFor("apr27", local(2026, 4, 27, 9)), plannedFor("may", local(2026, 5, 2, 0, 30)),
        plannedFor("next-year", local(2027, 1, 2, 9)), plannedFor("later-year", local(2027, 11, 2, 9)),
        plannedFor("past", local(2026, 3, 20, 9))};
    std::vector<WendrilTask> given = tasks;
    // Cleared on a copy because the list above is const. A task without a planned time must not
    // reach any group, nor may those planned for the active day or earlier.
    given[1].plannedAt.reset();
    const auto groups = UpcomingTimeline::groups(given, {}, now, english);
    // The first seven days are 26 March to 1 April. Dated day groups go on to 23 April, the 29th
    // day counted from the 26th; 24 April is the 30th and falls into the month group. Dates in the
    // next calendar year share one group.
    EXPECT_EQ(labels(groups),
        (std::vector<std::string>{"Tomorrow", "Friday", "Saturday", "Sunday", "Monday", "Tuesday", "Wednesday",
            "2 Thursday", "4 Saturday", "23 Thursday", "April", "May", "2027"}));
    // Planned for 03:30 on the day when Berlin clocks jump from 02:00 to 03:00. The group still
    // begins at local midnight.
    EXPECT_EQ(test::ids(groupNamed(groups, "Sunday").tasks), QStringList({"dst"}));
    EXPECT_EQ(groupNamed(groups, "Sunday").day, local(2026, 3, 29, 0));
    EXPECT_EQ(test::ids(groupNamed(groups, "4 Saturday").tasks), QStringList({"tenth"}));
    EXPECT_EQ(test::ids(groupNamed(groups, "April").tasks), QStringList({"day30", "apr27", "apr30"})) << "in day order";
    // A month group stands for no single day, so it has no date and can't count as an empty day.
    EXPECT_EQ(groupNamed(groups, "April").day, std::nullopt);
    EXPECT_FALSE(groupNamed(groups, "April").isEmptyDay());
    EXPECT_EQ(test::ids(groupNamed(groups, "2027").tasks), QStringList({"next-year", "later-year"}));

    // Weekday and month names follow the calendar's locale, but "Tomorrow" stays in English.
    const auto inGerman = UpcomingTimeline::groups(given, {}, now, german);
    EXPECT_EQ(labels(inGerman),
        (std::vector<std::string>{"Tomorrow", "Freitag", "Samstag", "Sonntag", "Montag", "Dienstag", "Mittwoch",
            "2 Donnerstag", "4 Samstag", "23 Donnerstag", "April", "Mai", "2027"}));
}

TEST(UpcomingTimelineGroups, TheLongAutumnDayIsOneDay)
{
    // Summer time ends in Berlin on Sunday 25 October 2026: that day has 25 hours.
    const auto groups = UpcomingTimeline::groups({plannedFor("late", local(2026, 10, 25, 23, 30)),
                                                     plannedFor("next", local(2026, 10, 26, 0, 10))},
        {}, local(2026, 10, 22, 12), english);
    ASSERT_EQ(groups.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(groups[size_t(i)].day, local(2026, 10, 23 + i, 0)) << i;
    EXPECT_EQ(groups[2].label, "Sunday");
    EXPECT_EQ(test::ids(groups[2].tasks), QStringList({"late"}));
    EXPECT_EQ(test::ids(groups[3].tasks), QStringList({"next"}));
}

TEST(UpcomingTimelineGroups, TheRestOfALongMonthFromItsFirst)
{
    const auto groups = UpcomingTimeline::groups(
        {plannedFor("last", local(2026, 3, 31, 9)), plannedFor("thirtieth", local(2026, 3, 30, 9))}, {},
        local(2026, 3, 1, 10), english);
    // The first day is 2 March, so the 30th is day 29 and still has its own group, while the 31st
    // is day 30 and goes to the month. This remainder lies in the active day's month and is
    // labelled with its range, here a single day.
    EXPECT_EQ(labels(groups).back(), "March 31-31");
    EXPECT_EQ(test::ids(groups.back().tasks), QStringList({"last"}));
    EXPECT_EQ(groups[groups.size() - 2].label, "30 Monday");
}

TEST(UpcomingTimelineGroups, EventsByTheirLocalDayAllDayFirst)
{
    const QDateTime now = local(2026, 3, 25, 9);
    // All five expected events belong to Friday the 27th. "early" starts at 23:30 UTC on the 26th,
    // which is 00:30 in Berlin. For "all-day" the date text beats a start a week earlier;
    // "by-start" has no date text and uses its start. An event with neither, or one on the active
    // day, is left out.
    const std::vector<CalendarEvent> events{timed("late", local(2026, 3, 27, 9)),
        timed("early", utc(2026, 3, 26, 23, 30, 0)), allDay("all-day", "2026-03-27", utc(2026, 3, 20, 0, 0, 0)),
        allDay("no-start", "2026-03-27", std::nullopt), allDay("by-start", std::nullopt, utc(2026, 3, 27, 0, 0, 0)),
        timed("no-day", std::nullopt), timed("past", local(2026, 3, 25, 12))};
    const auto groups = UpcomingTimeline::groups({}, events, now, english);
    const Group& friday = groupNamed(groups, "Friday");
    // All-day events come before timed ones. Within each kind the start decides, and an event
    // without a start goes first.
    EXPECT_EQ(test::ids(friday.events), QStringList({"no-start", "all-day", "by-start", "early", "late"}));
    int total = 0;
    for (const Group& group : groups)
        total += int(group.events.size());
    EXPECT_EQ(total, 5);
}

// Tomorrow is Thursday the 26th.
TEST(UpcomingTimelineGroups, ATimedEventShowsOnEveryDayItCovers)
{
    const QDateTime now = local(2026, 3, 25, 9);
    const auto spanning = [](const QString& id, const QDateTime& start, const QDateTime& end) {
        CalendarEvent e = timed(id, start);
        e.endAt = end;
        return e;
    };
    // An end at midnight doesn't claim the day it touches: "to-midnight" stays off Saturday and
    // "today-only" off tomorrow. "trip" ends at 10:00 on Saturday and so shows on three days, and
    // "from-today" appears tomorrow although it began on the active day.
    const std::vector<CalendarEvent> events{spanning("trip", local(2026, 3, 26, 20), local(2026, 3, 28, 10)),
        spanning("from-today", local(2026, 3, 25, 8), local(2026, 3, 26, 9)),
        spanning("today-only", local(2026, 3, 25, 10), local(2026, 3, 26, 0)),
        spanning("to-midnight", local(2026, 3, 27, 22), local(2026, 3, 28, 0)), timed("no-end", local(2026, 3, 27, 9))};
    const auto groups = UpcomingTimeline::groups({}, events, now, english);
    struct Row {
        const char* day;
        QStringList ids;
    };
    // Within a day the original start decides the order, even if it lies on an earlier day, so
    // "trip" is ahead of Friday's 09:00 event.
    const Row rows[] = {
        {"Tomorrow", {"from-today", "trip"}},
        {"Friday", {"trip", "no-end", "to-midnight"}},
        {"Saturday", {"trip"}},
        {"Sunday", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(test::ids(groupNamed(groups, QString::fromLatin1(row.day)).events), row.ids) << row.day;
}

}  // namespace
}  // namespace wendril
