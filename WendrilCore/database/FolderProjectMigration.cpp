#include "database/FolderProjectMigration.h"

#include "database/ClientIds.h"

#include <QStringList>

namespace wendril::FolderProjectMigration {

namespace {

const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");

struct IdRewrite {
    QString renameSql;
    QStringList referenceSqls;  // each takes (new id, old id)
};

// Gives every row of the table a server-shaped id or marks it new. Ids are
// read up front, so a row renamed here is not visited twice.
void normaliseIds(Database& db, const QString& table, const IdRewrite& rewrite, const Arguments& referenceExtra)
{
    const std::vector<QString> ids = db.fetchColumn<QString>(QStringLiteral("SELECT id FROM %1").arg(table));
    for (const QString& oldId : ids) {
        if (ClientIds::isServerShaped(oldId))
            continue;
        const QString newId = ClientIds::lowercasedIfUUID(oldId);
        if (newId != oldId) {
            db.execute(rewrite.renameSql, {newId, oldId});
            for (const QString& sql : rewrite.referenceSqls) {
                Arguments arguments{newId, oldId};
                if (sql.count(QLatin1Char('?')) > 2)
                    arguments.insert(arguments.end(), referenceExtra.begin(), referenceExtra.end());
                db.execute(sql, arguments);
            }
        }
        db.execute(QStringLiteral("UPDATE %1 SET is_new = ? WHERE id = ?").arg(table), {true, newId});
    }
}

}  // namespace

void migrate(Database& db)
{
    db.executeScript(QStringLiteral(R"sql(
ALTER TABLE folder ADD COLUMN is_new BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE folder ADD COLUMN deleted_at DATETIME;
ALTER TABLE folder ADD COLUMN create_sent_at DATETIME;
ALTER TABLE project ADD COLUMN is_new BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE project ADD COLUMN deleted_at DATETIME;
ALTER TABLE project ADD COLUMN create_sent_at DATETIME;
ALTER TABLE project ADD COLUMN name_dirty BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE project ADD COLUMN placement_dirty BOOLEAN NOT NULL DEFAULT 0;
)sql"));

    db.executeScript(QStringLiteral(R"sql(
CREATE TABLE backend_capability (
    name TEXT NOT NULL PRIMARY KEY,
    present BOOLEAN NOT NULL,
    seen_at DATETIME
))sql"));

    // Foreign keys are checked only when the migration ends, so a pillar can
    // be renamed before the rows that point to it follow.
    normaliseIds(db, QStringLiteral("folder"),
        {QStringLiteral("UPDATE folder SET id = ? WHERE id = ?"),
            {QStringLiteral("UPDATE project SET folder_id = ? WHERE folder_id = ?"),
                QStringLiteral("UPDATE goal SET folder_id = ? WHERE folder_id = ?"),
                QStringLiteral("UPDATE task SET parentable_id = ? WHERE parentable_id = ? AND parentable_type = ?"),
                QStringLiteral("UPDATE task_suggestion SET parentable_id = ? WHERE parentable_id = ?")}},
        {folderType});
    normaliseIds(db, QStringLiteral("project"),
        {QStringLiteral("UPDATE project SET id = ? WHERE id = ?"),
            {QStringLiteral("UPDATE task SET parentable_id = ? WHERE parentable_id = ? AND parentable_type = ?"),
                QStringLiteral("UPDATE task_suggestion SET parentable_id = ? WHERE parentable_id = ?")}},
        {projectType});

    db.execute(QStringLiteral("UPDATE project SET is_dirty = ?"), {false});

    // A task whose home is gone lands in the Inbox.
    db.execute(QStringLiteral(R"sql(
UPDATE task SET parentable_id = NULL, parentable_type = NULL
WHERE (parentable_type = ? AND NOT EXISTS (SELECT 1 FROM project WHERE project.id = task.parentable_id))
   OR (parentable_type = ? AND NOT EXISTS (SELECT 1 FROM folder WHERE folder.id = task.parentable_id))
)sql"),
        {projectType, folderType});

    // No project or goal may keep pointing to a missing pillar, or the
    // foreign-key check that ends the migration fails.
    for (const QString& table : {QStringLiteral("project"), QStringLiteral("goal")}) {
        db.execute(QStringLiteral("UPDATE %1 SET folder_id = NULL WHERE folder_id IS NOT NULL "
                                  "AND NOT EXISTS (SELECT 1 FROM folder WHERE folder.id = %1.folder_id)")
                       .arg(table));
    }
}

}  // namespace wendril::FolderProjectMigration
