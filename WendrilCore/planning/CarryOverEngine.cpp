/*
 * Maintains the suggestions, called ghosts here, that bring unfinished planned tasks of earlier
 * days back to the user. syncSuggestions first runs reconcile, then takes tasks from
 * computeCandidates and inserts a pending row for those not declined, pending today or quiet. A
 * pending row becomes superseded in reconcile, when its task no longer fits, or expired in
 * expireStale, when its day has passed. The two predicates are shared by reconcile, its log and
 * needsReconcile, so these agree on which rows are out of date. The state lives in the database,
 * and reconcile's steps depend on their order because they read pending rows.
 */
#include "planning/CarryOverEngine.h"

#include "brief/BriefGoalLink.h"
#include "coding/Records.h"
#include "database/FollowUpQueries.h"
#include "database/TaskRequests.h"
#include "days/DayNavigation.h"
#include "diagnostics/Logging.h"
#include "models/TaskSuggestion.h"
#include "planning/DayResolution.h"
#include "planning/DayResolutionQueries.h"
#include "planning/LongCarry.h"
#include "sql/Database.h"
#include "sql/SqlText.h"
#include "sql/SqlTraits.h"

#include <QSet>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <set>

namespace wendril::CarryOverEngine {

namespace {

// The weekday of the moment's day, in the calendar's locale.
QString weekdayName(const QDateTime& moment, const Calendar& calendar)
{
    return calendar.format(moment, QStringLiteral("dddd"));
}

// The start of the active day in UTC, as the supersede log prints it.
QString logDate(const QDateTime& moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString orNil(const SqlValue& value)
{
    return value.isNull() ? QStringLiteral("nil") : value.toText();
}

bool isTrue(const SqlValue& value)
{
    return !value.isNull() && value.toInteger() != 0;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QSet<QString> textSet(Database& db, const QString& sql, const Arguments& arguments = {})
{
    QSet<QString> values;
    for (const QString& value : db.fetchColumn<QString>(sql, arguments))
        values.insert(value);
    return values;
}

}  // namespace

// Expects the alias ts for the suggestion and t for a LEFT-joined task, so that a deleted task
// shows up as t.id IS NULL. Callers bind one value for it, the start of the active day. With 5
// March active, a task planned for 4 March can keep its ghost; moved to 5 March or later, unpinned
// or finished, it loses it.
const QString& staleGhostPredicate()
{
    static const QString sql
        = QStringLiteral("ts.source = 'carry_over' AND ts.status = 'pending' AND ts.source_ref IS NOT NULL\n"
                         "AND (t.id IS NULL\n"
                         "     OR t.completed = 1 OR t.canceled = 1 OR t.archived = 1\n"
                         "     OR t.trashed_at IS NOT NULL OR t.someday = 1\n"
                         "     OR t.pinned_type IS NULL\n"
                         "     OR t.planned_at IS NULL OR t.planned_at >= ?\n"
                         "     OR t.id IN (")
        + FollowUpQueries::waitingTaskIdsSQL() + QStringLiteral("))");
    return sql;
}

// Differs from the carry rule in how it treats the plan: a brief pick need not be pinned or
// planned yet, so a missing pin or day keeps the ghost. It becomes stale once the task is both
// pinned and planned for the active day or later.
const QString& staleBriefGhostPredicate()
{
    static const QString sql
        = QStringLiteral("ts.source = 'brief' AND ts.status = 'pending' AND ts.source_ref IS NOT NULL\n"
                         "AND (t.id IS NULL\n"
                         "     OR t.completed = 1 OR t.canceled = 1 OR t.archived = 1\n"
                         "     OR t.trashed_at IS NOT NULL OR t.someday = 1\n"
                         "     OR (t.pinned_type IS NOT NULL AND t.planned_at IS NOT NULL AND t.planned_at >= ?)\n"
                         "     OR t.id IN (")
        + FollowUpQueries::waitingTaskIdsSQL() + QStringLiteral("))");
    return sql;
}

// Returns the number of ghosts inserted, not of candidates: of five candidates, one declined, one
// pending today and one quiet leave 2.
int syncSuggestions(Database& db, const QDateTime& activeDay, const std::optional<QString>& lastClosedDate,
    const QDateTime& now, int lookbackDays, const Calendar& calendar)
{
    // Comes first so that outdated ghosts are no longer pending when pendingToday is read; it runs
    // even when there turn out to be no candidates.
    reconcile(db, activeDay, now, calendar);

    const std::vector<WendrilTask> candidates
        = computeCandidates(db, activeDay, lastClosedDate, lookbackDays, calendar);
    if (candidates.empty())
        return 0;

    const QString dayText = DayNavigation::dayString(activeDay, calendar);
    // No date condition: one declined ghost keeps its task from being suggested again on later
    // days too.
    const QSet<QString> declined = textSet(db,
        QStringLiteral("SELECT DISTINCT source_ref FROM task_suggestion\n"
                       "WHERE source = 'carry_over' AND status = 'declined' AND source_ref IS NOT NULL"));
    // Limited to the active day, so a ghost left pending from an earlier day does not block a new
    // one.
    const QSet<QString> pendingToday = textSet(db,
        QStringLiteral("SELECT DISTINCT source_ref FROM task_suggestion\n"
                       "WHERE source = 'carry_over' AND status = 'pending'\n"
                       "  AND date = ? AND source_ref IS NOT NULL"),
        {dayText});

    QStringList freshIds;
    for (const WendrilTask& task : candidates) {
        if (!declined.contains(task.id) && !pendingToday.contains(task.id))
            freshIds << task.id;
    }
    const QSet<QString> quiet = LongCarry::quietRefs(freshIds, db, calendar);
    if (!quiet.isEmpty()) {
        QStringList refs(quiet.begin(), quiet.end());
        refs.sort();
        qCInfo(logCarryOver).noquote() << QStringLiteral("QUIET %1 long-carried task(s) not re-suggested for %2; refs=%3")
                                              .arg(quiet.size())
                                              .arg(dayText, refs.join(QLatin1Char(',')));
    }

    int created = 0;
    for (const WendrilTask& task : candidates) {
        if (declined.contains(task.id) || pendingToday.contains(task.id) || quiet.contains(task.id)
            || !task.plannedAt)
            continue;
        TaskSuggestion ghost;
        ghost.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // Must be the same day text pendingToday was read with: that is how a second sync on the
        // same day finds this ghost and adds no other.
        ghost.date = dayText;
        ghost.title = task.title;
        ghost.reason = carryReason(*task.plannedAt, activeDay, calendar);
        ghost.source = SuggestionSource::carryOver().rawValue();
        ghost.sourceRef = task.id;
        ghost.parentableId = task.parentableId;
        ghost.status = SuggestionStatus::Pending;
        ghost.createdAt = now;
        Records::insert(db, ghost);
        ++created;
        qCInfo(logCarryOver).noquote()
            << QStringLiteral("CREATE carry ghost — task '%1' ref=%2 for=%3 planned_at=%4 recurring=%5")
                   .arg(task.title, task.id, dayText, task.plannedAt->toUTC().toString(Qt::ISODateWithMs),
                       boolText(task.integrationRecurring));
    }
    return created;
}

int reconcile(Database& db, const QDateTime& activeDay, const QDateTime& now, const Calendar& calendar)
{
    const QDateTime dayStart = calendar.startOfDay(activeDay);
    // Must run before the loop: a brief pick pinned for today is just what the brief predicate
    // supersedes, and the link query reads pending rows. After the update its goal would no longer
    // be found.
    linkGoalsOfPinnedBriefPicks(db, dayStart);

    int superseded = 0;
    const std::pair<const QString*, QString> kinds[] = {
        {&staleGhostPredicate(), QStringLiteral("carry")},
        {&staleBriefGhostPredicate(), QStringLiteral("brief")},
    };
    for (const auto& [predicate, kind] : kinds) {
        // Logged before the update, because the predicate matches pending rows and would find none
        // of these afterwards.
        logSupersessions(db, *predicate, kind, dayStart);
        // The placeholders are filled in text order: now for resolved_at, then dayStart for the
        // predicate.
        db.execute(QStringLiteral("UPDATE task_suggestion\n"
                                  "SET status = 'superseded', resolved_at = ?\n"
                                  "WHERE id IN (\n"
                                  "    SELECT ts.id FROM task_suggestion ts\n"
                                  "    LEFT JOIN task t ON t.id = ts.source_ref\n"
                                  "    WHERE ")
                + *predicate + QStringLiteral("\n)"),
            {RowTimestamp::bound(now), RowTimestamp::bound(dayStart)});
        superseded += int(db.changes());
    }
    return superseded;
}

// Read-only counterpart of the loop in reconcile, with the same join and predicates: true when at
// least one ghost would be superseded. Goal links still to be made do not count.
bool needsReconcile(Database& db, const QDateTime& activeDay, const Calendar& calendar)
{
    const QDateTime dayStart = calendar.startOfDay(activeDay);
    for (const QString* predicate : {&staleGhostPredicate(), &staleBriefGhostPredicate()}) {
        const qint64 count = db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM task_suggestion ts\n"
                                                                  "LEFT JOIN task t ON t.id = ts.source_ref\n"
                                                                  "WHERE ")
                                                       + *predicate,
                                   {RowTimestamp::bound(dayStart)})
                                 .value_or(0);
        if (count > 0)
            return true;
    }
    return false;
}

// Day strings are compared as text, which works because year, month and day stand in that order
// with fixed width: "2025-03-04" is before "2025-03-05". A ghost of the active day itself stays
// pending, as does one without a date; brief ghosts are not touched.
int expireStale(Database& db, const QDateTime& activeDay, const QDateTime& now, const Calendar& calendar)
{
    const QString dayText = DayNavigation::dayString(activeDay, calendar);
    // Read first, since the update takes these rows out of pending. Rows without a source_ref are
    // not in this list but expire too, so the logged number can be lower than the returned one.
    try {
        const std::vector<QString> refs = db.fetchColumn<QString>(
            QStringLiteral("SELECT source_ref FROM task_suggestion\n"
                           "WHERE source = 'carry_over' AND status = 'pending'\n"
                           "  AND date IS NOT NULL AND date < ? AND source_ref IS NOT NULL"),
            {dayText});
        if (!refs.empty()) {
            qCInfo(logCarryOver).noquote()
                << QStringLiteral("EXPIRE %1 carry ghost(s) past day flip → %2; refs=%3")
                       .arg(qsizetype(refs.size()))
                       .arg(dayText, QStringList(refs.begin(), refs.end()).join(QLatin1Char(',')));
        }
    } catch (const std::exception&) {
        // Only the log line is lost; the expiry below still runs.
    }
    db.execute(QStringLiteral("UPDATE task_suggestion\n"
                              "SET status = 'expired', resolved_at = ?\n"
                              "WHERE source = 'carry_over' AND status = 'pending'\n"
                              "  AND date IS NOT NULL AND date < ?"),
        {RowTimestamp::bound(now), dayText});
    return int(db.changes());
}

std::vector<WendrilTask> computeCandidates(Database& db, const QDateTime& activeDay,
    const std::optional<QString>& lastClosedDate, int lookbackDays, const Calendar& calendar)
{
    if (lookbackDays < 1)
        return {};
    // The callback tells openTail how many of a day's tasks were already answered; passing
    // activeDay limits this to ghosts dated the active day.
    const std::vector<QDateTime> days = DayResolutionQueries::openTail(activeDay, lastClosedDate, db, calendar,
        lookbackDays, [&](const QDateTime& day) { return resolvedCarrySuggestionCount(day, activeDay, db, calendar); });

    std::vector<WendrilTask> candidates;
    for (const QDateTime& day : days) {
        const QDateTime dayStart = calendar.startOfDay(day);
        const std::optional<QDateTime> next = calendar.addingDays(dayStart, 1);
        if (!next)
            continue;
        // The range excludes its end, so a task planned at exactly midnight belongs to the day
        // that begins then. The end is taken through startOfDay because of clock changes: if this
        // day starts at 01:00, adding a day gives 01:00 again, an hour past the next day's start.
        const TaskRequest request{
            {QStringLiteral("pinned_type IS NOT NULL"), QStringLiteral("planned_at >= ?"),
                QStringLiteral("planned_at < ?"), QStringLiteral("completed = 0"), QStringLiteral("canceled = 0"),
                QStringLiteral("archived = 0"), QStringLiteral("task_type IS NULL"),
                QStringLiteral("trashed_at IS NULL"), TaskRequests::excludingWaitingSQL()},
            {RowTimestamp::bound(dayStart), RowTimestamp::bound(calendar.startOfDay(*next))},
            QStringLiteral("sort_index_pinned ASC"),
            {},
        };
        const std::vector<WendrilTask> tasks = request.fetchAll(db);
        // Keeps the days in the order openTail gave them, and within a day the pinned order;
        // syncSuggestions creates its ghosts in the same order.
        candidates.insert(candidates.end(), tasks.begin(), tasks.end());
    }
    return candidates;
}

// Works in two steps: find the day's unfinished pinned tasks, then count how many of them have an
// accepted or declined carry ghost. DISTINCT makes a task with several answered ghosts count once.
int resolvedCarrySuggestionCount(const QDateTime& day, const std::optional<QDateTime>& activeDay, Database& db,
    const Calendar& calendar)
{
    const QDateTime dayStart = calendar.startOfDay(day);
    const std::optional<QDateTime> dayEnd = calendar.addingDays(dayStart, 1);
    if (!dayEnd)
        return 0;
    const std::vector<QString> ids = db.fetchColumn<QString>(
        QStringLiteral("SELECT id FROM task\n"
                       "WHERE pinned_type IS NOT NULL\n"
                       "  AND planned_at >= ? AND planned_at < ?\n"
                       "  AND completed = 0 AND canceled = 0 AND archived = 0\n"
                       "  AND trashed_at IS NULL\n"
                       "  AND ")
            + TaskRequests::excludingWaitingSQL(),
        {RowTimestamp::bound(dayStart), RowTimestamp::bound(*dayEnd)});
    if (ids.empty())
        return 0;

    QString sql = QStringLiteral("SELECT COUNT(DISTINCT source_ref) FROM task_suggestion\n"
                                 "WHERE source = 'carry_over'\n"
                                 "  AND status IN ('accepted', 'declined')\n"
                                 "  AND source_ref IN (")
        + SqlText::placeholders(qsizetype(ids.size())) + QStringLiteral(")");
    Arguments arguments(ids.begin(), ids.end());
    // The condition and its argument are added together and last, so marks and values stay in
    // step: three ids and a date make four of each. Without activeDay, answers from all days
    // count.
    if (activeDay) {
        sql += QStringLiteral(" AND date = ?");
        arguments.push_back(DayNavigation::dayString(*activeDay, calendar));
    }
    return int(db.fetchValue<qint64>(sql, arguments).value_or(0));
}

QString carryReason(const QDateTime& plannedDay, const QDateTime& activeDay, const Calendar& calendar)
{
    // With Wednesday 12 March active, 11 March gives the yesterday text, as does a distance that
    // cannot be computed. Monday 10 March, 2 days back, gives its weekday. 5 March, 7 days back,
    // adds Texts::last, because its weekday name is the same as the active day's.
    const std::optional<int> days = calendar.daysBetween(plannedDay, activeDay);
    if (!days || *days < 2)
        return Texts::plannedYesterday;
    return Texts::planned + (*days > 6 ? Texts::last : QString()) + weekdayName(plannedDay, calendar);
}

QString sourcePhrase(const std::vector<QDateTime>& plannedDays, const QDateTime& activeDay, const Calendar& calendar)
{
    // A set of distances, so tasks from the same day count once. A single distance can be named by
    // its day; with several, the largest gives the span, so 1 and 3 print the number 3.
    std::set<int> ages;
    for (const QDateTime& day : plannedDays)
        ages.insert(calendar.daysBetween(day, activeDay).value_or(0));
    if (ages.empty())
        return Texts::fromYesterday;
    if (ages.size() > 1)
        return Texts::fromThePast + QString::number(*ages.rbegin()) + Texts::days;
    const int age = *ages.begin();
    if (age < 2)
        return Texts::fromYesterday;
    const QDateTime activeStart = calendar.startOfDay(activeDay);
    // The day is rebuilt from its distance, as the loop above kept no dates.
    const QDateTime weekday = calendar.addingDays(activeStart, -age).value_or(activeStart);
    return Texts::from + (age > 6 ? Texts::last : QString()) + weekdayName(weekday, calendar);
}

void linkGoalsOfPinnedBriefPicks(Database& db, const QDateTime& activeDayStart)
{
    // Finds pending brief picks with a goal whose task was put on the plan once the suggestion
    // existed. A suggestion from 08:00 matches a task pinned at 09:00; one pinned at 07:00 needs a
    // later "pinned" or "scheduled" entry in the activity log. julianday turns timestamps into
    // numbers, so times are compared rather than their text. Completed tasks are not excluded, so
    // a pick that was pinned and then finished still passes on its goal.
    const std::vector<Row> rows = db.fetchAll(
        QStringLiteral("SELECT ts.source_ref AS task_id, ts.goal_id AS goal_id\n"
                       "FROM task_suggestion ts\n"
                       "JOIN task t ON t.id = ts.source_ref\n"
                       "WHERE ts.source = 'brief' AND ts.status = 'pending'\n"
                       "  AND ts.goal_id IS NOT NULL AND ts.goal_id != ''\n"
                       "  AND t.trashed_at IS NULL AND t.canceled = 0 AND t.archived = 0 AND t.someday = 0\n"
                       "  AND t.pinned_type IS NOT NULL AND t.planned_at IS NOT NULL AND t.planned_at >= ?\n"
                       "  AND (julianday(t.pinned_at) >= julianday(ts.created_at)\n"
                       "       OR EXISTS (SELECT 1 FROM activity_log al\n"
                       "                  WHERE al.task_id = t.id\n"
                       "                    AND al.action IN (?, ?)\n"
                       "                    AND julianday(al.timestamp) >= julianday(ts.created_at)))"),
        {RowTimestamp::bound(activeDayStart), QStringLiteral("pinned"), QStringLiteral("scheduled")});
    for (const Row& row : rows)
        BriefGoalLink::linkIfUnset(db, row.get<QString>(QStringLiteral("task_id")),
            row.get<std::optional<QString>>(QStringLiteral("goal_id")));
}

// Needs the same predicate, join and day start as the update that follows, so that the log lists
// the rows about to change. A database error in the query ends the logging without reaching
// reconcile.
void logSupersessions(Database& db, const QString& predicate, const QString& kind, const QDateTime& activeDayStart)
{
    std::vector<Row> rows;
    try {
        rows = db.fetchAll(QStringLiteral("SELECT ts.id AS gid, ts.source_ref AS ref, ts.date AS ghost_date,\n"
                                          "       t.id AS tid, t.title AS title, t.planned_at AS planned_at,\n"
                                          "       t.pinned_type AS pinned_type, t.completed AS completed,\n"
                                          "       t.canceled AS canceled, t.archived AS archived,\n"
                                          "       t.trashed_at AS trashed_at, t.someday AS someday,\n"
                                          "       t.integration_type AS integration_type,\n"
                                          "       t.integration_recurring AS integration_recurring\n"
                                          "FROM task_suggestion ts\n"
                                          "LEFT JOIN task t ON t.id = ts.source_ref\n"
                                          "WHERE ")
                + predicate,
            {RowTimestamp::bound(activeDayStart)});
    } catch (const std::exception&) {
        return;  // the update still runs; only these lines are lost
    }
    for (const Row& row : rows) {
        // For a deleted task the joined columns are NULL; the line then shows a substitute title,
        // false flags, pinned_type -1 and task_missing=true.
        const SqlValue& title = row[QStringLiteral("title")];
        const SqlValue& pinnedType = row[QStringLiteral("pinned_type")];
        const SqlValue& integration = row[QStringLiteral("integration_type")];
        // Concatenated rather than filled with arg(), so a "%1" in a title
        // stays as typed.
        const QString line = QStringLiteral("SUPERSEDE ") + kind + QStringLiteral(" ghost — task '")
            + (title.isNull() ? QStringLiteral("<missing task>") : title.toText()) + QStringLiteral("' ref=")
            + orNil(row[QStringLiteral("ref")]) + QStringLiteral(" ghost_date=") + orNil(row[QStringLiteral("ghost_date")])
            + QStringLiteral(" activeDay_start=") + logDate(activeDayStart) + QStringLiteral(" | planned_at=")
            + orNil(row[QStringLiteral("planned_at")]) + QStringLiteral(" pinned_type=")
            + QString::number(pinnedType.isNull() ? -1 : pinnedType.toInteger()) + QStringLiteral(" completed=")
            + boolText(isTrue(row[QStringLiteral("completed")])) + QStringLiteral(" canceled=")
            + boolText(isTrue(row[QStringLiteral("canceled")])) + QStringLiteral(" archived=")
            + boolText(isTrue(row[QStringLiteral("archived")])) + QStringLiteral(" trashed=")
            + boolText(!row[QStringLiteral("trashed_at")].isNull()) + QStringLiteral(" someday=")
            + boolText(isTrue(row[QStringLiteral("someday")])) + QStringLiteral(" task_missing=")
            + boolText(row[QStringLiteral("tid")].isNull()) + QStringLiteral(" integration=")
            + (integration.isNull() ? QStringLiteral("none") : integration.toText()) + QStringLiteral(" recurring=")
            + boolText(isTrue(row[QStringLiteral("integration_recurring")]));
        qCCritical(logCarryOver).noquote() << line;
    }
}

}  // namespace wendril::CarryOverEngine
