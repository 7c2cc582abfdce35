/*
 * Reads follow-ups through a request that is refined step by step and runs only on a fetch. Most
 * reads start from `live`, which drops deleted rows, and `openRequest`, which adds the open state
 * and a latest-first order. That order decides which follow-up stands for a task that has several
 * open, so `open` and `openByTaskId` both rely on it.
 */
#include "database/FollowUpQueries.h"

#include "coding/Records.h"
#include "database/TaskRequests.h"

namespace wendril {

FollowUpRequest FollowUpRequest::filter(const QString& condition, const Arguments& values) const
{
    // Works on a copy, so a shared starting request stays as it was. Values are appended in the
    // same order as conditions, which keeps each one at its own placeholder.
    FollowUpRequest refined = *this;
    refined.conditions << condition;
    refined.arguments.insert(refined.arguments.end(), values.begin(), values.end());
    return refined;
}

FollowUpRequest FollowUpRequest::orderedBy(const QString& orderBy) const
{
    // Replaces any earlier order instead of adding to it.
    FollowUpRequest refined = *this;
    refined.order = orderBy;
    return refined;
}

QString FollowUpRequest::tail() const
{
    QString sql;
    // Each condition gets its own brackets, so an OR inside one cannot loosen the others.
    if (!conditions.isEmpty())
        sql = QStringLiteral("WHERE (") + conditions.join(QLatin1String(") AND (")) + QLatin1Char(')');
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

std::vector<FollowUp> FollowUpRequest::fetchAll(Database& db) const
{
    return Records::fetchAll<FollowUp>(db, tail(), arguments);
}

std::optional<FollowUp> FollowUpRequest::fetchOne(Database& db) const
{
    return Records::fetchOne<FollowUp>(db, tail() + QStringLiteral(" LIMIT 1"), arguments);
}

namespace FollowUpQueries {

const QString& waitingTaskIdsSQL()
{
    // The state is written into the text, so the query has no placeholder and can sit inside
    // another statement without adding arguments.
    static const QString sql = QStringLiteral("SELECT task_id FROM follow_up\nWHERE state = '")
        + FollowUpStates::rawValue(FollowUpState::Open) + QStringLiteral("' AND deleted_at IS NULL");
    return sql;
}

namespace {

const QString latestFirst = QStringLiteral("follow_up_on DESC, created_at DESC");

// The follow-up's task still counts for the waiting list: not trashed,
// completed, canceled or archived (Someday tasks and notes count). Asked of
// each follow-up's own task, so the read is as long as the follow-ups, not
// as the open tasks.
QString liveTaskCondition()
{
    // Inside the subquery, unqualified column names resolve to `task` first. A follow-up whose
    // task row is missing fails the test too.
    return QStringLiteral(
        "EXISTS (SELECT 1 FROM task WHERE task.id = follow_up.task_id\n"
        "        AND trashed_at IS NULL AND completed = 0 AND canceled = 0 AND archived = 0)");
}

}  // namespace

FollowUpRequest live()
{
    return FollowUpRequest{}.filter(QStringLiteral("deleted_at IS NULL"));
}

FollowUpRequest openRequest()
{
    return live()
        .filter(QStringLiteral("state = ?"), {FollowUpStates::rawValue(FollowUpState::Open)})
        .orderedBy(latestFirst);
}

std::optional<FollowUp> open(Database& db, const QString& taskId)
{
    return openRequest().filter(QStringLiteral("task_id = ?"), {taskId}).fetchOne(db);
}

QHash<QString, FollowUp> openByTaskId(Database& db)
{
    QHash<QString, FollowUp> byTask;
    // Rows come latest first, so the first one seen for a task is kept: of follow-ups for 5 and 9
    // March, the one for 9 March stays, as in `open`.
    for (FollowUp& followUp : openRequest().fetchAll(db)) {
        if (!byTask.contains(followUp.taskId))
            byTask.insert(followUp.taskId, std::move(followUp));
    }
    return byTask;
}

QSet<QString> waitingTaskIds(Database& db)
{
    QSet<QString> ids;
    for (const QString& id : db.fetchColumn<QString>(waitingTaskIdsSQL()))
        ids.insert(id);
    return ids;
}

std::vector<FollowUp> dueRows(Database& db, const QString& day)
{
    // The day itself counts as due. The later `orderedBy` overrides the latest-first order, so the
    // longest overdue comes first.
    return openRequest()
        .filter(QStringLiteral("follow_up_on <= ?"), {day})
        .filter(liveTaskCondition())
        .orderedBy(QStringLiteral("follow_up_on ASC, created_at ASC"))
        .fetchAll(db);
}

std::vector<WaitingEntry> waitingEntries(Database& db)
{
    const std::vector<FollowUp> followUps = openRequest().filter(liveTaskCondition()).fetchAll(db);
    if (followUps.empty())
        return {};
    // All tasks in one read, whatever their number: the ids go in as one
    // JSON array argument.
    QStringList ids;
    for (const FollowUp& followUp : followUps)
        ids.append(followUp.taskId);
    QHash<QString, WendrilTask> tasks;
    for (WendrilTask& task : TaskRequests::tasksWithIds(db, ids))
        tasks.insert(task.id, std::move(task));

    std::vector<WaitingEntry> entries;
    // The hash has no order of its own, so walking the follow-ups keeps the list latest first. A
    // task with two open follow-ups gives two entries, which is why the task is copied and not
    // moved out.
    for (const FollowUp& followUp : followUps) {
        const auto task = tasks.constFind(followUp.taskId);
        if (task != tasks.constEnd())
            entries.push_back(WaitingEntry{followUp, task->title, *task});
    }
    return entries;
}

QStringList personHistory(Database& db, int limit)
{
    // Starts from `live`, not `openRequest`, so follow-ups that are no longer open still supply
    // people.
    return FollowUpPeople::history(live().fetchAll(db), limit);
}

}  // namespace FollowUpQueries

}  // namespace wendril
