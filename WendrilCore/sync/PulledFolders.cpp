/*
 * Merges pulled pillars and projects into the local tables, and takes out what the server stopped
 * listing without losing edits that wait for the push. Both persist functions look the row up by
 * id: an absent one is stored, one created or deleted here is left alone, and the rest are merged
 * with the local edits and marks. The removals first move or clear what points at a row and only
 * then delete it. The functions share no state but the database handed in.
 */
#include "sync/SyncRows.h"

#include "coding/Records.h"
#include "sql/Database.h"
#include "sync/RowChanges.h"
#include "sync/SupportProbes.h"
#include "writes/FolderProjectWrites.h"

namespace wendril::SyncRows {

namespace {

const QString folderType = QStringLiteral("Folder");
const QString projectType = QStringLiteral("Project");

// Moves the tasks filed under one pillar or project to the Inbox pillar, or
// to no home when there is none.
void rehomeTasks(Database& db, const QString& parentType, const QString& parentId, const std::optional<QString>& inboxId)
{
    // The new home is bound first and the old one last. Id and type change together, because an id
    // means nothing without the type that says which table it is in.
    const QString sql = QStringLiteral(
        "UPDATE task SET parentable_id = ?, parentable_type = ? WHERE parentable_type = ? AND parentable_id = ?");
    if (inboxId)
        db.execute(sql, {*inboxId, folderType, parentType, parentId});
    else
        db.execute(sql, {SqlValue(), SqlValue(), parentType, parentId});
}

}  // namespace

// Tells whether a local edit has nothing left to send, by comparing what a push would carry with
// what the server already holds. On true, persistPulledFolder lets the pulled row replace the
// local one and its dirty mark.
bool pulledFolderSettlesDirtyRow(const Folder& local, const Folder& server)
{
    if (Folder::isReservedInboxName(local.name) || Folder::isReservedInboxName(server.name))
        return true;
    // The copy takes over the server's integration data, so a pillar the server knows as a Things
    // area is judged as one even if the local row does not say so yet.
    Folder copy = local;
    if (server.isThingsArea())
        copy.integrationMeta = server.integrationMeta;
    const FolderServerCopy serverCopy = FolderServerCopies::of(server);
    // What an update of the local row would send: a Things area's name never
    // goes out, so only its percentage can differ.
    const bool sendsName = !copy.isThingsArea() && copy.name != serverCopy.name;
    // Both sides are compared as whole numbers, so a difference that vanishes in that form does
    // not keep the row dirty.
    const bool sendsPercentage = FolderServerCopies::wholeNumber(copy.percentage) != serverCopy.percentage;
    return !sendsName && !sendsPercentage;
}

void persistPulledFolder(const Folder& pulled, Database& db)
{
    Folder prepared = pulled;
    // The row starts as a clean server copy. The steps below put back only the marks and values
    // that still wait for a push.
    prepared.projects.reset();
    prepared.tasks.reset();
    prepared.isDirty = false;
    prepared.isNew = false;
    prepared.sortDirty = false;
    prepared.deletedAt.reset();

    const std::optional<Folder> local = Records::fetchByKey<Folder>(db, pulled.id);
    if (!local) {
        Records::insert(db, prepared);
        return;
    }
    // Writing the pulled copy here would clear the marks, and a pillar deleted on this device
    // would come back before its delete was sent.
    if (local->isNew || local->deletedAt)
        return;
    if (local->isDirty && !pulledFolderSettlesDirtyRow(*local, pulled)) {
        // A Things area's name comes from Things, so the pulled one is kept
        // while the local percentage waits for the push.
        if (!local->isThingsArea() && !pulled.isThingsArea())
            return;
        prepared.percentage = local->percentage;
        prepared.isDirty = true;
    }
    // The order has its own mark, apart from the dirty one. With 3 here and 5 pulled, the row
    // keeps 3 and stays marked; with 3 on both sides the mark is dropped.
    if (local->sortDirty
        && FolderServerCopies::wholeNumber(local->sortIndex) != FolderServerCopies::wholeNumber(pulled.sortIndex)) {
        prepared.sortIndex = local->sortIndex;
        prepared.sortDirty = true;
    }
    RowChanges::update(db, *local, prepared);
}

// A project has one mark per field, so an unsent rename holds back only the name while the other
// fields follow the server.
void persistPulledProject(const Project& pulled, Database& db)
{
    Project merged = pulled;
    merged.tasks.reset();
    merged.states.reset();
    merged.isDirty = false;
    merged.isNew = false;
    merged.deletedAt.reset();

    const std::optional<Project> local = Records::fetchByKey<Project>(db, pulled.id);
    if (!local) {
        merged.nameDirty = false;
        merged.placementDirty = false;
        Records::save(db, merged);
        return;
    }
    if (local->isNew || local->deletedAt)
        return;
    // A reply without the goal key says nothing about the goal, so the local one stays with its
    // mark. A reply that has the key but no goal does unlink a goal that has no unsent change.
    if (!pulled.hasGoalIdKey || local->goalIdDirty) {
        merged.goalId = local->goalId;
        merged.goalIdDirty = local->goalIdDirty;
    } else {
        merged.goalIdDirty = false;
    }
    merged.nameDirty = local->nameDirty;
    if (local->nameDirty)
        merged.name = local->name;
    merged.placementDirty = local->placementDirty;
    if (local->placementDirty)
        merged.folderId = local->folderId;
    RowChanges::update(db, *local, merged);
}

// Guards the removal against a list that looks cut short. With Inbox "a" known, a list of "b" and
// "c" is refused and one of "a" and "b" accepted; with no Inbox known, a list that is not empty
// passes.
bool folderListIsTrustworthyForPruning(const QSet<QString>& pulledIds, const std::optional<QString>& knownInboxId)
{
    if (pulledIds.isEmpty())
        return false;
    return !knownInboxId || pulledIds.contains(*knownInboxId);
}

// The list is not checked here: an empty set would remove every clean pillar, so the caller has to
// judge the list first. Rows with an unsent edit, order, creation or delete are left out by the
// query.
void removeFoldersMissingFromServer(const QSet<QString>& pulledIds, Database& db)
{
    const std::vector<QString> ids = db.fetchColumn<QString>(
        QStringLiteral("SELECT id FROM folder WHERE is_dirty = 0 AND sort_dirty = 0 AND is_new = 0 AND deleted_at IS NULL"));
    for (const QString& id : ids) {
        if (!pulledIds.contains(id))
            removeLocalFolder(id, db);
    }
}

// A missing project is archived instead of deleted, so its tasks keep their home. An archive time
// the row already has is kept.
void archiveProjectsMissingFromServer(const QSet<QString>& pulledIds, Database& db, const QDateTime& now)
{
    const std::vector<QString> ids = db.fetchColumn<QString>(
        QStringLiteral("SELECT id FROM project\n"
                       "WHERE archived = 0 AND is_new = 0 AND deleted_at IS NULL\n"
                       "  AND name_dirty = 0 AND placement_dirty = 0"));
    for (const QString& id : ids) {
        if (pulledIds.contains(id))
            continue;
        db.execute(QStringLiteral("UPDATE project SET archived = 1, archived_at = COALESCE(archived_at, ?) WHERE id = ?"),
            {RowTimestamp::format(now), id});
    }
}

void removeLocalFolder(const QString& id, Database& db)
{
    // When the Inbox itself is removed, its tasks get no home, since they would otherwise be moved
    // to the row about to be deleted.
    std::optional<QString> inboxId = FolderProjectWrites::serverInboxFolderId(db);
    if (inboxId == id)
        inboxId.reset();
    // Projects and goals stay without a pillar; only tasks fall back to the Inbox.
    db.execute(QStringLiteral("UPDATE project SET folder_id = NULL WHERE folder_id = ?"), {id});
    db.execute(QStringLiteral("UPDATE goal SET folder_id = NULL WHERE folder_id = ?"), {id});
    rehomeTasks(db, folderType, id, inboxId);
    db.execute(QStringLiteral("UPDATE task_suggestion SET parentable_id = NULL WHERE parentable_id = ?"), {id});
    Records::deleteByKey<Folder>(db, id);
}

void removeLocalProject(const QString& id, Database& db)
{
    const std::optional<QString> inboxId = FolderProjectWrites::serverInboxFolderId(db);
    rehomeTasks(db, projectType, id, inboxId);
    db.execute(QStringLiteral("UPDATE task_suggestion SET parentable_id = NULL WHERE parentable_id = ?"), {id});
    Records::deleteByKey<Project>(db, id);
}

// Clears the references to pillars and projects marked as deleted, but leaves the marked rows
// themselves in place. A task whose project is marked goes to the Inbox, not to the pillar that
// held the project.
void applyPendingLocalDeletes(Database& db)
{
    const std::optional<bool> pending =
        db.fetchValue<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM folder WHERE deleted_at IS NOT NULL)\n"
                                           "    OR EXISTS(SELECT 1 FROM project WHERE deleted_at IS NOT NULL)"));
    if (!pending.value_or(false))
        return;
    const std::optional<QString> inboxId = FolderProjectWrites::serverInboxFolderId(db);
    db.execute(QStringLiteral("UPDATE project SET folder_id = NULL\n"
                              "WHERE folder_id IN (SELECT id FROM folder WHERE deleted_at IS NOT NULL)"));
    db.execute(QStringLiteral("UPDATE goal SET folder_id = NULL\n"
                              "WHERE folder_id IN (SELECT id FROM folder WHERE deleted_at IS NOT NULL)"));
    // Both bound values are set or both are null, so a task does not end up with a type and no id.
    db.execute(QStringLiteral("UPDATE task SET parentable_id = ?, parentable_type = ?\n"
                              "WHERE (parentable_type = 'Folder' AND parentable_id IN "
                              "(SELECT id FROM folder WHERE deleted_at IS NOT NULL))\n"
                              "   OR (parentable_type = 'Project' AND parentable_id IN "
                              "(SELECT id FROM project WHERE deleted_at IS NOT NULL))"),
        {inboxId ? SqlValue(*inboxId) : SqlValue(), inboxId ? SqlValue(folderType) : SqlValue()});
}

}  // namespace wendril::SyncRows
