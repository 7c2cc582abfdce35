/*
 * Composes the task queries behind the lists, counts and lookups. A request holds conditions,
 * ordering and the values of both; it is narrowed step by step with `filtered`, and SQL runs only
 * when a fetch method joins the parts through `tail`. Placeholders are positional, so conditions
 * and arguments must grow in the same order. A few functions at the end of that chain, such as the
 * Inbox home lookup, query the database directly.
 */
#include "database/TaskRequests.h"

#include "coding/Records.h"
#include "database/FollowUpQueries.h"
#include "database/TaskSearch.h"
#include "models/Folder.h"
#include "models/FollowUp.h"
#include "sql/RememberedValues.h"
#include "sql/SqlText.h"
#include "sql/SqlTraits.h"

namespace wendril {

namespace {

Arguments inboxNameArguments()
{
    Arguments names;
    for (const QString& name : Folder::inboxLikeNames())
        names.push_back(name);
    return names;
}

const QString pinnedOrder = QStringLiteral("sort_index_pinned ASC, created_at ASC, id ASC");
// The IS NOT NULL test gives 0 or 1, so unplanned tasks come first, newest first among themselves,
// and planned ones follow by date.
const QString inboxOrder = QStringLiteral("(planned_at IS NOT NULL) ASC, planned_at ASC, created_at DESC");

}  // namespace

// The parentheses keep a predicate with a top-level OR whole once the conditions are joined with
// AND. Its arguments are appended just as its text is, which keeps each value at its own
// placeholder.
TaskRequest TaskRequest::filtered(const TaskPredicate& predicate) const
{
    TaskRequest narrowed = *this;
    narrowed.conditions << QStringLiteral("(%1)").arg(predicate.sql);
    narrowed.arguments.insert(narrowed.arguments.end(), predicate.arguments.begin(), predicate.arguments.end());
    return narrowed;
}

QString TaskRequest::tail(std::optional<int> limit) const
{
    QString sql;
    if (!conditions.isEmpty())
        sql += QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!ordering.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + ordering;
    if (limit)
        sql += QStringLiteral(" LIMIT %1").arg(*limit);
    // Without conditions the text starts with a space: an ordering of "id ASC" and a limit of 5
    // give " ORDER BY id ASC LIMIT 5" before the trim.
    return sql.trimmed();
}

// ORDER BY stands after WHERE in the statement, so its values must be bound after those of the
// conditions.
Arguments TaskRequest::allArguments() const
{
    Arguments all = arguments;
    all.insert(all.end(), orderingArguments.begin(), orderingArguments.end());
    return all;
}

std::vector<WendrilTask> TaskRequest::fetchAll(Database& db, std::optional<int> limit) const
{
    return Records::fetchAll<WendrilTask>(db, tail(limit), allArguments());
}

qint64 TaskRequest::fetchCount(Database& db) const
{
    // The order does not change a count and would only bind values for nothing.
    TaskRequest unordered = *this;
    unordered.ordering.clear();
    unordered.orderingArguments.clear();
    return db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM task ") + unordered.tail(), arguments)
        .value_or(0);
}

namespace TaskRequests {

// The end is the start of the next calendar day, not 24 hours later, so a day of 23 or 25 hours at
// a clock change is still covered exactly.
DayBounds dayBounds(const QDateTime& moment, const Calendar& calendar)
{
    const QDate day = calendar.day(moment);
    return DayBounds{calendar.startOfDay(day), calendar.startOfDay(day.addDays(1))};
}

// Callers add this text without any arguments, so the subquery must hold no placeholders. Its ids
// must not be NULL either: one NULL in the list would make NOT IN true for no row at all.
QString excludingWaitingSQL()
{
    return QStringLiteral("id NOT IN (") + FollowUpQueries::waitingTaskIdsSQL() + QStringLiteral(")");
}

// A waiting task stays in when it has a pinned type; only the unpinned ones are dropped.
QString excludingUnplacedWaitingSQL()
{
    return QStringLiteral("(pinned_type IS NOT NULL OR ") + excludingWaitingSQL() + QStringLiteral(")");
}

// A task belongs here when it has no home, written as NULL or as empty text, or when its folder
// bears one of the Inbox names. Folders are matched by name alone, one placeholder for each name.
// The text has an OR at its top level and needs the parentheses `filtered` adds.
TaskPredicate inboxParentablePredicate()
{
    const Arguments names = inboxNameArguments();
    return TaskPredicate{
        QStringLiteral("(parentable_id IS NULL OR parentable_id = '') OR (parentable_type = 'Folder' AND "
                       "parentable_id IN (SELECT id FROM folder WHERE name IN (%1)))")
            .arg(SqlText::placeholders(qsizetype(names.size()))),
        names,
    };
}

// Keeps open tasks and those finished or canceled at `todayStart` or later. A missing date
// compares as NULL and so does not match. The moment is bound twice because each comparison has
// its own placeholder.
TaskPredicate browsingCompletionPredicate(const QDateTime& todayStart)
{
    return TaskPredicate{
        QStringLiteral("((completed = 0 AND canceled = 0) OR completed_at >= ?) OR canceled_at >= ?"),
        {RowTimestamp::bound(todayStart), RowTimestamp::bound(todayStart)},
    };
}

// The range is half open: a task planned exactly at `dayEnd` belongs to the next day, so
// neighbouring days never share one.
TaskRequest pinnedDayRequest(const QDateTime& dayStart, const QDateTime& dayEnd)
{
    return TaskRequest{
        {QStringLiteral("trashed_at IS NULL"), QStringLiteral("task_type IS NULL"),
            QStringLiteral("pinned_type IS NOT NULL"), QStringLiteral("planned_at >= ?"),
            QStringLiteral("planned_at < ?")},
        {RowTimestamp::bound(dayStart), RowTimestamp::bound(dayEnd)},
        pinnedOrder,
        {},
    };
}

TaskRequest todayBadgeRequest(const QDateTime& dayStart, const QDateTime& dayEnd)
{
    return pinnedDayRequest(dayStart, dayEnd)
        .filtered(QStringLiteral("completed = 0"))
        .filtered(QStringLiteral("canceled = 0"));
}

TaskRequest trashRequest()
{
    return TaskRequest{{QStringLiteral("trashed_at IS NOT NULL")}, {}, {}, {}};
}

TaskRequest plannedBetweenRequest(const QDateTime& start, const QDateTime& end)
{
    return TaskRequest{
        {QStringLiteral("trashed_at IS NULL"), QStringLiteral("planned_at IS NOT NULL"),
            QStringLiteral("planned_at >= ?"), QStringLiteral("planned_at < ?")},
        {RowTimestamp::bound(start), RowTimestamp::bound(end)},
        {},
        {},
    };
}

// Counts every row of that integration type, whether open, finished or trashed.
qint64 importedTaskCount(Database& db, const QString& integrationType)
{
    return db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task WHERE integration_type = ?"), {integrationType})
        .value_or(0);
}

// The ids travel as one JSON value, so the statement text stays the same for any number of them. A
// repeated id still gives one row, an unknown id gives none, and the rows do not follow the order
// of `ids`.
std::vector<WendrilTask> tasksWithIds(Database& db, const QStringList& ids)
{
    if (ids.isEmpty())
        return {};
    return Records::fetchAll<WendrilTask>(
        db, QStringLiteral("WHERE id IN (SELECT value FROM json_each(?))"), {SqlText::jsonArray(ids)});
}

TaskRequest upcomingRequest(const QDateTime& from)
{
    return TaskRequest{
        {QStringLiteral("planned_at >= ?"), QStringLiteral("completed = 0"), QStringLiteral("canceled = 0"),
            QStringLiteral("trashed_at IS NULL"), QStringLiteral("someday = 0"), QStringLiteral("task_type IS NULL"),
            excludingUnplacedWaitingSQL()},
        {RowTimestamp::bound(from)},
        QStringLiteral("planned_at ASC"),
        {},
    };
}

TaskRequest inboxRequest(const QDateTime& todayStart)
{
    TaskRequest request{
        {},
        {},
        inboxOrder,
        {},
    };
    // Values are bound in the order of this chain: with three Inbox names, the three names come
    // first and then the day start twice.
    return request.filtered(inboxParentablePredicate())
        .filtered(QStringLiteral("someday = 0"))
        .filtered(QStringLiteral("archived = 0"))
        .filtered(QStringLiteral("trashed_at IS NULL"))
        .filtered(QStringLiteral("pinned_type IS NULL"))
        .filtered(browsingCompletionPredicate(todayStart))
        .filtered(excludingWaitingSQL());
}

namespace {

// Where the staleness check stands among the conditions, which SQLite
// checks in their order.
enum class Staleness { First, Last };

TaskRequest inboxActive(const TaskPredicate& recent, Staleness staleness = Staleness::First)
{
    // The Inbox's rows that are open, unplanned and not stale. Being open
    // already keeps out what was finished today, so the day start changes
    // nothing. Every column read is in the partial index of open unplanned
    // tasks, and staleness reads only the recent activity: the count never
    // touches the history of finished or planned tasks. Over every open
    // unplanned task, staleness is checked first: it keeps out most of a
    // long history, and costs less than the home and waiting checks it
    // spares them. A probe of each row's own activity goes last instead.
    TaskRequest request{{}, {}, inboxOrder, {}};
    if (staleness == Staleness::First)
        request = request.filtered(recent);
    request = request
                  .filtered(TaskPredicate{
                      QStringLiteral("someday = 0 AND archived = 0 AND pinned_type IS NULL AND planned_at IS NULL "
                                     "AND completed = 0 AND canceled = 0 AND trashed_at IS NULL"),
                      {}})
                  .filtered(inboxParentablePredicate())
                  .filtered(excludingWaitingSQL());
    // Moving the check to the end moves its arguments there as well, since `filtered` appends both
    // together.
    return staleness == Staleness::Last ? request.filtered(recent) : request;
}

}  // namespace

// The day start is accepted but not used. Without `now` the staleness text gets no bound values,
// so that form must hold no placeholders.
TaskRequest inboxActiveCountRequest(const QDateTime&, const std::optional<QDateTime>& now)
{
    return inboxActive(now ? TaskStaleness::recentlyActiveOpenSQL(*now)
                           : TaskPredicate{TaskStaleness::recentlyActiveOpenSQL(), {}});
}

TaskRequest inboxActiveRowsRequest(const QDateTime& now)
{
    return inboxActive(TaskStaleness::recentlyActiveRowSQL(now), Staleness::Last);
}

InboxActiveParts inboxActiveCountParts(const QDateTime& now)
{
    InboxActiveParts parts{inboxActive(TaskStaleness::recentlyTouchedSQL(now)),
        inboxActive(TaskStaleness::openWithRecentActivitySQL(now))};
    // Clearing the text is enough, because the Inbox order binds no values.
    parts.touched.ordering.clear();
    parts.withActivity.ordering.clear();
    return parts;
}

// There is no test on the task type or the planned date, so notes and already planned tasks are
// included.
TaskRequest planBacklogRequest()
{
    return TaskRequest{
        {QStringLiteral("trashed_at IS NULL"), QStringLiteral("archived = 0"), QStringLiteral("someday = 0"),
            QStringLiteral("completed = 0"), QStringLiteral("canceled = 0"), excludingWaitingSQL()},
        {},
        QStringLiteral("created_at DESC"),
        {},
    };
}

// Offers open tasks planned within the day but not pinned. With `includeDue`, it adds tasks due
// before the day's end, back to the start of the due window, unless they are already pinned within
// this day. Tasks without a due date sort last.
TaskRequest candidatesRequest(
    const QDateTime& dayStart, const QDateTime& dayEnd, bool includeDue, const Calendar& calendar)
{
    TaskRequest request{
        {QStringLiteral("trashed_at IS NULL"), QStringLiteral("archived = 0"), QStringLiteral("someday = 0"),
            QStringLiteral("task_type IS NULL"), QStringLiteral("completed = 0"), QStringLiteral("canceled = 0"),
            excludingWaitingSQL()},
        {},
        QStringLiteral("(due_at IS NULL) ASC, due_at ASC, planned_at ASC, created_at ASC"),
        {},
    };
    const QString plannedUnplaced = QStringLiteral(
        "(pinned_type IS NULL AND planned_at IS NOT NULL AND planned_at >= ? AND planned_at < ?)");
    if (!includeDue)
        return request.filtered(TaskPredicate{plannedUnplaced, {RowTimestamp::bound(dayStart), RowTimestamp::bound(dayEnd)}});
    // The IS NOT NULL test on the planned date matters under NOT: for a pinned task without a date
    // it makes the inner test false, so the task is kept. Without it the result would be NULL and
    // the task would drop out.
    const QString dueNotPlacedHere = QStringLiteral(
        "(due_at < ? AND due_at >= ? AND NOT (pinned_type IS NOT NULL AND planned_at IS NOT NULL "
        "AND planned_at >= ? AND planned_at < ?))");
    // The due test names its upper bound first, so the day's end is bound before the window's
    // start; the last pair belongs to the test for tasks pinned within the day.
    return request.filtered(TaskPredicate{
        plannedUnplaced + QStringLiteral(" OR ") + dueNotPlacedHere,
        {RowTimestamp::bound(dayStart), RowTimestamp::bound(dayEnd), RowTimestamp::bound(dayEnd), RowTimestamp::bound(dueWindowStart(dayStart, calendar)), RowTimestamp::bound(dayStart),
            RowTimestamp::bound(dayEnd)},
    });
}

// Goes back by calendar days from the start of the day. If the calendar gives no valid moment, it
// counts days of 86400 seconds from `dayStart` instead, which can land an hour off across a clock
// change.
QDateTime dueWindowStart(const QDateTime& dayStart, const Calendar& calendar)
{
    const QDateTime start = calendar.startOfDay(dayStart);
    if (std::optional<QDateTime> windowStart = calendar.addingDays(start, -dueWindowDays);
        windowStart && windowStart->isValid())
        return *windowStart;
    return dayStart.addSecs(-qint64(dueWindowDays) * 86400);
}

// The home for a task created without one: the first Inbox-named folder by sort index, else the
// first project, else nothing. Deleted and new rows are passed over in both tables.
std::optional<InboxParentable> resolveInboxParentable(Database& db)
{
    // Every task created without a home asks, so the texts are made once.
    // Two plain queries: joining them in one statement (a compound or
    // subqueries) makes SQLite open a temporary b-tree at every call.
    static const Arguments names = inboxNameArguments();
    static const QString folderSql = QStringLiteral(
        "SELECT id FROM folder WHERE deleted_at IS NULL AND is_new = 0 AND name IN (%1) "
        "ORDER BY sort_index ASC LIMIT 1")
                                         .arg(SqlText::placeholders(qsizetype(names.size())));
    static const QString projectSql = QStringLiteral(
        "SELECT id FROM project WHERE deleted_at IS NULL AND is_new = 0 ORDER BY sort_index ASC LIMIT 1");
    // Remembered while the folders and projects stay as they are: an agent
    // creating tasks in a loop would otherwise ask twice a call.
    static const char owner = 0;
    // The address of `owner` identifies this remembered value; its content is not read. The listed
    // tables are those the two queries read, so a query that starts reading another table must add
    // it here, or a stale home could be returned.
    return RememberedValues::value<std::optional<InboxParentable>>(db, &owner, {"folder", "project"},
        [&]() -> std::optional<InboxParentable> {
            if (std::optional<QString> folderId = db.fetchValue<QString>(folderSql, names))
                return InboxParentable{*folderId, QStringLiteral("Folder")};
            if (std::optional<QString> projectId = db.fetchValue<QString>(projectSql))
                return InboxParentable{*projectId, QStringLiteral("Project")};
            return std::nullopt;
        });
}

}  // namespace TaskRequests

}  // namespace wendril
