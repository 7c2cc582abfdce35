#include "database/FolderProjectMigration.h"

#include "models/ClientIds.h"

#include <functional>

namespace wendril::FolderProjectMigration {

namespace {

const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");

// Moves one row, and every reference to it, from the old id to the new one.
using Rename = std::function<void(Database&, const QString& newId, const QString& oldId)>;

// Gives every row of the table a server-shaped id or marks it new. The ids
// are read up front, so a renamed row is not visited twice.
void normaliseIds(Database& db, const QString& table, const Rename& rename)
{
    const std::vector<QString> ids = db.fetchColumn<QString>(QStringLiteral("SELECT id FROM %1").arg(table));
    for (const QString& oldId : ids) {
        if (ClientIds::isServerShaped(oldId))
            continue;
        const QString newId = ClientIds::lowercasedIfUUID(oldId);
        if (newId != oldId)
            rename(db, newId, oldId);
        db.execute(QStringLiteral("UPDATE %1 SET is_new = ? WHERE id = ?").arg(table), {true, newId});
    }
}

void renameFolder(Database& db, const QString& newId, const QString& oldId)
{
    db.execute(QStringLiteral("UPDATE folder SET id = ? WHERE id = ?"), {newId, oldId});
    db.execute(QStringLiteral("UPDATE project SET folder_id = ? WHERE folder_id = ?"), {newId, oldId});
    db.execute(QStringLiteral("UPDATE goal SET folder_id = ? WHERE folder_id = ?"), {newId, oldId});
    db.execute(QStringLiteral("UPDATE task SET parentable_id = ? WHERE parentable_id = ? AND parentable_type = ?"),
        {newId, oldId, folderType});
    db.execute(QStringLiteral("UPDATE task_suggestion SET parentable_id = ? WHERE parentable_id = ?"), {newId, oldId});
}

void renameProject(Database& db, const QString& newId, const QString& oldId)
{
    db.execute(QStringLiteral("UPDATE project SET id = ? WHERE id = ?"), {newId, oldId});
    db.execute(QStringLiteral("UPDATE task SET parentable_id = ? WHERE parentable_id = ? AND parentable_type = ?"),
        {newId, oldId, projectType});
    db.execute(QStringLiteral("UPDATE task_suggestion SET parentable_id = ? WHERE parentable_id = ?"), {newId, oldId});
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
    // take its new id before the rows that point to it follow.
    normaliseIds(db, QStringLiteral("folder"), renameFolder);
    normaliseIds(db, QStringLiteral("project"), renameProject);

    db.execute(QStringLiteral("UPDATE project SET is_dirty = ?"), {false});

    // A task whose home is gone lands in the Inbox.
    db.execute(QStringLiteral(R"sql(
UPDATE task SET parentable_id = NULL, parentable_type = NULL
WHERE (parentable_type = ? AND NOT EXISTS (SELECT 1 FROM project WHERE project.id = task.parentable_id))
   OR (parentable_type = ? AND NOT EXISTS (SELECT 1 FROM folder WHERE folder.id = task.parentable_id))
)sql"),
        {projectType, folderType});

    // No project or goal may point to a missing pillar, or the foreign-key
    // check that ends the migration fails.
    db.executeScript(QStringLiteral(R"sql(
UPDATE project SET folder_id = NULL
WHERE folder_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM folder WHERE folder.id = project.folder_id);
UPDATE goal SET folder_id = NULL
WHERE folder_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM folder WHERE folder.id = goal.folder_id);
)sql"));
}

}  // namespace wendril::FolderProjectMigration
