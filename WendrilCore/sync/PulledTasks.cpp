#include "sync/SyncRows.h"

#include "coding/BulkRecords.h"
#include "database/TaskDirtyMarking.h"
#include "diagnostics/BestEffort.h"
#include "diagnostics/Logging.h"
#include "sql/Database.h"
#include "writes/DayPlanWrites.h"
#include "writes/FollowUpWrites.h"
#include "writes/WaitingMarkers.h"

namespace wendril::SyncRows {

namespace {

// A task the server finished closes its open follow-up, unless it was
// already finished here. A failure to close loses nothing the pull brought,
// so it does not stop the pull.
void closeFollowUpIfFinished(Database& db, const WendrilTask& local, const WendrilTask& merged, const QDateTime& now)
{
    std::optional<FollowUpState> state;
    if (merged.completed)
        state = FollowUpState::Done;
    else if (merged.canceled)
        state = FollowUpState::Cancelled;
    if (!state || local.completed || local.canceled)
        return;
    bestEffort(logSync, "Closing the follow-up of a finished pulled task", [&] {
        FollowUpWrites::closeOpenFollowUp(db, merged.id, *state, now);
    });
}

// The local row keeps its unsent edits; a server finish, a server trash time
// and the goal link may still come through.
WendrilTask mergedOverDirty(const WendrilTask& local, const WendrilTask& pulled)
{
    WendrilTask merged = local;
    const TaskSyncFields finish = TaskSyncFields::completed | TaskSyncFields::canceled;
    if (!local.isNew && !local.dirtyFields.isEmpty() && (local.dirtyFields & finish).isEmpty()
        && (pulled.completed || pulled.canceled)) {
        merged.completed = pulled.completed;
        merged.completedAt = pulled.completedAt;
        merged.canceled = pulled.canceled;
        merged.canceledAt = pulled.canceledAt;
    }
    const TaskSyncFields effective =
        local.isNew || local.dirtyFields.isEmpty() ? TaskSyncFields::all : local.dirtyFields;
    if (pulled.trashedAt && (effective & TaskSyncFields::trash).isEmpty())
        merged.trashedAt = pulled.trashedAt;
    if (!local.goalIdDirty && pulled.hasGoalIdKey)
        merged.goalId = pulled.goalId;
    return merged;
}

}  // namespace

namespace {

// What follows a new task's insert: a finished task closes its follow-up,
// a waiting marker in its title opens one.
void afterInsert(const WendrilTask& pulled, Database& db, const QDateTime& now, const Calendar& calendar)
{
    FollowUpWrites::closeIfTaskFinished(db, std::nullopt, pulled, now);
    WaitingMarkerLink::titleChanged(db, pulled.id, std::nullopt, pulled.title, now, calendar);
}

// The pulled task merged into its local row.
void mergeIntoLocal(const WendrilTask& local, const WendrilTask& pulled, Database& db, const QDateTime& now,
    const Calendar& calendar)
{
    if (local.isDirty) {
        const WendrilTask merged = mergedOverDirty(local, pulled);
        TaskDirtyMarking::saveChangedColumns(db, local, merged);
        closeFollowUpIfFinished(db, local, merged, now);
        return;
    }

    WendrilTask merged = pulled;
    if (!pulled.hasGoalIdKey || local.goalIdDirty) {
        merged.goalId = local.goalId;
        merged.goalIdDirty = local.goalIdDirty;
    } else {
        merged.goalIdDirty = false;
    }
    if (std::optional<WendrilTask> settled = DayPlanWrites::settlingPull(local, merged, calendar))
        merged = std::move(*settled);
    TaskDirtyMarking::saveChangedColumns(db, local, merged);
    if (merged.title != local.title)
        WaitingMarkerLink::titleChanged(db, merged.id, local.title, merged.title, now, calendar);
    closeFollowUpIfFinished(db, local, merged, now);
}

}  // namespace

bool persistPulledTask(const WendrilTask& pulled, Database& db, const QDateTime& now, const Calendar& calendar)
{
    const std::optional<WendrilTask> local = Records::fetchByKey<WendrilTask>(db, pulled.id);
    if (!local) {
        Records::insert(db, pulled);
        afterInsert(pulled, db, now, calendar);
        return true;
    }
    mergeIntoLocal(*local, pulled, db, now, calendar);
    return false;
}

void persistPulledTasks(const std::vector<WendrilTask>& tasks, Database& db, const QDateTime& now,
    const Calendar& calendar)
{
    QSet<QString> newIds;
    // A run of new tasks goes in as few statements, so the full-text indexes
    // are kept once a statement rather than once a row (a first pull is all
    // new tasks). The run is inserted before anything else is written, and
    // each task's own follow-up writes come after the run's insert, in list
    // order: they read and write only that task's follow-ups.
    std::vector<WendrilTask> run;
    QSet<QString> runIds;
    const auto insertRun = [&] {
        Records::insertAll(db, run);
        for (const WendrilTask& task : run)
            afterInsert(task, db, now, calendar);
        run.clear();
        runIds.clear();
    };
    for (const WendrilTask& task : tasks) {
        // A second copy of an id in the run merges into the first, as it
        // would after the first's own insert.
        if (runIds.contains(task.id))
            insertRun();
        const std::optional<WendrilTask> local = Records::fetchByKey<WendrilTask>(db, task.id);
        if (!local) {
            run.push_back(task);
            runIds.insert(task.id);
            newIds.insert(task.id);
            continue;
        }
        insertRun();
        mergeIntoLocal(*local, task, db, now, calendar);
    }
    insertRun();
    DayPlanWrites::placeSpawnedOccurrences(db, newIds, now);
}

qint64 totalChanges(Database& db)
{
    return db.fetchValue<qint64>(QStringLiteral("SELECT total_changes()")).value_or(0);
}

}  // namespace wendril::SyncRows
