/*
 * Copies the undoable fields out of a task or a suggestion and later writes them back over a newer
 * version of it. Given both sides of a change, the task version writes back only what differed
 * between them, then corrects the result for notes and for the goal link. Both `appliedTo` methods
 * return a changed copy and save nothing.
 */
#include "writes/TaskUndoSnapshot.h"

namespace wendril {

// A field added to the snapshot has to be copied here and also written back in `appliedTo`; the
// defaulted comparison picks it up by itself.
TaskUndoSnapshot::TaskUndoSnapshot(const WendrilTask& task)
    : completed(task.completed), completedAt(task.completedAt), canceled(task.canceled),
      canceledAt(task.canceledAt), archived(task.archived), archivedAt(task.archivedAt), someday(task.someday),
      somedayAt(task.somedayAt), plannedAt(task.plannedAt), dueAt(task.dueAt), pinnedType(task.pinnedType),
      sortIndexPinned(task.sortIndexPinned), pinnedAt(task.pinnedAt), trashedAt(task.trashedAt),
      parentableId(task.parentableId), parentableType(task.parentableType), taskType(task.taskType),
      goalId(task.goalId)
{
}

namespace {

// Copies one field when there is no other side or the other side differs.
template <class Value>
void restore(Value& target, const Value& mine, const Value* theirs)
{
    // Undoing a completion has mine false and theirs true, so the field is written. A deadline
    // equal on both sides is left alone, and a later edit of it on the task survives.
    if (!theirs || *theirs != mine)
        target = mine;
}

}  // namespace

WendrilTask TaskUndoSnapshot::appliedTo(
    const WendrilTask& task, const std::optional<TaskUndoSnapshot>& changedFrom) const
{
    WendrilTask copy = task;
    const TaskUndoSnapshot* other = changedFrom ? &*changedFrom : nullptr;
    // Gives a pointer to the same field on the other side, or null when there is none, which makes
    // `restore` write unconditionally.
    auto theirs = [other](auto member) { return other ? &(other->*member) : nullptr; };
    using S = TaskUndoSnapshot;

    restore(copy.completed, completed, theirs(&S::completed));
    restore(copy.completedAt, completedAt, theirs(&S::completedAt));
    restore(copy.canceled, canceled, theirs(&S::canceled));
    restore(copy.canceledAt, canceledAt, theirs(&S::canceledAt));
    restore(copy.archived, archived, theirs(&S::archived));
    restore(copy.archivedAt, archivedAt, theirs(&S::archivedAt));
    restore(copy.someday, someday, theirs(&S::someday));
    restore(copy.somedayAt, somedayAt, theirs(&S::somedayAt));
    restore(copy.dueAt, dueAt, theirs(&S::dueAt));
    restore(copy.trashedAt, trashedAt, theirs(&S::trashedAt));
    restore(copy.parentableId, parentableId, theirs(&S::parentableId));
    restore(copy.parentableType, parentableType, theirs(&S::parentableType));
    restore(copy.taskType, taskType, theirs(&S::taskType));
    restore(copy.goalId, goalId, theirs(&S::goalId));

    // A day plan is one place: half of it restored would be a place the task
    // never had.
    if (!other || !hasSamePlan(*other)) {
        copy.plannedAt = plannedAt;
        copy.pinnedType = pinnedType;
        copy.sortIndexPinned = sortIndexPinned;
        copy.pinnedAt = pinnedAt;
    }

    // Applies only when the task turns into a note, not when it was one already. It has to follow
    // the writes above, since it overrides the states and plan they may have put back. The cleared
    // values come from toggling the original task.
    if (copy.isNote() && !task.isNote()) {
        const WendrilTask cleared = task.togglingNote();
        copy.completed = cleared.completed;
        copy.completedAt = cleared.completedAt;
        copy.canceled = cleared.canceled;
        copy.canceledAt = cleared.canceledAt;
        copy.archived = cleared.archived;
        copy.archivedAt = cleared.archivedAt;
        copy.someday = cleared.someday;
        copy.somedayAt = cleared.somedayAt;
        copy.plannedAt = cleared.plannedAt;
        copy.pinnedType = cleared.pinnedType;
        copy.pinnedAt = cleared.pinnedAt;
        copy.sortIndexPinned = cleared.sortIndexPinned;
    }

    // Compared with the task as passed in, so restoring a link it already has sets no mark. A mark
    // that was already set stays.
    if (copy.goalId != task.goalId)
        copy.goalIdDirty = true;
    return copy;
}

bool TaskUndoSnapshot::hasSamePlan(const TaskUndoSnapshot& other) const
{
    return plannedAt == other.plannedAt && pinnedType == other.pinnedType && sortIndexPinned == other.sortIndexPinned
        && pinnedAt == other.pinnedAt;
}

SuggestionUndoSnapshot::SuggestionUndoSnapshot(const TaskSuggestion& suggestion)
    : status(suggestion.status), resolvedAt(suggestion.resolvedAt), acceptedTaskId(suggestion.acceptedTaskId)
{
}

// There is no other side to compare with, so a decision made since the snapshot is overwritten.
TaskSuggestion SuggestionUndoSnapshot::appliedTo(const TaskSuggestion& suggestion) const
{
    TaskSuggestion copy = suggestion;
    copy.status = status;
    copy.resolvedAt = resolvedAt;
    copy.acceptedTaskId = acceptedTaskId;
    return copy;
}

}  // namespace wendril
