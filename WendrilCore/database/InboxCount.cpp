/*
 * Counts Inbox tasks either in full or by rechecking a remembered set of ids. A full count stores
 * the ids together with the moment it was taken. An update adds the tasks behind changed rows to
 * that set and puts them all through the Inbox conditions again; those that pass become the new
 * set, and its size is the answer.
 */
#include "database/InboxCount.h"

#include "database/TaskRequests.h"
#include "sql/Database.h"
#include "sql/SqlText.h"

namespace wendril {

namespace {

// Gives text such as [3,17], so that json_each can take any number of rowids through one bound
// parameter.
QString rowidArray(const QSet<qint64>& rowids)
{
    QStringList values;
    values.reserve(rowids.size());
    for (qint64 rowid : rowids)
        values << QString::number(rowid);
    return QLatin1Char('[') + values.join(QLatin1Char(',')) + QLatin1Char(']');
}

QSet<QString> countedIds(Database& db, TaskRequest request, const QString& from = QStringLiteral("SELECT id FROM task "))
{
    // Order does not matter to a set. The ordering's arguments must go with its text, or more
    // values than placeholders would be bound.
    request.ordering.clear();
    request.orderingArguments.clear();
    QSet<QString> ids;
    for (const QString& id : db.fetchColumn<QString>(from + request.tail(), request.arguments))
        ids.insert(id);
    return ids;
}

}  // namespace

qint64 InboxCount::fetch(Database& db, const QDateTime& now)
{
    // Stays empty until the read has succeeded: if the query throws, canUpdate finds no time and
    // the next update counts afresh.
    countedAt_.reset();
    // In two parts, each read from what narrows it; one statement, so both
    // parts see the same moment. A task in both is counted once.
    const TaskRequests::InboxActiveParts parts = TaskRequests::inboxActiveCountParts(now);
    // Arguments bind by position, so those of touched come first, as its conditions do in the
    // statement.
    Arguments arguments = parts.touched.arguments;
    arguments.insert(arguments.end(), parts.withActivity.arguments.begin(), parts.withActivity.arguments.end());
    counted_.clear();
    for (const QString& id : db.fetchColumn<QString>(QStringLiteral("SELECT id FROM task ") + parts.touched.tail()
                 + QStringLiteral(" UNION ALL SELECT id FROM task NOT INDEXED ") + parts.withActivity.tail(),
             arguments))
        counted_.insert(id);
    countedAt_ = now;
    return counted_.size();
}

bool InboxCount::canUpdate(const QDateTime& now, const DatabaseChanges& changes) const
{
    // A change in these tables can move a task whose own row and activity did not change, which
    // the recheck would miss.
    static const QSet<QString> countedOnlyAfresh{QStringLiteral("folder"), QStringLiteral("follow_up")};
    return countedAt_ && now >= *countedAt_ && changes.complete && !changes.tables.intersects(countedOnlyAfresh)
        && counted_.size() <= recheckLimit;
}

qint64 InboxCount::update(Database& db, const QDateTime& now, const DatabaseChanges& changes)
{
    if (!canUpdate(now, changes))
        return fetch(db, now);

    // A deleted task or activity row can only take a task out, and every
    // counted task is looked at again anyway.
    QSet<qint64> tasks;
    QSet<qint64> activity;
    for (const ChangedRow& row : changes.rows) {
        if (row.kind == ChangedRow::Kind::Deleted)
            continue;
        if (row.table == QLatin1String("task"))
            tasks.insert(row.rowid);
        else if (row.table == QLatin1String("activity_log"))
            activity.insert(row.rowid);
    }
    // With A and B counted and the row of C changed, A, B and C are looked at. If B no longer
    // qualifies and C does, the new set is A and C, and the count 2.
    QSet<QString> recheck = counted_;
    static const QString taskIds = QStringLiteral("SELECT id FROM task WHERE rowid IN (SELECT value FROM json_each(?))");
    static const QString activityTaskIds =
        QStringLiteral("SELECT task_id FROM activity_log WHERE rowid IN (SELECT value FROM json_each(?))");
    for (const auto& [rowids, sql] : {std::pair(&tasks, &taskIds), std::pair(&activity, &activityTaskIds)}) {
        if (rowids->isEmpty())
            continue;
        for (const QString& id : db.fetchColumn<QString>(*sql, {rowidArray(*rowids)}))
            recheck.insert(id);
    }

    // From here a failed read leaves no time behind, as in fetch. With nothing to recheck, the set
    // stays empty and the count is 0.
    countedAt_.reset();
    counted_.clear();
    if (!recheck.isEmpty()) {
        // By their ids: left to itself, the planner prefers walking every
        // open unplanned task.
        counted_ = countedIds(db,
            TaskRequests::inboxActiveRowsRequest(now).filtered(
                TaskPredicate{QStringLiteral("id IN (SELECT value FROM json_each(?))"), {SqlText::jsonArray(recheck)}}),
            QStringLiteral("SELECT id FROM task INDEXED BY sqlite_autoindex_task_1 "));
    }
    countedAt_ = now;
    return counted_.size();
}

}  // namespace wendril
