/*
 * Checks the rules for which day counts as current and how other days relate to it. A moment is
 * first read in a calendar's time zone; before 05:00 there it still belongs to the previous day,
 * and that active day is then the reference for distances, relations and eyebrow labels. The tests
 * share two constant calendars, Berlin and New York, whose clocks change on different dates.
 * Expected values are built from local wall-clock times or from UTC instants, so a result worked
 * out in the wrong zone shows up as a wrong day.
 */
#include "days/DayNavigation.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace wendril {
namespace {

// Must stay above the two calendars: constants in one source file are initialized in order of
// definition, and both calendars take this locale.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, english);
const Calendar newYork(QTimeZone("America/New_York"), Qt::Sunday, english);

// Builds a moment from wall-clock parts in the calendar's own zone. An hour that occurs twice in
// autumn can't be told apart this way, so such a case has to be given in UTC.
QDateTime at(const Calendar& calendar, int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), calendar.timeZone());
}

// Asks the calendar for the day's first moment instead of assuming 00:00, which some zones skip on
// a clock-change day.
QDateTime dayStart(const Calendar& calendar, int year, int month, int day)
{
    return calendar.startOfDay(QDate(year, month, day));
}

// The active day over the flip hour, month and year ends and the days the
// clocks change, in two zones with different change dates.
TEST(DayModel, ActiveDayTable)
{
    struct Case {
        const char* name;
        // A reference, so the calendar must outlive the table; the constants at the top of the
        // file do.
        const Calendar& calendar;
        QDateTime now;
        const char* day;
    };
    // The second 02:30 in Berlin is written as 01:30 UTC: clocks go back at 01:00 UTC on 25
    // October 2026, so half an hour later the local time is 02:30 again, now at UTC+1. The 05:00
    // flip is a clock reading, not five elapsed hours, which is why the cases on clock-change days
    // give the same split as ordinary ones.
    const Case cases[] = {
        {"04:59:59", berlin, at(berlin, 2026, 3, 6, 4, 59, 59), "2026-03-05"},
        {"05:00:00", berlin, at(berlin, 2026, 3, 6, 5), "2026-03-06"},
        {"month end", newYork, at(newYork, 2026, 5, 1, 0, 30), "2026-04-30"},
        {"year end before the flip", newYork, at(newYork, 2027, 1, 1, 4, 59, 59), "2026-12-31"},
        {"year end at the flip", newYork, at(newYork, 2027, 1, 1, 5), "2027-01-01"},
        {"leap day", berlin, at(berlin, 2028, 3, 1, 4), "2028-02-29"},
        // Clocks forward at 02:00: 04:59 is only three hours into the day.
        {"Berlin spring 04:59", berlin, at(berlin, 2026, 3, 29, 4, 59), "2026-03-28"},
        {"Berlin spring 05:00", berlin, at(berlin, 2026, 3, 29, 5), "2026-03-29"},
        // Clocks back at 03:00: the repeated hour is still the day before.
        {"Berlin autumn 02:30 second time", berlin, QDateTime(QDate(2026, 10, 25), QTime(1, 30), QTimeZone::utc()),
            "2026-10-24"},
        {"Berlin autumn 05:00", berlin, at(berlin, 2026, 10, 25, 5), "2026-10-25"},
        {"New York spring 04:59", newYork, at(newYork, 2026, 3, 8, 4, 59), "2026-03-07"},
        {"New York spring 05:00", newYork, at(newYork, 2026, 3, 8, 5), "2026-03-08"},
        {"New York autumn 04:59", newYork, at(newYork, 2026, 11, 1, 4, 59), "2026-10-31"},
        {"New York autumn 05:00", newYork, at(newYork, 2026, 11, 1, 5), "2026-11-01"},
        // One instant, two zones: 09:30 UTC on 6 March is 04:30 in New York.
        {"instant in New York", newYork, QDateTime(QDate(2026, 3, 6), QTime(9, 30), QTimeZone::utc()), "2026-03-05"},
        {"instant in Berlin", berlin, QDateTime(QDate(2026, 3, 6), QTime(9, 30), QTimeZone::utc()), "2026-03-06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime active = DayNavigation::activeDay(c.now, c.calendar);
        EXPECT_EQ(DayNavigation::dayString(active, c.calendar), QString::fromLatin1(c.day));
        // The active day must be exactly the moment that parsing its day string gives, not just
        // some moment within that day. Each day in the table is a real date, so the optional holds
        // a value.
        EXPECT_EQ(active, *DayNavigation::date(QString::fromLatin1(c.day), c.calendar));
    }
}

TEST(DayModel, ActiveDayQuestionsFollowTheFlip)
{
    // One second apart, these two fall on either side of the flip: the active day is Thursday the
    // 5th for the first and Friday the 6th for the second.
    const QDateTime beforeFlip = at(berlin, 2026, 3, 6, 4, 59, 59);
    const QDateTime atFlip = at(berlin, 2026, 3, 6, 5);
    const QDateTime thursdayNoon = at(berlin, 2026, 3, 5, 12);
    const QDateTime fridayNoon = at(berlin, 2026, 3, 6, 12);

    EXPECT_TRUE(DayNavigation::isActiveDay(thursdayNoon, beforeFlip, berlin));
    EXPECT_FALSE(DayNavigation::isActiveDay(fridayNoon, beforeFlip, berlin));
    EXPECT_TRUE(DayNavigation::isActiveDay(fridayNoon, atFlip, berlin));

    // The count is signed, positive for later days. At 04:59:59 on Friday the active day is
    // Thursday, so Friday noon is 1 day away; a second later it is 0.
    EXPECT_EQ(DayNavigation::daysFromActiveDay(fridayNoon, beforeFlip, berlin), 1);
    EXPECT_EQ(DayNavigation::daysFromActiveDay(fridayNoon, atFlip, berlin), 0);
    EXPECT_EQ(DayNavigation::daysFromActiveDay(thursdayNoon, atFlip, berlin), -1);
    // An invalid moment counts as no distance instead of a huge one.
    EXPECT_EQ(DayNavigation::daysFromActiveDay(QDateTime(), atFlip, berlin), 0);

    const QDateTime thursday = dayStart(berlin, 2026, 3, 5);
    // Compares the last day seen with the day active now, so midnight alone changes nothing and
    // only the flip does.
    EXPECT_FALSE(DayNavigation::hasDayChanged(thursday, beforeFlip, berlin));
    EXPECT_TRUE(DayNavigation::hasDayChanged(thursday, atFlip, berlin));
    // Any moment of the last day seen stands for that day.
    EXPECT_FALSE(DayNavigation::hasDayChanged(thursdayNoon, beforeFlip, berlin));

    // New Year's night: the old year is still active until 05:00.
    const QDateTime newYearsEve = dayStart(newYork, 2026, 12, 31);
    EXPECT_FALSE(DayNavigation::hasDayChanged(newYearsEve, at(newYork, 2027, 1, 1, 4, 59), newYork));
    EXPECT_TRUE(DayNavigation::hasDayChanged(newYearsEve, at(newYork, 2027, 1, 1, 5), newYork));
}

TEST(DayModel, DistancesCountCalendarDaysOverClockChanges)
{
    // From noon of the day before the change to just past midnight after it
    // is under 48 hours in spring and over 48 in autumn; both are two days.
    EXPECT_EQ(DayNavigation::daysFromActiveDay(at(berlin, 2026, 3, 30, 0, 30), at(berlin, 2026, 3, 28, 12), berlin), 2);
    // With the repeated hour, 36.5 hours pass here, yet the dates are one apart. Rounding elapsed
    // hours to whole days would give 2.
    EXPECT_EQ(DayNavigation::daysFromActiveDay(at(berlin, 2026, 10, 25, 23, 30), at(berlin, 2026, 10, 24, 12), berlin), 1);
    // 37.5 hours pass from noon on 31 October to 00:30 on 2 November, and the dates are two apart.
    // Cutting elapsed hours down to whole days would give 1.
    EXPECT_EQ(
        DayNavigation::daysFromActiveDay(at(newYork, 2026, 11, 2, 0, 30), at(newYork, 2026, 10, 31, 12), newYork), 2);
}

TEST(DayModel, RelationNewTaskDayAndNormalizedLookAtCalendarDaysOnly)
{
    // The active day is passed in as its first moment, so the functions below need no current time
    // and the flip hour plays no part in them.
    const QDateTime active = dayStart(berlin, 2026, 3, 5);
    struct Case {
        const char* name;
        QDateTime moment;
        DayRelation relation;
    };
    const Case cases[] = {
        // Still the active day by the flip rule, but already the next calendar day.
        {"02:00 next day", at(berlin, 2026, 3, 6, 2), DayRelation::Future},
        {"last second", at(berlin, 2026, 3, 5, 23, 59, 59), DayRelation::Active},
        {"first moment", active, DayRelation::Active},
        {"day before", at(berlin, 2026, 3, 4, 23, 59, 59), DayRelation::Past},
        {"next year", at(berlin, 2027, 1, 1), DayRelation::Future},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At 02:00 on the 6th the moment is Future although 5 March is the active day, because
        // only the calendar dates are compared.
        EXPECT_EQ(DayNavigation::relation(c.moment, active, berlin), c.relation);
        // A moment on the active day yields no value, so the active day has one form only; another
        // day is reduced to its first moment.
        const std::optional<QDateTime> viewed = DayNavigation::normalized(c.moment, active, berlin);
        if (c.relation == DayRelation::Active)
            EXPECT_EQ(viewed, std::nullopt);
        else
            EXPECT_EQ(viewed, berlin.startOfDay(c.moment));
        // Past days yield no value. Active and future moments are accepted.
        const std::optional<QDateTime> newDay = DayNavigation::newTaskDay(c.moment, active, berlin);
        if (c.relation == DayRelation::Past)
            EXPECT_EQ(newDay, std::nullopt);
        else
            EXPECT_EQ(newDay, c.moment);  // kept as given, not moved to its start
    }
}

TEST(DayModel, EyebrowTable)
{
    struct Case {
        const char* name;
        const Calendar& calendar;
        QDateTime active;
        QDateTime moment;
        // Empty when there is no label to show.
        std::optional<QString> eyebrow;
    };
    const QDateTime thursday = dayStart(berlin, 2026, 3, 5);
    // Up to six days away in either direction the label is a relative phrase; from seven on it is
    // the month and year of the moment, not of the active day. From 5 March, 11 March is IN 6 DAYS
    // and 12 March is MARCH 2026, while 26 February is FEBRUARY 2026. The zone case reads 02:00
    // UTC on 1 April as 22:00 on 31 March in New York, so the month stays March.
    const std::vector<Case> cases = {
        {"active day", berlin, thursday, at(berlin, 2026, 3, 5, 18), QStringLiteral("TODAY")},
        {"tomorrow", berlin, thursday, at(berlin, 2026, 3, 6), QStringLiteral("TOMORROW")},
        {"yesterday", berlin, thursday, at(berlin, 2026, 3, 4, 23, 59), QStringLiteral("YESTERDAY")},
        {"in 2 days", berlin, thursday, at(berlin, 2026, 3, 7), QStringLiteral("IN 2 DAYS")},
        {"in 6 days", berlin, thursday, at(berlin, 2026, 3, 11), QStringLiteral("IN 6 DAYS")},
        {"in 7 days", berlin, thursday, at(berlin, 2026, 3, 12), QStringLiteral("MARCH 2026")},
        {"6 days ago", berlin, thursday, at(berlin, 2026, 2, 27), QStringLiteral("6 DAYS AGO")},
        {"7 days ago", berlin, thursday, at(berlin, 2026, 2, 26), QStringLiteral("FEBRUARY 2026")},
        // After midnight but before the flip the calendar day is tomorrow.
        {"small hours", berlin, DayNavigation::activeDay(at(berlin, 2026, 3, 6, 2), berlin), at(berlin, 2026, 3, 6, 2),
            QStringLiteral("TOMORROW")},
        {"over the clock change", berlin, dayStart(berlin, 2026, 3, 28), at(berlin, 2026, 3, 30, 0, 30),
            QStringLiteral("IN 2 DAYS")},
        {"over the year end", newYork, dayStart(newYork, 2026, 12, 31), at(newYork, 2027, 1, 1, 0, 30),
            QStringLiteral("TOMORROW")},
        {"a week into the new year", newYork, dayStart(newYork, 2026, 12, 28), at(newYork, 2027, 1, 4),
            QStringLiteral("JANUARY 2027")},
        {"the month in the calendar's zone", newYork, dayStart(newYork, 2026, 3, 20),
            QDateTime(QDate(2026, 4, 1), QTime(2, 0), QTimeZone::utc()), QStringLiteral("MARCH 2026")},
        {"no day", berlin, thursday, QDateTime(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DayNavigation::eyebrow(c.moment, c.active, c.calendar), c.eyebrow) << c.name;

    // 20 March is 15 days from 5 March, so the month form applies. Its name comes from the
    // calendar's locale, and upper-casing must handle the umlaut.
    const Calendar german(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DayNavigation::eyebrow(at(german, 2026, 3, 20), dayStart(german, 2026, 3, 5), german),
        QStringLiteral("MÄRZ 2026"));
}

TEST(DayModel, EditorialTitleIsTheDayInTheCalendarsZone)
{
    EXPECT_EQ(DayNavigation::editorialTitle(at(berlin, 2026, 3, 5, 9), berlin), "Thursday, March 5");
    // 23:30 UTC on the 5th is Friday in Berlin, still Thursday in New York.
    const QDateTime lateUtc(QDate(2026, 3, 5), QTime(23, 30), QTimeZone::utc());
    // Berlin is at UTC+1 on this date, making it 00:30 on the 6th; New York, at UTC-5, reads 18:30
    // on the 5th.
    EXPECT_EQ(DayNavigation::editorialTitle(lateUtc, berlin), "Friday, March 6");
    EXPECT_EQ(DayNavigation::editorialTitle(lateUtc, newYork), "Thursday, March 5");
}

TEST(DayModel, DayWindowEndsAtTheNextDaysStart)
{
    // 23 and 25 hours long on the days the clocks change.
    EXPECT_EQ(DayNavigation::dayWindowEnd(at(berlin, 2026, 3, 29, 12), berlin), dayStart(berlin, 2026, 3, 30));
    // The window is measured in real seconds. Adding a fixed 24 hours to the start would overshoot
    // the next day by an hour here.
    EXPECT_EQ(dayStart(berlin, 2026, 3, 29).secsTo(DayNavigation::dayWindowEnd(dayStart(berlin, 2026, 3, 29), berlin)),
        23 * 3600);
    // The day that gains an hour lasts 25, so 24 hours after its start would still be the same
    // date.
    EXPECT_EQ(dayStart(newYork, 2026, 11, 1).secsTo(*DayNavigation::nextDayStart(at(newYork, 2026, 11, 1, 23), newYork)),
        25 * 3600);
    EXPECT_EQ(DayNavigation::nextDayStart(at(newYork, 2026, 12, 31, 23, 59), newYork), dayStart(newYork, 2027, 1, 1));
    // Without a valid moment there is no next day, and the optional stays empty.
    EXPECT_EQ(DayNavigation::nextDayStart(QDateTime(), berlin), std::nullopt);
}

TEST(DayModel, DayStringsOfTheCalendarsZone)
{
    // This instant is 00:30 on 1 January in Berlin and 18:30 on 31 December in New York, so even
    // the year depends on the zone.
    const QDateTime lateUtc(QDate(2026, 12, 31), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(DayNavigation::dayString(lateUtc, berlin), "2027-01-01");
    EXPECT_EQ(DayNavigation::dayString(lateUtc, newYork), "2026-12-31");
    // Parsing gives the day's first moment in the calendar's zone, which on a
    // clock-change day in Santiago is 01:00, since midnight never happens.
    const Calendar santiago(QTimeZone("America/Santiago"));
    const std::optional<QDateTime> start = DayNavigation::date("2026-09-06", santiago);
    // Stops the test here if parsing failed, because the lines below dereference the optional.
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(santiago.inZone(*start).time(), QTime(1, 0));
    // A start at 01:00 must still map back to the date it was parsed from.
    EXPECT_EQ(DayNavigation::dayString(*start, santiago), "2026-09-06");
}

}  // namespace
}  // namespace wendril
