#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace wendril {

// Clock times as the chips and the ritual trigger show them.
namespace TimeDisplay {

// Whether the locale writes times on a 12-hour clock.
bool usesTwelveHourClock(const QLocale& locale);

// The clock time of the moment in the zone (the device's by default):
// "h:mm AM" style on a 12-hour clock, "HH:mm" otherwise.
QString shortTime(const QDateTime& moment, const QLocale& locale,
    const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace TimeDisplay

}  // namespace wendril
