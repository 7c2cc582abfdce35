#pragma once

#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril::DayNavigation {

// The active day flips to the new calendar day at 05:00 local time.
inline constexpr int dayFlipHour = 5;

// The start of the active day: the calendar day of `now`, except that before
// 05:00 it is still the previous day.
QDateTime activeDay(const QDateTime& now, const Calendar& calendar);

// The day a moment falls on, as "yyyy-MM-dd" ("%04d-%02d-%02d").
QString dayString(const QDateTime& moment, const Calendar& calendar);

// The start of the day named by a day string; absent unless the text is
// exactly the day string of a real day.
std::optional<QDateTime> date(const QString& dayString, const Calendar& calendar);

}  // namespace wendril::DayNavigation
