#pragma once

#include "models/CalendarEvent.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace wendril {

class Database;

// Which stretch of days the local calendar-event cache holds around the
// active day, and how a freshly fetched batch replaces it.
namespace CalendarEventWindow {

inline constexpr int daysAhead = 14;  // days after the active day that the cache holds
inline constexpr int daysKept = 7;    // days before the active day that the cache keeps

struct Range {
    QString fetchStart;      // day string of the day before the active day
    QString fetchEnd;        // day string of the day `daysAhead` + 1 after it
    QDateTime replaceStart;  // start of the active day: cached rows from here on are replaced
    QDateTime replaceEnd;    // start of the day `daysAhead` + 1 after it: fetched events from here on are dropped
    QDateTime pruneBefore;   // start of the day `daysKept` before it: cached rows before it are removed
    friend bool operator==(const Range&, const Range&) = default;
};

// Whole calendar days from the start of the active day, so a change to or
// from summer time inside the window moves nothing.
Range range(const QDateTime& activeDay, const Calendar& calendar);

// Inside the caller's write transaction: deletes every cached event from the
// active day on, every event before `pruneBefore` and every row with no start
// at all, then saves the fetched events whose local day lies from
// `replaceStart` up to `replaceEnd` (a later one with the same id overwrites
// an earlier one). The days between `pruneBefore` and the active day keep
// what earlier pulls wrote. Raises the database's error and stops there; the
// caller's rollback then leaves the cache as it was.
void store(const std::vector<CalendarEvent>& events, const Range& range, const Calendar& calendar, Database& db);

}  // namespace CalendarEventWindow

// The day an event belongs to for the caller.
namespace CalendarEventDays {

// The start of the event's day in the caller's calendar. An all-day event
// keeps its calendar date in every zone: its "start_date" day string, else
// the UTC date of its start. A timed event falls on the day that contains
// its start. Absent when the event has no start or the calendar cannot make
// the day.
std::optional<QDateTime> localDay(const CalendarEvent& event, const Calendar& calendar);

// The number of events per local day; events without one are left out.
std::map<QDateTime, int> countsByLocalDay(const std::vector<CalendarEvent>& events, const Calendar& calendar);

}  // namespace CalendarEventDays

}  // namespace wendril
