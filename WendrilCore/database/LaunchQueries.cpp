/*
 * Answers start-up questions with single-value queries, reading an absent value as 0.
 */
#include "database/LaunchQueries.h"

#include "sql/Database.h"

namespace wendril {

qint64 LaunchQueries::pillarCount(Database& db)
{
    return db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM folder")).value_or(0);
}

qint64 LaunchQueries::liveGoalCount(Database& db)
{
    return db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM goal WHERE deleted_at IS NULL")).value_or(0);
}

bool LaunchQueries::holdsNoPillarsOrGoals(Database& db)
{
    if (db.fetchValue<qint64>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM folder)")).value_or(0))
        return false;
    // Has no deleted_at condition, unlike liveGoalCount, so a single deleted goal is enough to
    // make the answer false.
    return !db.fetchValue<qint64>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM goal)")).value_or(0);
}

}  // namespace wendril
