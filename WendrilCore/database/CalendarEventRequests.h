#pragma once

#include "models/CalendarEvent.h"
#include "platform/Calendar.h"
#include "sql/Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace wendril {

// A read of cached calendar events, not yet run. The day requests carry no
// order: callers add theirs, then fetch, count or observe `fetchAll`.
struct CalendarEventRequest {
    QString condition;   // WHERE text, empty for every row
    Arguments arguments;  // values of the condition's placeholders, in order
    QString ordering;     // ORDER BY list, empty for none

    CalendarEventRequest orderedBy(const QString& orderBy) const;
    // WHERE ... ORDER BY ..., to follow "FROM calendarEvent".
    QString tail() const;

    std::vector<CalendarEvent> fetchAll(Database& db) const;
    qint64 fetchCount(Database& db) const;
};

// The cached events of a day or a span of days. Every event counts whatever
// its status, response or transparency: hiding some is the callers' choice.
// Timed events are placed by "start_at" (UTC text, compared with the bound
// time points), all-day events by their "start_date" day string (compared
// as text, which sorts by date).
namespace CalendarEventRequests {

// Earliest start first; rows without a start time come first.
inline const QString byStart = QStringLiteral("start_at ASC");

// Timed events from the start of `start`'s day up to `end` itself; all-day
// events from `start`'s day up to, not including, the day that contains
// `end`.
CalendarEventRequest between(const QDateTime& start, const QDateTime& end, const Calendar& calendar);

// As `between`, and also the timed events that began before `start`'s day
// and end after its first moment: every event that covers part of the span.
CalendarEventRequest covering(const QDateTime& start, const QDateTime& end, const Calendar& calendar);

// The timed events that start within the day or began earlier and end after
// its start, and the all-day events of that day; none when the calendar
// cannot produce the next day.
CalendarEventRequest on(const QDateTime& day, const Calendar& calendar);

// The events of the day of `date` and of every later day.
CalendarEventRequest onOrAfter(const QDateTime& date, const Calendar& calendar);

}  // namespace CalendarEventRequests

}  // namespace wendril
