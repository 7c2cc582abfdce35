#pragma once

// The one way the application changes tasks and day plans: the list of
// task operations. Each runs through the store's write paths
// (`TaskWritePaths`, reached as `writes()`): one core write in one write
// transaction, its undo pairs recorded, the three listeners told, a failure
// logged; it never throws a write's failure at its caller and never shows a
// message itself. The store publishes no task data: views read tasks
// through observations, which redraw when a write of this store commits,
// and single tasks through `reads()`. Main thread; one store for the
// signed-in life of the application.

#include "database/DatabaseManager.h"
#include "platform/Clock.h"
#include "stores/TaskReads.h"
#include "stores/TaskWritePaths.h"
#include "viewlogic/LeftoversBulk.h"
#include "writes/DayPlanWrites.h"
#include "writes/TaskMoves.h"
#include "writes/TaskWrites.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <variant>

namespace wendril::stores {

class TaskStore : public QObject {
    Q_OBJECT

public:
    using TaskResult = TaskWritePaths::TaskResult;
    using TaskBody = TaskWritePaths::TaskBody;
    using Feedback = TaskWritePaths::Feedback;

    // Without a history nothing is recorded for undo. `calendar` gives the
    // user's calendar, whose days the writes and brackets use.
    TaskStore(DatabaseManager& db, TaskActionHistory* undoHistory, const Clock& clock,
        std::function<Calendar()> calendar, Feedback feedback = {}, QObject* parent = nullptr);

    // The calendar whose days the writes and brackets use.
    std::function<Calendar()> calendar;

    // The single-task reads, over the same database.
    const TaskReads& reads() const { return reads_; }
    // The write paths under every operation here: the undo history and its
    // suspension, the listeners, single writes of the assistant's own.
    TaskWritePaths& writes() { return writes_; }
    const TaskWritePaths& writes() const { return writes_; }

    // --- One task ------------------------------------------------------------------
    // `actor` is "user" or "ai"; every write here is a single edit ("manual").

    // Flips the given copy's completion (a stale copy sets the same value twice).
    TaskResult toggleComplete(const WendrilTask& task, const QString& actor = ActivityLog::Actor::user);
    // Flips the stored completion, read inside the write.
    TaskResult toggleCompleteById(const QString& id, const QString& actor = ActivityLog::Actor::user);
    TaskResult cancelTask(const QString& id, const QString& actor = ActivityLog::Actor::user);
    TaskResult uncancelTask(const QString& id, const QString& actor = ActivityLog::Actor::user);
    TaskResult toggleCanceledById(const QString& id);
    TaskResult moveToSomeday(const QString& id, const QString& actor = ActivityLog::Actor::user);
    TaskResult moveToInbox(const QString& id);
    // An empty pillar id files the task under the Inbox pillar (out of any
    // home when there is none).
    TaskResult updateFolder(const QString& id, const QString& folderId, const QString& actor = ActivityLog::Actor::user);
    TaskResult moveToProject(const QString& id, const QString& projectId, const QString& actor = ActivityLog::Actor::user);
    // Tells `onTitledWaiting` when the user's new title names a person waited on.
    TaskResult updateTitle(const QString& id, const QString& title, const QString& actor = ActivityLog::Actor::user);
    TaskResult updateDescription(
        const QString& id, const QString& description, const QString& actor = ActivityLog::Actor::user);
    // The user's notes typed after the editor last saw `startedFrom`; notes
    // another writer saved since are kept below the typed text
    // (`TaskWrites::saveEditedNotes`).
    TaskResult saveEditedNotes(const QString& id, const QString& typed, const QString& startedFrom);
    // Whether the write was made (changed or not).
    bool appendToNotes(const QString& id, const QString& line);
    TaskResult updateDueAt(
        const QString& id, const std::optional<QDateTime>& day, const QString& actor = ActivityLog::Actor::user);
    TaskResult setGoal(
        const QString& id, const std::optional<QString>& goalId, const QString& actor = ActivityLog::Actor::user);
    TaskResult linkGoalIfUnset(
        const QString& id, const std::optional<QString>& goalId, const QString& actor = ActivityLog::Actor::user);
    TaskResult convertTaskType(const QString& id, const QString& actor = ActivityLog::Actor::user);
    TaskResult deleteTask(const QString& id, const QString& actor = ActivityLog::Actor::user);
    TaskResult restoreFromTrash(const QString& id);
    TaskResult unarchiveTask(const QString& id);
    // Takes the named container's bracket out of the title, as one title edit.
    bool removeTitleBracket(const QString& id, const QString& bracket);
    // Brings a finished task back from the Logbook (reopens, un-cancels or
    // unarchives it); a plan day before `activeDay` is cleared in the same
    // undo step. False when there was nothing to bring back or it failed.
    bool restoreFromLogbook(const WendrilTask& task, const QDateTime& activeDay);

    // --- The day plan ----------------------------------------------------------------
    // Placements are single edits by the user; a task sent to a full Big 3
    // goes to the top of Other.

    enum class PlaceResult { Big3, Other, Evening, Overflowed, Unchanged, Failed };
    enum class ReorderResult { Moved, Unchanged, Finished, Overflowed };
    // What a day-plan write did: changed the task, found nothing to change
    // (no error), or failed with the write's own error, which the store has
    // logged. True only when it changed.
    struct ChangeResult {
        bool changed = false;
        std::optional<WriteError> error;

        bool failed() const { return error.has_value(); }
        explicit operator bool() const { return changed; }
    };
    using UnplaceResult = ChangeResult;
    // A placement and, when it failed, the write's own error (a task that
    // has gone, say), for the views that tell the user why.
    struct PlaceOutcome {
        PlaceResult result = PlaceResult::Failed;
        std::optional<WriteError> error;
    };

    PlaceResult place(const QString& id, DayPageSection section, const QDateTime& day,
        std::optional<int> index = std::nullopt, const std::optional<QString>& source = std::nullopt);
    PlaceOutcome placeTellingWhy(const QString& id, DayPageSection section, const QDateTime& day,
        std::optional<int> index = std::nullopt, const std::optional<QString>& source = std::nullopt);
    // Out of its section, still planned for the day.
    UnplaceResult unplace(const QString& id);
    // Planned for the day without a section.
    ChangeResult nominate(const QString& id, const QDateTime& day);
    // Takes the task off its day (and out of Someday when asked).
    ChangeResult unplan(const QString& id, bool clearingSomeday);
    // Into today's Other, unless it already sits in today's Big 3 or Other.
    PlaceResult addToToday(const QString& id);
    PlaceOutcome addToTodayTellingWhy(const QString& id);
    // Big 3 to Other, anything else to the Big 3.
    PlaceResult toggleBig3(const QString& id, const QDateTime& day);
    // Evening to no section (still planned), anything else to Evening.
    void toggleEvening(const QString& id, const QDateTime& day);
    // Where a drag let go; a finished task is not moved.
    ReorderResult dropIntoSection(
        const QString& id, DayPageSection section, const QDateTime& day, std::optional<int> index = std::nullopt);
    // A leftover onto today in the section it had (the Big 3 when it had none).
    CarryLanding carryToTodayPreservingSection(const QString& id);

    // --- New tasks ---------------------------------------------------------------------
    // `source` says where the task came from, for the usage event only.

    // A task (a note when `taskType` is 0) in the Inbox unless both parent id
    // and type are given. No undo step and no listener: the assistant's and
    // the suggestions' way. A blank title needs `draftAllowed`. The new id,
    // or none when the write failed (logged).
    std::optional<QString> createTaskReturningId(const QString& title, const std::optional<QString>& parentableId,
        const std::optional<QString>& parentableType, const QString& source, std::optional<int> taskType,
        const QString& actor, bool draftAllowed);
    // In the Inbox, by the user, a blank title allowed.
    std::optional<QString> createTaskReturningId(
        const QString& title, const QString& source, std::optional<int> taskType = std::nullopt);
    // Where a new task goes on a day when it is placed as it is made.
    struct Placing {
        DayPageSection section;
        QDateTime day;
    };
    // The user's new task: its creation and its placement are one undo step.
    // A task made with a blank title is remembered as a draft, so that
    // `discardIfAbandonedDraft` can take it back if the user never writes it.
    std::optional<QString> createUndoably(const QString& title, const std::optional<QString>& parentableId,
        const std::optional<QString>& parentableType, std::optional<int> taskType,
        const std::optional<Placing>& placing, const QString& source);
    // Deletes the task, with its creation's undo record, when it is still a
    // blank draft the user left untouched; forgets the draft either way.
    void discardIfAbandonedDraft(const QString& id);

    // --- Several tasks ----------------------------------------------------------------
    // One transaction and one undo step each; the counts are of tasks that
    // changed. Task batches skip a missing or refused task; plan batches skip
    // a missing one.

    int batchComplete(const QStringList& ids);
    int batchCancel(const QStringList& ids);
    int batchMoveToSomeday(const QStringList& ids);
    int batchDelete(const QStringList& ids);
    int batchSetDeadline(const QStringList& ids, const std::optional<QDateTime>& day);
    int batchAddToToday(const QStringList& ids);
    int batchPlace(const QStringList& ids, DayPageSection section, const QDateTime& day);
    int batchNominate(const QStringList& ids, const QDateTime& day);
    int batchUnplan(const QStringList& ids, bool clearingSomeday);
    struct Counts {
        int changed = 0;
        int overflowed = 0;
        friend bool operator==(const Counts&, const Counts&) = default;
    };
    // Each task to the other side: Big 3 to Other, anything else to the Big 3.
    Counts batchToggleBig3(const QStringList& ids, const QDateTime& day);
    // The number of tasks moved in or out of the evening.
    int batchToggleEvening(const QStringList& ids, const QDateTime& day);
    TaskWrites::BatchMove batchMove(const QStringList& ids, const TaskWrites::MoveTarget& to);
    // Several tasks dropped together, in order from `index`.
    Counts dropIntoSection(
        const QStringList& ids, DayPageSection section, const QDateTime& day, std::optional<int> index = std::nullopt);

private:
    std::variant<DayPlanWrites::Change, WriteError> placeWriteOrError(const QString& id, DayPageSection section,
        const QDateTime& day, std::optional<int> index, const std::optional<QString>& source);
    std::optional<DayPlanWrites::Change> placeWrite(const QString& id, DayPageSection section, const QDateTime& day,
        std::optional<int> index, const std::optional<QString>& source);
    static PlaceResult placeResult(const std::optional<DayPlanWrites::Change>& change);
    void trackMoved(const TaskResult& result, const std::optional<QString>& toPillar);

    DatabaseManager& db_;
    const Clock& clock_;
    TaskWritePaths writes_;
    // The user's blank new tasks, as they stood right after they were made.
    std::map<QString, WendrilTask> blankDraftsAsMade_;
    TaskReads reads_;
};

}  // namespace wendril::stores
