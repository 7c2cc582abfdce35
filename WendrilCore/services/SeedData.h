#pragma once

// A fixed, realistic planner for development launches with "--seed-data":
// a planned day with Big 3, Other and Evening, an Inbox, upcoming, someday,
// completed, overdue and deadline tasks, pillars, projects from every
// integration, goals, yesterday's plan with its history, and today's
// calendar. Each operation writes only while its table is empty, so both
// are safe at every launch; a failure is logged and leaves no sample row.

#include "platform/Calendar.h"
#include "platform/AppEnvironment.h"
#include "platform/Clock.h"

#include <QStringList>

namespace wendril {

class DatabaseWriter;

namespace SeedData {

// Whether this launch fills an empty database with the sample: only with
// "--seed-data" among the arguments, and only in a development build or a
// run marked as development by its settings. Any other launch never sees
// sample rows.
bool isRequested(const QStringList& arguments, AppEnvironment environment, bool markedAsDevelopment);

// Pillars, goals, projects, 34 tasks and yesterday's history, while the
// task table is empty. Times are taken from the start of today in the
// calendar (local midnight, not the planner's 05:00 day).
void seedTasksIfEmpty(DatabaseWriter& db, const Clock& clock, const Calendar& calendar);
// Today's six calendar events, while the calendar event table is empty.
void seedCalendarEventsIfEmpty(DatabaseWriter& db, const Clock& clock, const Calendar& calendar);

}  // namespace SeedData

}  // namespace wendril
