/*
 * Turns actions on tasks into database writes and their follow-ups: undo steps, activity rows,
 * analytics events and announcements. A single-task edit builds its WriteOrigin first and hands a
 * closure to writes_, which answers with a change or an error; day placements take the same route
 * through the plan variants, and batches run one closure per id under a shared batch origin. A few
 * operations write through db_ directly and must then hand their undo data to the history
 * themselves. Tasks created with a blank title are remembered in blankDraftsAsMade_ until
 * discardIfAbandonedDraft is called for them.
 */
#include "stores/TaskStore.h"

#include "stores/StoreSupport.h"

#include "models/ActivityLog.h"
#include "services/Analytics.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "viewlogic/ContainerBracket.h"
#include "writes/TaskDrafts.h"
#include "writes/TaskFieldWrites.h"
#include "writes/TaskMoves.h"
#include "writes/TaskStateWrites.h"
#include "writes/WaitingMarkers.h"

#include <QLoggingCategory>
#include <QUuid>

namespace wendril::stores {

// The parameter `calendar` hides the member of the same name and is moved from in the member's
// initialiser. writes_ therefore has to be given this->calendar; the bare name would pass on the
// moved-from function. Members are initialised in declaration order, so the member must stay
// declared ahead of writes_.
TaskStore::TaskStore(DatabaseManager& db, TaskActionHistory* undoHistory, const Clock& clock,
    std::function<Calendar()> calendar, Feedback feedback, QObject* parent)
    : QObject(parent)
    , calendar(std::move(calendar))
    , db_(db)
    , clock_(clock)
    , writes_(db, undoHistory, clock, this->calendar, std::move(feedback))
    , reads_(db)
{
}

namespace {

// An error and a write that altered nothing both count as unchanged, so a true answer also
// guarantees that std::get on the Change is valid.
bool changed(const TaskStore::TaskResult& result)
{
    const auto* change = std::get_if<TaskWrites::Change>(&result);
    return change && change->changed;
}

}  // namespace

// Reports a move only when the task really changed. The destination is `toPillar` if given, else
// the parent the task has after the write, else inbox: without `toPillar`, a task now under folder
// F1 reports F1 and one without a parent reports inbox.
void TaskStore::trackMoved(const TaskResult& result, const std::optional<QString>& toPillar)
{
    Analytics* analytics = writes_.analytics();
    if (!changed(result) || !analytics)
        return;
    const WendrilTask& after = std::get<TaskWrites::Change>(result).after;
    analytics->track(QStringLiteral("task_moved"),
        {{QStringLiteral("to_pillar"), toPillar.value_or(after.parentableId.value_or(QStringLiteral("inbox")))}});
}

// The new state is the opposite of the caller's copy, not of the stored row: with a copy that says
// open, two calls both ask for completed. toggleCompleteById goes by the row instead.
TaskStore::TaskResult TaskStore::toggleComplete(const WendrilTask& task, const QString& actor)
{
    const WriteOrigin by = writes_.origin(actor);
    return writes_.completionFeedback(writes_.taskWrite([&](Database& db) {
        return TaskWrites::setCompleted(db, task.id, !task.completed, by);
    }));
}

TaskStore::TaskResult TaskStore::toggleCompleteById(const QString& id, const QString& actor)
{
    const WriteOrigin by = writes_.origin(actor);
    return writes_.completionFeedback(writes_.taskWrite([&](Database& db) {
        // Read in the same closure and on the same handle as the write, so the flip follows the
        // stored state and not a copy the caller has been holding.
        const WendrilTask stored = TaskWrites::fetch(db, id);
        return TaskWrites::setCompleted(db, id, !stored.completed, by);
    }));
}

TaskStore::TaskResult TaskStore::cancelTask(const QString& id, const QString& actor)
{
    const WriteOrigin by = writes_.origin(actor);
    TaskResult result = writes_.taskWrite([&](Database& db) { return TaskWrites::setCanceled(db, id, true, by); });
    // The event and the announcement follow a real change only; a cancel that fails or alters
    // nothing stays silent and just returns its result.
    if (changed(result)) {
        if (Analytics* analytics = writes_.analytics())
            analytics->track(QStringLiteral("task_canceled"), {{QStringLiteral("task_id"), id}});
        writes_.announceEnded(std::get<TaskWrites::Change>(result).after.id);
    }
    return result;
}

TaskStore::TaskResult TaskStore::uncancelTask(const QString& id, const QString& actor)
{
    const WriteOrigin by = writes_.origin(actor);
    return writes_.taskWrite([&](Database& db) { return TaskWrites::setCanceled(db, id, false, by); });
}

TaskStore::TaskResult TaskStore::toggleCanceledById(const QString& id)
{
    // A failed read also ends as task not found, since fetchTask answers none for both. The state
    // is read ahead of the write and not inside it, and cancelling goes through cancelTask so that
    // its event and announcement are kept.
    const std::optional<WendrilTask> task = reads_.fetchTask(id);
    if (!task)
        return WriteError::taskNotFound();
    return task->canceled ? uncancelTask(id) : cancelTask(id);
}

TaskStore::TaskResult TaskStore::moveToSomeday(const QString& id, const QString& actor)
{
    const WriteOrigin by = writes_.origin(actor);
    TaskResult result =
        writes_.taskWrite([&](Database& db) { return TaskWrites::moveToSomeday(db, id, QStringLiteral("drag"), by); });
    // The destination is named outright, because trackMoved would otherwise report the parent
    // stored in the task.
    trackMoved(result, QStringLiteral("someday"));
    return result;
}

TaskStore::TaskResult TaskStore::moveToInbox(const QString& id)
{
    const WriteOrigin by = writes_.origin(ActivityLog::Actor::user);
    TaskResult result = writes_.taskWrite([&](Database& db) { return TaskWrites::moveToInbox(db, id, by); });
    trackMoved(result, QStringLiteral("inbox"));
    return result;
}

TaskStore::TaskResult TaskStore::updateFolder(const QString& id, const QString& folderId, const QString& actor)
{
    // An empty folderId stands for the Inbox folder, whose id is looked up in a read of its own
    // before the write starts. If `pillar` is still empty after that, the move below is made
    // without a parent.
    std::optional<QString> pillar;
    if (!folderId.isEmpty()) {
        pillar = folderId;
    } else {
        try {
            pillar = db_.dbWriter().read([](Database& db) { return TaskDrafts::inboxFolderId(db); });
        } catch (const std::exception&) {
            // No Inbox pillar to be found: the task leaves any home.
        }
    }
    const WriteOrigin by = writes_.origin(actor);
    const std::optional<TaskWrites::Parent> to =
        pillar ? std::optional(TaskWrites::Parent{*pillar, TaskWrites::folderParentType}) : std::nullopt;
    TaskResult result = writes_.taskWrite([&](Database& db) { return TaskWrites::move(db, id, to, by); });
    // With nullopt the event reports the parent stored after the move. For an empty folderId that
    // is the Inbox folder's id, whereas moveToInbox reports the plain word inbox.
    trackMoved(result, std::nullopt);
    return result;
}

TaskStore::TaskResult TaskStore::moveToProject(const QString& id, const QString& projectId, const QString& actor)
{
    const WriteOrigin by = writes_.origin(actor);
    const TaskWrites::Parent to{projectId, QStringLiteral("Project")};
    return writes_.taskWrite([&](Database& db) { return TaskWrites::move(db, id, std::optional(to), by); });
}

TaskStore::TaskResult TaskStore::updateTitle(const QString& id, const QString& title, const QString& actor)
{
    // An announcement needs three things: the edit is the user's, undo recording is not suspended,
    // and the new title names a person waited on. For other edits the extra read below is skipped
    // too.
    const bool notify = actor == ActivityLog::Actor::user && !writes_.isUndoRecordingSuspended()
        && WaitingMarkerLink::waitingPerson(title).has_value();
    // Has to be read before the title is written, because announceTitledWaiting is given the state
    // before the edit. If the read fails, isWaiting answers yes and the task counts as already
    // waiting.
    const bool wasWaiting = notify && reads_.isWaiting(id);
    const WriteOrigin by = writes_.origin(actor);
    const Calendar days = calendar();
    TaskResult result = writes_.taskWrite([&](Database& db) { return TaskWrites::setTitle(db, id, title, by, days); });
    if (notify && changed(result))
        writes_.announceTitledWaiting(id, wasWaiting);
    return result;
}

TaskStore::TaskResult TaskStore::updateDescription(const QString& id, const QString& description, const QString& actor)
{
    const WriteOrigin by = writes_.origin(actor);
    return writes_.taskWrite([&](Database& db) { return TaskWrites::setNotes(db, id, description, by); });
}

TaskStore::TaskResult TaskStore::saveEditedNotes(const QString& id, const QString& typed, const QString& startedFrom)
{
    const WriteOrigin by = writes_.origin(ActivityLog::Actor::user);
    return writes_.taskWrite([&](Database& db) { return TaskWrites::saveEditedNotes(db, id, typed, startedFrom, by); });
}

bool TaskStore::appendToNotes(const QString& id, const QString& line)
{
    const WriteOrigin by = writes_.origin(ActivityLog::Actor::user);
    // True means that the write went through without an error, even if it altered nothing; the
    // changed flag is not looked at.
    return std::holds_alternative<TaskWrites::Change>(
        writes_.taskWrite([&](Database& db) { return TaskWrites::appendNoteLine(db, id, line, by); }));
}

TaskStore::TaskResult TaskStore::updateDueAt(const QString& id, const std::optional<QDateTime>& day, const QString& actor)
{
    const WriteOrigin by = writes_.origin(actor);
    return writes_.taskWrite([&](Database& db) { return TaskWrites::setDeadline(db, id, day, by); });
}

TaskStore::TaskResult TaskStore::setGoal(const QString& id, const std::optional<QString>& goalId, const QString& actor)
{
    const WriteOrigin by = writes_.origin(actor);
    return writes_.taskWrite([&](Database& db) { return TaskWrites::setGoal(db, id, goalId, by); });
}

TaskStore::TaskResult TaskStore::linkGoalIfUnset(
    const QString& id, const std::optional<QString>& goalId, const QString& actor)
{
    const WriteOrigin by = writes_.origin(actor);
    return writes_.taskWrite([&](Database& db) { return TaskWrites::linkGoalIfUnset(db, id, goalId, by); });
}

TaskStore::TaskResult TaskStore::convertTaskType(const QString& id, const QString& actor)
{
    const WriteOrigin by = writes_.origin(actor);
    return writes_.taskWrite([&](Database& db) { return TaskWrites::convertType(db, id, by); });
}

TaskStore::TaskResult TaskStore::deleteTask(const QString& id, const QString& actor)
{
    const WriteOrigin by = writes_.origin(actor);
    return writes_.taskWrite([&](Database& db) { return TaskWrites::trash(db, id, by); });
}

TaskStore::TaskResult TaskStore::restoreFromTrash(const QString& id)
{
    const WriteOrigin by = writes_.origin(ActivityLog::Actor::user);
    return writes_.taskWrite([&](Database& db) { return TaskWrites::restoreFromTrash(db, id, by); });
}

TaskStore::TaskResult TaskStore::unarchiveTask(const QString& id)
{
    const WriteOrigin by = writes_.origin(ActivityLog::Actor::user);
    return writes_.taskWrite([&](Database& db) {
        return TaskWrites::write(db, id, TaskHome::Field::Complete, ActivityLog::Action::unarchived, nullptr, by,
            [](WendrilTask& task) {
                // Flag and timestamp are reset together, so a task that is no longer archived
                // keeps no archive date.
                task.archived = false;
                task.archivedAt.reset();
            });
    });
}

bool TaskStore::removeTitleBracket(const QString& id, const QString& bracket)
{
    // This write goes through db_ and not through writes_.taskWrite, so the undo entry and the
    // activity row are added by hand further down, once the write has succeeded.
    std::optional<ContainerBracket::Edit> edit;
    try {
        const QDateTime now = clock_.now();
        const Calendar days = calendar();
        edit = db_.dbWriter().write(
            [&](Database& db) { return ContainerBracket::removeFromTitle(db, id, bracket, now, days); });
    } catch (const std::exception& error) {
        logStoreError("TaskStore remove bracket error", std::current_exception());
        return false;
    }
    // Without an edit there is no before and after to record, so the history and the activity log
    // are left alone. The caller gets the same false as for a failed write.
    if (!edit)
        return false;
    // While recording is suspended the title change stands and its activity row is still written;
    // only the undo entry is left out.
    if (TaskActionHistory* history = writes_.undoHistory(); history && !writes_.isUndoRecordingSuspended())
        history->recordTitleEdit(edit->before, edit->after);
    writes_.logActivity(id, ActivityLog::Action::titleUpdated, ActivityLog::Actor::user, ActivityLog::Context::manual);
    return true;
}

bool TaskStore::restoreFromLogbook(const WendrilTask& task, const QDateTime& activeDay)
{
    const WriteOrigin by = writes_.origin(ActivityLog::Actor::user);
    // Stays empty for a task that is archived but neither completed nor canceled, and that
    // emptiness is what sends `restore` to unarchiveTask. Completed is tested first, so a task
    // that is both completed and archived gets its completion undone here. A task with none of the
    // three flags returns false before anything is written.
    TaskBody write;
    if (task.completed)
        write = [id = task.id, by](Database& db) { return TaskWrites::setCompleted(db, id, false, by); };
    else if (task.canceled)
        write = [id = task.id, by](Database& db) { return TaskWrites::setCanceled(db, id, false, by); };
    else if (!task.archived)
        return false;
    const auto restore = [&] {
        const TaskResult result = write ? writes_.taskWrite(write) : unarchiveTask(task.id);
        if (!std::holds_alternative<TaskWrites::Change>(result))
            return false;
        // A restored task should not come back on a day that has passed, so a plan earlier than
        // the start of the active day is cleared; a plan exactly at that start stays. Passing
        // false keeps the someday flag. The outcome of the unplan is not reported, since the
        // restore itself has already succeeded.
        if (task.plannedAt && *task.plannedAt < calendar().startOfDay(activeDay))
            unplan(task.id, false);
        return true;
    };
    TaskActionHistory* history = writes_.undoHistory();
    // Grouping makes the restore and the cleared plan one undo step. Without a history the same
    // lambda simply runs.
    return history ? history->grouped(restore) : restore();
}

// The single-task placements all end here: placeTellingWhy keeps the error for its caller,
// placeWrite drops it. Origin and calendar are fetched before the closure is handed over, so the
// write works with one fixed value of each.
std::variant<DayPlanWrites::Change, WriteError> TaskStore::placeWriteOrError(const QString& id,
    DayPageSection section, const QDateTime& day, std::optional<int> index, const std::optional<QString>& source)
{
    const WriteOrigin by = writes_.origin(ActivityLog::Actor::user);
    const Calendar days = calendar();
    return writes_.planWriteOrError([&](Database& db) {
        return DayPlanWrites::place(db, id, section, day, index, 0, by, source, days);
    });
}

std::optional<DayPlanWrites::Change> TaskStore::placeWrite(const QString& id, DayPageSection section,
    const QDateTime& day, std::optional<int> index, const std::optional<QString>& source)
{
    std::variant<DayPlanWrites::Change, WriteError> result = placeWriteOrError(id, section, day, index, source);
    if (auto* change = std::get_if<DayPlanWrites::Change>(&result))
        return std::move(*change);
    return std::nullopt;
}

TaskStore::PlaceResult TaskStore::placeResult(const std::optional<DayPlanWrites::Change>& change)
{
    if (!change)
        return PlaceResult::Failed;
    // Tested before the section, because an overflowed placement is reported as such and not by
    // where it landed. A task sent to a full Big 3 that ends up in Other gives Overflowed; if it
    // was in that place already, `changed` is false and the answer is Unchanged.
    if (change->overflowed)
        return change->changed ? PlaceResult::Overflowed : PlaceResult::Unchanged;
    // The section is optional, so this test must stay ahead of the switch that dereferences it.
    if (!change->changed || !change->section)
        return PlaceResult::Unchanged;
    switch (*change->section) {
    case DayPageSection::big3: return PlaceResult::Big3;
    case DayPageSection::other: return PlaceResult::Other;
    case DayPageSection::evening: return PlaceResult::Evening;
    }
    // Reached only by a value outside the three sections. The switch has no default, which lets a
    // compiler that checks enum switches point out a section added later.
    return PlaceResult::Unchanged;
}

TaskStore::PlaceResult TaskStore::place(const QString& id, DayPageSection section, const QDateTime& day,
    std::optional<int> index, const std::optional<QString>& source)
{
    return placeTellingWhy(id, section, day, index, source).result;
}

TaskStore::PlaceOutcome TaskStore::placeTellingWhy(const QString& id, DayPageSection section, const QDateTime& day,
    std::optional<int> index, const std::optional<QString>& source)
{
    std::variant<DayPlanWrites::Change, WriteError> result = placeWriteOrError(id, section, day, index, source);
    if (const auto* error = std::get_if<WriteError>(&result))
        return PlaceOutcome{PlaceResult::Failed, *error};
    return PlaceOutcome{placeResult(std::get<DayPlanWrites::Change>(result)), std::nullopt};
}

TaskStore::UnplaceResult TaskStore::unplace(const QString& id)
{
    const WriteOrigin by = writes_.origin(ActivityLog::Actor::user);
    const std::variant<DayPlanWrites::Change, WriteError> result =
        writes_.planWriteOrError([&](Database& db) { return DayPlanWrites::unplace(db, id, by); });
    if (const auto* error = std::get_if<WriteError>(&result))
        return UnplaceResult{false, *error};
    // False without an error means nothing changed; false with an error means the write failed.
    // nominate and unplan answer by the same scheme.
    return UnplaceResult{std::get<DayPlanWrites::Change>(result).changed, std::nullopt};
}

TaskStore::ChangeResult TaskStore::nominate(const QString& id, const QDateTime& day)
{
    const WriteOrigin by = writes_.origin(ActivityLog::Actor::user);
    const Calendar days = calendar();
    const std::variant<DayPlanWrites::Change, WriteError> result =
        writes_.planWriteOrError([&](Database& db) { return DayPlanWrites::nominate(db, id, day, by, days); });
    if (const auto* error = std::get_if<WriteError>(&result))
        return ChangeResult{false, *error};
    // A write that altered nothing returns before the analytics call, so the event counts real
    // changes only.
    if (!std::get<DayPlanWrites::Change>(result).changed)
        return ChangeResult{};
    if (Analytics* analytics = writes_.analytics())
        analytics->track(
            QStringLiteral("task_scheduled"), {{QStringLiteral("schedule_type"), QStringLiteral("date")}});
    return ChangeResult{true, std::nullopt};
}

TaskStore::ChangeResult TaskStore::unplan(const QString& id, bool clearingSomeday)
{
    const WriteOrigin by = writes_.origin(ActivityLog::Actor::user);
    // `keep` leaves the someday flag out of the change; restoreFromLogbook relies on this when it
    // clears an outdated plan.
    const DayPlanWrites::SomedayFlag someday =
        clearingSomeday ? DayPlanWrites::SomedayFlag::clear : DayPlanWrites::SomedayFlag::keep;
    const std::variant<DayPlanWrites::Change, WriteError> result =
        writes_.planWriteOrError([&](Database& db) { return DayPlanWrites::unplan(db, id, someday, by); });
    if (const auto* error = std::get_if<WriteError>(&result))
        return ChangeResult{false, *error};
    if (!std::get<DayPlanWrites::Change>(result).changed)
        return ChangeResult{};
    if (Analytics* analytics = writes_.analytics())
        analytics->track(
            QStringLiteral("task_scheduled"), {{QStringLiteral("schedule_type"), QStringLiteral("cleared")}});
    return ChangeResult{true, std::nullopt};
}

TaskStore::PlaceResult TaskStore::addToToday(const QString& id)
{
    return addToTodayTellingWhy(id).result;
}

TaskStore::PlaceOutcome TaskStore::addToTodayTellingWhy(const QString& id)
{
    // Taken once, so that the check below and the placement speak of the same day even if the date
    // changes in between.
    const QDateTime day = writes_.today();
    if (const std::optional<WendrilTask> task = reads_.fetchTask(id)) {
        const std::optional<DayPageSection> now = DayPlanWrites::placement(*task, day, calendar());
        // Without this check a Big 3 task would be moved down to Other. An evening task is not
        // exempt: asking for today moves it to Other. When the task cannot be read the check is
        // skipped, and the placement reports the error.
        if (now == DayPageSection::big3 || now == DayPageSection::other)
            return PlaceOutcome{PlaceResult::Unchanged, std::nullopt};
    }
    return placeTellingWhy(id, DayPageSection::other, day);
}

TaskStore::PlaceResult TaskStore::toggleBig3(const QString& id, const QDateTime& day)
{
    const std::optional<WendrilTask> task = reads_.fetchTask(id);
    const std::optional<DayPageSection> now =
        task ? DayPlanWrites::placement(*task, day, calendar()) : std::nullopt;
    // A Big 3 task steps down to Other and stays on the day; a task placed anywhere else, or
    // nowhere, is sent to Big 3. For a task that could not be read `now` is empty, so Big 3 is
    // requested and the write decides the result.
    return place(id, now == DayPageSection::big3 ? DayPageSection::other : DayPageSection::big3, day);
}

void TaskStore::toggleEvening(const QString& id, const QDateTime& day)
{
    const std::optional<WendrilTask> task = reads_.fetchTask(id);
    const std::optional<DayPageSection> now =
        task ? DayPlanWrites::placement(*task, day, calendar()) : std::nullopt;
    // Unlike toggleBig3, the way back is unplace and not a move to Other. Neither outcome is
    // passed on to the caller.
    if (now == DayPageSection::evening)
        unplace(id);
    else
        place(id, DayPageSection::evening, day);
}

TaskStore::ReorderResult TaskStore::dropIntoSection(
    const QString& id, DayPageSection section, const QDateTime& day, std::optional<int> index)
{
    const std::optional<WendrilTask> task = reads_.fetchTask(id);
    if (!task)
        return ReorderResult::Unchanged;
    // Finished tasks are turned away before any write and with an answer of their own, so that the
    // caller can tell this from a drop that altered nothing.
    if (task->completed || task->canceled)
        return ReorderResult::Finished;
    // Must be worked out before the placement, since it becomes the source in the drag event.
    const std::optional<DayPageSection> before = DayPlanWrites::placement(*task, day, calendar());
    const std::optional<DayPlanWrites::Change> change = placeWrite(id, section, day, index, QStringLiteral("drag"));
    if (!change)
        return ReorderResult::Unchanged;
    if (Analytics* analytics = writes_.analytics(); analytics && change->changed) {
        const auto pinned = [](DayPageSection landed) { return QStringLiteral("pinned:%1").arg(int(landed)); };
        // A task without a place on that day counts as coming from the backlog; otherwise the
        // source is the enum number of its old section. The target is the section it landed in,
        // which after an overflow differs from the one it was dropped on.
        analytics->track(QStringLiteral("task_dragged"),
            {{QStringLiteral("source"), before ? pinned(*before) : QStringLiteral("backlog")},
                {QStringLiteral("target"), pinned(change->section.value_or(section))}});
    }
    if (change->overflowed)
        return ReorderResult::Overflowed;
    return change->changed ? ReorderResult::Moved : ReorderResult::Unchanged;
}

CarryLanding TaskStore::carryToTodayPreservingSection(const QString& id)
{
    const std::optional<WendrilTask> task = reads_.fetchTask(id);
    const std::optional<int> stored = task ? task->pinnedType : std::nullopt;
    // A stored 1 asks for Other and a stored 2 for Evening. Any other value, none included, asks
    // for Big 3, so a task that never had a section is tried there first. A task that could not be
    // read takes the same path and leaves it to the write to fail.
    const DayPageSection section = stored == 1 ? DayPageSection::other
        : stored == 2                          ? DayPageSection::evening
                                               : DayPageSection::big3;
    const std::optional<DayPlanWrites::Change> change =
        placeWrite(id, section, writes_.today(), std::nullopt, QStringLiteral("carry"));
    if (!change)
        return CarryLanding::Failed;
    // Tells the caller that the old section could not be kept: a task carried towards a full Big 3
    // that moves to Other gives OtherOverflow. If the overflow altered nothing, the task counts as
    // already on today.
    if (change->overflowed)
        return change->changed ? CarryLanding::OtherOverflow : CarryLanding::AlreadyToday;
    if (!change->changed || !change->section)
        return CarryLanding::AlreadyToday;
    switch (*change->section) {
    case DayPageSection::big3: return CarryLanding::Big3;
    case DayPageSection::other: return CarryLanding::Other;
    case DayPageSection::evening: return CarryLanding::Evening;
    }
    return CarryLanding::AlreadyToday;
}

// --- Several tasks -------------------------------------------------------------------

namespace {

// Callers build this once, before the ids are gone through, so the whole batch shares one
// timestamp and is marked as a batch and not as single edits.
WriteOrigin batchOrigin(const QDateTime& now)
{
    return {ActivityLog::Actor::user, ActivityLog::Context::batch, now};
}

}  // namespace

int TaskStore::batchComplete(const QStringList& ids)
{
    const WriteOrigin by = batchOrigin(clock_.now());
    const int count = writes_.batchTaskWrite(
        ids, [&](Database& db, const QString& id) { return TaskWrites::setCompleted(db, id, true, by); });
    // One event covers the whole batch and carries the number of ids handed in, so three ids give
    // batch:3.
    if (Analytics* analytics = writes_.analytics())
        analytics->trackTaskCompleted(QStringLiteral("batch:%1").arg(ids.size()), std::nullopt, false);
    return count;
}

int TaskStore::batchCancel(const QStringList& ids)
{
    const WriteOrigin by = batchOrigin(clock_.now());
    return writes_.batchTaskWrite(
        ids, [&](Database& db, const QString& id) { return TaskWrites::setCanceled(db, id, true, by); });
}

int TaskStore::batchMoveToSomeday(const QStringList& ids)
{
    const WriteOrigin by = batchOrigin(clock_.now());
    return writes_.batchTaskWrite(
        ids, [&](Database& db, const QString& id) { return TaskWrites::moveToSomeday(db, id, std::nullopt, by); });
}

int TaskStore::batchDelete(const QStringList& ids)
{
    const WriteOrigin by = batchOrigin(clock_.now());
    return writes_.batchTaskWrite(ids, [&](Database& db, const QString& id) { return TaskWrites::trash(db, id, by); });
}

int TaskStore::batchSetDeadline(const QStringList& ids, const std::optional<QDateTime>& day)
{
    const WriteOrigin by = batchOrigin(clock_.now());
    return writes_.batchTaskWrite(
        ids, [&](Database& db, const QString& id) { return TaskWrites::setDeadline(db, id, day, by); });
}

int TaskStore::batchAddToToday(const QStringList& ids)
{
    const QDateTime day = writes_.today();
    const WriteOrigin by = batchOrigin(clock_.now());
    const Calendar days = calendar();
    return writes_.batchPlanWrite(ids, [&](Database& db, const QString& id) -> std::optional<DayPlanWrites::Change> {
        // The same rule as in addToTodayTellingWhy, but the task is read inside the write, on the
        // handle that also places it. An id listed twice is therefore skipped the second time, as
        // it is found in Other by then.
        const WendrilTask task = TaskWrites::fetch(db, id);
        const std::optional<DayPageSection> now = DayPlanWrites::placement(task, day, days);
        if (now == DayPageSection::big3 || now == DayPageSection::other)
            return std::nullopt;
        return DayPlanWrites::place(db, id, DayPageSection::other, day, std::nullopt, 0, by, std::nullopt, days);
    });
}

int TaskStore::batchPlace(const QStringList& ids, DayPageSection section, const QDateTime& day)
{
    const WriteOrigin by = batchOrigin(clock_.now());
    const Calendar days = calendar();
    return writes_.batchPlanWrite(ids, [&](Database& db, const QString& id) -> std::optional<DayPlanWrites::Change> {
        return DayPlanWrites::place(db, id, section, day, std::nullopt, 0, by, std::nullopt, days);
    });
}

int TaskStore::batchNominate(const QStringList& ids, const QDateTime& day)
{
    const WriteOrigin by = batchOrigin(clock_.now());
    const Calendar days = calendar();
    return writes_.batchPlanWrite(ids, [&](Database& db, const QString& id) -> std::optional<DayPlanWrites::Change> {
        return DayPlanWrites::nominate(db, id, day, by, days);
    });
}

int TaskStore::batchUnplan(const QStringList& ids, bool clearingSomeday)
{
    const WriteOrigin by = batchOrigin(clock_.now());
    const DayPlanWrites::SomedayFlag someday =
        clearingSomeday ? DayPlanWrites::SomedayFlag::clear : DayPlanWrites::SomedayFlag::keep;
    return writes_.batchPlanWrite(ids, [&](Database& db, const QString& id) -> std::optional<DayPlanWrites::Change> {
        return DayPlanWrites::unplan(db, id, someday, by);
    });
}

TaskStore::Counts TaskStore::batchToggleBig3(const QStringList& ids, const QDateTime& day)
{
    const WriteOrigin by = batchOrigin(clock_.now());
    const Calendar days = calendar();
    // Counted from inside the closure in a plain local, which a database rollback does not reset.
    // That is why the return looks at changedCount before using it.
    int overflowed = 0;
    const int changedCount = writes_.batchPlanWrite(ids, [&](Database& db, const QString& id) -> std::optional<DayPlanWrites::Change> {
        const WendrilTask task = TaskWrites::fetch(db, id);
        // Each task flips by its own placement, so a mixed selection swaps over: with A in Big 3
        // and B outside it, A goes to Other and B to Big 3. The order of the ids matters when Big
        // 3 is nearly full, because an earlier task can free or take the slot of a later one.
        const DayPageSection target = DayPlanWrites::placement(task, day, days) == DayPageSection::big3
            ? DayPageSection::other
            : DayPageSection::big3;
        DayPlanWrites::Change change = DayPlanWrites::place(db, id, target, day, std::nullopt, 0, by, std::nullopt, days);
        if (change.overflowed && change.changed)
            ++overflowed;
        return change;
    });
    // A batch that rolled back counts nothing.
    return {changedCount, changedCount == 0 ? 0 : overflowed};
}

int TaskStore::batchToggleEvening(const QStringList& ids, const QDateTime& day)
{
    const WriteOrigin by = batchOrigin(clock_.now());
    const Calendar days = calendar();
    return writes_.batchPlanWrite(ids, [&](Database& db, const QString& id) -> std::optional<DayPlanWrites::Change> {
        const WendrilTask task = TaskWrites::fetch(db, id);
        // Decided for each task on its own: those in the evening are taken out and the others are
        // put in, so a mixed selection is not brought to one common state.
        if (DayPlanWrites::placement(task, day, days) == DayPageSection::evening)
            return DayPlanWrites::unplace(db, id, by);
        return DayPlanWrites::place(db, id, DayPageSection::evening, day, std::nullopt, 0, by, std::nullopt, days);
    });
}

TaskWrites::BatchMove TaskStore::batchMove(const QStringList& ids, const TaskWrites::MoveTarget& to)
{
    // Fewer than two ids are logged like an ordinary edit by the user; from two on the move
    // carries the batch context.
    const WriteOrigin by = ids.size() < 2 ? writes_.origin(ActivityLog::Actor::user) : batchOrigin(clock_.now());
    TaskWrites::BatchMove result;
    try {
        result = db_.dbWriter().write([&](Database& db) { return TaskWrites::moveAll(db, ids, to, by); });
    } catch (const std::exception& error) {
        logStoreError("TaskStore batch move error", std::current_exception());
        return {};
    }
    // moveAll does not pass through writes_, so its undo pairs are handed over here. A failed
    // write has returned by now and leaves the history as it was.
    writes_.record(result.undoPairs);
    // One event for the whole move, and none when no task moved. Any target other than the Inbox
    // is reported by its id.
    if (Analytics* analytics = writes_.analytics(); analytics && result.moved > 0)
        analytics->track(QStringLiteral("task_moved"),
            {{QStringLiteral("to_pillar"),
                to.kind == TaskWrites::MoveTarget::Kind::Inbox ? QStringLiteral("inbox") : to.id}});
    return result;
}

TaskStore::Counts TaskStore::dropIntoSection(
    const QStringList& ids, DayPageSection section, const QDateTime& day, std::optional<int> index)
{
    const WriteOrigin by = batchOrigin(clock_.now());
    const Calendar days = calendar();
    std::vector<DayPlanWrites::Change> changes;
    // All ids go into a single write. If it throws, no undo is recorded, and the caller gets
    // default counts instead of an error.
    try {
        changes = db_.dbWriter().write([&](Database& db) {
            return DayPlanWrites::placeAll(db, ids, section, day, index, by, QStringLiteral("drag"), days);
        });
    } catch (const std::exception& error) {
        logStoreError("TaskStore drop into section error", std::current_exception());
        return {};
    }
    TaskWritePaths::TaskPairs pairs;
    int overflowed = 0;
    // Gathers the undo pairs of all placements into one list, so that they are recorded in one
    // call and not id by id. An overflow counts only if the task really moved.
    for (const DayPlanWrites::Change& change : changes) {
        const TaskWritePaths::TaskPairs own = change.undoPairs();
        pairs.insert(pairs.end(), own.begin(), own.end());
        if (change.changed && change.overflowed)
            ++overflowed;
    }
    writes_.recordPlacement(pairs);
    // The count comes from the undo pairs matched with the dropped ids, not from the size of
    // `changes`, which can also hold placements that altered nothing.
    return {DayPlanWrites::changedTaskCount(pairs, ids), overflowed};
}

// --- New tasks ---------------------------------------------------------------------

std::optional<QString> TaskStore::createTaskReturningId(const QString& title,
    const std::optional<QString>& parentableId, const std::optional<QString>& parentableType, const QString& source,
    std::optional<int> taskType, const QString& actor, bool draftAllowed)
{
    // A parent needs both its id and its type; if either is missing the task is created without
    // one.
    std::optional<TaskWrites::Parent> parent;
    if (parentableId && parentableType)
        parent = TaskWrites::Parent{*parentableId, *parentableType};
    const WriteOrigin by = writes_.origin(actor);
    // Only a taskType of 0 makes a note. An empty taskType does not equal 0, so leaving it out
    // gives an ordinary task.
    const TaskWrites::NewTaskOptions options{.isNote = taskType == 0, .draft = draftAllowed};
    const Calendar days = calendar();
    std::optional<QString> id;
    try {
        id = db_.dbWriter().write([&](Database& db) {
            // The id is made here and not by the database: UUID text in upper case and without
            // braces. Code that compares ids as strings has to keep that form.
            const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            return TaskWrites::create(db, title, parent, std::nullopt, made, by, days, options).id;
        });
    } catch (...) {
        logStoreError("TaskStore create error", std::current_exception());
        return std::nullopt;
    }
    if (Analytics* analytics = writes_.analytics())
        analytics->track(QStringLiteral("task_created"), {{QStringLiteral("source"), source}});
    // Nothing has been put in the undo history at this point; createUndoably does that for callers
    // who want the creation undoable.
    return id;
}

std::optional<QString> TaskStore::createTaskReturningId(
    const QString& title, const QString& source, std::optional<int> taskType)
{
    return createTaskReturningId(
        title, std::nullopt, std::nullopt, source, taskType, ActivityLog::Actor::user, /*draftAllowed=*/true);
}

std::optional<QString> TaskStore::createUndoably(const QString& title, const std::optional<QString>& parentableId,
    const std::optional<QString>& parentableType, std::optional<int> taskType, const std::optional<Placing>& placing,
    const QString& source)
{
    TaskActionHistory* history = writes_.undoHistory();
    // Creation and placement run as one lambda so that they can be grouped into a single undo
    // step: one undo then takes back both. A failed creation ends the lambda before anything is
    // recorded or placed.
    auto createAndPlace = [&]() -> std::optional<QString> {
        std::optional<QString> id = createTaskReturningId(
            title, parentableId, parentableType, source, taskType, ActivityLog::Actor::user, /*draftAllowed=*/true);
        if (!id)
            return std::nullopt;
        if (history && !writes_.isUndoRecordingSuspended()) {
            // The stored row is read back and recorded before the placement runs, so the creation
            // entry holds the task without a place and the placement stays a separate change in
            // the same group.
            if (std::optional<WendrilTask> made = reads_.fetchTask(*id))
                history->recordCreation(*made);
        }
        if (placing) {
            // A full Big 3 lands the new task in Other without a word.
            placeWrite(*id, placing->section, placing->day, std::nullopt, source);
        }
        return id;
    };
    const std::optional<QString> id = history ? history->grouped(createAndPlace) : createAndPlace();
    if (!id)
        return std::nullopt;

    // The task has only just been made, so it cannot have been waited on before; hence the fixed
    // false, where updateTitle has to look it up.
    if (WaitingMarkerLink::waitingPerson(title))
        writes_.announceTitledWaiting(*id, false);

    // Read again after the placement, so the remembered copy matches the task as this call leaves
    // it, day and section included. Only tasks with a blank title are kept.
    if (std::optional<WendrilTask> asMade = reads_.fetchTask(*id); asMade && asMade->hasBlankTitle())
        blankDraftsAsMade_.insert_or_assign(*id, *asMade);
    return id;
}

void TaskStore::discardIfAbandonedDraft(const QString& id)
{
    std::optional<WendrilTask> asMade;
    // The entry is taken out before the write, so a remembered draft serves one call only, even if
    // that write fails. For a task that was not created blank here, or on a second call, `asMade`
    // is empty and the decision rests on TaskDrafts alone.
    if (auto entry = blankDraftsAsMade_.find(id); entry != blankDraftsAsMade_.end()) {
        asMade = std::move(entry->second);
        blankDraftsAsMade_.erase(entry);
    }
    bool deleted = false;
    try {
        deleted =
            db_.dbWriter().write([&](Database& db) { return TaskDrafts::discardIfAbandonedDraft(db, id, asMade); });
    } catch (...) {
        logStoreError("TaskStore discard draft error", std::current_exception());
        // After a failure the task may still exist, so its creation entry must stay in the undo
        // history.
        return;
    }
    // Undo must not bring back a task the user never wrote.
    if (TaskActionHistory* history = writes_.undoHistory(); history && deleted)
        history->forgetCreation(id);
}

}  // namespace wendril::stores
