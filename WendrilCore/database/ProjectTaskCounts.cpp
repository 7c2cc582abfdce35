#include "database/ProjectTaskCounts.h"

#include "sql/Database.h"
#include "sql/SqlText.h"

namespace wendril::ProjectTaskCounts {

QHash<QString, qint64> fetch(Database& db, const QSet<QString>& projectIds)
{
    QHash<QString, qint64> counts;
    if (projectIds.isEmpty())
        return counts;

    // The state written out, not bound: only then may the index of open
    // tasks by home answer the count.
    static const QString sql = QStringLiteral(
        "SELECT parentable_id, COUNT(id) FROM task"
        " WHERE parentable_id IN (SELECT value FROM json_each(?))"
        " AND completed = 0 AND canceled = 0 AND archived = 0 AND trashed_at IS NULL"
        " GROUP BY parentable_id");
    const QString idsJson = SqlText::jsonArray(projectIds);
    for (const Row& row : db.fetchAll(sql, {idsJson})) {
        const qint64 count = row.get<qint64>(1);
        if (count > 0)
            counts.insert(row.get<QString>(0), count);
    }
    return counts;
}

bool isCounted(const WendrilTask& task)
{
    if (task.completed || task.canceled || task.archived)
        return false;
    return !task.trashedAt.has_value();
}

}  // namespace wendril::ProjectTaskCounts
