/*
 * Records task edits, creations and project moves as steps on an undo stack and replays them
 * backwards or forwards in one database transaction. The recording methods build an Action and
 * hand it to add, which pushes it or, while a group is open, merges it into that group until
 * closeGroup pushes the whole. undo and redo take the top step, run it through apply and applyIn,
 * and move it to the other stack if it had an effect. The replay compares title edits and project
 * moves with what is stored now and skips those changed since. ChangeGuard tells the observer when
 * the stacks or the dropped count end up different.
 */
#include "writes/TaskActionHistory.h"

#include "coding/Records.h"
#include "models/Project.h"
#include "models/TaskSuggestion.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "writes/FolderProjectWrites.h"
#include "writes/FollowUpWrites.h"
#include "writes/WaitingMarkers.h"

#include <algorithm>
#include <exception>
#include <tuple>

namespace wendril {

TaskActionHistory::Change TaskActionHistory::Change::snapshots(
    const QString& taskId, const TaskUndoSnapshot& before, const TaskUndoSnapshot& after)
{
    Change change;
    change.taskId = taskId;
    change.before = before;
    change.after = after;
    return change;
}

TaskActionHistory::Change TaskActionHistory::Change::title(
    const QString& taskId, const QString& titleBefore, const QString& titleAfter)
{
    Change change;
    change.taskId = taskId;
    change.titleBefore = titleBefore;
    change.titleAfter = titleAfter;
    return change;
}

// Keeps both the full row and a pair of snapshots. The row lets redo insert the task again after
// undo has deleted it; the before snapshot has a trash time, so undo can put the task in the trash
// when its row may no longer be deleted.
TaskActionHistory::Change TaskActionHistory::Change::creation(const WendrilTask& task)
{
    Change change;
    change.taskId = task.id;
    TaskUndoSnapshot before(task);
    before.trashedAt = task.createdAt;
    change.before = before;
    change.after = TaskUndoSnapshot(task);
    change.created = task;
    return change;
}

// The capacity is at least 1: a value of 0 or below also becomes 1, so the step just pushed is
// never the one dropped.
TaskActionHistory::TaskActionHistory(
    DatabaseWriter& db, const Clock& clock, std::function<Calendar()> calendar, int capacity)
    : db_(db), clock_(clock), calendar_(std::move(calendar)), capacity_(capacity < 2 ? 1 : capacity)
{
}

namespace {

// Tells the observer once when the observable state differs after the
// operation, so an assignment of an equal value notifies no one.
class ChangeGuard {
public:
    ChangeGuard(const std::vector<TaskActionHistory::Action>& undo, const std::vector<TaskActionHistory::Action>& redo,
        const int& dropped, std::function<void()> notify)
        : undo_(undo), redo_(redo), dropped_(dropped), undoBefore_(undo), redoBefore_(redo),
          droppedBefore_(dropped), notify_(std::move(notify))
    {
    }
    ~ChangeGuard()
    {
        if (notify_ && (undo_ != undoBefore_ || redo_ != redoBefore_ || dropped_ != droppedBefore_))
            notify_();
    }

private:
    // The references follow the live stacks while the copies below hold their state at
    // construction; the destructor compares the two, so a guard must be created before the first
    // change it should notice.
    const std::vector<TaskActionHistory::Action>& undo_;
    const std::vector<TaskActionHistory::Action>& redo_;
    const int& dropped_;
    std::vector<TaskActionHistory::Action> undoBefore_;
    std::vector<TaskActionHistory::Action> redoBefore_;
    int droppedBefore_;
    std::function<void()> notify_;
};

// Suggestion changes don't count, because the replay applies them only along with a task change or
// a project move; a step holding nothing else could never do anything.
bool isEmpty(const TaskActionHistory::Action& action)
{
    return action.changes.empty() && action.projectMoves.empty();
}

}  // namespace


void TaskActionHistory::changed()
{
    if (onChange_)
        onChange_();
}

// Outside a group each action is its own step. Inside one, the first action becomes openGroup_ and
// later ones are appended in the order they happened, so three edits in a group are undone by one
// undo. Nothing reaches the undo stack, and redo stays available, until the group closes.
void TaskActionHistory::add(Action action)
{
    if (groupDepth_ <= 0) {
        push(std::move(action));
        return;
    }
    if (!openGroup_) {
        openGroup_ = std::move(action);
        return;
    }
    auto append = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
    append(openGroup_->changes, action.changes);
    append(openGroup_->suggestionChanges, action.suggestionChanges);
    append(openGroup_->projectMoves, action.projectMoves);
}

void TaskActionHistory::push(Action action)
{
    ChangeGuard guard(undoStack_, redoStack_, droppedCount_, onChange_);
    undoStack_.push_back(std::move(action));
    // Drops the oldest steps beyond the capacity and counts them. With a capacity of 3 and three
    // steps held, a fourth push removes the first and raises droppedCount_ by 1.
    if (int(undoStack_.size()) > capacity_) {
        const int excess = int(undoStack_.size()) - capacity_;
        undoStack_.erase(undoStack_.begin(), undoStack_.begin() + excess);
        droppedCount_ += excess;
    }
    // A new action makes the undone steps obsolete, as they would replay onto a state they did not
    // come from.
    redoStack_.clear();
}

// Groups nest: with a depth of 2 the first call only lowers the count, and the second pushes the
// gathered step. A group that recorded nothing pushes nothing, so it leaves the redo stack alone.
void TaskActionHistory::closeGroup()
{
    --groupDepth_;
    if (groupDepth_ == 0 && openGroup_) {
        Action gathered = std::move(*openGroup_);
        openGroup_.reset();
        push(std::move(gathered));
    }
}

void TaskActionHistory::record(const WendrilTask& before, const WendrilTask& after)
{
    record({{before, after}});
}

// Pairs with different ids or equal snapshots are skipped. If no pair is left, no step is added,
// so a write without an undoable difference neither costs a place in the history nor clears redo.
void TaskActionHistory::record(
    const std::vector<std::pair<WendrilTask, WendrilTask>>& pairs, const QHash<QString, QString>& closedFollowUps)
{
    Action action;
    for (const auto& [before, after] : pairs) {
        if (before.id != after.id)
            continue;
        const TaskUndoSnapshot from(before);
        const TaskUndoSnapshot to(after);
        if (from == to)
            continue;
        Change change = Change::snapshots(before.id, from, to);
        // Remembers which follow-up this edit closed, so undo can reopen that one rather than
        // search for it.
        if (const auto closed = closedFollowUps.constFind(before.id); closed != closedFollowUps.cend())
            change.closedFollowUpId = *closed;
        action.changes.push_back(std::move(change));
    }
    if (!action.changes.empty())
        add(std::move(action));
}

void TaskActionHistory::recordCreation(const WendrilTask& task)
{
    add(Action{{Change::creation(task)}, {}, {}});
}

// Removes every change of this task, later edits included, from the undo stack and the open group.
// Steps that also hold other tasks or moves keep those; a step left empty disappears. The redo
// stack is cleared as a whole rather than filtered.
void TaskActionHistory::forgetCreation(const QString& taskId)
{
    ChangeGuard guard(undoStack_, redoStack_, droppedCount_, onChange_);
    // The step without the task's changes; absent when nothing is left.
    auto without = [&taskId](const Action& action) -> std::optional<Action> {
        Action rest = action;
        std::erase_if(rest.changes, [&taskId](const Change& change) { return change.taskId == taskId; });
        if (rest.changes.size() == action.changes.size())
            return action;
        if (isEmpty(rest))
            return std::nullopt;
        return rest;
    };
    std::vector<Action> kept;
    for (const Action& action : undoStack_) {
        if (auto rest = without(action))
            kept.push_back(std::move(*rest));
    }
    undoStack_ = std::move(kept);
    // An emptied group becomes absent, but groupDepth_ is untouched, so the group stays open and
    // the next action starts it afresh.
    if (openGroup_)
        openGroup_ = without(*openGroup_);
    redoStack_.clear();
}

void TaskActionHistory::recordTitleEdit(const WendrilTask& before, const WendrilTask& after)
{
    if (before.id != after.id || before.title == after.title)
        return;
    add(Action{{Change::title(after.id, before.title, after.title)}, {}, {}});
}

void TaskActionHistory::recordProjectMove(const ProjectPlacement::Move& move)
{
    if (move.from == move.to)
        return;
    add(Action{{}, {}, {move}});
}

// Adds the suggestion change to the step that is still being gathered or, with no group open, to
// the newest undo step. Returns false and records nothing unless that step changes the given task.
// It adds no step and leaves the redo stack alone.
bool TaskActionHistory::attachSuggestionChange(const QString& suggestionId, const SuggestionUndoSnapshot& before,
    const SuggestionUndoSnapshot& after, const QString& toLastActionTouching)
{
    ChangeGuard guard(undoStack_, redoStack_, droppedCount_, onChange_);
    Action* target = nullptr;
    // An open group with nothing in it yet gives no target; falling back to the stack would tie
    // the suggestion to a step from before the group.
    if (groupDepth_ >= 1)
        target = openGroup_ ? &*openGroup_ : nullptr;
    else
        target = undoStack_.empty() ? nullptr : &undoStack_.back();
    if (!target)
        return false;
    const bool touches = std::any_of(target->changes.begin(), target->changes.end(),
        [&](const Change& change) { return change.taskId == toLastActionTouching; });
    if (!touches)
        return false;
    target->suggestionChanges.push_back(SuggestionChange{suggestionId, before, after});
    return true;
}

// Only the change's own taskId moves to the new id. The created row keeps its old one, and applyIn
// relies on that difference when it decides whether a creation may be deleted or inserted again.
TaskActionHistory::Action TaskActionHistory::remapped(const Action& action, const QString& from, const QString& to)
{
    Action copy = action;
    for (Change& change : copy.changes) {
        if (change.taskId == from)
            change.taskId = to;
    }
    return copy;
}

void TaskActionHistory::remapTaskId(const QString& from, const QString& to)
{
    if (from == to)
        return;
    ChangeGuard guard(undoStack_, redoStack_, droppedCount_, onChange_);
    for (Action& action : undoStack_)
        action = remapped(action, from, to);
    for (Action& action : redoStack_)
        action = remapped(action, from, to);
    if (openGroup_)
        openGroup_ = remapped(*openGroup_, from, to);
}

void TaskActionHistory::remapGoalId(const QString& from, const QString& to)
{
    if (from == to)
        return;
    ChangeGuard guard(undoStack_, redoStack_, droppedCount_, onChange_);
    // The stored created row keeps its goal as it was made; only the
    // snapshots, which the replay writes, follow the new id.
    auto rewrite = [&](Action& action) {
        for (Change& change : action.changes) {
            // Both sides must follow, since undo writes the before snapshot and redo the after
            // one; a side without a snapshot or with another goal stays as it is.
            for (auto* side : {&change.before, &change.after}) {
                if (*side && (*side)->goalId == from)
                    (*side)->goalId = to;
            }
        }
    };
    for (Action& undoable : undoStack_)
        rewrite(undoable);
    for (Action& redoable : redoStack_)
        rewrite(redoable);
    if (openGroup_)
        rewrite(*openGroup_);
}

// MARK: Replay

bool TaskActionHistory::undo()
{
    ChangeGuard guard(undoStack_, redoStack_, droppedCount_, onChange_);
    if (undoStack_.empty())
        return false;
    Action action = std::move(undoStack_.back());
    undoStack_.pop_back();
    changed();
    RemovedRows removed;
    switch (apply(action, true, removed)) {
    case ApplyOutcome::Applied:
        // When undo deleted a new task, the redo step takes the row as it stood at that moment, so
        // redo brings back the task with edits made since its creation.
        redoStack_.push_back(removed.isEmpty() ? std::move(action) : recreating(action, removed));
        return true;
    // A step without any effect has already left the undo stack and does not go to the redo stack,
    // so it can't block the older steps below it.
    case ApplyOutcome::NothingToApply:
        return false;
    case ApplyOutcome::Failed:
        // Nothing was stored, so the step returns to the top and can be tried again.
        undoStack_.push_back(std::move(action));
        return false;
    }
    return false;
}

bool TaskActionHistory::redo()
{
    ChangeGuard guard(undoStack_, redoStack_, droppedCount_, onChange_);
    if (redoStack_.empty())
        return false;
    Action action = std::move(redoStack_.back());
    redoStack_.pop_back();
    changed();
    RemovedRows removed;
    switch (apply(action, false, removed)) {
    case ApplyOutcome::Applied:
        undoStack_.push_back(std::move(action));
        return true;
    case ApplyOutcome::NothingToApply:
        return false;
    case ApplyOutcome::Failed:
        redoStack_.push_back(std::move(action));
        return false;
    }
    return false;
}

// Undoes only if the newest step still equals the one given, so an undo offered for one action
// can't take back a later one. Refused while a group is open, because the group's own changes are
// newer than the top of the stack.
bool TaskActionHistory::undo(const Action& ifLast)
{
    if (groupDepth_ > 0 || undoStack_.empty() || !(undoStack_.back() == ifLast))
        return false;
    return undo();
}

std::vector<TaskActionHistory::Action> TaskActionHistory::steps(int above) const
{
    // Capped at the steps still held, so the range below can't begin before the start of the
    // stack. The result runs from oldest to newest.
    const int count = std::min(std::max(0, depth() - above), int(undoStack_.size()));
    return std::vector<Action>(undoStack_.end() - count, undoStack_.end());
}

// Undoes step by step until the depth is at most downTo: from 5 to 2 takes three undos. Progress
// is judged by the depth and not by undo's result, since a step without effect returns false but
// still leaves the stack. An unchanged depth means a failed write or an empty stack; steps undone
// before that stay undone.
bool TaskActionHistory::undoDownTo(int downTo)
{
    while (true) {
        if (depth() <= downTo)
            return true;
        const int before = depth();
        undo();
        if (depth() == before)
            return false;
    }
}

bool TaskActionHistory::canRedo(const std::vector<Action>& steps) const
{
    if (steps.empty() || redoStack_.size() < steps.size())
        return false;
    for (size_t i = 0; i < steps.size(); ++i) {
        // The first step given must be on top of the redo stack. Undoing A, B, C from the newest
        // leaves C, B, A with A on top, which matches the oldest-first order that steps() returns.
        if (!(redoStack_[redoStack_.size() - 1 - i] == steps[i]))
            return false;
    }
    return true;
}

bool TaskActionHistory::redo(const std::vector<Action>& steps)
{
    if (!canRedo(steps))
        return false;
    for (const Action& step : steps) {
        // Each redo notifies the observer, which may act on the history, so the top is compared
        // again before every step. Steps already redone stay so when this returns false.
        if (redoStack_.empty() || !(redoStack_.back() == step))
            return false;
        if (!redo())
            return false;
    }
    return true;
}

TaskActionHistory::Action TaskActionHistory::recreating(const Action& action, const RemovedRows& removed)
{
    Action copy = action;
    for (Change& change : copy.changes) {
        if (change.created && removed.contains(change.taskId))
            change.created = removed.value(change.taskId);
    }
    return copy;
}

TaskActionHistory::ApplyOutcome TaskActionHistory::apply(const Action& action, bool reverting, RemovedRows& removed)
{
    try {
        const bool tookEffect
            = db_.write([&](Database& db) { return applyIn(db, action, reverting, removed); });
        return tookEffect ? ApplyOutcome::Applied : ApplyOutcome::NothingToApply;
    } catch (const std::exception&) {
        // The transaction rolled back: nothing of the replay is stored, and
        // neither are the rows it meant to remove.
        removed.clear();
        return ApplyOutcome::Failed;
    }
}

namespace {

// Undo has to run the last change first. If a group renamed a task from A to B and then from B to
// C, going forwards would find C where the first change expects B, skip it, and stop at B instead
// of A.
template <class List>
auto inOrder(const List& list, bool reverting)
{
    List ordered = list;
    if (reverting)
        std::reverse(ordered.begin(), ordered.end());
    return ordered;
}

// The push sends the fields the replay changed, as after any local edit.
void markForPush(const WendrilTask& row, WendrilTask& next)
{
    const TaskSyncFields bits = TaskSyncFields::changed(row, next);
    if (row.isNew) {
        next.isDirty = true;
        next.dirtyFields = row.dirtyFields | bits;
    } else if (row.isDirty) {
        next.isDirty = true;
        // A dirty row with no listed fields counts as having all of them to send, so adding just
        // the replayed fields would narrow the push and lose the rest.
        next.dirtyFields = bits | (row.dirtyFields.isEmpty() ? TaskSyncFields::all : row.dirtyFields);
    } else if (!bits.isEmpty()) {
        next.isDirty = true;
        next.dirtyFields = bits;
    } else {
        next.isDirty = row.isDirty;
        next.dirtyFields = row.dirtyFields;
    }
}

}  // namespace

bool TaskActionHistory::applyIn(Database& db, const Action& action, bool reverting, RemovedRows& removed)
{
    bool tookEffect = false;
    // Read once, so all rows of one replay get the same time and calendar.
    const QDateTime now = clock_.now();
    const Calendar calendar = calendar_();

    for (const Change& change : inOrder(action.changes, reverting)) {
        std::optional<WendrilTask> row = Records::fetchByKey<WendrilTask>(db, change.taskId);
        // True only while the task has the id it was created with. After remapTaskId the ids
        // differ, and the creation is replayed through its snapshots, as it also is when undo
        // finds a row that is no longer new.
        if (change.created && change.created->id == change.taskId) {
            if (reverting && row && row->isNew) {
                // Never reached the server: the creation goes back entirely.
                db.execute(QStringLiteral("DELETE FROM follow_up WHERE task_id = ?"), {change.taskId});
                Records::deleteByKey<WendrilTask>(db, change.taskId);
                removed.insert(change.taskId, *row);
                tookEffect = true;
                continue;
            }
            if (!reverting && !row) {
                WendrilTask task = *change.created;
                task.isNew = true;
                task.isDirty = true;
                Records::insert(db, task);
                WaitingMarkerLink::taskWritten(db, std::nullopt, task, now, calendar);
                tookEffect = true;
                continue;
            }
        }
        if (!row)
            continue;

        WendrilTask next;
        if (change.titleBefore && change.titleAfter) {
            // The title this step left behind when it last ran. For a rename from A to B, undo
            // proceeds only if the title is still B, and redo only if it is still A.
            const QString& leftBehind = reverting ? *change.titleAfter : *change.titleBefore;
            if (row->title != leftBehind)
                continue;  // edited since
            next = *row;
            next.title = reverting ? *change.titleBefore : *change.titleAfter;
        } else if (change.before && change.after) {
            next = reverting ? change.before->appliedTo(*row, change.after) : change.after->appliedTo(*row, change.before);
        } else {
            continue;
        }
        // Needs the stored row to compare with, and must run before the save so that the marks are
        // written with the new values.
        markForPush(*row, next);
        Records::save(db, next);
        WaitingMarkerLink::taskWritten(db, *row, next, now, calendar);
        // The follow-up goes with the task: finished again, it closes (as any
        // task write closes it); open again, the one the step closed opens.
        if (db.tableExists(QStringLiteral("follow_up"))) {
            FollowUpWrites::closeIfTaskFinished(db, *row, next, now);
            // Reopens only on undo, only a follow-up this step closed, and only if the task ends
            // up unfinished.
            if (reverting && change.closedFollowUpId && !FollowUpWrites::finishedState(next))
                FollowUpWrites::reopenClosed(db, *change.closedFollowUpId, next);
        }
        tookEffect = true;
    }

    if (!action.projectMoves.empty()) {
        const QSet<QString> inboxIds = FolderProjectWrites::inboxFolderIds(db);
        for (const ProjectPlacement::Move& move : inOrder(action.projectMoves, reverting)) {
            const ProjectPlacement::Target& expected = reverting ? move.to : move.from;
            const ProjectPlacement::Target& target = reverting ? move.from : move.to;
            try {
                const Project project = FolderProjectWrites::liveProject(db, move.projectId);
                // A project in an inbox folder, or with an absent or empty folder id, counts as
                // having no pillar, so it compares equal to a noPillar target.
                const bool underPillar
                    = project.folderId && !project.folderId->isEmpty() && !inboxIds.contains(*project.folderId);
                const ProjectPlacement::Target current = underPillar
                    ? ProjectPlacement::Target::pillar(*project.folderId)
                    : ProjectPlacement::Target::noPillar();
                if (!(current == expected))
                    continue;  // moved since
                if (FolderProjectWrites::moveProject(db, move.projectId, target))
                    tookEffect = true;
            } catch (const FolderProjectWrites::WriteError&) {
                continue;  // missing or refused: the rest still applies
            }
        }
    }

    // A suggestion goes back only with the task change or move it rode on.
    if (tookEffect) {
        for (const SuggestionChange& change : inOrder(action.suggestionChanges, reverting)) {
            const auto suggestion = Records::fetchByKey<TaskSuggestion>(db, change.suggestionId);
            if (!suggestion)
                continue;
            Records::update(db, (reverting ? change.before : change.after).appliedTo(*suggestion));
        }
    }
    // False makes apply report NothingToApply, which drops the step from the history.
    return tookEffect;
}

}  // namespace wendril
