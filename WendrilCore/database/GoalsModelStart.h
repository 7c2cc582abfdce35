#pragma once

#include "sql/Database.h"

#include <QString>

#include <optional>

namespace wendril::GoalsModelStart {

// How the goals model began for this database.
enum class Event { Migrated, Backend };

QString rawValue(Event event);  // "migrated", "backend"
std::optional<Event> eventFromRawValue(const QString& raw);

// Records the day (a day string) for the event; the first day recorded for an
// event stays. Runs in the caller's write transaction.
void record(Event event, const QString& day, Database& db);

// The latest recorded day of either event, or absent.
std::optional<QString> day(Database& db);
// The day recorded for one event, or absent.
std::optional<QString> day(Event event, Database& db);

}  // namespace wendril::GoalsModelStart
