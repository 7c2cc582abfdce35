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

#include <optional>

namespace wendril {

class DatabaseWriter;

namespace SeedData {

// Whether this launch fills an empty database with the sample: only with
// "--seed-data" among the arguments, and only in a development build or a
// run marked as development by its settings. Any other launch never sees
// sample rows.
bool isRequested(const QStringList& arguments, AppEnvironment environment, bool markedAsDevelopment);

// The development sign-in of a seeded launch, so it starts signed in with
// no backend.
struct Credentials {
    QString token;
    QString userId;
    QString email;
    friend bool operator==(const Credentials&, const Credentials&) = default;
};
inline constexpr const char* seedUserId = "seed-user-001";
inline constexpr const char* seedEmail = "dev@wendril.test";
// The run-time setting that holds the development token; it is never part
// of the program.
inline constexpr const char* tokenSetting = "WENDRIL_SEED_TOKEN";

// What a seeded launch stores in the keychain before sign-in is decided:
// nothing unless seeding is requested, the keychain service is the
// development one (`environment`), no token is stored yet and the token
// setting holds a token (surrounding spaces dropped).
std::optional<Credentials> credentialsToWrite(
    bool seedRequested, AppEnvironment environment, bool tokenStored, const QString& tokenSettingValue);

// Pillars, goals, projects, 34 tasks and yesterday's history, while the
// task table is empty. Times are taken from the start of today in the
// calendar (local midnight, not the planner's 05:00 day).
void seedTasksIfEmpty(DatabaseWriter& db, const Clock& clock, const Calendar& calendar);
// Today's six calendar events, while the calendar event table is empty.
void seedCalendarEventsIfEmpty(DatabaseWriter& db, const Clock& clock, const Calendar& calendar);
// Whether either of the two would write: the task or the calendar event
// table is empty. Reads only; a read that fails counts as a write to come.
bool wouldSeed(DatabaseWriter& db);

}  // namespace SeedData

}  // namespace wendril
