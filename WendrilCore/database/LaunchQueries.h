#pragma once

// What the program's start-up and app-open sequence read of the database.
// Each runs in the caller's read and throws the database's errors.

#include <QtGlobal>

namespace wendril {

class Database;

namespace LaunchQueries {

// Every pillar row.
qint64 pillarCount(Database& db);
// Goals not deleted.
qint64 liveGoalCount(Database& db);
// No pillar and no goal at all (deleted ones count as goals): a fresh
// install whose first pull has not arrived. Stops at the first pillar.
bool holdsNoPillarsOrGoals(Database& db);

}  // namespace LaunchQueries

}  // namespace wendril
