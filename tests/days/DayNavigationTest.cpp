/*
 * Checks the 05:00 flip and the conversion between moments and yyyy-MM-dd strings. Local times are
 * written as ISO text, placed in a calendar's zone by a helper, and passed to DayNavigation;
 * results are compared both as day strings and as exact first moments. A Berlin calendar is the
 * default, and one test swaps in other zones to show that the calendar decides the day.
 */
#include "days/DayNavigation.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

const Calendar berlin(QTimeZone("Europe/Berlin"));

// The parsed text only supplies a date and a clock time; both are then set in the calendar's zone.
// Without that second step the result would carry the local time of the machine.
QDateTime at(const QString& localTime, const Calendar& calendar = berlin)
{
    QDateTime moment = QDateTime::fromString(localTime, Qt::ISODate);
    return QDateTime(moment.date(), moment.time(), calendar.timeZone());
}

TEST(DayNavigation, ActiveDayFlipsAtFive)
{
    struct Case {
        const char* now;
        const char* day;
    };
    // Stepping back a day must cross month ends correctly: 00:30 on 1 March 2026 belongs to 28
    // February, while in leap year 2028 the same step reaches the 29th.
    const Case cases[] = {
        {"2026-03-06T04:59:59", "2026-03-05"},
        {"2026-03-06T05:00:00", "2026-03-06"},
        {"2026-03-01T00:30:00", "2026-02-28"},
        {"2026-03-06T23:59:59", "2026-03-06"},
        {"2028-03-01T03:00:00", "2028-02-29"},
    };
    for (const Case& c : cases) {
        const QDateTime active = DayNavigation::activeDay(at(QString::fromLatin1(c.now)), berlin);
        EXPECT_EQ(DayNavigation::dayString(active, berlin), QString::fromLatin1(c.day)) << c.now;
        EXPECT_EQ(active, berlin.startOfDay(QDate::fromString(QString::fromLatin1(c.day), Qt::ISODate))) << c.now;
    }
}

TEST(DayNavigation, ActiveDayFollowsTheCalendarsZone)
{
    // 03:30 UTC is already 05:30 in Helsinki in winter (UTC+2) but still the
    // small hours in London.
    const QDateTime now(QDate(2026, 1, 10), QTime(3, 30), QTimeZone::utc());
    // One instant gives two active days, since London reads 03:30 in winter and so has not reached
    // the flip.
    const Calendar helsinki(QTimeZone("Europe/Helsinki"));
    const Calendar london(QTimeZone("Europe/London"));
    EXPECT_EQ(DayNavigation::dayString(DayNavigation::activeDay(now, helsinki), helsinki), "2026-01-10");
    EXPECT_EQ(DayNavigation::dayString(DayNavigation::activeDay(now, london), london), "2026-01-09");
}

TEST(DayNavigation, DayStringPadsEveryPart)
{
    EXPECT_EQ(DayNavigation::dayString(at("2026-03-05T12:00:00"), berlin), "2026-03-05");
    // Years below 1000 are padded to four digits, which keeps the strings at ten characters and in
    // date order when sorted as text.
    EXPECT_EQ(DayNavigation::dayString(berlin.startOfDay(QDate(999, 1, 1)), berlin), "0999-01-01");
}

TEST(DayNavigation, ParsesOnlyCanonicalDaysOfRealDates)
{
    EXPECT_EQ(DayNavigation::date("2028-02-29", berlin), berlin.startOfDay(QDate(2028, 2, 29)));
    EXPECT_EQ(DayNavigation::date("2026-03-05", berlin), berlin.startOfDay(QDate(2026, 3, 5)));
    // Unpadded parts, missing dashes, trailing spaces and impossible dates are all refused. The
    // text +026-03-05 has the right length and its dashes in place, so only a check of each digit
    // catches it; a plain number conversion would accept the sign.
    for (const char* text : {"2026-02-29", "2026-3-05", "2026-03-05 ", "20260305", "2026--03-05", "+026-03-05", "",
             "2026-13-01", "2026-00-10", "2026-02-30", "abcd-ef-gh"}) {
        EXPECT_FALSE(DayNavigation::date(QString::fromLatin1(text), berlin).has_value()) << text;
    }
}

}  // namespace
}  // namespace wendril
