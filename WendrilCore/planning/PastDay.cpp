/*
 * Rebuilds which tasks were on a past day's plan and what became of them by replaying logged
 * schedule changes against the current task rows. reconstruct first gathers candidate ids from the
 * rows and the log, then reads their histories in one query, oldest first. Each history becomes a
 * list of steps, where a step holds until the next one begins; a task without steps is judged by
 * its row. Helpers then choose the outcome and page section, and a stable sort puts the entries in
 * display order. The helpers share one half-open window, from the day's start up to but not
 * including the next day's start.
 */
#include "planning/PastDay.h"

#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "models/ScheduleChangeDetails.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"
#include "sql/SqlText.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace wendril {

// The four counts split the entries between them: this one takes two of the five outcome kinds and
// the others one each, so together they add up to entries.size().
int PastDayRecord::doneCount() const
{
    return int(std::count_if(entries.begin(), entries.end(), [](const PastDayEntry& e) {
        return e.outcome.kind == DayOutcome::Kind::completed || e.outcome.kind == DayOutcome::Kind::doneLate;
    }));
}

int PastDayRecord::movedCount() const
{
    return int(std::count_if(
        entries.begin(), entries.end(), [](const PastDayEntry& e) { return e.outcome.kind == DayOutcome::Kind::moved; }));
}

int PastDayRecord::carriedCount() const
{
    return int(std::count_if(
        entries.begin(), entries.end(), [](const PastDayEntry& e) { return e.outcome.kind == DayOutcome::Kind::carried; }));
}

int PastDayRecord::canceledCount() const
{
    return int(std::count_if(
        entries.begin(), entries.end(), [](const PastDayEntry& e) { return e.outcome.kind == DayOutcome::Kind::canceled; }));
}

namespace DayReconstruction {

namespace {

using Value = RecordedScheduleValue;

// Markers the writers put into the details of a move to the Inbox and of
// parking in Someday; matched as written.
const QString inboxMarker = QStringLiteral(R"("target":"inbox")");
// Toggling Someday off does not match this text, so scheduleSteps makes no step from it.
const QString somedayMarker = QStringLiteral(R"("someday":true)");
// Serves both as a plain text search in the details and as the JSON key; entryFromHistory searches
// first and parses after.
const QString pinnedTypeKey = QStringLiteral("pinned_type");

struct HistoryRow {
    QString action;
    std::optional<QString> details;
    QDateTime timestamp;
};

// One change of plan: from `time` on the task is planned as `value` says, until the next step's
// time.
struct Step {
    QDateTime time;
    Value value;
};

// The step that ended the task's stay on the day; its `next` value becomes the target of a moved
// outcome.
struct Exit {
    QDateTime endsAt;
    Value next;
};

// Half-open: midnight at the end belongs to the next day, so two days in a row never both hold one
// moment.
struct Window {
    QDateTime start;
    QDateTime end;
    bool contains(const QDateTime& moment) const { return start <= moment && moment < end; }
    // An absent moment lies in no window, which spares callers a check for unset dates.
    bool contains(const std::optional<QDateTime>& moment) const { return moment && contains(*moment); }
};

QString rowTime(const QDateTime& moment)
{
    return RowTimestamp::format(moment);
}

// The UTC dates the local day meets. The details write their instants in
// UTC, so a "to" inside the day begins with one of these.
QStringList utcDatePrefixes(const QDateTime& dayStart, const QDateTime& dayEnd)
{
    // The middle matters when a day is longer than 24 hours: a 25-hour day from 23:30 UTC on the
    // 1st ends at 00:30 on the 3rd, and only the midpoint, 12:00 on the 2nd, yields the date in
    // between. The end is exclusive, so one second is taken off to keep a day that ends at UTC
    // midnight from adding the date after it.
    const qint64 half = dayStart.msecsTo(dayEnd) / 2;
    QStringList prefixes;
    for (const QDateTime& moment : {dayStart, dayStart.addMSecs(half), dayEnd.addSecs(-1)}) {
        const QString text = QLocale::c().toString(moment.toUTC(), QStringLiteral("yyyy-MM-dd"));
        if (!prefixes.contains(text))
            prefixes << text;
    }
    return prefixes;
}

// Big3 comes first and Evening last. An empty optional equals neither value, so it falls through
// to the middle rank.
int sectionRank(const std::optional<DayPageSection>& section)
{
    if (section == DayPageSection::big3)
        return 0;
    if (section == DayPageSection::evening)
        return 2;
    return 1;  // Other, and entries without a section among them
}

// The section number a pin recorded; absent when the details hold none as
// an integer.
std::optional<qint64> recordedPinnedType(const std::optional<QString>& details)
{
    if (!details)
        return std::nullopt;
    // Details that are not valid JSON give a null document, which fails the object test below just
    // as an array would.
    const QJsonDocument document = QJsonDocument::fromJson(details->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(pinnedTypeKey);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // JSON numbers arrive as doubles: 2.0 passes as 2, while 2.5 is refused. The size limit stays
    // below 2^53, where doubles still hold each integer exactly, and well inside qint64.
    if (number != std::floor(number) || std::abs(number) > 1e15)
        return std::nullopt;
    return qint64(number);
}

// The outcomes that follow from completion alone.
std::optional<DayOutcome> completionOutcome(const WendrilTask& task, const Window& day, bool hasExit)
{
    // The order decides. Completion or canceling inside the day counts even if the task also left
    // the day's plan, which is why hasExit is not asked here.
    if (task.completed && day.contains(task.completedAt))
        return DayOutcome::completed();
    if (task.canceled && day.contains(task.canceledAt))
        return DayOutcome::canceled();
    // A late completion belongs to this day only if the task stayed on its plan. Planned for the
    // 3rd and completed on the 5th gives doneLate; replanned on the 4th to the 5th and then
    // completed, it has an exit and becomes moved.
    if (task.completed && !hasExit && task.completedAt && *task.completedAt >= day.end)
        return DayOutcome::doneLate();
    return std::nullopt;
}

double sortIndexOf(const WendrilTask& task)
{
    return task.sortIndexPinned.value_or(task.sortIndex.value_or(0));
}

// Turns log rows into steps in the order given, so the rows must come oldest first. Rows that
// match no branch or marker add nothing, and the plan before them stays in force.
std::vector<Step> scheduleSteps(const std::vector<HistoryRow>& history, const Calendar& calendar)
{
    std::vector<Step> steps;
    for (const HistoryRow& row : history) {
        if (row.action == ActivityLog::Action::scheduled) {
            // A target that was not recorded is kept as a step: it cannot put the task on a day,
            // but it still ends the stay before it.
            steps.push_back({row.timestamp, ScheduleChangeDetails::parse(row.details).to});
        } else if (row.action == ActivityLog::Action::pinned) {
            Value to = ScheduleChangeDetails::parse(row.details).to;
            // A pin that recorded no plan date pinned the task onto the day
            // it happened.
            if (to.kind == Value::Kind::NotRecorded)
                to = Value::date(calendar.startOfDay(row.timestamp));
            steps.push_back({row.timestamp, to});
        } else if (row.action == ActivityLog::Action::moved) {
            if (row.details && row.details->contains(inboxMarker))
                steps.push_back({row.timestamp, Value::cleared()});
        } else if (row.action == ActivityLog::Action::somedayToggled) {
            if (row.details && row.details->contains(somedayMarker))
                steps.push_back({row.timestamp, Value::cleared()});
        }
    }
    return steps;
}

// The row has the last word on where the task ended up: the last step keeps
// its logged instant only when it agrees with the row on the calendar day.
void reconcileLastStep(std::vector<Step>& steps, const WendrilTask& task, const Calendar& calendar)
{
    // Needs at least one step, since back() on an empty vector is undefined; reconstruct checks
    // this before it calls entryFromHistory.
    Value& last = steps.back().value;
    const Value current = task.plannedAt ? Value::date(*task.plannedAt) : Value::cleared();
    const bool sameDay = last.kind == Value::Kind::Date && current.kind == Value::Kind::Date
        && calendar.day(last.moment) == calendar.day(current.moment);
    const bool bothCleared = last.kind == Value::Kind::Cleared && current.kind == Value::Kind::Cleared;
    // Only the value changes, the logged time stays. If the last step says 4 May and the row says
    // 6 May, the task counts as planned for the 6th since that step. A last step with no recorded
    // target fails both tests and so takes the row's value.
    if (!sameDay && !bothCleared)
        last = current;
}

// Finds the stays on the day among the steps, then derives outcome and section. A candidate with
// no such stay gives no entry.
std::optional<PastDayEntry> entryFromHistory(
    const WendrilTask& task, const std::vector<HistoryRow>& history, const Window& day, const Calendar& calendar)
{
    std::vector<Step> steps = scheduleSteps(history, calendar);
    reconcileLastStep(steps, task, calendar);

    bool counted = false;
    std::optional<Exit> exit;
    // Step i holds from its own time to that of step i + 1. It counts when its target is in the
    // day, it began before the day ended and its successor came after the day started. Planned for
    // the 5th and moved to the 7th on the 4th, the task is not counted; moved on the 5th or later,
    // it is counted and has an exit.
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const bool hasNext = i + 1 < steps.size();
        if (step.value.kind != Value::Kind::Date || !day.contains(step.value.moment) || !(step.time < day.end)
            || (hasNext && !(steps[i + 1].time > day.start)))
            continue;
        counted = true;
        // The loop runs on after a match, so the latest stay wins: a task moved away and then put
        // back for good ends with no exit.
        exit = hasNext ? std::optional<Exit>(Exit{steps[i + 1].time, steps[i + 1].value}) : std::nullopt;
    }
    if (!counted)
        return std::nullopt;

    DayOutcome outcome = DayOutcome::carried();
    // Completion is asked before the exit, so a task finished during the day is not shown as moved
    // even if its plan changed afterwards.
    if (std::optional<DayOutcome> done = completionOutcome(task, day, exit.has_value()))
        outcome = *done;
    else if (exit)
        outcome = DayOutcome::moved(exit->next.kind == Value::Kind::Date
                ? std::optional<QDateTime>(calendar.startOfDay(exit->next.moment))
                : std::nullopt);

    // The section of the latest pin before the day's end, even one made for
    // an earlier day; else the row's own, while the row still plans the task
    // on this day.
    std::optional<DayPageSection> section;
    bool fromPin = false;
    for (auto row = history.rbegin(); row != history.rend(); ++row) {
        // The text test only finds pins that mention the key. The newest of them ends the search
        // even when its number cannot be read, and the row's section is then tried below.
        if (row->action != ActivityLog::Action::pinned || !(row->timestamp < day.end) || !row->details
            || !row->details->contains(pinnedTypeKey))
            continue;
        section = pinnedSection(recordedPinnedType(row->details));
        fromPin = section.has_value();
        break;
    }
    // The row's section describes its present plan, so it says nothing about this day once the
    // task is planned elsewhere; the section then stays absent.
    if (!fromPin)
        section = day.contains(task.plannedAt) && task.pinnedType ? pinnedSection(task.pinnedType) : std::nullopt;

    return PastDayEntry{task.id, task.title, outcome, section, sortIndexOf(task), false};
}

// A task with no schedule history: only its row tells, so it never counts
// as moved.
std::optional<PastDayEntry> entryFromRow(const WendrilTask& task, const Window& day)
{
    // A task created after the day ended cannot have been on its plan, even if its row is dated
    // there.
    if (!day.contains(task.plannedAt) || !(task.createdAt < day.end))
        return std::nullopt;
    const DayOutcome outcome = completionOutcome(task, day, false).value_or(DayOutcome::carried());
    return PastDayEntry{task.id, task.title, outcome, pinnedSection(task.pinnedType), sortIndexOf(task), true};
}

// Ids in the order first met, each once.
struct CandidateSet {
    // The order matters: entries that tie in the final sort stay in the order their ids were
    // added.
    QStringList ids;
    QSet<QString> seen;
    void add(const QString& id)
    {
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
};

}  // namespace

std::optional<QDateTime> earliestLog(Database& db)
{
    return db.fetchValue<QDateTime>(QStringLiteral("SELECT MIN(timestamp) FROM activity_log"));
}

PastDayRecord reconstruct(const QDateTime& day, Database& db, const Calendar& calendar)
{
    return reconstruct(day, db, earliestLog(db), calendar);
}

PastDayRecord reconstruct(
    const QDateTime& day, Database& db, const std::optional<QDateTime>& earliestLog, const Calendar& calendar)
{
    const QDateTime dayStart = calendar.startOfDay(day);
    // A calendar day is added, not 24 hours, so days on which the clocks change keep their true
    // length.
    const std::optional<QDateTime> dayEnd = calendar.addingDays(dayStart, 1);
    if (!dayEnd)
        return PastDayRecord{{}, true};
    const Window window{dayStart, *dayEnd};
    // A log that starts at 09:00 on 5 May leaves the 5th degraded but not the 6th. One that starts
    // exactly at the day's start covers it.
    const bool isDegraded = !earliestLog || *earliestLog > dayStart;

    CandidateSet candidates;

    // Tasks whose rows plan them on the day now.
    for (const QString& id : db.fetchColumn<QString>(
             QStringLiteral("SELECT id FROM task WHERE trashed_at IS NULL AND planned_at >= ? AND planned_at < ?"),
             {rowTime(dayStart), rowTime(*dayEnd)}))
        candidates.add(id);

    // Tasks scheduled onto the day at any time. The LIKE terms only narrow
    // the scan; the parsed instant decides.
    const QStringList prefixes = utcDatePrefixes(dayStart, *dayEnd);
    // One LIKE term for each UTC date; the arguments follow the same order, the action first and
    // then the patterns.
    QStringList likeTerms;
    Arguments scheduledArguments{ActivityLog::Action::scheduled};
    for (const QString& prefix : prefixes) {
        likeTerms << QStringLiteral("details LIKE ?");
        scheduledArguments.emplace_back(QStringLiteral(R"(%"to":")") + prefix + QLatin1Char('%'));
    }
    const QString scheduledSql = QStringLiteral("SELECT task_id, details FROM activity_log WHERE action = ? AND (%1)")
                                     .arg(likeTerms.join(QStringLiteral(" OR ")));
    for (const Row& row : db.fetchAll(scheduledSql, scheduledArguments)) {
        // A UTC date can reach beyond the local day. At UTC+2, 5 May starts at 22:00 UTC on the
        // 4th, so a target of 10:00 UTC on the 4th matches the pattern but is dropped here.
        const Value to = ScheduleChangeDetails::parse(row.get<std::optional<QString>>(QStringLiteral("details"))).to;
        if (to.kind == Value::Kind::Date && window.contains(to.moment))
            candidates.add(row.get<QString>(QStringLiteral("task_id")));
    }

    // Tasks pinned during the day, and schedule changes of the day that
    // recorded no target and so escaped the search above.
    for (const Row& row : db.fetchAll(
             QStringLiteral("SELECT task_id, action, details FROM activity_log "
                            "WHERE action IN (?, ?) AND timestamp >= ? AND timestamp < ?"),
             {ActivityLog::Action::scheduled, ActivityLog::Action::pinned, rowTime(dayStart), rowTime(*dayEnd)})) {
        // Pins are taken without a look at their target, because one that recorded none counts for
        // the day it happened. Pins onto other days drop out in the replay.
        const bool pinned = row.get<QString>(QStringLiteral("action")) == ActivityLog::Action::pinned;
        if (pinned
            || ScheduleChangeDetails::parse(row.get<std::optional<QString>>(QStringLiteral("details"))).to.kind
                == Value::Kind::NotRecorded)
            candidates.add(row.get<QString>(QStringLiteral("task_id")));
    }

    if (candidates.ids.isEmpty())
        return PastDayRecord{{}, isDegraded};

    // The ids come first and the four actions after them, as the placeholders stand in the query.
    Arguments historyArguments(candidates.ids.begin(), candidates.ids.end());
    for (const QString& action : {ActivityLog::Action::scheduled, ActivityLog::Action::pinned,
             ActivityLog::Action::moved, ActivityLog::Action::somedayToggled})
        historyArguments.emplace_back(action);
    // The sort by timestamp carries over into each task's list, and the replay relies on it.
    const QString historySql = QStringLiteral("SELECT task_id, action, details, timestamp FROM activity_log "
                                              "WHERE task_id IN (%1) AND action IN (?, ?, ?, ?) ORDER BY timestamp ASC")
                                   .arg(SqlText::placeholders(candidates.ids.size()));
    QHash<QString, std::vector<HistoryRow>> histories;
    for (const Row& row : db.fetchAll(historySql, historyArguments))
        histories[row.get<QString>(QStringLiteral("task_id"))].push_back(
            HistoryRow{row.get<QString>(QStringLiteral("action")),
                row.get<std::optional<QString>>(QStringLiteral("details")),
                row.get<QDateTime>(QStringLiteral("timestamp"))});

    std::vector<PastDayEntry> entries;
    for (const QString& id : candidates.ids) {
        // The log searches do not look at the task row, so an id may belong to a task that is gone
        // or in the trash; both are passed over.
        const std::optional<WendrilTask> task = Records::fetchByKey<WendrilTask>(db, id);
        if (!task || task->trashedAt)
            continue;
        const std::vector<HistoryRow> history = histories.value(id);
        // Tests the steps and not the history: a task whose only rows are moves to places other
        // than the Inbox has history but no steps, and must be judged by its row.
        const bool hasSteps = !scheduleSteps(history, calendar).empty();
        const std::optional<PastDayEntry> entry
            = hasSteps ? entryFromHistory(*task, history, window, calendar) : entryFromRow(*task, window);
        if (entry)
            entries.push_back(*entry);
    }

    std::stable_sort(entries.begin(), entries.end(), [](const PastDayEntry& a, const PastDayEntry& b) {
        const int rankA = sectionRank(a.section);
        const int rankB = sectionRank(b.section);
        if (rankA != rankB)
            return rankA < rankB;
        return a.sortIndex < b.sortIndex;
    });
    return PastDayRecord{std::move(entries), isDegraded};
}

}  // namespace DayReconstruction

}  // namespace wendril
