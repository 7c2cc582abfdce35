/*
 * Checks how days are put into words: Unicode date patterns turned into Qt ones, dates and month
 * names in English, distances in days as phrases, and weekday numbers in two numberings. The tests
 * call DayFormats directly and share no state. Dates are fixed, so results don't depend on the day
 * of the run.
 */
#include "days/DayFormats.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

TEST(DayFormats, UnicodePatternsBecomeQtPatterns)
{
    // Qt has no E letter and no single y, so E becomes ddd and y becomes yyyy. Quoted text must
    // pass through unchanged, including the doubled quote in o'clock.
    const std::vector<std::pair<QString, QString>> cases = {
        {"EEEE", "dddd"},
        {"EEE, MMM d", "ddd, MMM d"},
        {"E d", "ddd d"},
        {"MMMM y", "MMMM yyyy"},
        {"yyyy-MM-dd", "yyyy-MM-dd"},
        {"LLLL", "MMMM"},
        {"'Week of' MMM d", "'Week of' MMM d"},
        {"EEEE 'o''clock'", "dddd 'o''clock'"},
    };
    for (const auto& [unicode, qt] : cases)
        EXPECT_EQ(DayFormats::qtPattern(unicode), qt) << unicode.toStdString();
}

TEST(DayFormats, DaysAreWrittenInUsEnglish)
{
    const QDate day(2026, 3, 10);  // a Tuesday
    EXPECT_EQ(DayFormats::format(day, "EEEE, MMMM d"), "Tuesday, March 10");
    EXPECT_EQ(DayFormats::format(day, "EEE MMM d, yyyy"), "Tue Mar 10, 2026");
    EXPECT_EQ(DayFormats::monthName(1), "January");
    EXPECT_EQ(DayFormats::shortMonthName(12), "Dec");
    // Month numbers outside 1 to 12 give an empty name.
    EXPECT_EQ(DayFormats::monthName(0), "");
    EXPECT_EQ(DayFormats::monthName(13), "");
}

TEST(DayFormats, RelativePhrase)
{
    const QDate today(2026, 3, 10);
    EXPECT_EQ(DayFormats::relativePhrase(today, today), "today");
    EXPECT_EQ(DayFormats::relativePhrase(today.addDays(1), today), "tomorrow");
    EXPECT_EQ(DayFormats::relativePhrase(today.addDays(-1), today), "yesterday");
    EXPECT_EQ(DayFormats::relativePhrase(today.addDays(2), today), "in 2 days");
    EXPECT_EQ(DayFormats::relativePhrase(today.addDays(-30), today), "30 days ago");
    // Across the year's end.
    EXPECT_EQ(DayFormats::relativePhrase(QDate(2027, 1, 2), QDate(2026, 12, 31)), "in 2 days");
}

TEST(DayFormats, WeekdaysConvertBothWays)
{
    EXPECT_EQ(DayFormats::sundayFirstWeekday(Qt::Sunday), 1);
    EXPECT_EQ(DayFormats::sundayFirstWeekday(Qt::Monday), 2);
    EXPECT_EQ(DayFormats::sundayFirstWeekday(Qt::Saturday), 7);
    // Qt counts Monday as 1 and Sunday as 7; the round trip must restore each number.
    for (int qt = 1; qt <= 7; ++qt)
        EXPECT_EQ(DayFormats::qtWeekday(DayFormats::sundayFirstWeekday(qt)), qt);
    // Numbers that are no weekday become 0 in either direction.
    EXPECT_EQ(DayFormats::sundayFirstWeekday(0), 0);
    EXPECT_EQ(DayFormats::qtWeekday(8), 0);
}

}  // namespace
}  // namespace wendril
