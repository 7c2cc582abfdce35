/*
 * Carries out the answers to suggestions: accepting one changes or creates a task through the task
 * store, and only then is the suggestion's row settled. Accepting paths end in `acceptLive`, which
 * stores the new status and hands the change to the undo history; it relies on a row just read as
 * pending, so that an old copy in a view cannot settle a row twice. Beside this, the capture picks
 * are kept live by an observation that can be switched on and off, and the carry-over rows are
 * renewed on request. Failures of the database calls made here are caught, not passed to the
 * caller.
 */
#include "stores/SuggestionStore.h"

#include "assistant/AppOpenRitualGate.h"
#include "assistant/CarryLeftovers.h"
#include "coding/Records.h"
#include "days/DayNavigation.h"
#include "models/ActivityLog.h"
#include "planning/CarryOverEngine.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "viewlogic/InboxLetGo.h"
#include "writes/TaskUndoSnapshot.h"

#include <QLoggingCategory>
#include <QSet>
#include <QVariantMap>

#include <stdexcept>

namespace wendril::stores {

namespace {

// How many earlier days the carry-over looks back over.
constexpr int carryLookbackDays = 7;

const QString captureSource = QStringLiteral("capture");
const QString carrySource = QStringLiteral("carry");
const QString declinedAction = QStringLiteral("suggestion_declined");
const QString carryOverContext = QStringLiteral("carry_over");

// An empty goal id counts as no goal, just like an absent one.
bool hasGoal(const TaskSuggestion& suggestion)
{
    return suggestion.goalId && !suggestion.goalId->isEmpty();
}

}  // namespace

SuggestionStore::SuggestionStore(
    DatabaseManager& db, TaskStore& taskStore, const Clock& clock, std::function<Calendar()> calendar, QObject* parent)
    : QObject(parent)
    , db_(db)
    , taskStore_(taskStore)
    , clock_(clock)
    , calendar_(std::move(calendar))
{
}

void SuggestionStore::setCaptureGhosts(std::vector<TaskSuggestion> ghosts)
{
    publish(this, captureGhosts_, std::move(ghosts), &SuggestionStore::captureGhostsChanged);
}

// Worked out afresh from the clock and the calendar on each call; no stored day has to be reset
// when a new one begins.
QDateTime SuggestionStore::activeDay() const
{
    return DayNavigation::activeDay(clock_.now(), calendar_());
}

// --- Capture picks -------------------------------------------------------------------

void SuggestionStore::observeCaptureGhosts(bool enabled)
{
    // Switching off also empties the list, so that no view goes on showing picks that are no
    // longer kept up to date.
    if (!enabled) {
        captureObservation_.reset();
        setCaptureGhosts({});
        return;
    }
    // Enabling twice keeps the running observation. A failed fetch ends the watching but leaves
    // the handle in place, so starting again then takes a call with false followed by one with
    // true.
    if (captureObservation_)
        return;
    captureObservation_ = observeFor<std::vector<TaskSuggestion>, SuggestionStore>(
        this, db_.dbWriter(), [](Database& db) { return PendingCaptures::request().fetchAll(db); },
        [](SuggestionStore& store, const std::vector<TaskSuggestion>& ghosts) { store.setCaptureGhosts(ghosts); },
        "SuggestionStore capture observation error");
}

// --- Carry-over refresh --------------------------------------------------------------

void SuggestionStore::regenerate(const QDateTime& activeDay, const std::optional<QString>& lastClosedDate)
{
    const QDateTime now = clock_.now();
    const Calendar days = calendar_();
    try {
        // Both steps share one transaction and one `now`: stale rows are expired before the
        // suggestions are synced, and a failure in either step leaves the table as it was.
        db_.dbWriter().write([&](Database& db) {
            CarryOverEngine::expireStale(db, activeDay, now, days);
            CarryOverEngine::syncSuggestions(db, activeDay, lastClosedDate, now, carryLookbackDays, days);
        });
    } catch (...) {
        logStoreError("SuggestionStore regenerate error", std::current_exception());
    }
}

// --- Resolving one row -----------------------------------------------------------------

std::optional<TaskSuggestion> SuggestionStore::livePending(const TaskSuggestion& suggestion)
{
    // The stored status decides, not the one in the copy passed in. If a view still holds a row as
    // pending while the table says accepted, the answer is none.
    std::optional<TaskSuggestion> live;
    try {
        live = db_.dbWriter().read(
            [&](Database& db) { return Records::fetchByKey<TaskSuggestion>(db, suggestion.id); });
    } catch (...) {
        // A row that cannot be read is treated as gone.
        return std::nullopt;
    }
    if (!live || live->status != SuggestionStatus::Pending)
        return std::nullopt;
    return live;
}

std::optional<TaskSuggestion> SuggestionStore::resolve(
    const TaskSuggestion& suggestion, SuggestionStatus status, const std::optional<QString>& acceptedTaskId)
{
    // The new state is built as a copy, and `resolving` may refuse to make one; nothing is written
    // then.
    std::optional<TaskSuggestion> resolved = suggestion.resolving(status, clock_.now(), acceptedTaskId);
    if (!resolved)
        return std::nullopt;
    try {
        db_.dbWriter().write([&](Database& db) {
            // Throwing turns an update that found no row into a rollback and a logged failure.
            // Without it the caller would get a resolved copy that was never stored.
            if (!Records::update(db, *resolved))
                throw std::runtime_error("no suggestion " + resolved->id.toStdString());
        });
    } catch (...) {
        logStoreError("SuggestionStore resolve error", std::current_exception());
        return std::nullopt;
    }
    return resolved;
}

void SuggestionStore::acceptLive(const TaskSuggestion& live, const QString& taskId)
{
    // Undo will put this state back, so `live` has to be the row as stored; an older copy would
    // bring back outdated values.
    const SuggestionUndoSnapshot before(live);
    const std::optional<TaskSuggestion> after = resolve(live, SuggestionStatus::Accepted, taskId);
    if (!after)
        return;
    // Reached only when the new status is stored, so the history never holds a change that did not
    // happen. Without a history the row is accepted all the same, only not undoably.
    if (TaskActionHistory* history = taskStore_.writes().undoHistory())
        history->attachSuggestionChange(live.id, before, SuggestionUndoSnapshot(*after), taskId);
}

void SuggestionStore::resolveUndoably(const TaskSuggestion& suggestion, const QString& taskId)
{
    // Does nothing when the row is gone or already settled, which lets callers pass a copy read
    // earlier.
    if (const std::optional<TaskSuggestion> live = livePending(suggestion))
        acceptLive(*live, taskId);
}

void SuggestionStore::linkGoal(const TaskSuggestion& suggestion, const QString& taskId)
{
    if (hasGoal(suggestion))
        taskStore_.linkGoalIfUnset(taskId, suggestion.goalId, ActivityLog::Actor::user);
}

void SuggestionStore::completeIfOpen(const QString& taskId)
{
    // The task is read again because toggling a completed one would open it. A missing task is
    // left alone as well.
    const std::optional<WendrilTask> task = taskStore_.reads().fetchTask(taskId);
    if (task && !task->completed)
        taskStore_.toggleComplete(*task, ActivityLog::Actor::user);
}

// --- Tasks just placed ------------------------------------------------------------------

void SuggestionStore::resolveCarries(const QStringList& placedIds)
{
    const QSet<QString> placed(placedIds.begin(), placedIds.end());
    const QString day = DayNavigation::dayString(activeDay(), calendar_());
    std::vector<TaskSuggestion> rows;
    try {
        rows = db_.dbWriter().read([&](Database& db) { return CarryLeftovers::pendingRows(day).fetchAll(db); });
    } catch (...) {
        logStoreError("SuggestionStore resolveCarries read error", std::current_exception());
        return;
    }
    // A row is settled only if its source task is among those placed. With b and d placed and rows
    // pending for b and c, the row of b is accepted and that of c stays pending.
    for (const TaskSuggestion& row : rows) {
        if (!row.sourceRef || !placed.contains(*row.sourceRef))
            continue;
        resolveUndoably(row, *row.sourceRef);
        linkGoal(row, *row.sourceRef);
    }
}

// --- Answers ------------------------------------------------------------------------------

void SuggestionStore::accept(const TaskSuggestion& suggestion, CarryOverAction action)
{
    if (suggestion.status != SuggestionStatus::Pending)
        return;
    if (!suggestion.sourceRef) {
        qCCritical(logStores).noquote()
            << QStringLiteral("SuggestionStore: accept without source_ref (%1)").arg(suggestion.id);
        return;
    }
    const QString ref = *suggestion.sourceRef;
    grouped([&] {
        // The actions that break out of the switch share the ending below it. `Drop` returns from
        // the lambda by itself, because it links no goal and can be refused.
        switch (action) {
        case CarryOverAction::BringToday: taskStore_.carryToTodayPreservingSection(ref); break;
        case CarryOverAction::ThisEvening: taskStore_.place(ref, DayPageSection::evening, activeDay()); break;
        case CarryOverAction::Someday: taskStore_.moveToSomeday(ref, ActivityLog::Actor::user); break;
        case CarryOverAction::Done: completeIfOpen(ref); break;
        case CarryOverAction::Drop: {
            const TaskStore::TaskResult result = taskStore_.cancelTask(ref, ActivityLog::Actor::user);
            // A refused cancel leaves the suggestion pending, so it can still be answered.
            if (const auto* error = std::get_if<WriteError>(&result)) {
                qCInfo(logStores).noquote()
                    << QStringLiteral("SuggestionStore: drop not made (%1): %2").arg(suggestion.id, error->reason());
                return;
            }
            // A dropped task serves no goal.
            resolveUndoably(suggestion, ref);
            return;
        }
        }
        resolveUndoably(suggestion, ref);
        linkGoal(suggestion, ref);
    });
}

TaskStore::PlaceResult SuggestionStore::accept(
    const TaskSuggestion& suggestion, DayPageSection section, const QDateTime& day)
{
    if (suggestion.status != SuggestionStatus::Pending || !suggestion.sourceRef)
        return TaskStore::PlaceResult::Failed;
    const QString ref = *suggestion.sourceRef;
    return grouped([&] {
        const TaskStore::PlaceResult result = taskStore_.place(ref, section, day, std::nullopt, carrySource);
        // Any result but `Failed` settles the row. After a failed placement it stays pending, and
        // the caller learns of it from the returned value.
        if (result != TaskStore::PlaceResult::Failed) {
            resolveUndoably(suggestion, ref);
            linkGoal(suggestion, ref);
        }
        return result;
    });
}

LeftoversBulk::BringResult SuggestionStore::acceptAll(const std::vector<TaskSuggestion>& suggestions)
{
    LeftoversBulk::BringResult result;
    grouped([&] {
        for (const TaskSuggestion& target : LeftoversBulk::bringTargets(suggestions)) {
            // The list passed in may be older than the table, so each target is read again when
            // its turn comes. One that is gone, settled or without a source task is skipped and
            // does not appear in the result.
            const std::optional<TaskSuggestion> fresh = livePending(target);
            if (!fresh || !fresh->sourceRef)
                continue;
            const QString ref = *fresh->sourceRef;
            const CarryLanding landing = taskStore_.carryToTodayPreservingSection(ref);
            // Recorded before the failure check, so that the result covers failed landings too:
            // with three live targets of which one fails, three landings are recorded and two rows
            // settled.
            result.record(landing, fresh->title);
            if (landing == CarryLanding::Failed)
                continue;
            resolveUndoably(*fresh, ref);
            linkGoal(*fresh, ref);
        }
    });
    return result;
}

void SuggestionStore::acceptCapture(const TaskSuggestion& suggestion)
{
    // A suggestion with a date or a target section is no capture pick and is ignored here.
    if (suggestion.status != SuggestionStatus::Pending || suggestion.date || suggestion.targetSection)
        return;
    // A pick already taken (a second click) must not make a second task.
    if (!livePending(suggestion))
        return;
    // The task has to come first, because the row is settled with the new task's id. If no id
    // comes back, the row stays pending.
    const std::optional<QString> id = taskStore_.createTaskReturningId(suggestion.title, captureSource);
    if (!id) {
        qCCritical(logStores).noquote()
            << QStringLiteral("SuggestionStore: acceptCapture create failed (%1)").arg(suggestion.id);
        return;
    }
    // The new task's creation is no undo step, so this stays as it is.
    resolveUndoably(suggestion, *id);
}

void SuggestionStore::decline(const TaskSuggestion& given)
{
    if (given.status != SuggestionStatus::Pending)
        return;
    // The row as stored: a copy the view still shows as pending may have
    // been accepted or superseded since, and a decision is final.
    const std::optional<TaskSuggestion> live = livePending(given);
    if (!live)
        return;
    const TaskSuggestion& suggestion = *live;
    // Resolved directly and not through `acceptLive`: a decline has no accepted task, and no undo
    // change is attached for it.
    resolve(suggestion, SuggestionStatus::Declined, std::nullopt);

    const QVariantMap details{{QStringLiteral("suggestion_id"), suggestion.id},
        {QStringLiteral("title"), suggestion.title}, {QStringLiteral("source"), suggestion.source},
        {QStringLiteral("reason"), suggestion.reason.value_or(QString())}};
    // The entry is filed under the source task's id, or under the suggestion's own id when there
    // is no source task.
    const ActivityLog entry = ActivityLog::makeLocal(suggestion.sourceRef.value_or(suggestion.id), declinedAction,
        ActivityLog::Actor::user, carryOverContext, ActivityLog::detailsJSON(details), clock_.now());
    try {
        // A transaction of its own, after the decline: if the entry cannot be written, the
        // decision still stands.
        db_.dbWriter().write([&](Database& db) { Records::insert(db, entry); });
    } catch (...) {
        logStoreError("SuggestionStore decline log error", std::current_exception());
    }

    const std::optional<SuggestionSource> source = suggestion.sourceKind();
    // The morning check looks at one day's big3 picks from the brief, so other declines skip it.
    // It has to follow `resolve`, because it reads the rows as stored.
    if (source && *source == SuggestionSource::brief() && suggestion.targetSection == TaskSuggestion::TargetSection::big3
        && suggestion.date)
        checkImplicitMorningCompletion(*suggestion.date);
}

void SuggestionStore::completeCarriedTask(const QString& taskId)
{
    // Completing comes first, because the suggestion changes below are attached to the undo step
    // it leaves. Unlike `accept`, this path links no goal.
    completeIfOpen(taskId);
    std::vector<TaskSuggestion> rows;
    try {
        rows = db_.dbWriter().read([&](Database& db) {
            return CarryLeftovers::pendingRowsOfTask(taskId).fetchAll(db);
        });
    } catch (...) {
        logStoreError("SuggestionStore completeCarriedTask error", std::current_exception());
        return;
    }
    // Not grouped: each change joins the completion's own undo step.
    for (const TaskSuggestion& row : rows) {
        if (const std::optional<TaskSuggestion> live = livePending(row))
            acceptLive(*live, taskId);
    }
}

// --- The morning -----------------------------------------------------------------------------

void SuggestionStore::checkImplicitMorningCompletion(const QString& dayString)
{
    std::vector<TaskSuggestion> picks;
    try {
        picks = db_.dbWriter().read(
            [&](Database& db) { return BriefCompletion::briefBig3ForDay(db, dayString); });
    } catch (...) {
        // An unreadable day is a morning not yet planned.
        return;
    }
    // The callback is optional. Nothing here remembers a day already reported, so a later check of
    // the same day calls it again if the picks still qualify.
    if (BriefCompletion::isImplicitMorningCompletion(picks) && onImplicitMorningCompletion)
        onImplicitMorningCompletion(dayString);
}

}  // namespace wendril::stores
