/*
 * Creates, edits and softly deletes goals on the database handle the caller passes in, and throws
 * a WriteError when it refuses. Edits and deletions start from liveGoal, which turns an unknown or
 * deleted id into a refusal. A pillar id goes through livePillarId first, so the goal stores the
 * id as the database holds it. GoalRules decides on status and stars before the row is inserted or
 * updated.
 */
#include "writes/GoalWrites.h"

#include "coding/Records.h"
#include "goals/GoalQueries.h"
#include "writes/FolderProjectWrites.h"

namespace wendril::GoalWrites {

// Private, so errors are built by the factories in the header; rule() is the one that passes
// Kind::Rule, and it sets the ruleError that is dereferenced below.
WriteError::WriteError(Kind kind, QString pillarId, std::optional<GoalRuleError> ruleError)
    : kind_(kind), pillarId_(std::move(pillarId)), ruleError_(ruleError)
{
    switch (kind_) {
    case Kind::PillarNotFound:
        reason_ = QStringLiteral("No pillar with id %1.").arg(pillarId_);
        break;
    case Kind::Rule:
        reason_ = GoalRules::reason(*ruleError_);
        break;
    case Kind::NotFound:
        reason_ = notFoundReason;
        break;
    }
    // what() returns a pointer into these bytes, so they are kept as a member; a temporary from
    // toUtf8() would leave that pointer dangling.
    utf8_ = reason_.toUtf8();
}

QString WriteError::code() const
{
    return kind_ == Kind::Rule ? QStringLiteral("validation") : QStringLiteral("not_found");
}

namespace {

// The stored id of the live pillar the caller named (a UUID may come in
// upper case); any failure of the lookup is the caller's unknown id.
QString livePillarId(Database& db, const QString& pillarId)
{
    try {
        return FolderProjectWrites::liveFolder(db, pillarId).id;
    } catch (...) {
        throw WriteError::pillarNotFound(pillarId);
    }
}

}  // namespace

Goal liveGoal(Database& db, const QString& id)
{
    if (id.isEmpty())
        throw WriteError::notFound();
    std::optional<Goal> goal = Records::fetchByKey<Goal>(db, id);
    if (!goal || goal->deletedAt)
        throw WriteError::notFound();
    return *goal;
}

Goal create(Database& db, const QString& description, const std::optional<QString>& folderId, GoalStatus status,
    std::optional<qint64> year, bool isFocus, const std::optional<QString>& notes, std::optional<double> sortIndex,
    const std::optional<QString>& userId, const QString& id, const QDateTime& now)
{
    const QString title = description.trimmed();
    if (title.isEmpty())
        throw WriteError::rule(GoalRuleError::BlankDescription);

    Goal goal;
    goal.id = id;
    goal.userId = userId;
    if (folderId)
        goal.folderId = livePillarId(db, *folderId);
    goal.description = title;
    goal.status = GoalStatus::Open;
    goal.year = year;
    goal.notes = notes;
    goal.sortIndex = sortIndex;
    goal.isFocus = false;
    goal.createdAt = now;
    goal.isDirty = true;
    goal.isNew = true;
    goal.hasModelFields = true;
    // The status comes first, so a closed goal can never be starred.
    if (status != GoalStatus::Open)
        goal = GoalRules::settingStatus(status, goal, now);

    if (isFocus) {
        // Checked while the goal is still unstarred and not yet stored, so a refusal throws before
        // any row exists.
        if (std::optional<GoalRuleError> refusal = GoalRules::focusRejection(goal, GoalQueries::live(db)))
            throw WriteError::rule(*refusal);
        goal.isFocus = true;
    }
    Records::insert(db, goal);
    return goal;
}

Change update(Database& db, const QString& id, const GoalChange& change, const QDateTime& now)
{
    const Goal before = liveGoal(db, id);

    GoalChange checked = change;
    // The outer optional says whether the edit touches the pillar, the inner one holds the id.
    // Only a real id is looked up; an empty inner value goes to the rules as it is.
    if (change.folderId && *change.folderId)
        checked.folderId = std::optional<QString>(livePillarId(db, **change.folderId));

    const std::vector<Goal> liveGoals = GoalQueries::live(db);
    std::variant<Goal, GoalRuleError> applied = GoalRules::apply(checked, before, liveGoals, now);
    if (const GoalRuleError* refusal = std::get_if<GoalRuleError>(&applied))
        throw WriteError::rule(*refusal);

    Goal after = std::get<Goal>(std::move(applied));
    // Compared before the dirty mark is set; otherwise an edit that changes nothing would still
    // make a clean goal look changed.
    if (after == before)
        return Change{before, before, false};
    after.isDirty = true;
    Records::update(db, after);
    return Change{before, after, true};
}

Goal remove(Database& db, const QString& id, const QDateTime& now)
{
    Goal goal = liveGoal(db, id);
    goal.deletedAt = now;
    goal.isDirty = true;
    Records::update(db, goal);
    db.execute(QStringLiteral("UPDATE task SET goal_id = NULL, goal_id_dirty = 1 WHERE goal_id = ?"), {goal.id});
    // Projects carry their own goal-link mark, so the push sends the cleared
    // link instead of leaving the backend pointing at a deleted goal.
    db.execute(QStringLiteral("UPDATE project SET goal_id = NULL, goal_id_dirty = 1 WHERE goal_id = ?"), {goal.id});
    return goal;
}

}  // namespace wendril::GoalWrites
