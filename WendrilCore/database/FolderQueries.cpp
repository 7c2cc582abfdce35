/*
 * Reads the pillar and project lists in their stored order, leaving out deleted rows.
 */
#include "database/FolderQueries.h"

#include "coding/Records.h"
#include "sql/Database.h"

namespace wendril::FolderQueries {

std::vector<Folder> livePillarsInOrder(Database& db)
{
    static const QString tail = QStringLiteral("WHERE deleted_at IS NULL ORDER BY sort_index ASC");
    return Records::fetchAll<Folder>(db, tail);
}

std::vector<Project> openProjectsInOrder(Database& db)
{
    static const QString tail = QStringLiteral("WHERE ") + QLatin1String(Project::liveCondition)
        + QStringLiteral(" AND completed = 0 AND archived = 0 ORDER BY sort_index ASC");
    return Records::fetchAll<Project>(db, tail);
}

void touchPillarsAndProjects(Database& db)
{
    // WHERE 0 is false for every row, so nothing comes back, yet the statement still refers to
    // both tables. Dropping either half would take its table out of the statement.
    static const QString sql =
        QStringLiteral("SELECT rowid FROM folder WHERE 0 UNION ALL SELECT rowid FROM project WHERE 0");
    db.fetchAll(sql);
}

}  // namespace wendril::FolderQueries
