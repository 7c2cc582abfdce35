/*
 * Checks how a clock time and a span between two times are written for a locale and a zone. The
 * zone decides the hour, while the locale decides 12-hour or 24-hour style, the digits and the
 * separator. A table of locales drives one parameterized test that formats both a single time and
 * a span from the same start. Separate tests cover zone conversion and spans that cross noon or
 * midnight.
 */
#include "days/TimeDisplay.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

TEST(TimeDisplay, ShortTimeFollowsTheLocalesClock)
{
    // 14:05 UTC is 15:05 in Berlin, which is at UTC+1 on this date.
    const QDateTime moment = test::utc(2025, 3, 10, 14, 5, 0);
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(TimeDisplay::shortTime(moment, QLocale(QLocale::English, QLocale::UnitedStates), berlin),
        QStringLiteral("3:05 PM"));
    EXPECT_EQ(TimeDisplay::shortTime(moment, QLocale(QLocale::German, QLocale::Germany), berlin), QStringLiteral("15:05"));
    // The British form keeps the leading zero of the hour.
    EXPECT_EQ(TimeDisplay::shortTime(test::utc(2025, 3, 10, 7, 9, 0), QLocale(QLocale::English, QLocale::UnitedKingdom),
                  QTimeZone::utc()),
        QStringLiteral("07:09"));
}

// One row of the table: the locale, the expected text for 14:30 alone, and the expected text for
// the span up to the end time.
struct ClockCase {
    std::string name;
    QLocale locale;
    QString time;
    QString range;  // from 14:30 to the end time of the row
    QTime end;
};

// The locales must stay above the table, which copies them while constants are initialized in
// order of definition.
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
const QLocale german(QLocale::German, QLocale::Germany);

// Locales that write their own digits: every digit of a time and of a span
// is theirs.
const QLocale persian(QLocale::Persian, QLocale::Iran);
const QLocale egyptian(QLocale::Arabic, QLocale::Egypt);

// Twelve-hour spans put thin spaces (U+2009) around the en dash and write a shared period once, at
// the end. Twenty-four-hour spans use the bare en dash. Equal times collapse to a single time
// instead of a span. The German row ends at 09:05, before its start on the same day, and is still
// written in the order given.
const std::vector<ClockCase> clockCases = {
    {"TwelveHourSamePeriod", us, "2:30 PM", QStringLiteral("2:30\u2009\u2013\u20093:45 PM"), QTime(15, 45)},
    {"TwelveHourLateEvening", us, "2:30 PM", QStringLiteral("2:30\u2009\u2013\u200911:05 PM"), QTime(23, 5)},
    {"TwentyFourHourBritish", uk, "14:30", QStringLiteral("14:30\u201315:45"), QTime(15, 45)},
    {"TwentyFourHourGerman", german, "14:30", QStringLiteral("14:30\u201309:05"), QTime(9, 5)},
    {"EqualTimes", us, "2:30 PM", "2:30 PM", QTime(14, 30)},
    {"WithinTheHour", us, "2:30 PM", QStringLiteral("2:30\u2009\u2013\u20092:50 PM"), QTime(14, 50)},
    {"WithinTheHourBritish", uk, "14:30", QStringLiteral("14:30\u201314:50"), QTime(14, 50)},
    {"TwentyFourHourPersianDigits", persian, QStringLiteral("\u06F1\u06F4:\u06F3\u06F0"),
        QStringLiteral("\u06F1\u06F4:\u06F3\u06F0\u2013\u06F1\u06F5:\u06F4\u06F5"), QTime(15, 45)},
    {"TwelveHourArabicDigits", egyptian, QStringLiteral("\u0662:\u0663\u0660 \u0645"),
        QStringLiteral("\u0662:\u0663\u0660\u2009\u2013\u2009\u0663:\u0664\u0665 \u0645"), QTime(15, 45)},
};

class TimeDisplayClock : public testing::TestWithParam<ClockCase> {};

TEST_P(TimeDisplayClock, FollowsTheLocalesHourCycle)
{
    // New York's clocks went forward on 8 March 2026: the zone, not UTC, sets the hour.
    const QTimeZone newYork("America/New_York");
    // The day after the change, when New York is at UTC-4. Both ends of the span fall on this
    // date.
    const QDate day(2026, 3, 9);
    const QDateTime from(day, QTime(14, 30), newYork);
    const QDateTime to(day, GetParam().end, newYork);
    EXPECT_EQ(TimeDisplay::shortTime(from, GetParam().locale, newYork), GetParam().time);
    EXPECT_EQ(TimeDisplay::shortTimeRange(from, to, GetParam().locale, newYork), GetParam().range);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeDisplayClock, testing::ValuesIn(clockCases), test::RowName());

TEST(TimeDisplay, RangeAcrossNoonOrDaysRepeatsThePeriod)
{
    const QTimeZone zone("America/New_York");
    // AM and PM differ, so each end needs its own.
    EXPECT_EQ(TimeDisplay::shortTimeRange(QDateTime(QDate(2026, 3, 9), QTime(11, 0), zone),
                  QDateTime(QDate(2026, 3, 9), QTime(13, 0), zone), us, zone),
        QStringLiteral("11:00 AM\u2009\u2013\u20091:00 PM"));
    // Five past midnight is written with hour 12, and as both ends are AM the period appears once.
    EXPECT_EQ(TimeDisplay::shortTimeRange(QDateTime(QDate(2026, 3, 9), QTime(0, 5), zone),
                  QDateTime(QDate(2026, 3, 9), QTime(9, 0), zone), us, zone),
        QStringLiteral("12:05\u2009\u2013\u20099:00 AM"));
    // Both ends are PM but on different dates. Sharing the period would make this look like a span
    // within one evening, so it is written twice.
    const QDateTime from(QDate(2026, 3, 9), QTime(22, 0), zone);
    const QDateTime to(QDate(2026, 3, 10), QTime(21, 0), zone);
    EXPECT_EQ(TimeDisplay::shortTimeRange(from, to, us, zone), QStringLiteral("10:00 PM\u2009\u2013\u20099:00 PM"));
}

}  // namespace
}  // namespace wendril
