/*
 * Selects the local rows that a push sends and records the result once the backend has answered.
 * The deleted_at, is_new and is_dirty columns decide which of the three goal lists a row falls
 * into, and the conditions exclude one another, so no goal is in two lists at once. The settle
 * functions read the row again before they clear its mark, since it may have changed since it was
 * sent.
 */
#include "sync/GoalPushRows.h"

#include "coding/Records.h"
#include "sql/Database.h"
#include "sync/GoalLinkRules.h"

namespace wendril::GoalPushRows {

std::vector<Goal> goalsToDelete(Database& db)
{
    return Records::fetchAll<Goal>(db, QStringLiteral("WHERE deleted_at IS NOT NULL"));
}

std::vector<Goal> goalsToCreate(Database& db)
{
    return Records::fetchAll<Goal>(db, QStringLiteral("WHERE is_new = 1 AND deleted_at IS NULL"));
}

std::vector<Goal> goalsToUpdate(Database& db)
{
    // A goal that is both new and dirty is left to goalsToCreate, because the backend has no row
    // to update yet.
    return Records::fetchAll<Goal>(db, QStringLiteral("WHERE is_dirty = 1 AND is_new = 0 AND deleted_at IS NULL"));
}

void deleteLocalGoal(const QString& id, Database& db)
{
    Records::deleteByKey<Goal>(db, id);
}

void settleGoalUpdate(const Goal& sent, const Goal& server, Database& db)
{
    std::optional<Goal> row = Records::fetchByKey<Goal>(db, sent.id);
    if (!row || !sent.hasSamePushedContent(*row))
        return;
    row->isDirty = false;
    // Without the model fields in the reply, the local times stay as they are and only the dirty
    // mark is cleared.
    if (server.hasModelFields) {
        row->closedAt = server.closedAt;
        row->updatedAt = server.updatedAt;
    }
    Records::save(db, *row);
}

void markGoalForRecreation(const QString& id, Database& db)
{
    // With is_new set, the row drops out of goalsToUpdate and matches goalsToCreate, unless it is
    // deleted meanwhile.
    db.execute(QStringLiteral("UPDATE goal SET is_new = 1 WHERE id = ?"), {id});
}

std::vector<Project> projectGoalLinksToSend(Database& db)
{
    static const QString tail =
        QStringLiteral("WHERE ") + QLatin1String(Project::liveCondition) + QStringLiteral(" AND goal_id_dirty = 1 AND is_new = 0");
    return Records::fetchAll<Project>(db, tail);
}

void settleProjectGoalLink(const Project& sent, Database& db)
{
    const std::optional<Project> row = Records::fetchByKey<Project>(db, sent.id);
    if (row && GoalLinkRules::projectPushSettlesGoalLink(sent, *row))
        db.execute(QStringLiteral("UPDATE project SET goal_id_dirty = 0 WHERE id = ?"), {sent.id});
}

std::vector<GoalReview> goalReviewsToPost(Database& db)
{
    return Records::fetchAll<GoalReview>(db, QStringLiteral("WHERE is_new = 1 ORDER BY reviewed_at"));
}

}  // namespace wendril::GoalPushRows
