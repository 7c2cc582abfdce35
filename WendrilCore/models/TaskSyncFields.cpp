/*
 * Compares and copies two versions of a task by groups of fields, with a bit set naming the
 * groups. The public functions all walk `members`, so bits outside that list have no effect on
 * them. Which fields belong to a bit is spelled out twice, in same() and in copy(), and the two
 * must agree so that a copied group then compares as equal.
 */
#include "models/TaskSyncFields.h"

#include "models/WendrilTask.h"

namespace wendril {

// A new group needs its bit, a larger array size and a case in both switches below. Without a case
// in same() it would be reported as changed on every comparison, and without one in copy() it
// would be skipped.
const std::array<TaskSyncFields, 14> TaskSyncFields::members = {
    title, notes, taskType, completed, canceled, archived, someday,
    trash, plannedAt, dueAt, parent, pin, priority, state,
};

namespace {

// Texts typed on different devices may spell the same letter precomposed or
// decomposed; either way it is the same text, not an edit.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    // Two absent texts are equal, but an absent text and an empty one are not.
    if (!a || !b)
        return !a && !b;
    // The plain comparison comes first and spares identical texts the normalization. A single
    // U+00E9 and an "e" followed by U+0301 differ there but match in form C.
    return *a == *b || a->normalized(QString::NormalizationForm_C) == b->normalized(QString::NormalizationForm_C);
}

bool sameText(const QString& a, const QString& b)
{
    // The explicit wrapping selects the overload above; passing the strings as they are would call
    // this function again without end.
    return sameText(std::optional<QString>(a), std::optional<QString>(b));
}

}  // namespace

bool TaskSyncFields::same(TaskSyncFields member, const WendrilTask& a, const WendrilTask& b)
{
    // The labels can be used here because the members are compile-time constants. A combined value
    // such as 0x3 matches no label and ends in the default.
    switch (member.rawValue) {
    case title.rawValue: return sameText(a.title, b.title);
    case notes.rawValue: return sameText(a.description, b.description);
    case taskType.rawValue: return a.taskType == b.taskType;
    // The flag and its time count as one value, so a task completed in both versions but at
    // different times is a difference.
    case completed.rawValue: return a.completed == b.completed && a.completedAt == b.completedAt;
    case canceled.rawValue: return a.canceled == b.canceled && a.canceledAt == b.canceledAt;
    case archived.rawValue: return a.archived == b.archived && a.archivedAt == b.archivedAt;
    case someday.rawValue: return a.someday == b.someday && a.somedayAt == b.somedayAt;
    case trash.rawValue: return a.trashedAt == b.trashedAt;
    case plannedAt.rawValue: return a.plannedAt == b.plannedAt;
    case dueAt.rawValue: return a.dueAt == b.dueAt;
    case parent.rawValue:
        return sameText(a.parentableId, b.parentableId) && sameText(a.parentableType, b.parentableType);
    case pin.rawValue:
        return a.pinnedType == b.pinnedType && a.sortIndexPinned == b.sortIndexPinned && a.pinnedAt == b.pinnedAt;
    case priority.rawValue: return a.priority == b.priority;
    case state.rawValue: return sameText(a.stateId, b.stateId);
    default: return false;
    }
}

TaskSyncFields TaskSyncFields::changed(const WendrilTask& from, const WendrilTask& to)
{
    TaskSyncFields result;
    for (TaskSyncFields member : members) {
        // If only the title and the due time differ, the result is 0x1 | 0x200 = 0x201.
        if (!same(member, from, to))
            result |= member;
    }
    return result;
}

TaskSyncFields TaskSyncFields::matching(const WendrilTask& a, const WendrilTask& b, TaskSyncFields fields)
{
    TaskSyncFields result;
    for (TaskSyncFields member : members) {
        // With `fields` 0x201 and a due time that differs between the versions, only 0x1 remains.
        // An empty `fields` gives an empty result.
        if (fields.contains(member) && same(member, a, b))
            result |= member;
    }
    return result;
}

void TaskSyncFields::copy(TaskSyncFields fields, const WendrilTask& from, WendrilTask& to)
{
    for (TaskSyncFields member : members) {
        if (!fields.contains(member))
            continue;
        switch (member.rawValue) {
        // The text is taken exactly as spelled, without normalization.
        case title.rawValue: to.title = from.title; break;
        case notes.rawValue: to.description = from.description; break;
        case taskType.rawValue: to.taskType = from.taskType; break;
        // Fields of one group move together, so the flag and its time always come from the same
        // version.
        case completed.rawValue:
            to.completed = from.completed;
            to.completedAt = from.completedAt;
            break;
        case canceled.rawValue:
            to.canceled = from.canceled;
            to.canceledAt = from.canceledAt;
            break;
        case archived.rawValue:
            to.archived = from.archived;
            to.archivedAt = from.archivedAt;
            break;
        case someday.rawValue:
            to.someday = from.someday;
            to.somedayAt = from.somedayAt;
            break;
        case trash.rawValue: to.trashedAt = from.trashedAt; break;
        case plannedAt.rawValue: to.plannedAt = from.plannedAt; break;
        case dueAt.rawValue: to.dueAt = from.dueAt; break;
        case parent.rawValue:
            to.parentableId = from.parentableId;
            to.parentableType = from.parentableType;
            break;
        case pin.rawValue:
            to.pinnedType = from.pinnedType;
            to.sortIndexPinned = from.sortIndexPinned;
            to.pinnedAt = from.pinnedAt;
            break;
        case priority.rawValue: to.priority = from.priority; break;
        case state.rawValue: to.stateId = from.stateId; break;
        default: break;
        }
    }
}

}  // namespace wendril
