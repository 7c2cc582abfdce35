/*
 * Changes a task's completion, cancellation, trash time, Someday state or goal link by handing
 * `write` a small mutation of the task. A mutation that returns early leaves the task as it was,
 * and one that throws refuses the change. Setting completed clears canceled and the other way
 * round, so these writes do not leave a task with both. Goal links are checked against the goal's
 * row before `write` is called. Times come from the origin's `now`, so all stamps of one write
 * agree.
 */
#include "writes/TaskStateWrites.h"

#include "brief/BriefGoalLink.h"
#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "models/Goal.h"
#include "models/ScheduleChangeDetails.h"
#include "sql/Database.h"

#include <QJsonObject>
#include <QSet>


namespace wendril::TaskWrites {

namespace {

// Whether a goal can have tasks linked to it, with the sentences the
// assistant's tools also give for a bad goal id.
std::optional<QString> goalLinkRejection(const QString& goalId, const std::optional<Goal>& goal)
{
    // The order decides the sentence: a goal that is both deleted and closed is reported as not
    // found.
    if (!goal || goal->deletedAt)
        return QStringLiteral("No goal found with id %1. Call list_goals for valid ids.").arg(goalId);
    // Id and status are filled in by one `arg` call, so a marker such as "%2" inside the id is not
    // replaced by the status.
    if (!goal->isOpen())
        return QStringLiteral("Goal %1 is %2. Only an open goal can have tasks linked to it.")
            .arg(goalId, GoalStatuses::rawValue(goal->status));
    if (goal->isBlank())
        return QStringLiteral("Goal %1 has no title yet.").arg(goalId);
    return std::nullopt;
}

void throwIfGoalCannotBeLinked(Database& db, const QString& goalId)
{
    const std::optional<Goal> goal = Records::fetchByKey<Goal>(db, goalId);
    if (const std::optional<QString> sentence = goalLinkRejection(goalId, goal)) {
        // Repeats the first test of `goalLinkRejection` to choose the error kind; the two must
        // stay in step, or a missing goal would be thrown as a refusal.
        if (!goal || goal->deletedAt)
            throw WriteError::notFound(*sentence);
        throw WriteError::refused(*sentence);
    }
}

Change linkGoal(Database& db, const QString& id, const std::optional<QString>& goalId, const WriteOrigin& origin)
{
    if (goalId)
        throwIfGoalCannotBeLinked(db, *goalId);
    // No action and no details are passed, as a goal link keeps no history row.
    return write(db, id, TaskHome::Field::Plan, std::nullopt, {}, origin, [&](WendrilTask& task) {
        // An equal link returns before the mark is set, so it causes no push. Unlinking does set
        // the mark, since the removal has to be pushed too.
        if (task.goalId == goalId)
            return;
        task.goalId = goalId;
        task.goalIdDirty = true;
    });
}

}  // namespace

Change setCompleted(Database& db, const QString& id, bool completed, const WriteOrigin& origin)
{
    const QString& action = completed ? ActivityLog::Action::completed : ActivityLog::Action::uncompleted;
    return write(db, id, TaskHome::Field::Complete, action, {}, origin, [&](WendrilTask& task) {
        // Reopening has no note check and leaves the canceled fields alone.
        if (!completed) {
            task.completed = false;
            task.completedAt.reset();
            return;
        }
        // Checked before the note refusal: a note that is somehow completed
        // already is left alone rather than refused.
        if (task.completed)
            return;
        if (task.isNote())
            throw WriteError::refused(noteCantComplete);
        task.completed = true;
        task.completedAt = origin.now;
        task.canceled = false;
        task.canceledAt.reset();
    });
}

Change setCanceled(Database& db, const QString& id, bool canceled, const WriteOrigin& origin)
{
    const QString& action = canceled ? ActivityLog::Action::canceled : ActivityLog::Action::uncanceled;
    // The two directions are put to the task's home as different fields, while `setCompleted` uses
    // one field for both.
    const TaskHome::Field field = canceled ? TaskHome::Field::Cancel : TaskHome::Field::Uncancel;
    return write(db, id, field, action, {}, origin, [&](WendrilTask& task) {
        if (!canceled) {
            task.canceled = false;
            task.canceledAt.reset();
            return;
        }
        // Comes before the note check, as in `setCompleted`, and keeps the first cancel time when
        // the call is repeated.
        if (task.canceled)
            return;
        if (task.isNote())
            throw WriteError::refused(noteCantDrop);
        task.canceled = true;
        task.canceledAt = origin.now;
        task.completed = false;
        task.completedAt.reset();
    });
}

Change trash(Database& db, const QString& id, const WriteOrigin& origin)
{
    return write(db, id, TaskHome::Field::Trash, ActivityLog::Action::deleted, {}, origin,
        [&](WendrilTask& task) {
            if (!task.trashedAt)
                task.trashedAt = origin.now;
        });
}

Change restoreFromTrash(Database& db, const QString& id, const WriteOrigin& origin)
{
    return write(db, id, TaskHome::Field::Trash, ActivityLog::Action::restored, {}, origin,
        [](WendrilTask& task) { task.trashedAt.reset(); });
}

Change moveToSomeday(Database& db, const QString& id, const std::optional<QString>& source, const WriteOrigin& origin)
{
    // The day comes from `before`, because the mutation has already cleared it in the other
    // version.
    const Details details = [source](const WendrilTask& before, const WendrilTask&) -> std::optional<QString> {
        QJsonObject extra{{QStringLiteral("someday"), true}};
        if (source)
            extra.insert(QStringLiteral("source"), *source);
        return ScheduleChangeDetails::json(before.plannedAt, std::nullopt, extra);
    };
    return write(db, id, TaskHome::Field::Plan, ActivityLog::Action::somedayToggled, details, origin,
        [&](WendrilTask& task) {
            // Checked first here, so even a note that already has the Someday flag is refused.
            if (task.isNote())
                throw WriteError::refused(noteHasNoPlan);
            // A task already in Someday keeps its first time, but the plan fields below are
            // cleared in either case, so a leftover planned day goes as well.
            if (!task.someday) {
                task.someday = true;
                task.somedayAt = origin.now;
            }
            task.plannedAt.reset();
            task.pinnedType.reset();
            task.sortIndexPinned.reset();
            task.pinnedAt.reset();
        });
}

Change setGoal(Database& db, const QString& id, const std::optional<QString>& goalId, const WriteOrigin& origin)
{
    return linkGoal(db, id, goalId, origin);
}

Change linkGoalIfUnset(Database& db, const QString& id, const std::optional<QString>& goalId, const WriteOrigin& origin)
{
    const WendrilTask task = fetch(db, id);
    const std::optional<QString> goal = BriefGoalLink::goalToLink(db, task, goalId);
    // Nothing to link gives an unchanged result. Otherwise `linkGoal` checks the goal once more
    // before it writes.
    if (!goal)
        return Change{task, task, false, std::nullopt, std::nullopt};
    return linkGoal(db, id, goal, origin);
}

qsizetype notRestoredCount(Database& db, const QStringList& ids)
{
    // Repeats must go, because `COUNT(*)` counts each row once. For the ids a, a and b with only a
    // restored, there are 2 distinct ids and 1 row counted, so the result is 1; with the repeat
    // kept it would be 2.
    const QSet<QString> distinct(ids.begin(), ids.end());
    if (distinct.isEmpty())
        return 0;
    // One bound placeholder per id; only the count of marks is built here.
    QStringList marks;
    Arguments arguments;
    // Mark and argument are added in the same pass, so their numbers always match.
    for (const QString& id : distinct) {
        marks << QStringLiteral("?");
        arguments.push_back(id);
    }
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM task WHERE id IN (%1) AND trashed_at IS NULL")
                            .arg(marks.join(QLatin1String(", ")));
    const qint64 restored = db.fetchValue<qint64>(sql, arguments).value_or(0);
    // An id without a row is not counted by the query, so the subtraction puts it with those still
    // in Trash.
    return distinct.size() - qsizetype(restored);
}

}  // namespace wendril::TaskWrites
