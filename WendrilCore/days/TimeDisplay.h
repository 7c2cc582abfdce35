#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace wendril {

// Clock times as the chips, the ritual trigger, event pills and rows and the
// day settings' hour labels show them, in the locale's 12- or 24-hour style.
namespace TimeDisplay {

// Whether the locale writes times on a 12-hour clock.
bool usesTwelveHourClock(const QLocale& locale);

// The clock time of the moment in the zone (the device's by default):
// "h:mm AM" style on a 12-hour clock, "HH:mm" otherwise.
QString shortTime(const QDateTime& moment, const QLocale& locale,
    const QTimeZone& zone = QTimeZone::systemTimeZone());

// Two clock times as a span in the same style, joined by an en dash: on a
// 12-hour clock with thin spaces around it and the day period once when both
// times share it and the day ("2:30 – 3:30 PM", "11:00 AM – 1:00 PM"), on a
// 24-hour clock without spaces ("14:30–15:30"). Equal times are one time.
QString shortTimeRange(const QDateTime& from, const QDateTime& to, const QLocale& locale,
    const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace TimeDisplay

}  // namespace wendril
