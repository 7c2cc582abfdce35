/*
 * Counts the dirty task rows in one query, 0 without a value.
 */
#include "database/UnsyncedTasks.h"

namespace wendril::UnsyncedTasks {

qint64 count(Database& db)
{
    return db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM task WHERE is_dirty = 1")).value_or(0);
}

}  // namespace wendril::UnsyncedTasks
