/*
 * Selects the task rows a push sends and folds the backend's answers back into the local database.
 * Rows leave through dirtyTasks; once a request is answered, settleCreate or settleUpdate reads
 * the row again and compares it with the copy that was sent, and for a create also with what the
 * backend can know by then. Only the differences stay dirty, which is how an edit made during the
 * request reaches a later push. The parent repair uses the last two functions, which either
 * quarantine a row or merge the server's copy into it.
 */
#include "sync/TaskPushRows.h"

#include "coding/Records.h"
#include "sql/Database.h"
#include "sync/RecurrenceOpQueue.h"
#include "sync/SyncRows.h"
#include "sql/SqlTraits.h"

namespace wendril {

namespace {

const QString folderType = QStringLiteral("Folder");

// What the backend holds right after a create: the fields a create does not
// carry at their defaults.
WendrilTask createdState(WendrilTask sent)
{
    // Take a task completed before its first push: sent.completed is true, the state built here
    // says false, so settleCreate finds the field changed and keeps its bit for a later update. A
    // field the create arguments stop carrying needs its default here, or its value would count as
    // delivered.
    sent.completed = false;
    sent.completedAt.reset();
    sent.canceled = false;
    sent.canceledAt.reset();
    sent.someday = false;
    sent.somedayAt.reset();
    sent.trashedAt.reset();
    sent.sortIndexPinned.reset();
    sent.pinnedType.reset();
    sent.pinnedAt.reset();
    return sent;
}

}  // namespace

namespace TaskPushRows {

std::vector<WendrilTask> dirtyTasks(Database& db, GoalModelSupport support)
{
    // With goals present the condition reads (is_dirty = 1 OR goal_id_dirty = 1) AND ...; the
    // parentheses make the quarantine test cover both halves, since AND binds tighter than OR.
    const QString goalDirty = support == GoalModelSupport::Present ? QStringLiteral(" OR goal_id_dirty = 1") : QString();
    return Records::fetchAll<WendrilTask>(
        db, QStringLiteral("WHERE (is_dirty = 1%1) AND sync_quarantined_at IS NULL").arg(goalDirty));
}

QSet<QString> unsyncedGoalIds(Database& db)
{
    QSet<QString> ids;
    for (const QString& id : db.fetchColumn<QString>(QStringLiteral("SELECT id FROM goal WHERE is_new = 1")))
        ids.insert(id);
    return ids;
}

void settleCreate(Database& db, const WendrilTask& sent, const GoalLinkPush& link,
    const std::optional<TaskParent>& serverParent, const QString& newId, const QDateTime& now)
{
    const QString oldId = sent.id;
    WendrilTask base;
    if (std::optional<WendrilTask> current = Records::fetchByKey<WendrilTask>(db, oldId)) {
        base = std::move(*current);
    } else {
        // The row vanished while the create ran. createdState has no trashedAt, so stamping one
        // here is what puts the trash bit into the remaining fields.
        base = sent;
        if (!base.trashedAt)
            base.trashedAt = now;
    }

    // Measured on base, before the reported home is written into the new row, so adopting that
    // home does not itself count as an unsent edit.
    const TaskSyncFields remaining = TaskSyncFields::changed(createdState(sent), base);
    const bool goalSettled = GoalLinkRules::pushSettlesGoalLink(link, true, sent, base);
    const std::optional<TaskParent> home = TaskParentRules::adoptedTaskParent(serverParent, sent, base);

    WendrilTask created = base;
    created.id = newId;
    if (home) {
        created.parentableId = home->id;
        created.parentableType = home->type;
    }
    created.updatedAt.reset();
    created.syncUpdatedAt.reset();
    created.hasGoalIdKey = true;
    created.goalIdDirty = goalSettled ? false : base.goalIdDirty;
    created.isDirty = !remaining.isEmpty();
    created.isNew = false;
    created.dirtyFields = remaining;
    created.syncQuarantinedAt.reset();
    created.syncLastError.reset();

    // Deleting first keeps the row even if the backend answers with the id it already had; in the
    // other order the delete would remove what was just saved.
    Records::deleteByKey<WendrilTask>(db, oldId);
    Records::save(db, created);
    db.execute(QStringLiteral("UPDATE follow_up SET task_id = ? WHERE task_id = ?"), {newId, oldId});
    // A suggestion accepted as this task keeps pointing at it.
    db.execute(QStringLiteral("UPDATE task_suggestion SET accepted_task_id = ? WHERE accepted_task_id = ?"), {newId, oldId});
    RecurrenceOpQueue::rekeyTask(db, oldId, newId);
}

void settleUpdate(Database& db, const WendrilTask& sent, TaskSyncFields fields, const GoalLinkPush& link,
    const std::optional<TaskParent>& serverParent)
{
    const std::optional<WendrilTask> current = Records::fetchByKey<WendrilTask>(db, sent.id);
    if (!current)
        return;

    // If title and notes were sent and the title was edited meanwhile, notes still matches and
    // settles, while title stays in the remaining fields and the row stays dirty.
    const TaskSyncFields settled = TaskSyncFields::matching(sent, *current, fields);
    const bool goalIdDirty = current->goalIdDirty && !GoalLinkRules::pushSettlesGoalLink(link, false, sent, *current);

    // A move still waiting to go (held back with a repeat change, say) is
    // not answered by this reply: the home it reports is the old one, and
    // taking it would undo the move before it is sent.
    const bool homeAnswered = fields.contains(TaskSyncFields::parent)
        || !sent.pendingSyncFields().contains(TaskSyncFields::parent);
    const std::optional<TaskParent> home =
        homeAnswered ? TaskParentRules::adoptedTaskParent(serverParent, sent, *current) : std::nullopt;
    if (home) {
        // Touches the home columns alone. The settled fields were worked out from the row as it
        // was before this write, so a delivered move still clears its bit.
        db.execute(QStringLiteral("UPDATE task SET parentable_id = ?, parentable_type = ? WHERE id = ?"),
            {home->id, home->type, sent.id});
    }

    const TaskSyncFields remaining = current->pendingSyncFields().subtracting(settled);
    const bool isDirty = current->isDirty && !remaining.isEmpty();
    const TaskSyncFields dirtyFields = isDirty ? remaining : TaskSyncFields();
    if (isDirty == current->isDirty && dirtyFields == current->dirtyFields && goalIdDirty == current->goalIdDirty)
        return;
    db.execute(QStringLiteral("UPDATE task SET is_dirty = ?, dirty_fields = ?, goal_id_dirty = ? WHERE id = ?"),
        {isDirty, dirtyFields, goalIdDirty, sent.id});
}

// The dirty bits are left as they are; the row drops out of later pushes because dirtyTasks skips
// quarantined rows.
void quarantineMissingTask(Database& db, const QString& taskId, const QDateTime& now)
{
    db.execute(QStringLiteral("UPDATE task SET sync_quarantined_at = COALESCE(sync_quarantined_at, ?), "
                              "sync_last_error = ? WHERE id = ?"),
        {RowTimestamp::bound(now), QStringLiteral("not_found"), taskId});
}

std::optional<WendrilTask> fileServerCopyUnderInbox(Database& db, const QString& taskId,
    const WendrilTask& serverCopy, const QString& inboxId, const QDateTime& now, const Calendar& calendar)
{
    const std::optional<WendrilTask> local = Records::fetchByKey<WendrilTask>(db, taskId);
    if (!local)
        return std::nullopt;

    // The server's copy wins everywhere except in the fields edited here and
    // not yet sent: it lands as a pulled copy over a clean row, with the
    // local values of those fields laid over it first.
    const TaskSyncFields pendingEdits = local->pendingSyncFields();
    WendrilTask pulled = serverCopy;
    pulled.id = taskId;
    TaskSyncFields::copy(pendingEdits, *local, pulled);
    // The goal link has its own dirty flag outside TaskSyncFields, so the copy above does not
    // bring it along.
    if (local->goalIdDirty) {
        pulled.goalId = local->goalId;
        pulled.hasGoalIdKey = true;
    }
    db.execute(QStringLiteral("UPDATE task SET is_dirty = 0, dirty_fields = 0, goal_id_dirty = 0,\n"
                              "    sync_quarantined_at = NULL, sync_last_error = NULL\nWHERE id = ?"),
        {taskId});
    SyncRows::persistPulledTask(pulled, db, now, calendar);

    const bool serverFilesUnderInbox = serverCopy.parentableId == inboxId && serverCopy.parentableType == folderType;
    // With only a title edit pending, the result is title alone if the server already files the
    // task under the Inbox, else title and parent. A pending local move does not survive, as the
    // Inbox replaces its target.
    const TaskSyncFields pending = serverFilesUnderInbox ? pendingEdits.subtracting(TaskSyncFields::parent)
                                                         : (pendingEdits | TaskSyncFields::parent);
    db.execute(QStringLiteral("UPDATE task SET parentable_id = ?, parentable_type = 'Folder', is_dirty = ?, "
                              "dirty_fields = ?, goal_id_dirty = ? WHERE id = ?"),
        {inboxId, !pending.isEmpty(), pending, local->goalIdDirty, taskId});
    if (serverFilesUnderInbox)
        return std::nullopt;
    // Read again so that the caller sends, and later settles against, the row as stored, with its
    // new home and bits.
    return Records::fetchByKey<WendrilTask>(db, taskId);
}

}  // namespace TaskPushRows

}  // namespace wendril
