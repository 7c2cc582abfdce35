/*
 * Merges pulled goals, goal reviews and follow-ups into their tables, and settles local rows once
 * their push was answered. A pull leaves goals and follow-ups with unsent changes alone, while a
 * pulled review replaces the local one. Settling a goal or follow-up compares the snapshot that
 * was sent with the row as it is now, so an edit made during the push stays marked as unsent. Two
 * helpers sort backend errors into "gone" and "already there".
 */
#include "sync/SyncRows.h"

#include "api/APIError.h"
#include "coding/Records.h"
#include "sql/Database.h"
#include "sync/RowChanges.h"

namespace wendril::SyncRows {

namespace {

// Deletes, one by one, the clean synced rows of `table` the server no longer
// lists.
void removeCleanRowsMissing(const QString& table, const QSet<QString>& pulledIds, Database& db)
{
    // A table name cannot be bound as a value, so it is put into the text; the callers pass fixed
    // names. The ids must come from a complete list, because a clean row that is not named is
    // deleted.
    const std::vector<QString> ids = db.fetchColumn<QString>(
        QStringLiteral("SELECT id FROM %1 WHERE is_dirty = 0 AND is_new = 0 AND deleted_at IS NULL").arg(table));
    for (const QString& id : ids) {
        if (!pulledIds.contains(id))
            db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id});
    }
}

}  // namespace

// --- Goals ------------------------------------------------------------------

void persistPulledGoal(const Goal& pulled, Database& db)
{
    Goal merged = pulled;
    // A link to a pillar that is not stored here is dropped, on insert as well as on update.
    // Pillars therefore have to be stored before goals, or the link is missing until a later pull.
    if (merged.folderId
        && !db.fetchValue<qint64>(QStringLiteral("SELECT 1 FROM folder WHERE id = ?"), {*merged.folderId}))
        merged.folderId.reset();

    const std::optional<Goal> local = Records::fetchByKey<Goal>(db, pulled.id);
    if (!local) {
        Records::insert(db, merged);
        return;
    }
    // Unlike a project, a goal is not merged field by field: one unsent change keeps the whole
    // local row.
    if (local->isDirty || local->isNew || local->deletedAt)
        return;
    if (!pulled.hasModelFields) {
        // An older backend knows only the title and pillar: the rest stays.
        merged.status = local->status;
        merged.year = local->year;
        merged.isFocus = local->isFocus;
        merged.notes = local->notes;
        merged.sortIndex = local->sortIndex;
        merged.closedAt = local->closedAt;
        merged.updatedAt = local->updatedAt;
    }
    RowChanges::update(db, *local, merged);
}

void removeGoalsMissingFromServer(const QSet<QString>& pulledIds, Database& db)
{
    removeCleanRowsMissing(QStringLiteral("goal"), pulledIds, db);
}

// Moves a goal created here to the id the server gave it. If the title was changed from "Run" to
// "Run far" while the create was under way, the row under the new id keeps "Run far" and is dirty
// but no longer new.
void rekeyCreatedGoal(const Goal& snapshot, const Goal& server, Database& db)
{
    const std::optional<Goal> current = Records::fetchByKey<Goal>(db, snapshot.id);
    if (!current)
        return;
    const bool unchanged = snapshot.hasSamePushedContent(*current);
    Goal rekeyed = current->withId(server.id);
    rekeyed.isNew = false;
    rekeyed.isDirty = !unchanged;
    rekeyed.hasModelFields = true;
    if (server.userId)
        rekeyed.userId = server.userId;
    if (server.updatedAt)
        rekeyed.updatedAt = server.updatedAt;
    // After a local edit the closing time may be part of that edit, so the server's value is taken
    // only for an unchanged row.
    if (unchanged && server.hasModelFields)
        rekeyed.closedAt = server.closedAt;
    // The delete has to come before the save: when both ids are equal, the other order would
    // remove the row just written.
    Records::deleteByKey<Goal>(db, snapshot.id);
    Records::save(db, rekeyed);
    if (server.id == snapshot.id)
        return;
    // Runs after the save, so the id these rows are given already exists in the goal table.
    for (const char* table : {"task", "project", "task_suggestion"}) {
        db.execute(QStringLiteral("UPDATE %1 SET goal_id = ? WHERE goal_id = ?").arg(QLatin1String(table)),
            {server.id, snapshot.id});
    }
}

bool isGoalNotFound(const std::exception_ptr& error)
{
    if (!error)
        return false;
    // An exception pointer can only be inspected by rethrowing it. Errors of other types count as
    // no match.
    try {
        std::rethrow_exception(error);
    } catch (const APIError& apiError) {
        // The quotes are part of the search, so only the complete JSON string matches, not a
        // longer word that contains it.
        return apiError.kind() == APIError::Kind::NotFound
            || (apiError.kind() == APIError::Kind::Unprocessable
                && apiError.body().contains(QLatin1String("\"not_found\"")));
    } catch (...) {
        return false;
    }
}

bool isAlreadyCreated(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const APIError& apiError) {
        // A conflict arrives as a server error with status 409, so kind and status are tested
        // together.
        return (apiError.kind() == APIError::Kind::ServerError && apiError.status() == 409)
            || (apiError.kind() == APIError::Kind::Unprocessable
                && apiError.body().contains(QLatin1String("\"already_exists\"")));
    } catch (...) {
        return false;
    }
}

// --- Goal reviews -----------------------------------------------------------

void persistPulledGoalReview(const GoalReview& pulled, Database& db)
{
    GoalReview row{pulled.id, pulled.reviewedAt, false};
    const std::optional<GoalReview> local = Records::fetchByKey<GoalReview>(db, pulled.id);
    if (!local) {
        Records::insert(db, row);
        return;
    }
    // The pulled review wins, also over a local unsent mark.
    RowChanges::update(db, *local, row);
}

void settleGoalReviewPush(const GoalReview& local, const std::optional<GoalReview>& server, Database& db)
{
    // A review deleted in the meantime is not brought back by the reply.
    if (!Records::fetchByKey<GoalReview>(db, local.id))
        return;
    if (!server || server->id == local.id) {
        db.execute(QStringLiteral("UPDATE goal_review SET is_new = 0 WHERE id = ?"), {local.id});
        return;
    }
    // The server answered with a review under another id, so the local row is replaced, not kept
    // beside it.
    Records::deleteByKey<GoalReview>(db, local.id);
    Records::save(db, GoalReview{server->id, server->reviewedAt, false});
}

// --- Follow-ups -------------------------------------------------------------

void persistPulledFollowUp(const FollowUp& pulled, Database& db)
{
    FollowUp merged = pulled;
    merged.isDirty = false;
    merged.isNew = false;
    merged.deletedAt.reset();

    const std::optional<FollowUp> local = Records::fetchByKey<FollowUp>(db, pulled.id);
    // The match goes by task because the two copies have different ids. If a task has two such
    // unsent rows, both are removed and the pulled one takes their place.
    if (!local) {
        // One opened here from a title marker and never pushed: the server's
        // copy stands for it.
        const std::vector<QString> parsed = db.fetchColumn<QString>(
            QStringLiteral("SELECT id FROM follow_up WHERE deleted_at IS NULL AND task_id = ? AND is_new = 1 "
                           "AND created_by_parse = 1"),
            {pulled.taskId});
        for (const QString& id : parsed)
            Records::deleteByKey<FollowUp>(db, id);
        merged.createdByParse = false;
        Records::insert(db, merged);
        return;
    }
    if (local->isDirty || local->isNew || local->deletedAt)
        return;
    // How the row came about is known only locally, so the pulled value is not used.
    merged.createdByParse = local->createdByParse;
    RowChanges::update(db, *local, merged);
}

void removeFollowUpsMissingFromServer(const QSet<QString>& pulledIds, Database& db)
{
    removeCleanRowsMissing(QStringLiteral("follow_up"), pulledIds, db);
}

// The row keeps its id here. Without a server copy only the marks are settled; after an edit
// during the push the row stays dirty and takes nothing from the reply.
void settleFollowUpPush(const FollowUp& snapshot, const std::optional<FollowUp>& server, Database& db)
{
    std::optional<FollowUp> row = Records::fetchByKey<FollowUp>(db, snapshot.id);
    if (!row)
        return;
    const bool unchanged = snapshot.hasSamePushedContent(*row);
    row->isNew = false;
    row->isDirty = !unchanged;
    if (unchanged && server) {
        if (server->userId)
            row->userId = server->userId;
        if (server->updatedAt)
            row->updatedAt = server->updatedAt;
    }
    Records::save(db, *row);
}

bool followUpWaitsForTask(const FollowUp& followUp, const QSet<QString>& pendingTaskIds)
{
    return pendingTaskIds.contains(followUp.taskId);
}

}  // namespace wendril::SyncRows
