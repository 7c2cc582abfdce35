/*
 * Deletes blank or long-trashed tasks that were never sent, and gives homeless rows an Inbox
 * parent, through SQL run on the caller's database handle. One condition text describes an
 * abandoned draft; the bulk discard uses it as it is, while the single discard uses a narrower
 * form and then falls back to comparing the stored row with its first copy. The homeless rows are
 * split in two: those whose home the backend can tell are only listed, and the rest are updated in
 * one statement. No state is kept between calls except the condition texts, which are built once.
 */
#include "writes/TaskDrafts.h"

#include "coding/Records.h"
#include "models/Folder.h"
#include "sql/Database.h"
#include "sql/SqlText.h"
#include "sql/SqlTraits.h"
#include "writes/TaskUndoSnapshot.h"

#include <QSet>

namespace wendril::TaskDrafts {

namespace {

// The Inbox-like names as SQL text literals: 'Inbox'.
QString inboxNameLiterals()
{
    QStringList literals;
    // Taken by value because replace edits the string in place. Doubling each apostrophe keeps a
    // name inside its literal: Bob's becomes 'Bob''s'.
    for (QString name : Folder::inboxLikeNames())
        literals.append(QLatin1Char('\'') + name.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''));
    return literals.join(QStringLiteral(", "));
}

// An abandoned blank draft, over table "task", wherever it was placed.
// SQLite's TRIM takes only the four characters named here, so a title of a
// no-break space is not blank to this condition (the per-draft discard's own
// test trims more).
const QString& abandonedDraftSQL()
{
    static const QString blanks = QStringLiteral("' ' || char(9) || char(10) || char(13)");
    // COALESCE matters for the notes: TRIM of NULL is NULL, which never equals '', so a draft
    // without notes would otherwise not match.
    static const QString sql = QStringLiteral("is_new = 1\nAND TRIM(title, ") + blanks
        + QStringLiteral(") = ''\nAND TRIM(COALESCE(description, ''), ") + blanks
        + QStringLiteral(") = ''\n"
                         "AND goal_id IS NULL\n"
                         "AND due_at IS NULL\n"
                         "AND someday = 0\n"
                         "AND recurrence_rule_id IS NULL\n"
                         "AND (parentable_id IS NULL OR TRIM(parentable_id) = ''\n"
                         "     OR (parentable_type = 'Folder' AND parentable_id IN (SELECT id FROM folder WHERE name IN (")
        + inboxNameLiterals()
        + QStringLiteral("))))\n"
                         "AND NOT EXISTS (SELECT 1 FROM follow_up\n"
                         "                WHERE follow_up.task_id = task.id AND follow_up.state = 'open' "
                         "AND follow_up.deleted_at IS NULL)");
    return sql;
}

// The same, for a draft on no day: one that was placed goes as its editor
// closes only when nothing changed since it was made.
const QString& unplacedAbandonedDraftSQL()
{
    static const QString sql = abandonedDraftSQL() + QStringLiteral("\nAND pinned_type IS NULL\nAND planned_at IS NULL");
    return sql;
}

bool isBlank(const std::optional<QString>& text)
{
    // trimmed also strips Unicode spaces, so notes holding just a no-break space are blank here
    // though not to the SQL condition.
    return !text || text->trimmed().isEmpty();
}

// Whether the stored row is still just as it was made: never sent, blank,
// without a repeat rule, with every field an action changes as it was, and
// with no open follow-up.
bool isUntouchedSinceMade(Database& db, const WendrilTask& asMade)
{
    const std::optional<WendrilTask> stored = Records::fetchByKey<WendrilTask>(db, asMade.id);
    if (!stored || !stored->isNew || !stored->hasBlankTitle() || !isBlank(stored->description))
        return false;
    if (stored->recurrenceRuleId)
        return false;
    // A placement given at creation is in both snapshots and so does not count as a change; one
    // made later does.
    if (TaskUndoSnapshot(*stored) != TaskUndoSnapshot(asMade))
        return false;
    const qint64 openFollowUps = db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM follow_up WHERE task_id = ? "
                                                                      "AND state = 'open' AND deleted_at IS NULL"),
                                      {asMade.id})
                                     .value_or(0);
    return openFollowUps == 0;
}

}  // namespace

qint64 discardAbandonedDrafts(Database& db, const QDateTime& createdBefore)
{
    const SqlValue cutoff = RowTimestamp::bound(createdBefore);
    // The follow-ups are found through their task rows, so they must go while those rows still
    // exist. Removing them cannot alter which tasks match next, since a matching task has no open
    // follow-up.
    db.execute(QStringLiteral("DELETE FROM follow_up WHERE task_id IN (SELECT id FROM task WHERE ") + abandonedDraftSQL()
            + QStringLiteral(" AND created_at < ?)"),
        {cutoff});
    db.execute(QStringLiteral("DELETE FROM task WHERE ") + abandonedDraftSQL() + QStringLiteral(" AND created_at < ?"),
        {cutoff});
    // Counts the rows of the last statement alone, so deleted follow-ups are not included.
    return db.changes();
}

bool discardIfAbandonedDraft(Database& db, const QString& id, const std::optional<WendrilTask>& asMade)
{
    db.execute(QStringLiteral("DELETE FROM follow_up WHERE task_id = ? AND task_id IN (SELECT id FROM task WHERE ")
            + unplacedAbandonedDraftSQL() + QStringLiteral(")"),
        {id});
    db.execute(QStringLiteral("DELETE FROM task WHERE id = ? AND ") + unplacedAbandonedDraftSQL(), {id});
    if (db.changes() > 0)
        return true;
    // Reached when the SQL condition did not match, for example for a draft made with a day
    // already set. Without a first copy of this same task there is nothing to compare, and the row
    // stays.
    if (!asMade || asMade->id != id || !isUntouchedSinceMade(db, *asMade))
        return false;
    db.execute(QStringLiteral("DELETE FROM follow_up WHERE task_id = ?"), {id});
    Records::deleteByKey<WendrilTask>(db, id);
    return true;
}

void purgeDeadLitter(Database& db, const QDateTime& now)
{
    // With an age of 600 seconds, a call at 12:10:00 has its cutoff at 12:00:00: a task trashed at
    // 11:59:59 goes, one trashed at exactly 12:00:00 stays.
    const SqlValue cutoff = RowTimestamp::bound(now.addSecs(-deadLitterAge));
    db.execute(QStringLiteral("DELETE FROM follow_up\nWHERE task_id IN (SELECT id FROM task WHERE is_new = 1 AND "
                              "trashed_at IS NOT NULL AND trashed_at < ?)"),
        {cutoff});
    db.execute(QStringLiteral("DELETE FROM task\nWHERE is_new = 1 AND trashed_at IS NOT NULL AND trashed_at < ?"),
        {cutoff});
}

QStringList blankParentRowsOnServer(Database& db)
{
    // The 'x' stands in for NULL so that an absent home does not pass as a blank one: a dirty row
    // with '' or spaces is listed, while one with NULL is listed only if quarantined.
    const std::vector<QString> ids = db.fetchColumn<QString>(
        QStringLiteral("SELECT id FROM task\nWHERE is_new = 0\n  AND (is_dirty = 1 OR sync_quarantined_at IS NOT NULL)\n"
                       "  AND (parentable_id IS NULL OR TRIM(parentable_id) = '')\n"
                       "  AND (TRIM(COALESCE(parentable_id, 'x')) = '' OR sync_quarantined_at IS NOT NULL)"));
    return QStringList(ids.begin(), ids.end());
}

QStringList fileBlankParentsUnderInbox(Database& db)
{
    const std::optional<QString> inboxId = inboxFolderId(db);
    if (!inboxId)
        return {};
    // Must be read before the update below, which clears the quarantine and fills the parent that
    // this query looks at.
    const QStringList repaired = blankParentRowsOnServer(db);
    const QSet<QString> onServer(repaired.begin(), repaired.end());
    QStringList kept;
    for (const QString& id : db.fetchColumn<QString>(
             QStringLiteral("SELECT id FROM task\nWHERE (is_dirty = 1 OR sync_quarantined_at IS NOT NULL)\n"
                            "  AND (parentable_id IS NULL OR TRIM(parentable_id) = '')"))) {
        if (!onServer.contains(id))
            kept.append(id);
    }
    if (kept.isEmpty())
        return {};
    // The ids travel as one JSON array, so the statement has the same two parameters however many
    // rows are filed.
    db.execute(QStringLiteral("UPDATE task SET parentable_id = ?, parentable_type = 'Folder',\n    ")
            + WendrilTask::markingSQL(TaskSyncFields::parent)
            + QStringLiteral(", is_dirty = 1,\n    sync_quarantined_at = NULL, sync_last_error = NULL\n"
                             "WHERE id IN (SELECT value FROM json_each(?))"),
        {*inboxId, SqlText::jsonArray(kept)});
    return kept;
}

std::optional<QString> inboxFolderId(Database& db)
{
    const QStringList& names = Folder::inboxLikeNames();
    return db.fetchValue<QString>(QStringLiteral("SELECT id FROM folder\n"
                                                 "WHERE deleted_at IS NULL AND is_new = 0\n"
                                                 "  AND name IN (SELECT value FROM json_each(?))\n"
                                                 "ORDER BY sort_index ASC, created_at ASC\n"
                                                 "LIMIT 1"),
        {SqlText::jsonArray(names)});
}

}  // namespace wendril::TaskDrafts
