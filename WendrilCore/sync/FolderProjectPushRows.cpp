/*
 * Reads the folders and projects that have something to push and records what the server's answers
 * settle. A row is read as new, changed or deleted according to its flags and deletion time, and
 * after a create the cleared new flag moves it from the first group to the second. Most settle
 * steps reread the row and compare it with the sent snapshot or the server's answer, so that an
 * edit made during the request stays pending. No transaction is opened here, so a caller that
 * needs several statements to hold together must open one.
 */
#include "sync/FolderProjectPushRows.h"

#include "coding/Records.h"
#include "sql/Database.h"
#include "sql/SqlTraits.h"
#include "sync/FolderProjectPushRules.h"
#include "sync/SupportProbes.h"
#include "sync/SyncRows.h"
#include "sync/TaskParentRules.h"
#include "writes/FolderProjectWrites.h"

namespace wendril::FolderProjectPushRows {

namespace {

using FolderServerCopies::wholeNumber;

const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");

// SQL cannot bind a table name as a parameter, so it is joined into the statement; picking between
// two literals keeps outside text out of it.
QString tableName(FolderProjectTable table)
{
    return table == FolderProjectTable::Folder ? QStringLiteral("folder") : QStringLiteral("project");
}

}  // namespace

// --- What the pushes read ---------------------------------------------------------

std::vector<Folder> newFolders(Database& db)
{
    // Oldest first, with the id breaking ties so that equal creation times still give a fixed
    // order.
    return Records::fetchAll<Folder>(
        db, QStringLiteral("WHERE deleted_at IS NULL AND is_new = 1 ORDER BY created_at ASC, id ASC"));
}

std::vector<Project> newProjects(Database& db)
{
    return Records::fetchAll<Project>(
        db, QStringLiteral("WHERE deleted_at IS NULL AND is_new = 1 ORDER BY created_at ASC, id ASC"));
}

std::vector<Folder> changedFolders(Database& db)
{
    return Records::fetchAll<Folder>(
        db, QStringLiteral("WHERE deleted_at IS NULL AND is_new = 0 AND (is_dirty = 1 OR sort_dirty = 1)"));
}

std::vector<Project> changedProjects(Database& db)
{
    // Name and placement have separate flags, so one can settle while the other stays pending.
    return Records::fetchAll<Project>(
        db, QStringLiteral("WHERE deleted_at IS NULL AND is_new = 0 AND (name_dirty = 1 OR placement_dirty = 1)"));
}

std::vector<Folder> pendingFolderDeletes(Database& db)
{
    // Looks at the deletion time alone, so a folder that is still marked new is returned too.
    return Records::fetchAll<Folder>(db, QStringLiteral("WHERE deleted_at IS NOT NULL"));
}

std::vector<Project> pendingProjectDeletes(Database& db)
{
    return Records::fetchAll<Project>(db, QStringLiteral("WHERE deleted_at IS NOT NULL"));
}

ProjectPlacementFacts projectPlacementFacts(Database& db)
{
    return {TaskParentRules::pendingParentIds(db).folders, FolderProjectWrites::serverInboxFolderId(db)};
}

QStringList taskIdsUnder(const QString& parentType, const QString& parentId, Database& db)
{
    QStringList ids;
    for (const QString& id :
        db.fetchColumn<QString>(QStringLiteral("SELECT id FROM task WHERE parentable_type = ? AND parentable_id = ?"),
            { parentType, parentId }))
        ids.append(id);
    return ids;
}

// --- Writes ---------------------------------------------------------------------------

bool markCreateSent(FolderProjectTable table, const QString& id, const QDateTime& now, Database& db)
{
    // COALESCE keeps the first send time: a create sent at 10:00 and retried at 10:05 still says
    // 10:00.
    db.execute(QStringLiteral("UPDATE ") + tableName(table)
            + QStringLiteral(" SET create_sent_at = COALESCE(create_sent_at, ?)\n"
                             "WHERE id = ? AND is_new = 1 AND deleted_at IS NULL"),
        {SqlTraits<QDateTime>::encode(now), id});
    // SQLite counts matched rows even if the value stays the same, so a retry also gives true.
    // False means the row is gone, deleted or no longer new.
    return db.changes() == 1;
}

void restoreDeleted(FolderProjectTable table, const QString& id, Database& db)
{
    // The dirty flags are left as they are, so unsent edits on the row become visible to the
    // changed reads again.
    db.execute(
        QStringLiteral("UPDATE ") + tableName(table) + QStringLiteral(" SET deleted_at = NULL WHERE id = ?"), { id });
}

void settleFolderCreate(const Folder& snapshot, const FolderPushResult& server, const QDateTime& now, Database& db)
{
    std::optional<Folder> row = Records::fetchByKey<Folder>(db, snapshot.id);
    if (!row) {
        // Removed for good while the create ran: the server has it now, so it
        // comes back as a pending delete.
        Folder deleted;
        deleted.id = snapshot.id;
        deleted.createdAt = snapshot.createdAt;
        deleted.name = server.name;
        deleted.percentage = server.percentage;
        deleted.sortIndex = server.sortIndex;
        // The deletion time is what makes pendingFolderDeletes return this row.
        deleted.deletedAt = now;
        Records::insert(db, deleted);
        return;
    }
    const FolderServerCopy copy{server.name, wholeNumber(server.percentage), wholeNumber(server.sortIndex)};
    const FolderUpdateFields unsent = FolderProjectPushRules::folderUpdateFields(*row, copy);
    row->isNew = false;
    // Whatever still differs from the server's copy stays dirty, and with the new flag cleared the
    // row now goes out through changedFolders.
    row->isDirty = unsent.name || unsent.percentage;
    // The server's index is taken only if no different local one is waiting. With an unsent 3
    // against the server's 5, the row keeps 3 and stays dirty.
    if (!row->sortDirty || wholeNumber(row->sortIndex) == copy.sortIndex) {
        row->sortDirty = false;
        if (server.sortIndex)
            row->sortIndex = server.sortIndex;
    }
    Records::save(db, *row);
    // Runs after the save, so a read of the folder row from here on sees it as no longer new.
    TaskParentRules::releaseHeldTasks(folderType, row->id, db);
}

void settleFolderUpdate(const Folder& snapshot, Database& db)
{
    const std::optional<Folder> row = Records::fetchByKey<Folder>(db, snapshot.id);
    // A deleted row keeps its flags, so its unsent edits are still marked if it is restored later.
    if (!row || row->isNew || row->deletedAt)
        return;
    // Both values must still be as sent: if "A" was sent and the name is now "B", the flag stays
    // for the next push. The sort index is judged separately below.
    if (row->isDirty && row->name == snapshot.name && wholeNumber(row->percentage) == wholeNumber(snapshot.percentage))
        db.execute(QStringLiteral("UPDATE folder SET is_dirty = 0 WHERE id = ?"), {snapshot.id});
    if (row->sortDirty && wholeNumber(row->sortIndex) == wholeNumber(snapshot.sortIndex))
        db.execute(QStringLiteral("UPDATE folder SET sort_dirty = 0 WHERE id = ?"), {snapshot.id});
}

void clearFolderChanges(const QString& id, Database& db)
{
    // Compares nothing, unlike settleFolderUpdate: the local values stay, but pending edits are no
    // longer sent.
    db.execute(QStringLiteral("UPDATE folder SET is_dirty = 0, sort_dirty = 0 WHERE id = ?"), {id});
}

void settleProjectCreate(const Project& snapshot, const ProjectPushResult& server,
    const std::optional<QString>& inboxFolderId, const QDateTime& now, Database& db)
{
    std::optional<Project> row = Records::fetchByKey<Project>(db, snapshot.id);
    if (!row) {
        // Removed for good while the create ran: a pending delete now, so the
        // delete push removes it from the server too.
        Project deleted;
        deleted.id = snapshot.id;
        deleted.createdAt = snapshot.createdAt;
        deleted.name = server.name;
        deleted.deletedAt = now;
        Records::insert(db, deleted);
        return;
    }
    row->isNew = false;
    row->nameDirty = row->name != server.name;
    // A missing and an empty folder id both count as no pillar, and the Inbox is then compared in
    // their place.
    const bool namesPillar = row->folderId && !row->folderId->isEmpty();
    const std::optional<QString> local = namesPillar ? row->folderId : inboxFolderId;
    if (!local) {
        // With no pillar and no known Inbox there is nothing to compare, so a folder named by the
        // server counts as a difference.
        row->placementDirty = server.folderId.has_value();
    } else if (server.folderId != local) {
        // For example, the project moved to folder B while the server created it in A;
        // changedProjects then picks up the move.
        row->placementDirty = true;
    } else {
        row->placementDirty = false;
        // A project created without a pillar now names the Inbox it went to.
        if (Records::fetchByKey<Folder>(db, *local))
            row->folderId = local;
    }
    // An answer without an index leaves the local one alone.
    if (server.sortIndex)
        row->sortIndex = server.sortIndex;
    Records::save(db, *row);
    TaskParentRules::releaseHeldTasks(projectType, row->id, db);
}

// The two switches settle each half by itself: with settlesName true and settlesPlacement false,
// an unsent move keeps its flag.
void settleProjectUpdate(const Project& snapshot, bool settlesName, bool settlesPlacement, Database& db)
{
    std::optional<Project> row = Records::fetchByKey<Project>(db, snapshot.id);
    if (!row || row->isNew || row->deletedAt)
        return;
    bool changed = false;
    if (settlesName && row->nameDirty && row->name == snapshot.name) {
        row->nameDirty = false;
        changed = true;
    }
    if (settlesPlacement && row->placementDirty && row->folderId == snapshot.folderId) {
        row->placementDirty = false;
        changed = true;
    }
    if (changed)
        Records::save(db, *row);
}

void restoreRefusedProjectRename(const Project& snapshot, const std::optional<QString>& serverName, Database& db)
{
    std::optional<Project> row = Records::fetchByKey<Project>(db, snapshot.id);
    // If the project was renamed again since the snapshot, the newer name stays dirty and gets its
    // own attempt.
    if (!row || !row->nameDirty || row->name != snapshot.name)
        return;
    if (serverName)
        row->name = *serverName;
    // Cleared even when no server name is known; the local name then stays, but it is not sent
    // again.
    row->nameDirty = false;
    Records::save(db, *row);
}

}  // namespace wendril::FolderProjectPushRows
