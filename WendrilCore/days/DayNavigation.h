#pragma once

#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril {

// Where a day lies relative to the active day, by calendar days only.
enum class DayRelation { Past, Active, Future };

}  // namespace wendril

// Which calendar day the planner treats as today, days as text and back, and
// where any day lies relative to today. Every function takes the moment and
// the calendar from its caller.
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

// The start of the calendar day after the one that contains `day`; absent
// when the calendar cannot produce it.
std::optional<QDateTime> nextDayStart(const QDateTime& day, const Calendar& calendar);
// Where the window of the day that contains `day` ends: the next day's start,
// or 86400 seconds after this day's start when there is no next day.
QDateTime dayWindowEnd(const QDateTime& day, const Calendar& calendar);

// True when the moment lies in the active day of `now`.
bool isActiveDay(const QDateTime& moment, const QDateTime& now, const Calendar& calendar);
// Signed whole calendar days from the active day of `now` to the moment's
// day; 0 when either is no valid day.
int daysFromActiveDay(const QDateTime& moment, const QDateTime& now, const Calendar& calendar);
// True when the active day of `now` is no longer the day of `last`.
bool hasDayChanged(const QDateTime& last, const QDateTime& now, const Calendar& calendar);

// The day for a task created while viewing `viewedDay`: the viewed day itself
// (not moved to its start), or absent when it lies before the active day.
std::optional<QDateTime> newTaskDay(const QDateTime& viewedDay, const QDateTime& activeDay, const Calendar& calendar);
DayRelation relation(const QDateTime& moment, const QDateTime& activeDay, const Calendar& calendar);
// The start of the moment's day, or absent when that day is the active day:
// a viewed day is kept only while it is not today.
std::optional<QDateTime> normalized(const QDateTime& moment, const QDateTime& activeDay, const Calendar& calendar);

// The day header's title, "dddd, MMMM d" (in English: Thursday, March 5), in
// the calendar's zone and locale.
QString editorialTitle(const QDateTime& moment, const Calendar& calendar);
// The day header's upper-case label: TODAY, TOMORROW, YESTERDAY, IN n DAYS,
// n DAYS AGO within six days, else the month and year (APRIL 2026); absent
// when the moment is no valid day.
std::optional<QString> eyebrow(const QDateTime& moment, const QDateTime& activeDay, const Calendar& calendar);

}  // namespace wendril::DayNavigation
