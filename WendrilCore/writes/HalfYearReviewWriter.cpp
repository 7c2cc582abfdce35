#include "writes/HalfYearReviewWriter.h"

#include "coding/Records.h"
#include "database/TaskRequests.h"
#include "goals/GoalQueries.h"
#include "models/ActivityLog.h"
#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "writes/FolderProjectWrites.h"
#include "writes/WaitingMarkers.h"

#include <variant>

namespace wendril::HalfYearReviewWriter {

namespace {

// The stored id of the live pillar, or none when it has been deleted since
// the review read it. Writing a vanished pillar's id would break the goal's
// link to the pillar table and lose the whole review with it.
std::optional<QString> livePillarId(Database& db, const QString& pillarId)
{
    try {
        return FolderProjectWrites::liveFolder(db, pillarId).id;
    } catch (const FolderProjectWrites::WriteError& error) {
        if (error.kind() == FolderProjectWrites::WriteError::Kind::NotFound)
            return std::nullopt;
        throw;
    }
}

// The change with a vanished pillar left out, so the goal keeps its own.
GoalChange withLivePillar(Database& db, GoalChange change)
{
    if (change.folderId && *change.folderId) {
        if (std::optional<QString> live = livePillarId(db, **change.folderId))
            change.folderId = std::optional<QString>(*live);
        else
            change.folderId.reset();
    }
    return change;
}

void writeUpdate(const HalfYearReview::GoalUpdate& update, const QDateTime& reviewedAt, Database& db, Outcome& outcome)
{
    const std::optional<Goal> before = Records::fetchByKey<Goal>(db, update.goalId);
    if (!before || before->isTombstoned())
        return;

    const GoalChange change = withLivePillar(db, update.change);
    const std::vector<Goal> liveGoals = GoalQueries::live(db);
    std::variant<Goal, GoalRuleError> applied = GoalRules::apply(change, *before, liveGoals, reviewedAt);
    const GoalRuleError* refusal = std::get_if<GoalRuleError>(&applied);
    if (refusal && *refusal == GoalRuleError::FocusLimitReached) {
        // Focus goals outside the review can still fill the limit: the rest
        // of the change stands, the star does not.
        GoalChange unstarred = change;
        unstarred.isFocus.reset();
        applied = GoalRules::apply(unstarred, *before, liveGoals, reviewedAt);
        if (std::holds_alternative<Goal>(applied))
            outcome.refusedStars.push_back(before->id);
    }
    if (!std::holds_alternative<Goal>(applied))
        return;

    Goal after = std::get<Goal>(std::move(applied));
    if (after == *before)
        return;
    after.isDirty = true;
    Records::update(db, after);
}

void writeCreate(const HalfYearReview::GoalCreate& create, qint64 position, const QDateTime& reviewedAt,
    const std::optional<QString>& userId, const std::function<QString()>& newId, Database& db, Outcome& outcome)
{
    Goal goal;
    goal.id = newId();
    goal.userId = userId;
    if (create.folderId)
        goal.folderId = livePillarId(db, *create.folderId);
    goal.description = create.title;
    goal.status = GoalStatus::Open;
    goal.year = create.year;
    // One millisecond apart, so the new goals sort by creation time in the
    // order the review listed them.
    goal.createdAt = reviewedAt.addMSecs(position);
    goal.isDirty = true;
    goal.isNew = true;
    goal.hasModelFields = true;

    if (create.isFocus) {
        // Stars given earlier in this write count against the limit.
        if (GoalRules::focusRejection(goal, GoalQueries::live(db)))
            outcome.refusedStars.push_back(goal.id);
        else
            goal.isFocus = true;
    }
    Records::insert(db, goal);
    outcome.goalIds[create.key] = goal.id;
}

void writeNextStep(const HalfYearReview::NextStep& step, const std::optional<TaskRequests::InboxParentable>& inbox,
    const QDateTime& reviewedAt, const std::function<QString()>& newId, const Calendar& calendar, Database& db,
    Outcome& outcome)
{
    const auto created = outcome.goalIds.find(step.goalKey);
    const QString goalId = created != outcome.goalIds.end() ? created->second : step.goalKey;
    const std::optional<Goal> goal = Records::fetchByKey<Goal>(db, goalId);
    if (!goal || goal->isTombstoned()) {
        outcome.skippedSteps.push_back(step.goalKey);
        return;
    }

    WendrilTask task;
    task.id = newId();
    task.title = step.title;
    if (inbox) {
        task.parentableId = inbox->id;
        task.parentableType = inbox->type;
    }
    task.goalId = goalId;
    task.hasGoalIdKey = true;
    task.goalIdDirty = true;
    task.createdAt = reviewedAt;
    task.isDirty = true;
    // A new row is pushed whole, so it needs no dirty fields.
    task.isNew = true;
    Records::insert(db, task);

    // A waiting marker in the step opens its follow-up at once. A database
    // that predates follow-ups has nothing to keep in step.
    if (db.tableExists(QStringLiteral("follow_up")))
        WaitingMarkerLink::titleChanged(db, task.id, std::nullopt, task.title, reviewedAt, calendar);

    Records::insert(db, ActivityLog::makeLocal(task.id, ActivityLog::Action::created, ActivityLog::Actor::user,
                            ActivityLog::Context::manual, std::nullopt, reviewedAt));
    outcome.taskIds.push_back(task.id);
}

}  // namespace

Outcome write(const HalfYearReview::Plan& plan, const QDateTime& reviewedAt, const std::optional<QString>& userId,
    const QString& reviewId, const std::function<QString()>& newId, const Calendar& calendar, Database& db)
{
    Outcome outcome;
    outcome.reviewId = reviewId;

    for (const HalfYearReview::GoalUpdate& update : HalfYearReview::writeOrder(plan.updates))
        writeUpdate(update, reviewedAt, db, outcome);

    for (size_t i = 0; i < plan.creates.size(); ++i)
        writeCreate(plan.creates[i], qint64(i), reviewedAt, userId, newId, db, outcome);

    const std::optional<TaskRequests::InboxParentable> inbox = TaskRequests::resolveInboxParentable(db);
    for (const HalfYearReview::NextStep& step : plan.nextSteps)
        writeNextStep(step, inbox, reviewedAt, newId, calendar, db, outcome);

    Records::insert(db, GoalReview{reviewId, reviewedAt, true});
    return outcome;
}

}  // namespace wendril::HalfYearReviewWriter
