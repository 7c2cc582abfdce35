/*
 * Turns calendar dates into day numbers and back, so weekdays, week starts and day steps become
 * integer arithmetic. A date's fields pass through `dayNumber`, which also rolls overlong months
 * and days over, and `fromDayNumber` gives a real date back. Month steps work on a count of months
 * instead, and parsing checks only the range of each field. Qt's date types come in at the edges,
 * once a value is known to fit them.
 */
#include "days/CalendarDay.h"

#include <QDate>
#include <QStringList>
#include <QTimeZone>

#include <limits>

namespace wendril {

namespace {

// Day arithmetic runs on 128-bit day numbers (days since 1970-01-01), so no
// 64-bit field, however extreme, can overflow on the way.
using Wide = __int128;

constexpr qint64 minYear = std::numeric_limits<qint64>::min();
constexpr qint64 maxYear = std::numeric_limits<qint64>::max();
constexpr Wide int64Min = std::numeric_limits<qint64>::min();
constexpr Wide int64Max = std::numeric_limits<qint64>::max();

// Rounds toward minus infinity, where C++ division rounds toward zero: -1 / 7 is first 0, then
// corrected to -1. Days before 1970 and negative years depend on it.
Wide floorDiv(Wide a, Wide b)
{
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

Wide floorMod(Wide a, Wide b) { return a - floorDiv(a, b) * b; }

// The day number of the first of a month, month already in 1...12.
Wide daysFromCivil(Wide y, Wide m)
{
    // Years run from March here, so the leap day comes last and needs no special case: January
    // 1970 counts in year 1969, with month index 10.
    y -= m <= 2 ? 1 : 0;
    const Wide era = floorDiv(y, 400);
    const Wide yoe = y - era * 400;
    const Wide doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const Wide doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves day 0 from 0000-03-01 to 1970-01-01: for January 1970 the sum is 4 * 146097 +
    // 135080 = 719468, which leaves 0.
    return era * 146097 + doe - 719468;
}

// The day number of a date read leniently: months beyond 1...12 roll into
// other years, days beyond the month's length into other months.
Wide dayNumber(const LocalDate& date)
{
    // Counting months from zero lets one division do the rolling: month 13 of 2023 becomes month 1
    // of 2024, and month 0 of 2024 becomes month 12 of 2023.
    const Wide totalMonths = Wide(date.year) * 12 + (Wide(date.month) - 1);
    const Wide y = floorDiv(totalMonths, 12);
    const Wide m = totalMonths - y * 12 + 1;
    return daysFromCivil(y, m) + (Wide(date.day) - 1);
}

LocalDate clampedDate(Wide y, Wide m, Wide d)
{
    if (y > maxYear)
        return LocalDate(maxYear, 12, 31);
    if (y < minYear)
        return LocalDate(minYear, 1, 1);
    return LocalDate(qint64(y), qint64(m), qint64(d));
}

// The inverse of `dayNumber`. Day 59 becomes 719527, which is day 135139 of era 4, then day 0 of
// year 370 in that era with month index 0: 1 March 1970.
LocalDate fromDayNumber(Wide z)
{
    z += 719468;
    const Wide era = floorDiv(z, 146097);
    const Wide doe = z - era * 146097;
    const Wide yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const Wide doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const Wide mp = (5 * doy + 2) / 153;
    const Wide d = doy - (153 * mp + 2) / 5 + 1;
    const Wide m = mp < 10 ? mp + 3 : mp - 9;
    const Wide y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return clampedDate(y, m, d);
}

std::optional<qint64> parsePiece(QString piece)
{
    if (piece.startsWith(u'+'))
        piece.remove(0, 1);
    if (piece.isEmpty())
        return std::nullopt;
    // Checked by hand because `toLongLong` would also take a sign or surrounding spaces. Digits
    // too large for 64 bits fail in the conversion below.
    for (QChar c : piece) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// QDate counts Julian days; 1970-01-01 is Julian day 2440588.
constexpr qint64 julianDayOfEpoch = 2440588;

}  // namespace

std::optional<LocalDate> LocalDate::fromIso(const QString& text)
{
    const QStringList pieces = text.split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    const auto year = parsePiece(pieces[0]);
    const auto month = parsePiece(pieces[1]);
    const auto day = parsePiece(pieces[2]);
    if (!year || !month || !day)
        return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    return LocalDate(*year, *month, *day);
}

QString LocalDate::iso() const
{
    return QString::asprintf("%04lld-%02lld-%02lld", static_cast<long long>(year), static_cast<long long>(month),
        static_cast<long long>(day));
}

LocalDate LocalDate::fromMoment(const QDateTime& moment, const Calendar& calendar)
{
    const QDate date = calendar.day(moment);
    // An invalid date becomes 1970-01-01, which a caller cannot tell from the real day.
    if (!date.isValid())
        return LocalDate(1970, 1, 1);
    return LocalDate(date.year(), date.month(), date.day());
}

QDateTime LocalDate::utcDate() const
{
    const Wide julianDay = dayNumber(*this) + julianDayOfEpoch;
    // The range is checked before the cast, which would otherwise turn an extreme day into a wrong
    // one.
    if (julianDay < int64Min || julianDay > int64Max)
        return QDateTime();
    const QDate date = QDate::fromJulianDay(qint64(julianDay));
    if (!date.isValid())
        return QDateTime();
    return QDateTime(date, QTime(0, 0), QTimeZone::utc());
}

QDateTime LocalDate::startOfDay(const Calendar& calendar) const
{
    // Read an overlong day the lenient way first (30 February of a common
    // year is 2 March), so the day does not move with the zone's offset.
    const LocalDate normal = adding(0);
    const bool fitsInt = normal.year >= std::numeric_limits<int>::min() && normal.year <= std::numeric_limits<int>::max();
    if (fitsInt) {
        const QDate date{int(normal.year), int(normal.month), int(normal.day)};
        if (date.isValid())
            return calendar.startOfDay(date);
    }
    // Reached when the year does not fit an int or QDate refuses the fields.
    const QDateTime utc = utcDate();
    return utc.isValid() ? calendar.startOfDay(utc) : QDateTime();
}

int LocalDate::cwday() const
{
    // Day 0 (1970-01-01) was a Thursday, weekday 4.
    return int(floorMod(dayNumber(*this) + 3, 7)) + 1;
}

// Day 0, a Thursday, lies 3 days after its Monday, so its week starts on day -3, 29 December 1969.
LocalDate LocalDate::weekStart() const
{
    const Wide z = dayNumber(*this);
    return fromDayNumber(z - floorMod(z + 3, 7));
}

LocalDate LocalDate::adding(qint64 days) const
{
    return fromDayNumber(dayNumber(*this) + days);
}

qint64 LocalDate::days(const LocalDate& other) const
{
    const Wide difference = dayNumber(other) - dayNumber(*this);
    if (difference > int64Max || difference < int64Min)
        return 0;
    return qint64(difference);
}

// The day is capped, not rolled over as in `adding`: 2024-01-31 plus one month gives total 24289,
// so month 2 of 2024, and day min(31, 29) = 29.
LocalDate LocalDate::addingMonths(qint64 months) const
{
    const Wide total = Wide(year) * 12 + (Wide(month) - 1) + months;
    const Wide newYear = floorDiv(total, 12);
    const Wide newMonth = total - newYear * 12 + 1;
    if (newYear > maxYear || newYear < minYear)
        return clampedDate(newYear, newMonth, 1);
    return LocalDate(qint64(newYear), qint64(newMonth), std::min<qint64>(day, daysInMonth(qint64(newYear), qint64(newMonth))));
}

int LocalDate::daysInMonth(qint64 year, qint64 month)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return isLeapYear(year) ? 29 : 28;
    default: return 30;
    }
}

bool LocalDate::isLeapYear(qint64 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

LocalDate ValueCodec<LocalDate>::read(const FieldInput& in)
{
    const QString text = Kinds::text(in);
    const auto date = LocalDate::fromIso(text);
    if (!date)
        in.fail(QLatin1String(invalidPrefix) + text);
    return *date;
}

}  // namespace wendril
