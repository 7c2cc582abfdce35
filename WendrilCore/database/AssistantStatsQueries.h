#pragma once

#include "models/AIMemory.h"
#include "sql/Database.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace wendril {

// The counts behind the assistant's time statistics and its daily energy
// rows. Each runs in the caller's read or write and throws the database's
// errors.
namespace AssistantStatsQueries {

// Tasks filed directly under the pillar, completed at or after `since`
// (trashed ones included).
qint64 completedInPillarSince(Database& db, const QString& pillarId, const QDateTime& since);
// Tasks filed directly under the pillar that are neither done, cancelled
// nor trashed.
qint64 activeInPillar(Database& db, const QString& pillarId);
// Every task (and note) neither done, cancelled nor trashed, wherever it lives.
qint64 totalActive(Database& db);
// The "daily" memory rows whose id sorts at or after `idFloor`.
std::vector<AIMemory> dailyMemoriesFrom(Database& db, const QString& idFloor);

}  // namespace AssistantStatsQueries

}  // namespace wendril
