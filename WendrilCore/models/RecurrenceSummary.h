#pragma once

#include "models/RecurrenceRule.h"

#include <QString>

#include <array>
#include <optional>

namespace wendril {

// Words a repeat schedule as one short English sentence for the user
// ("Every weekday", "Monthly on the last day", "3 days after completion").
// Weekday sets use bit 0 for Monday up to bit 6 for Sunday. All pure.
namespace RecurrenceSummary {

inline const std::array<QString, 7> shortWeekdayNames = {QStringLiteral("Mon"), QStringLiteral("Tue"),
    QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
    QStringLiteral("Sun")};
inline const std::array<QString, 7> fullWeekdayNames = {QStringLiteral("Monday"), QStringLiteral("Tuesday"),
    QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday"),
    QStringLiteral("Sunday")};
inline const std::array<QString, 12> shortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"),
    QStringLiteral("Mar"), QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
    QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"), QStringLiteral("Oct"),
    QStringLiteral("Nov"), QStringLiteral("Dec")};

inline constexpr qint64 weekdayMask = 31;   // Monday to Friday
inline constexpr qint64 everydayMask = 127;  // all seven days

// The sentence of a schedule. `anchor` is the day the schedule starts from;
// it fills in the weekday, month day or month a rule leaves open.
QString text(RecurrenceMode mode, RecurrenceFreq freq, qint64 interval, std::optional<qint64> byWeekday,
    std::optional<qint64> byMonthDay, std::optional<qint64> byMonth, std::optional<LocalDate> anchor);

// The sentence of a stored rule, anchored at its start day; absent when the
// rule has no mode or no frequency.
std::optional<QString> summary(const RecurrenceRule& rule);

// The short names of the set's days, Monday first, joined with ", ".
QString weekdayList(qint64 mask);

// 1 -> "1st", 12 -> "12th", 22 -> "22nd"; -1 -> "last day".
QString ordinal(qint64 number);

}  // namespace RecurrenceSummary

}  // namespace wendril
