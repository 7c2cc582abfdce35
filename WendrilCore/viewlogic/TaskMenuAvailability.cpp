/*
 * Decides which task commands may run, how the detail panel arranges a task's properties, and what
 * an edited title does. For the panel, the overload taking a task derives the plain flags from it
 * and passes them to the other, which does the arranging.
 */
#include "viewlogic/TaskMenuAvailability.h"

#include "goals/GoalRules.h"
#include "models/TaskHome.h"

namespace wendril {

bool TaskMenuAvailability::isEnabled(Command command, const Selection& selection)
{
    switch (command) {
    case Command::Delete:
    case Command::AddToToday:
    case Command::ToggleBig3:
    case Command::ToggleEvening:
        return selection.count >= 1;
    case Command::When:
    case Command::Move:
    case Command::Deadline:
    case Command::WaitingOn:
        // These need exactly one task with its details shown, so a count of 1 alone is not enough.
        return selection.count == 1 && selection.showsDetails;
    case Command::Complete:
    case Command::Cancel:
        return selection.count >= 1 && (!selection.includesNote || selection.count == 1);
    }
    return false;
}

QString TaskProperties::rawValue(TaskProperty property)
{
    switch (property) {
    case TaskProperty::Move:
        return QStringLiteral("move");
    case TaskProperty::When:
        return QStringLiteral("when");
    case TaskProperty::Deadline:
        return QStringLiteral("deadline");
    case TaskProperty::Repeat:
        return QStringLiteral("repeat");
    case TaskProperty::Goal:
        return QStringLiteral("goal");
    case TaskProperty::Waiting:
        return QStringLiteral("waiting");
    case TaskProperty::Shared:
        return QStringLiteral("shared");
    }
    return {};
}

std::optional<TaskProperty> TaskProperties::fromRawValue(const QString& raw)
{
    // Searches through rawValue, so the spellings live in one place. A property missing from
    // allCases would not be found here.
    for (TaskProperty property : allCases) {
        if (rawValue(property) == raw)
            return property;
    }
    return std::nullopt;
}

// A property that is neither set nor available lands in neither list. Without a deadline or goal,
// but repeating, shared and able to wait, a task gets the rows move, when, repeat, shared and the
// chips deadline, goal, waiting.
TaskPropertyLayout TaskPropertyLayout::resolve(
    bool hasDeadline, RepeatPropertyState repeatState, bool hasGoal, bool isWaiting, bool canWait, bool isShared)
{
    TaskPropertyLayout layout{{TaskProperty::Move, TaskProperty::When}, {}};
    (hasDeadline ? layout.rows : layout.chips).push_back(TaskProperty::Deadline);
    if (repeatState == RepeatPropertyState::Set)
        layout.rows.push_back(TaskProperty::Repeat);
    else if (repeatState == RepeatPropertyState::Unset)
        layout.chips.push_back(TaskProperty::Repeat);
    (hasGoal ? layout.rows : layout.chips).push_back(TaskProperty::Goal);
    // Tested before canWait, so a task that is already waiting keeps its row even when it could
    // not be newly marked.
    if (isWaiting)
        layout.rows.push_back(TaskProperty::Waiting);
    else if (canWait)
        layout.chips.push_back(TaskProperty::Waiting);
    if (isShared)
        layout.rows.push_back(TaskProperty::Shared);
    return layout;
}

TaskPropertyLayout TaskPropertyLayout::resolve(
    const WendrilTask& task, const std::vector<Goal>& goals, bool isWaiting, bool isShared)
{
    return resolve(task.dueAt.has_value(), repeatState(task), GoalRules::displayedGoal(task.goalId, goals).has_value(),
        isWaiting, canWait(task), isShared);
}

RepeatPropertyState TaskPropertyLayout::repeatState(const WendrilTask& task)
{
    // An outside service that owns repeats decides alone.
    if (TaskHome::answerFor(TaskHome::Field::RepeatRule, task).isRefused())
        return task.integrationRecurring ? RepeatPropertyState::Set : RepeatPropertyState::Unavailable;
    // Comes before the check for open tasks, so a completed task or a note that has a rule still
    // shows it.
    if (task.recurrenceRuleId)
        return RepeatPropertyState::Set;
    if (!task.isActive() || task.isNote())
        return RepeatPropertyState::Unavailable;
    return RepeatPropertyState::Unset;
}

bool TaskPropertyLayout::canWait(const WendrilTask& task)
{
    return task.isActive() && !task.isNote();
}

TitleCommit::Outcome TitleCommit::resolve(const QString& input, const QString& existing)
{
    const QString trimmed = input.trimmed();
    // Blank input reverts when there is an old title to bring back; with none, nothing changes.
    if (trimmed.isEmpty())
        return existing.isEmpty() ? Outcome(NoChange{}) : Outcome(Revert{});
    // With "Plan" stored, " Plan " changes nothing. With " Plan" stored, the same input saves
    // "Plan", because the stored title is not trimmed.
    if (trimmed == existing)
        return NoChange{};
    return Save{trimmed};
}

}  // namespace wendril
