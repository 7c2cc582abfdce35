/*
 * Checks a calendar day kept as year, month and day fields: reading and writing its text, weekday
 * and date arithmetic, conversion to and from moments, JSON coding and ordering. The fields may
 * hold a day the month does not have, such as February 30. Reading, printing and comparing leave
 * such a day as it is, while arithmetic and conversion to a moment turn it into the real date it
 * runs over to. Most tests build their days through one parsing helper, so a parser fault shows up
 * in many of them.
 */
#include "days/CalendarDay.h"

#include "coding/KeyList.h"
#include "support/Printers.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace wendril {
namespace {

// For texts that must parse. A failure is recorded without stopping the test, and the default day
// is returned so that no empty optional is read.
LocalDate day(const char* iso)
{
    const auto parsed = LocalDate::fromIso(QString::fromLatin1(iso));
    EXPECT_TRUE(parsed.has_value()) << iso;
    return parsed.value_or(LocalDate());
}

TEST(CalendarDay, ParsesDayStringsLeniently)
{
    struct Case {
        const char* text;
        const char* iso;  // nullptr: not a day
    };
    // Empty pieces between hyphens are dropped, which is why a leading or doubled hyphen does no
    // harm, and a plus sign is taken as part of a number. Exactly three numbers must remain, the
    // month 1 to 12 and the day 1 to 31 whatever the month, so 2023-02-30 passes. Spaces,
    // fractions, non-ASCII digits and a year too large for 64 bits are refused.
    const Case cases[] = {
        {"2024-03-05", "2024-03-05"},
        {"2024-3-5", "2024-03-05"},
        {"-2024-03-05", "2024-03-05"},
        {"2024--03-05", "2024-03-05"},
        {"+2024-+03-05", "2024-03-05"},
        {"2023-02-30", "2023-02-30"},
        {"99999-12-31", "99999-12-31"},
        {"2024-03-05T10:00", nullptr},
        {"2024-03-05-01", nullptr},
        {"2024-03", nullptr},
        {"2024-00-05", nullptr},
        {"2024-13-05", nullptr},
        {"2024-03-00", nullptr},
        {"2024-03-32", nullptr},
        {"2024-03- 5", nullptr},
        {"2024-03-5.5", nullptr},
        {"2024-٠٣-05", nullptr},
        {"99999999999999999999-01-01", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto parsed = LocalDate::fromIso(QString::fromUtf8(c.text));
        if (c.iso) {
            ASSERT_TRUE(parsed) << c.text;
            EXPECT_EQ(parsed->iso(), QString::fromLatin1(c.iso)) << c.text;
        } else {
            EXPECT_FALSE(parsed) << c.text;
        }
    }
    // The minus sign counts toward the four places of the year, leaving three digits.
    EXPECT_EQ(LocalDate(-5, 1, 2).iso(), "-005-01-02");
}

TEST(CalendarDay, WeekdaysAndWeekStarts)
{
    // cwday runs from 1 for Monday to 7 for Sunday, and the week start lies cwday - 1 days back:
    // 2024-03-02 is a Saturday, 6, and five days earlier is 2024-02-26.
    struct Case {
        const char* day;
        int cwday;
        const char* weekStart;
    };
    const Case cases[] = {
        {"2024-01-01", 1, "2024-01-01"},  // Monday
        {"2024-01-07", 7, "2024-01-01"},  // Sunday
        {"2024-01-03", 3, "2024-01-01"},
        {"2024-03-02", 6, "2024-02-26"},  // across the leap day
        {"2023-01-01", 7, "2022-12-26"},  // across the year end
        {"1970-01-01", 4, "1969-12-29"},
        {"1600-03-01", 3, "1600-02-28"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(day(c.day).cwday(), c.cwday) << c.day;
        // Checks the table itself: an expected week start that is not a Monday would be a wrong
        // row.
        EXPECT_EQ(day(c.weekStart).cwday(), 1) << c.weekStart;
        EXPECT_EQ(day(c.day).weekStart(), day(c.weekStart)) << c.day;
    }
}

TEST(CalendarDay, AddsAndCountsDaysOnTheGregorianCalendar)
{
    EXPECT_EQ(day("2024-02-28").adding(1), day("2024-02-29"));
    EXPECT_EQ(day("2023-02-28").adding(1), day("2023-03-01"));
    EXPECT_EQ(day("2000-02-28").adding(1), day("2000-02-29"));
    EXPECT_EQ(day("1900-02-28").adding(1), day("1900-03-01"));
    EXPECT_EQ(day("2024-01-01").adding(-1), day("2023-12-31"));
    // An overlong day is read the lenient way once it goes through the calendar.
    EXPECT_EQ(day("2024-02-30").adding(0), day("2024-03-01"));
    EXPECT_EQ(day("2023-02-30").adding(0), day("2023-03-02"));
    // Day 0 runs over backwards, to the last day of the month before.
    EXPECT_EQ(LocalDate(2024, 3, 0).adding(0), day("2024-02-29"));

    const LocalDate start = day("2023-11-15");
    // days() counts from the object to its argument, so swapping the two flips the sign. The
    // offsets reach back before year 0 and include 146097, the length of 400 Gregorian years.
    for (qint64 n : {-800000, -366, -1, 0, 1, 29, 365, 146097, 3000000}) {
        EXPECT_EQ(start.days(start.adding(n)), n) << n;
        EXPECT_EQ(start.adding(n).days(start), -n) << n;
    }
    EXPECT_EQ(day("2024-01-01").days(day("2025-01-01")), 366);
}

TEST(CalendarDay, AddsMonthsClampedToTheMonthsLength)
{
    EXPECT_EQ(day("2024-01-31").addingMonths(1), day("2024-02-29"));
    EXPECT_EQ(day("2023-01-31").addingMonths(1), day("2023-02-28"));
    EXPECT_EQ(day("2024-03-31").addingMonths(-1), day("2024-02-29"));
    EXPECT_EQ(day("2024-01-15").addingMonths(-1), day("2023-12-15"));
    EXPECT_EQ(day("2024-02-29").addingMonths(12), day("2025-02-28"));
    // Going back 35 months from November 2024 crosses three year ends to December 2021, where day
    // 30 exists and is kept.
    EXPECT_EQ(day("2024-11-30").addingMonths(-35), day("2021-12-30"));

    EXPECT_EQ(LocalDate::daysInMonth(2000, 2), 29);
    EXPECT_EQ(LocalDate::daysInMonth(1900, 2), 28);
    // A month outside 1 to 12 gets 30 instead of an error.
    EXPECT_EQ(LocalDate::daysInMonth(2024, 13), 30);
    EXPECT_EQ(LocalDate::daysInMonth(2024, 4), 30);
    // The 4, 100 and 400 rule holds for zero and negative years too: 0 divides by 400, while -100
    // divides by 100 but not by 400.
    EXPECT_TRUE(LocalDate::isLeapYear(0));
    EXPECT_TRUE(LocalDate::isLeapYear(-4));
    EXPECT_FALSE(LocalDate::isLeapYear(-100));
}

TEST(CalendarDay, ExtremeValuesClampInsteadOfOverflowing)
{
    constexpr qint64 maxYear = std::numeric_limits<qint64>::max();
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    const LocalDate last(maxYear, 12, 31);
    EXPECT_EQ(last.adding(1), last);
    EXPECT_EQ(LocalDate(maxYear, 12, 1).addingMonths(5), last);
    // Only the year is compared after going out and back, not the exact day.
    EXPECT_EQ(day("2024-01-01").adding(big).adding(-big).year, day("2024-01-01").year);
    // A result of 0 can therefore also mean that the distance does not fit, not just that the days
    // are equal.
    EXPECT_EQ(LocalDate(-maxYear, 1, 1).days(last), 0);  // no 64-bit count
    EXPECT_FALSE(last.utcDate().isValid());
    EXPECT_GE(last.cwday(), 1);
    EXPECT_LE(last.cwday(), 7);
}

TEST(CalendarDay, MomentsInAndOutOfACalendar)
{
    const Calendar tokyo(QTimeZone("Asia/Tokyo"));
    // 20:00 UTC is 05:00 on the next day in Tokyo, so one moment gives two different days
    // depending on the calendar's zone.
    const QDateTime lateUtc(QDate(2024, 3, 5), QTime(20, 0), QTimeZone::utc());
    EXPECT_EQ(LocalDate::fromMoment(lateUtc, tokyo), day("2024-03-06"));
    EXPECT_EQ(LocalDate::fromMoment(lateUtc, Calendar(QTimeZone::utc())), day("2024-03-05"));

    EXPECT_EQ(day("2024-03-06").startOfDay(tokyo), QDateTime(QDate(2024, 3, 6), QTime(0, 0), tokyo.timeZone()));
    EXPECT_EQ(day("2024-03-06").utcDate(), QDateTime(QDate(2024, 3, 6), QTime(0, 0), QTimeZone::utc()));
    // An overlong day starts where the calendar puts it.
    EXPECT_EQ(day("2023-02-30").startOfDay(tokyo), QDateTime(QDate(2023, 3, 2), QTime(0, 0), tokyo.timeZone()));
    // Chicago lies behind UTC, so a midnight worked out in the wrong zone would fall on the day
    // before. February 30 starts on March 2 in 2025 but on March 1 in the leap year 2024.
    const Calendar chicago(QTimeZone("America/Chicago"));
    EXPECT_EQ(day("2025-02-30").startOfDay(chicago), QDateTime(QDate(2025, 3, 2), QTime(0, 0), chicago.timeZone()));
    EXPECT_EQ(day("2024-02-30").startOfDay(chicago), QDateTime(QDate(2024, 3, 1), QTime(0, 0), chicago.timeZone()));
}

// A small record with one day field, so that the coding of a day is tested through a key as in a
// real object.
struct Dated {
    LocalDate on;
    static auto keys() { return std::make_tuple(field("on", &Dated::on)); }
};

TEST(CalendarDay, CodesAsItsDayString)
{
    EXPECT_EQ(Coding::toJson(Dated{LocalDate(2024, 3, 5)}).value("on"), QJsonValue("2024-03-05"));
    EXPECT_EQ(Coding::fromJson<Dated>(QJsonObject{{"on", "2024-3-5"}}).on, LocalDate(2024, 3, 5));
    // Caught by hand because the message is checked too: it has to quote the refused text.
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        Coding::fromJson<Dated>(QJsonObject{{"on", "2024-13-01"}});
        ADD_FAILURE() << "month 13 decoded";
    } catch (const DecodingError& error) {
        EXPECT_TRUE(error.reason().contains("Invalid ISO date: 2024-13-01")) << error.description().toStdString();
    }
    EXPECT_THROW(Coding::fromJson<Dated>(QJsonObject{{"on", 20240305}}), DecodingError);
}

// Year, month and day are compared in turn. February 30 therefore sorts before March 1, although
// adding(0) turns the one into the other; put days through adding(0) first where calendar order
// matters.
TEST(CalendarDay, OrdersByItsFields)
{
    EXPECT_LT(day("2023-12-31"), day("2024-01-01"));
    EXPECT_LT(day("2024-02-01"), day("2024-02-30"));
    EXPECT_LT(day("2024-02-30"), day("2024-03-01"));  // the fields, not the calendar day
}

}  // namespace
}  // namespace wendril
