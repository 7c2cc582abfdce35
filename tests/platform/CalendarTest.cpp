/*
 * Checks the calendar arithmetic that the planning code relies on: week starts, day distances,
 * adding days and formatting, under a chosen zone, first weekday and locale. The dates sit where
 * simple arithmetic goes wrong, such as clock changes, year ends and moments that fall on
 * different days in two zones. Expected values are written out by hand and not computed with the
 * calendar under test.
 */
#include "platform/Calendar.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

const QTimeZone berlinZone("Europe/Berlin");
const QTimeZone newYorkZone("America/New_York");

QDateTime local(const QTimeZone& zone, int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), zone);
}

// With just a zone given, the locale is Qt's default at that moment, so the expectations ask
// QLocale again and hold on a machine with any language.
TEST(Calendar, ZoneOnlyCalendarTakesTheDefaultLocaleAndItsFirstWeekday)
{
    const Calendar calendar(berlinZone);
    EXPECT_EQ(calendar.locale(), QLocale());
    EXPECT_EQ(calendar.firstWeekday(), QLocale().firstDayOfWeek());
    EXPECT_EQ(calendar.timeZone(), berlinZone);
}

TEST(Calendar, FirstWeekdayAndLocaleAreTheCallers)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const Calendar sundayFirst(berlinZone, Qt::Sunday, german);
    EXPECT_EQ(sundayFirst.firstWeekday(), Qt::Sunday);
    EXPECT_EQ(sundayFirst.locale(), german);
    // The calendar is const, so withFirstWeekday returns a changed copy; the locale has to come
    // along.
    EXPECT_EQ(sundayFirst.withFirstWeekday(Qt::Monday).firstWeekday(), Qt::Monday);
    EXPECT_EQ(sundayFirst.withFirstWeekday(Qt::Monday).locale(), german);

    // A weekday out of range is no week start: the locale's is used.
    const Calendar broken(berlinZone, static_cast<Qt::DayOfWeek>(0), german);
    // Qt numbers weekdays from 1 to 7, so 0 and 9 fall outside on either side. Germany then gives
    // Monday and the United States Sunday, which shows that the fallback is not one fixed day.
    EXPECT_EQ(broken.firstWeekday(), Qt::Monday);
    const Calendar alsoBroken(berlinZone, static_cast<Qt::DayOfWeek>(9), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(alsoBroken.firstWeekday(), Qt::Sunday);
}

// startOfWeek goes back to the nearest first weekday and stays put if the day is one. From
// Thursday 5 March that is three days to Monday the 2nd, four to Sunday the 1st and five to
// Saturday 28 February.
TEST(Calendar, WeekStartsOnTheFirstWeekday)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const Calendar monday(berlinZone, Qt::Monday, english);
    const Calendar sunday(berlinZone, Qt::Sunday, english);
    const Calendar saturday(berlinZone, Qt::Saturday, english);
    struct Case {
        QDate day;
        QDate monday, sunday, saturday;
    };
    const Case cases[] = {
        // Thursday 5 March 2026.
        {QDate(2026, 3, 5), QDate(2026, 3, 2), QDate(2026, 3, 1), QDate(2026, 2, 28)},
        // The week start itself, and the day before it.
        {QDate(2026, 3, 2), QDate(2026, 3, 2), QDate(2026, 3, 1), QDate(2026, 2, 28)},
        {QDate(2026, 3, 1), QDate(2026, 2, 23), QDate(2026, 3, 1), QDate(2026, 2, 28)},
        // Across the year end: Friday 1 January 2027.
        {QDate(2027, 1, 1), QDate(2026, 12, 28), QDate(2026, 12, 27), QDate(2026, 12, 26)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(monday.startOfWeek(c.day), c.monday) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(sunday.startOfWeek(c.day), c.sunday) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(saturday.startOfWeek(c.day), c.saturday) << c.day.toString(Qt::ISODate).toStdString();
    }
    EXPECT_FALSE(monday.startOfWeek(QDate()).isValid());
}

// Dates are subtracted in the calendar's own zone. Both Berlin rows span 47.5 hours yet differ in
// result: whole 24-hour blocks would give 1 in spring instead of 2, and rounding would give 2 in
// autumn instead of 1. In the last row 03:00 UTC on the 6th is 22:00 on the 5th in New York, hence
// 0.
TEST(Calendar, DaysBetweenCountsCalendarDaysNotTwentyFourHours)
{
    const Calendar berlin(berlinZone);
    const Calendar newYork(newYorkZone);
    struct Case {
        const char* name;
        // A reference, so the calendars above must outlive the table.
        const Calendar& calendar;
        QDateTime from, to;
        int days;
    };
    const Case cases[] = {
        // 47.5 hours over the 23-hour day when the clocks go forward.
        {"Berlin spring", berlin, local(berlinZone, 2026, 3, 28), local(berlinZone, 2026, 3, 30, 0, 30), 2},
        // 47.5 hours over the 25-hour day when they go back.
        {"Berlin autumn", berlin, local(berlinZone, 2026, 10, 24, 0, 30), local(berlinZone, 2026, 10, 25, 23, 0), 1},
        {"New York spring", newYork, local(newYorkZone, 2026, 3, 7, 23, 30), local(newYorkZone, 2026, 3, 8, 23, 30), 1},
        {"New York autumn", newYork, local(newYorkZone, 2026, 11, 1, 23, 30), local(newYorkZone, 2026, 10, 31), -1},
        {"year end", berlin, local(berlinZone, 2026, 12, 31, 23, 59), local(berlinZone, 2027, 1, 1), 1},
        // The same instant is a different day in another zone.
        {"zone of the calendar", newYork, QDateTime(QDate(2026, 3, 6), QTime(3, 0), QTimeZone::utc()),
            local(newYorkZone, 2026, 3, 5, 12), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.calendar.daysBetween(c.from, c.to), c.days) << c.name;
    // An invalid end gives no value, which keeps it apart from a distance of 0.
    EXPECT_EQ(berlin.daysBetween(QDateTime(), local(berlinZone, 2026, 3, 5)), std::nullopt);
}

TEST(Calendar, FormatsInItsZoneAndLocale)
{
    // 23:30 UTC on Thursday 5 March is already Friday in Berlin.
    const QDateTime moment(QDate(2026, 3, 5), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(Calendar(berlinZone, Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom))
                  .format(moment, QStringLiteral("dddd d MMM")),
        "Friday 6 Mar");
    // The same moment is 18:30 on Thursday in New York. The zone picks the day and the locale its
    // names, independently of each other.
    EXPECT_EQ(Calendar(newYorkZone, Qt::Sunday, QLocale(QLocale::German, QLocale::Germany))
                  .format(moment, QStringLiteral("dddd d MMM")),
        "Donnerstag 5 März");
}

TEST(Calendar, AddingDaysKeepsTheWallClockOverDaylightSavingChanges)
{
    const Calendar berlin(berlinZone);
    // Only 23 hours lie between these two moments, so adding 24 hours would give 10:00 instead of
    // 09:00.
    EXPECT_EQ(berlin.addingDays(local(berlinZone, 2026, 3, 28, 9), 1), local(berlinZone, 2026, 3, 29, 9));
    EXPECT_EQ(berlin.addingDays(local(berlinZone, 2026, 10, 26, 9), -1), local(berlinZone, 2026, 10, 25, 9));
    // 02:30 does not exist on 29 March: the same time past the day's start.
    EXPECT_EQ(berlin.addingDays(local(berlinZone, 2026, 3, 28, 2, 30), 1), local(berlinZone, 2026, 3, 29, 3, 30));
}

}  // namespace
}  // namespace wendril
