// The Edit menu's names of undo steps, from the stored snapshots alone.

#include "writes/TaskActionHistory.h"

#include <QStringList>

#include <algorithm>

namespace wendril {

namespace {

// An absent `pinnedType` equals none of the numbers, so an unpinned task is in no section.
bool inSection(const TaskUndoSnapshot& s)
{
    return s.pinnedType == 0 || s.pinnedType == 1 || s.pinnedType == 2;
}

// An absent type compares unequal to 0 and so counts as a task.
bool isNote(const TaskUndoSnapshot& s) { return s.taskType == 0; }

// Two absent dates are not the same day. Two different times within one calendar day are.
bool sameDay(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b, const Calendar& calendar)
{
    return a && b && calendar.day(*a) == calendar.day(*b);
}

std::optional<QString> planName(
    const TaskUndoSnapshot& from, const TaskUndoSnapshot& to, const QDateTime& activeDay, const Calendar& calendar)
{
    if (from.hasSamePlan(to))
        return std::nullopt;
    // True only if the task was in a section before and its day stays the same; whether it is
    // still in a section is decided below.
    const bool keptDay = inSection(from) && sameDay(from.plannedAt, to.plannedAt, calendar);
    if (inSection(to) && to.plannedAt) {
        // Same day and same section, yet the plans differ, so what changed is the sort index or a
        // time.
        if (keptDay && from.pinnedType == to.pinnedType)
            return QStringLiteral("Reorder");
        if (to.pinnedType == 0)
            return QStringLiteral("Add to Big 3");
        if (to.pinnedType == 2)
            return QStringLiteral("Move to Evening");
        // Only section 1 is left at this point. Coming from section 0 or 2 on the same day gives
        // this name; coming from no section or another day gives one of the two "Add" names.
        if (keptDay)
            return QStringLiteral("Move to Other");
        return sameDay(to.plannedAt, activeDay, calendar) ? QStringLiteral("Add to Today") : QStringLiteral("Add to Plan");
    }
    // From here on the task has no section or no day. A kept day means that only the section was
    // lost.
    if (keptDay)
        return QStringLiteral("Remove from Plan");
    if (!to.plannedAt)
        return QStringLiteral("Clear Date");
    return QStringLiteral("Schedule");
}

// The first rule that matches names the change.
std::optional<QString> changeName(
    const TaskUndoSnapshot& from, const TaskUndoSnapshot& to, const QDateTime& activeDay, const Calendar& calendar)
{
    // The order matters because one action can change several fields. Completing a canceled task
    // also clears `canceled`, and must be named "Complete" and not "Bring Back"; so both states
    // being set are tested before either being cleared. A move to the Inbox may clear the plan
    // too, but is caught as "Move" before the plan is looked at.
    if (from.trashedAt.has_value() != to.trashedAt.has_value())
        return to.trashedAt ? QStringLiteral("Move to Trash") : QStringLiteral("Restore");
    if (isNote(from) != isNote(to))
        return isNote(to) ? QStringLiteral("Convert to Note") : QStringLiteral("Convert to Task");
    if (!from.completed && to.completed)
        return QStringLiteral("Complete");
    if (!from.canceled && to.canceled)
        return QStringLiteral("Let Go");
    if (from.completed && !to.completed)
        return QStringLiteral("Uncomplete");
    if (from.canceled && !to.canceled)
        return QStringLiteral("Bring Back");
    if (from.archived != to.archived)
        return to.archived ? QStringLiteral("Archive") : QStringLiteral("Unarchive");
    if (from.parentableId != to.parentableId || from.parentableType != to.parentableType)
        return QStringLiteral("Move");
    // Leaving Someday for a planned day is named after the plan. Going into Someday is named for
    // that alone, even if a planned day was cleared with it.
    if (from.someday) {
        if (auto plan = planName(from, to, activeDay, calendar))
            return plan;
        if (!to.someday)
            return QStringLiteral("Remove from Someday");
    } else if (to.someday) {
        return QStringLiteral("Move to Someday");
    } else if (auto plan = planName(from, to, activeDay, calendar)) {
        return plan;
    }
    if (from.dueAt != to.dueAt)
        return to.dueAt ? QStringLiteral("Set Deadline") : QStringLiteral("Clear Deadline");
    if (from.goalId != to.goalId)
        return QStringLiteral("Change Goal");
    return std::nullopt;
}

}  // namespace

std::optional<QString> TaskActionHistory::Action::name(const QDateTime& activeDay, const Calendar& calendar) const
{
    // A created task names the whole step, wherever it stands in the list and whatever else
    // changed.
    for (const Change& change : changes) {
        if (change.created)
            return change.created->isNote() ? QStringLiteral("New Note") : QStringLiteral("New Task");
    }
    if (changes.empty()) {
        // Project moves give the name only when the step has no task changes at all.
        if (!projectMoves.empty())
            return QStringLiteral("Move Project");
        return std::nullopt;
    }

    // Per task: the first before and the last after of its snapshot changes.
    struct Span {
        QString taskId;
        TaskUndoSnapshot from;
        TaskUndoSnapshot to;
    };
    std::vector<Span> spans;
    QStringList renamed;
    // Changes are merged in list order: for one task, A to B and then B to C become A to C.
    // Completing and then reopening a task therefore leaves no completion to name.
    for (const Change& change : changes) {
        if (change.before && change.after) {
            auto span = std::find_if(
                spans.begin(), spans.end(), [&change](const Span& s) { return s.taskId == change.taskId; });
            if (span == spans.end())
                spans.push_back({change.taskId, *change.before, *change.after});
            else
                span->to = *change.after;
        } else {
            // A change without both snapshots is taken to be a title change.
            renamed.append(change.taskId);
        }
    }

    QStringList names;
    // Equal names are kept once, so five completed tasks still give "Complete". A span whose ends
    // show no nameable difference adds nothing.
    for (const Span& span : spans) {
        if (auto name = changeName(span.from, span.to, activeDay, calendar); name && !names.contains(*name))
            names.append(*name);
    }
    for (const QString& taskId : renamed) {
        // A task that also has a snapshot change is named by that change alone, so renaming and
        // completing it gives "Complete".
        const bool alsoSnapshot
            = std::any_of(spans.begin(), spans.end(), [&taskId](const Span& s) { return s.taskId == taskId; });
        if (!alsoSnapshot && !names.contains(QStringLiteral("Rename"))) {
            names.append(QStringLiteral("Rename"));
            break;
        }
    }
    // Two different names have no common title, so a mixed step gets none, just like a step with
    // nothing to name.
    if (names.size() == 1)
        return names.first();
    return std::nullopt;
}

std::optional<QString> TaskActionHistory::undoName(const QDateTime& activeDay, const Calendar& calendar) const
{
    // The last entry is the next one to undo; calling `back` on an empty stack would be undefined.
    if (undoStack_.empty())
        return std::nullopt;
    return undoStack_.back().name(activeDay, calendar);
}

std::optional<QString> TaskActionHistory::redoName(const QDateTime& activeDay, const Calendar& calendar) const
{
    if (redoStack_.empty())
        return std::nullopt;
    return redoStack_.back().name(activeDay, calendar);
}

}  // namespace wendril
