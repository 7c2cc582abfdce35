/*
 * Turns stored suggestion rows and activity events into carry counts, quiet marks and the texts
 * shown for them. carryCounts and quietRefs do the loading in the same order: tasks, then
 * histories, then the active days; the rules after that work on values alone. history() condenses
 * one task's rows, resetBoundary() finds the day after which counting starts, and runLength()
 * counts back from an offer towards that day. Touches are turned into days with the 05:00 day
 * turn, while planned moments use the plain calendar day, and several rules depend on that
 * difference.
 */
#include "planning/LongCarry.h"

#include "coding/Records.h"
#include "database/TaskRequests.h"
#include "days/DayNavigation.h"
#include "models/ActivityLog.h"
#include "sql/Database.h"
#include "sql/SqlText.h"

#include <QTimeZone>

#include <algorithm>
#include <iterator>

namespace wendril::LongCarry {

namespace {

const QString carryOverSource = SuggestionSource::carryOver().rawValue();
const QString briefSource = SuggestionSource::brief().rawValue();

// The Julian day of 1970-01-01 00:00:00 UTC.
constexpr double unixEpochJulianDay = 2440587.5;
constexpr double millisecondsPerDay = 86400000.0;

Arguments textArguments(const QStringList& texts)
{
    return Arguments(texts.begin(), texts.end());
}

// The active day of a moment (the day turns at 05:00), as a day string.
QString activeDayString(const QDateTime& moment, const Calendar& calendar)
{
    return DayNavigation::dayString(DayNavigation::activeDay(moment, calendar), calendar);
}

bool isRecorded(const RecordedScheduleValue& value)
{
    return value.kind != RecordedScheduleValue::Kind::NotRecorded;
}

// When an offer stopped waiting: its decision time, or its creation for a row
// that never recorded one.
QDateTime expiryTime(const TaskSuggestion& row)
{
    return row.resolvedAt.value_or(row.createdAt);
}

// Callers rely on this filter to dereference date without testing it again.
std::vector<TaskSuggestion> datedRows(const std::vector<TaskSuggestion>& rows)
{
    std::vector<TaskSuggestion> dated;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(dated), [](const TaskSuggestion& row) {
        return row.date.has_value();
    });
    return dated;
}

// SQLite reads the stored timestamp text as UTC and keeps it to the
// millisecond, so rounding gives back exactly the stored moment and it
// compares equal with the same moment read from a suggestion row.
QDateTime momentOfJulianDay(double julianDay)
{
    // A Julian day of 2440588.5 gives 1.0 times 86400000, one day after the epoch. Near
    // present-day values a double steps by about 0.04 ms, so rounding to the millisecond recovers
    // the stored one.
    return QDateTime::fromMSecsSinceEpoch(qRound64((julianDay - unixEpochJulianDay) * millisecondsPerDay),
        QTimeZone::utc());
}

QHash<QString, std::vector<Activity>> activityByTask(const QStringList& ids, Database& db)
{
    // The rows come back in no promised order, so the readers of these events take maxima or sort
    // for themselves.
    const QString sql = QStringLiteral("SELECT task_id, action, details, julianday(timestamp) AS jd\n"
                                       "FROM activity_log WHERE task_id IN (")
        + SqlText::placeholders(ids.size()) + QLatin1Char(')');
    QHash<QString, std::vector<Activity>> byTask;
    for (const Row& row : db.fetchAll(sql, textArguments(ids))) {
        // A timestamp SQLite cannot read as a date tells nothing of when.
        if (!row.hasColumn(QStringLiteral("jd")) || row[QStringLiteral("jd")].isNull())
            continue;
        byTask[row.get<QString>(QStringLiteral("task_id"))].push_back(Activity{
            row.get<QString>(QStringLiteral("action")),
            row.get<std::optional<QString>>(QStringLiteral("details")),
            momentOfJulianDay(row.get<double>(QStringLiteral("jd"))),
        });
    }
    return byTask;
}

QHash<QString, std::vector<TaskSuggestion>> offerRowsByTask(const QStringList& ids, Database& db)
{
    const QString tail = QStringLiteral("WHERE source IN (?, ?) AND date IS NOT NULL AND source_ref IN (%1)")
                             .arg(SqlText::placeholders(ids.size()));
    // The order must follow the placeholders in the query: the two sources first, then the ids.
    Arguments arguments{carryOverSource, briefSource};
    arguments.insert(arguments.end(), ids.begin(), ids.end());
    QHash<QString, std::vector<TaskSuggestion>> byTask;
    // The IN test drops rows with a null source_ref, so the dereference has a value to read.
    for (TaskSuggestion& row : Records::fetchAll<TaskSuggestion>(db, tail, arguments))
        byTask[*row.sourceRef].push_back(std::move(row));
    return byTask;
}

}  // namespace

// ---- Histories -------------------------------------------------------------

QHash<QString, WendrilTask> tasksById(const QStringList& ids, Database& db)
{
    QHash<QString, WendrilTask> tasks;
    if (ids.isEmpty())
        return tasks;
    for (WendrilTask& task : TaskRequests::tasksWithIds(db, ids))
        tasks.insert(task.id, std::move(task));
    return tasks;
}

QHash<QString, History> histories(const QStringList& refs, const QHash<QString, WendrilTask>& tasks, Database& db,
    const Calendar& calendar)
{
    QHash<QString, History> result;
    if (refs.isEmpty())
        return result;
    const QHash<QString, std::vector<TaskSuggestion>> offerRows = offerRowsByTask(refs, db);
    const QHash<QString, std::vector<Activity>> activity = activityByTask(refs, db);
    for (const QString& ref : refs) {
        std::vector<TaskSuggestion> carryRows;
        std::vector<TaskSuggestion> briefRows;
        for (const TaskSuggestion& row : offerRows.value(ref)) {
            if (row.source == carryOverSource)
                carryRows.push_back(row);
            else if (row.source == briefSource)
                briefRows.push_back(row);
        }
        const auto task = tasks.constFind(ref);
        // For a ref without a task, plannedValue has no current day to fall back on, so a brief
        // row counts only if a recorded change shows an earlier plan day.
        const std::optional<QDateTime> plannedAt = task != tasks.constEnd() ? task->plannedAt : std::nullopt;
        result.insert(ref, history(carryRows, briefRows, activity.value(ref), plannedAt, calendar));
    }
    return result;
}

History history(const std::vector<TaskSuggestion>& carryRows, const std::vector<TaskSuggestion>& briefRows,
    const std::vector<Activity>& activity, const std::optional<QDateTime>& currentPlannedAt, const Calendar& calendar)
{
    History result;
    result.carryRows = carryRows;

    DaySet carryDays;
    for (const TaskSuggestion& row : carryRows) {
        if (row.date)
            carryDays.insert(*row.date);
    }
    result.offeredDays = carryDays;
    for (const TaskSuggestion& row : briefRows) {
        // Carry days are gathered in full before this loop, so the order of the rows does not
        // matter and the activity is searched only for days not yet known to be offered.
        if (!row.date || carryDays.contains(*row.date))
            continue;
        if (briefOffers(*row.date, row.createdAt, currentPlannedAt, activity, calendar))
            result.offeredDays.insert(*row.date);
    }

    std::optional<QDateTime> latestTouch;
    for (const Activity& event : activity) {
        // Has to come before the carry-forward test: pinning a task onto its own day moves
        // lastTouchedAt, which can end its quiet, but leaves resetDay alone, so the count goes on.
        if (!result.lastTouchedAt || event.timestamp > *result.lastTouchedAt)
            result.lastTouchedAt = event.timestamp;
        if (isCarryForward(event, calendar))
            continue;
        if (!latestTouch || event.timestamp > *latestTouch)
            latestTouch = event.timestamp;
    }
    // A touch at 02:00 on the 11th belongs to the 10th. The 10th then becomes the reset day, and
    // an offer on the 11th still counts.
    if (latestTouch)
        result.resetDay = activeDayString(*latestTouch, calendar);

    // The plain calendar day: a task planned at 02:00 is planned for that day.
    if (currentPlannedAt)
        result.plannedDay = DayNavigation::dayString(*currentPlannedAt, calendar);
    return result;
}

// Looks for the first change after the moment, since what that change moved the task away from is
// what held at the moment. Take a change at 09:00 to Tuesday and one at 15:00 from Tuesday to
// Wednesday: at noon the answer is Tuesday. If the 15:00 change lacks its "from", the 09:00
// change's "to" gives Tuesday as well.
RecordedScheduleValue plannedValue(const QDateTime& moment, const std::optional<QDateTime>& current,
    const std::vector<Activity>& activity)
{
    struct Change {
        QDateTime timestamp;
        RecordedScheduleChange change;
    };
    std::vector<Change> changes;
    for (const Activity& event : activity) {
        const RecordedScheduleChange change = ScheduleChangeDetails::parse(event.details);
        if (isRecorded(change.from) || isRecorded(change.to))
            changes.push_back({event.timestamp, change});
    }
    // The search below needs time order, which the incoming events may not have.
    std::stable_sort(changes.begin(), changes.end(),
        [](const Change& a, const Change& b) { return a.timestamp < b.timestamp; });

    // Strictly later, so a change made at exactly the given moment counts as already in force.
    const auto next = std::find_if(changes.begin(), changes.end(),
        [&](const Change& c) { return c.timestamp > moment; });
    // With no later change, the current plan day already held at the moment; a task without one
    // counts as cleared.
    if (next == changes.end())
        return current ? RecordedScheduleValue::date(*current) : RecordedScheduleValue::cleared();
    if (isRecorded(next->change.from))
        return next->change.from;
    // The next change does not say where it moved the task from: fall back on
    // where the one before it left it.
    if (next == changes.begin())
        return RecordedScheduleValue::notRecorded();
    // This can itself be a value that was not recorded, so callers must check the kind before
    // reading a date.
    return std::prev(next)->change.to;
}

bool isCarryForward(const Activity& event, const Calendar& calendar)
{
    const RecordedScheduleValue to = ScheduleChangeDetails::parse(event.details).to;
    const QString eventDay = activeDayString(event.timestamp, calendar);
    // Compares a calendar day with an active day. At 23:00 on the 10th, scheduling for the 10th
    // keeps the day. At 02:00 on the 11th the event day is still the 10th, so scheduling for the
    // 11th counts as a real touch.
    const auto keepsEventDay = [&] {
        return to.kind == RecordedScheduleValue::Kind::Date
            && DayNavigation::dayString(to.moment, calendar) == eventDay;
    };
    if (event.action == ActivityLog::Action::pinned || event.action == reorderedAction)
        return to.kind == RecordedScheduleValue::Kind::NotRecorded || keepsEventDay();
    // Unlike a pin, a schedule event that records no target day is taken as the user dealing with
    // the task.
    if (event.action == ActivityLog::Action::scheduled)
        return keepsEventDay();
    return false;
}

bool briefOffers(const QString& briefDay, const QDateTime& briefCreatedAt,
    const std::optional<QDateTime>& currentPlannedAt, const std::vector<Activity>& activity,
    const Calendar& calendar)
{
    const RecordedScheduleValue then = plannedValue(briefCreatedAt, currentPlannedAt, activity);
    // Strictly earlier: a task already planned for the brief's own day was not carried into it. A
    // cleared or unrecorded plan day makes no offer either.
    return then.kind == RecordedScheduleValue::Kind::Date
        && DayNavigation::dayString(then.moment, calendar) < briefDay;
}

// ---- Counts and quiet tasks ------------------------------------------------

DaySet activeDays(Database& db)
{
    static const QString sql = QStringLiteral("SELECT DISTINCT date FROM task_suggestion\n"
                                              "WHERE source = 'carry_over' AND date IS NOT NULL");
    const std::vector<QString> days = db.fetchColumn<QString>(sql);
    return DaySet(days.begin(), days.end());
}

CarryCounts carryCounts(const std::vector<TaskSuggestion>& rows, Database& db, const Calendar& calendar, bool openOnly)
{
    // Rows kept here have both a task id and a day, which the dereferences below depend on.
    std::vector<TaskSuggestion> kept;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept), [](const TaskSuggestion& row) {
        return row.source == carryOverSource && row.sourceRef && row.date;
    });
    if (kept.empty())
        return {};

    QStringList refs;
    for (const TaskSuggestion& row : kept) {
        if (!refs.contains(*row.sourceRef))
            refs << *row.sourceRef;
    }
    const QHash<QString, WendrilTask> tasks = tasksById(refs, db);
    // The qualified name is needed because the new variable hides the function of the same name,
    // even inside its own initializer.
    const QHash<QString, History> histories = LongCarry::histories(refs, tasks, db, calendar);
    const DaySet active = activeDays(db);

    QHash<QString, std::optional<QString>> boundaries;
    CarryCounts counts;
    for (const TaskSuggestion& row : kept) {
        const QString& ref = *row.sourceRef;
        const QString& day = *row.date;
        const auto task = tasks.constFind(ref);
        if (task == tasks.constEnd())
            continue;
        if (openOnly && !isOpen(*task))
            continue;
        const auto history = histories.constFind(ref);
        if (history == histories.constEnd())
            continue;
        // Several rows can share a task, so its boundary is worked out once. The test is on the
        // key, because a stored empty value means the task has no boundary.
        if (!boundaries.contains(ref))
            boundaries.insert(ref, resetBoundary(*history, active));
        // The row asked about counts as an offer on an active day even when
        // the stored rows do not (yet) hold it.
        DaySet offered = history->offeredDays;
        offered.insert(day);
        // Both sets are copied for the row, so that its added day cannot lengthen or break the run
        // of another row.
        DaySet activeWithDay = active;
        activeWithDay.insert(day);
        counts.insert(row.id, runLength(offered, activeWithDay, day, boundaries.value(ref)));
    }
    return counts;
}

CarryCounts carriedDays(const std::vector<TaskSuggestion>& rows, Database& db, const Calendar& calendar)
{
    CarryCounts counts = carryCounts(rows, db, calendar, true);
    // Counts of 1 and 2 are removed, so a suggestion id found in the result is a long carry.
    counts.removeIf([](const auto& entry) { return entry.value() < threshold; });
    return counts;
}

QSet<QString> quietRefs(const QStringList& ids, Database& db, const Calendar& calendar)
{
    QSet<QString> quiet;
    if (ids.isEmpty())
        return quiet;
    const QHash<QString, WendrilTask> tasks = tasksById(ids, db);
    const QHash<QString, History> histories = LongCarry::histories(ids, tasks, db, calendar);
    const DaySet active = activeDays(db);
    for (const QString& id : ids) {
        const auto history = histories.constFind(id);
        if (history != histories.constEnd() && hasGoneQuiet(*history, active))
            quiet.insert(id);
    }
    return quiet;
}

std::vector<TaskSuggestion> dismissEligible(const std::vector<TaskSuggestion>& rows, const CarryCounts& carriedDays)
{
    std::vector<TaskSuggestion> eligible;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(eligible), [&](const TaskSuggestion& row) {
        // Presence in the map decides, not the number, so this needs the filtered result of
        // carriedDays(). Unfiltered counts would also shut out short carries.
        return !carriedDays.contains(row.id);
    });
    return eligible;
}

bool isOpen(const WendrilTask& task)
{
    // A task type of any value makes the task not open here.
    return !task.completed && !task.canceled && !task.taskType && !task.archived && !task.trashedAt;
}

int runLength(const DaySet& offeredDays, const DaySet& activeDays, const QString& endingAt,
    const std::optional<QString>& resetDay)
{
    if (!offeredDays.contains(endingAt))
        return 0;
    if (resetDay && endingAt <= *resetDay)
        return 0;
    // Walks the union of both sets, so a day on which only a brief offered the task counts too.
    // For offers on the 8th, 9th and 11th, counting back from the 11th gives 3 if the 10th is in
    // neither set. If the 10th was active, the run stops there at 1. With the 10th in neither set
    // and the 8th as reset day, it is 2.
    DaySet days = activeDays;
    days.insert(offeredDays.begin(), offeredDays.end());
    int run = 0;
    // Latest first, from endingAt back to (not including) resetDay.
    for (auto day = std::make_reverse_iterator(days.upper_bound(endingAt)); day != days.rend(); ++day) {
        if ((resetDay && *day <= *resetDay) || !offeredDays.contains(*day))
            break;
        ++run;
    }
    return run;
}

std::optional<QString> resetBoundary(const History& history, const DaySet& activeDays)
{
    std::optional<QString> boundary = history.resetDay;
    std::vector<TaskSuggestion> rows = datedRows(history.carryRows);
    // Oldest first, because a run is measured from the boundary found so far, and that boundary
    // may only move forward.
    std::stable_sort(rows.begin(), rows.end(), isOlder);
    if (rows.empty())
        return boundary;
    const QString latestId = rows.back().id;
    for (const TaskSuggestion& row : rows) {
        const QString& day = *row.date;
        if (row.status != SuggestionStatus::Expired || !history.offeredDays.contains(day))
            continue;
        if (boundary && day <= *boundary)
            continue;
        // With expired offers on days 1 to 6, the runs reach 3 on day 3, which becomes the
        // boundary. Days 4 and 5 then count 1 and 2, and day 6 reaches 3 again. If day 6 holds the
        // newest offer and its quiet lasts, the boundary stays at day 3.
        if (runLength(history.offeredDays, activeDays, day, boundary) < threshold)
            continue;
        // A task still quiet after its newest offer keeps its count.
        if (row.id == latestId && !isQuietEnded(row, history))
            continue;
        boundary = day;
    }
    return boundary;
}

bool hasGoneQuiet(const History& history, const DaySet& activeDays)
{
    const std::vector<TaskSuggestion> rows = datedRows(history.carryRows);
    if (rows.empty())
        return false;
    // The greatest row; of rows equal in day and creation time, the first.
    const TaskSuggestion* latest = &rows.front();
    for (const TaskSuggestion& row : rows) {
        if (isOlder(*latest, row))
            latest = &row;
    }
    // Only an expired newest offer can leave a task quiet; an offer with another status rules it
    // out whatever came before.
    if (latest->status != SuggestionStatus::Expired || isQuietEnded(*latest, history))
        return false;
    // This works because resetBoundary() does not close the newest run while its quiet lasts. If
    // it did, the boundary would be this very day and the run would be 0.
    return runLength(history.offeredDays, activeDays, *latest->date, resetBoundary(history, activeDays)) >= threshold;
}

bool isQuietEnded(const TaskSuggestion& row, const History& history)
{
    if (!row.date)
        return true;
    // Being planned for the day of the offer itself is enough to end the quiet.
    if (history.plannedDay && !(*history.plannedDay < *row.date))
        return true;
    // Activity of any kind counts here, carry-forward events included, but it must be later than
    // the expiry; an event at the same moment does not end the quiet.
    return history.lastTouchedAt && *history.lastTouchedAt > expiryTime(row);
}

bool isOlder(const TaskSuggestion& a, const TaskSuggestion& b)
{
    const QString dayA = a.date.value_or(QString());
    const QString dayB = b.date.value_or(QString());
    // Must stay a strict order, as std::stable_sort requires: two rows equal in day and creation
    // time are not older than each other.
    if (dayA == dayB)
        return a.createdAt < b.createdAt;
    return dayA < dayB;
}

// ---- Texts and answers -----------------------------------------------------

QString label(int days)
{
    return Texts::carriedLabelPrefix + QString::number(days) + Texts::daysSuffix;
}

std::vector<CarryOverAction> answers(bool canDrop)
{
    std::vector<CarryOverAction> offered;
    for (CarryOverAction action : answers()) {
        // Filtering keeps the order, so without Drop the choices are BringToday and then Someday.
        if (canDrop || action != CarryOverAction::Drop)
            offered.push_back(action);
    }
    return offered;
}

QString answerLabel(CarryOverAction action)
{
    // Covers more actions than answers() offers, so any CarryOverAction listed here can be
    // labelled. There is no default case, which lets a compiler warn when a new action has no
    // label.
    switch (action) {
    case CarryOverAction::BringToday:
        return Texts::answerToday;
    case CarryOverAction::ThisEvening:
        return Texts::answerThisEvening;
    case CarryOverAction::Someday:
        return Texts::answerSomeday;
    case CarryOverAction::Done:
        return Texts::answerDone;
    case CarryOverAction::Drop:
        return Texts::answerDrop;
    }
    return {};
}

std::optional<QString> waitingSummary(const CarryCounts& carriedDays)
{
    if (carriedDays.isEmpty())
        return std::nullopt;
    // QHash iterators dereference to the value, so this compares counts and not suggestion ids.
    // The empty check has to come first, since both iterators would otherwise be the end. Counts
    // of 3 and 5 give "2 carried 3+ days", and two counts of 4 give "2 carried 4 days".
    const auto [fewest, most] = std::minmax_element(carriedDays.cbegin(), carriedDays.cend());
    return QString::number(carriedDays.size()) + Texts::summaryCarried + QString::number(*fewest)
        + (*fewest == *most ? Texts::daysSuffix : Texts::daysOrMoreSuffix);
}

}  // namespace wendril::LongCarry
