/*
 * Counts tasks and reads daily assistant memories straight from the caller's database, keeping
 * nothing between calls.
 */
#include "database/AssistantStatsQueries.h"

#include "coding/Records.h"
#include "sql/SqlTraits.h"

namespace wendril::AssistantStatsQueries {

qint64 completedInPillarSince(Database& db, const QString& pillarId, const QDateTime& since)
{
    // A null completed_at never matches, one equal to `since` does, and a task trashed after
    // completion still counts.
    return db
        .fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM task WHERE parentable_id = ? AND parentable_type = "
                                           "'Folder' AND completed = 1 AND completed_at >= ?"),
            {pillarId, RowTimestamp::bound(since)})
        .value_or(0);
}

qint64 activeInPillar(Database& db, const QString& pillarId)
{
    // Only direct children count: a task under another parent type is left out even if the ids are
    // equal.
    return db
        .fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM task WHERE parentable_id = ? AND parentable_type = "
                                           "'Folder' AND completed = 0 AND canceled = 0 AND trashed_at IS NULL"),
            {pillarId})
        .value_or(0);
}

qint64 totalActive(Database& db)
{
    // Includes tasks with any parent or none.
    return db
        .fetchValue<qint64>(
            QStringLiteral("SELECT COUNT(*) FROM task WHERE completed = 0 AND canceled = 0 AND trashed_at IS NULL"))
        .value_or(0);
}

std::vector<AIMemory> dailyMemoriesFrom(Database& db, const QString& idFloor)
{
    // Without ORDER BY the order of the rows is not guaranteed; an id equal to `idFloor` is
    // included.
    return Records::fetchAll<AIMemory>(
        db, QStringLiteral("WHERE type = ? AND id >= ?"), {AIMemory::MemoryType::daily, idFloor});
}

}  // namespace wendril::AssistantStatsQueries
