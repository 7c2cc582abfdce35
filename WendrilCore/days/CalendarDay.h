#pragma once

#include "coding/Codecs.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <compare>
#include <optional>

namespace wendril {

// A calendar day of the repeat machinery: year, month and day of the month,
// with no time of day and no zone. All arithmetic runs on the proleptic
// Gregorian calendar in UTC, so a day never moves with the device's zone or
// daylight saving. The fields are stored as given; operations that need a
// real day read an overlong day the lenient way (30 February of a common year
// is 2 March, day 0 is the last day of the previous month).
//
// Values whose results leave the 64-bit year range are clamped to the first
// or last representable day instead of overflowing.
struct LocalDate {
    qint64 year = 1970;
    qint64 month = 1;
    qint64 day = 1;

    LocalDate() = default;
    LocalDate(qint64 year, qint64 month, qint64 day) : year(year), month(month), day(day) {}

    // "%04d-%02d-%02d" with any number of digits per piece and an optional
    // "+"; empty pieces between "-" are dropped. Month must be 1...12 and day
    // 1...31 (not checked against the month's length); else absent.
    static std::optional<LocalDate> fromIso(const QString& text);
    QString iso() const;

    // The day of `moment` in `calendar`.
    static LocalDate fromMoment(const QDateTime& moment, const Calendar& calendar);
    // The first moment of this day in the calendar's zone.
    QDateTime startOfDay(const Calendar& calendar) const;
    // Midnight UTC at the start of this day (invalid outside QDateTime's range).
    QDateTime utcDate() const;

    int cwday() const;  // Monday 1 ... Sunday 7
    LocalDate weekStart() const;  // the Monday on or before this day
    LocalDate beginningOfMonth() const { return LocalDate(year, month, 1); }
    LocalDate adding(qint64 days) const;
    // Signed whole days from this day to `other`; 0 when the count does not
    // fit a 64-bit integer.
    qint64 days(const LocalDate& other) const;
    // The same day `months` months away, clamped to the new month's length.
    LocalDate addingMonths(qint64 months) const;

    static int daysInMonth(qint64 year, qint64 month);  // 30 for a month outside 1...12
    static bool isLeapYear(qint64 year);

    friend bool operator==(const LocalDate&, const LocalDate&) = default;
    // Compares the stored fields, not the calendar days they mean.
    friend auto operator<=>(const LocalDate&, const LocalDate&) = default;
};

inline size_t qHash(const LocalDate& date, size_t seed = 0)
{
    return qHashMulti(seed, date.year, date.month, date.day);
}

// Coded as its day string alone; a text that is not a day fails the key.
template <>
struct ValueCodec<LocalDate> {
    static constexpr const char* invalidPrefix = "Invalid ISO date: ";
    static LocalDate read(const FieldInput& in);
    static SqlValue writeRow(const LocalDate& v) { return v.iso(); }
    static QJsonValue writeJson(const LocalDate& v) { return v.iso(); }
};

}  // namespace wendril
