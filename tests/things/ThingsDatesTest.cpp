/*
 * Exercises two conversions with tables of named rows: a packed integer date plus a time zone
 * becomes midnight as ISO text, and timestamp text plus a zone becomes a calendar day. Each table
 * feeds one parameterised test that compares the result with the row's expectation. An expected
 * nullopt means the input has to be refused, not corrected to a nearby date.
 */
#include "things/ThingsDates.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <optional>
#include <string>

namespace wendril {
namespace {

const QTimeZone utc = QTimeZone::utc();
// Named zones come from the time zone data Qt finds on the machine. Without that data the zone is
// invalid and the rows that use it cannot match.
const QTimeZone berlin("Europe/Berlin");
const QTimeZone newYork("America/New_York");

struct MidnightRow {
    std::string name;
    qint64 packed;
    QTimeZone zone;
    std::optional<QString> expected;
};

class ThingsDatesMidnight : public testing::TestWithParam<MidnightRow> {};

TEST_P(ThingsDatesMidnight, ConvertsOrGivesNone)
{
    EXPECT_EQ(ThingsDates::midnight(GetParam().packed, GetParam().zone), GetParam().expected);
}

// The offset belongs to the date, not just the zone: Berlin gives +01:00 in January and +02:00 in
// July. Adding 127, the most that seven bits hold, to the packed 15 January still reads as 15
// January. Years 2000 and 2100 are both inside the accepted range. Impossible dates such as 30
// February can be packed, so it is midnight() that has to refuse them.
INSTANTIATE_TEST_SUITE_P(Rows, ThingsDatesMidnight,
    testing::Values(MidnightRow{"utc_ends_in_z", ThingsDates::pack(2025, 1, 15), utc, QStringLiteral("2025-01-15T00:00:00Z")},
        MidnightRow{"one_hour_east_in_winter", ThingsDates::pack(2025, 1, 15), berlin,
            QStringLiteral("2025-01-15T00:00:00+01:00")},
        MidnightRow{"summer_offset", ThingsDates::pack(2025, 7, 1), berlin, QStringLiteral("2025-07-01T00:00:00+02:00")},
        MidnightRow{"west_of_utc", ThingsDates::pack(2025, 1, 15), newYork, QStringLiteral("2025-01-15T00:00:00-05:00")},
        MidnightRow{"low_bits_ignored", ThingsDates::pack(2025, 1, 15) + 127, utc, QStringLiteral("2025-01-15T00:00:00Z")},
        MidnightRow{"year_2000_accepted", ThingsDates::pack(2000, 1, 1), utc, QStringLiteral("2000-01-01T00:00:00Z")},
        MidnightRow{"year_2100_accepted", ThingsDates::pack(2100, 12, 31), utc, QStringLiteral("2100-12-31T00:00:00Z")},
        MidnightRow{"year_1999_refused", ThingsDates::pack(1999, 12, 31), utc, std::nullopt},
        MidnightRow{"year_2101_refused", ThingsDates::pack(2101, 1, 1), utc, std::nullopt},
        MidnightRow{"zero_refused", 0, utc, std::nullopt},
        MidnightRow{"february_30_refused", ThingsDates::pack(2025, 2, 30), utc, std::nullopt},
        MidnightRow{"month_zero_refused", ThingsDates::pack(2025, 0, 10), utc, std::nullopt},
        MidnightRow{"day_zero_refused", ThingsDates::pack(2025, 3, 0), utc, std::nullopt},
        MidnightRow{"april_31_refused", ThingsDates::pack(2025, 4, 31), utc, std::nullopt},
        MidnightRow{"leap_day_accepted", ThingsDates::pack(2024, 2, 29), utc, QStringLiteral("2024-02-29T00:00:00Z")}),
    test::RowName());

struct DayRow {
    std::string name;
    QString text;
    QTimeZone zone;
    std::optional<QString> expected;
};

class ThingsDatesDay : public testing::TestWithParam<DayRow> {};

TEST_P(ThingsDatesDay, ReadsTheDay)
{
    EXPECT_EQ(ThingsDates::day(GetParam().text, GetParam().zone), GetParam().expected);
}

// Text at exactly midnight UTC keeps its written day, even in New York, where that instant is
// still the evening of 3 March. Other times are converted to the zone: midnight at +01:00 is 23:00
// UTC the day before, so New York gets 3 March, and 23:30 UTC is 00:30 in Berlin, so the day
// becomes 5 March.
INSTANTIATE_TEST_SUITE_P(Rows, ThingsDatesDay,
    testing::Values(DayRow{"utc_midnight_in_berlin", "2025-03-04T00:00:00Z", berlin, QStringLiteral("2025-03-04")},
        DayRow{"utc_midnight_in_new_york", "2025-03-04T00:00:00Z", newYork, QStringLiteral("2025-03-04")},
        DayRow{"east_midnight_in_east_zone", "2025-03-04T00:00:00+01:00", berlin, QStringLiteral("2025-03-04")},
        DayRow{"east_midnight_west_of_utc", "2025-03-04T00:00:00+01:00", newYork, QStringLiteral("2025-03-03")},
        DayRow{"east_midnight_in_utc", "2025-03-04T00:00:00+01:00", utc, QStringLiteral("2025-03-03")},
        DayRow{"fractional_seconds", "2025-03-04T10:30:00.250Z", utc, QStringLiteral("2025-03-04")},
        DayRow{"evening_crosses_in_east", "2025-03-04T23:30:00Z", berlin, QStringLiteral("2025-03-05")},
        DayRow{"bare_date_refused", "2025-03-04", utc, std::nullopt},
        DayRow{"garbage_refused", "soon", utc, std::nullopt}),
    test::RowName());

}  // namespace
}  // namespace wendril
