/*
 * Builds the row of a task on the day page by filling the base row's inputs and wiring its tap,
 * toggle and menu hooks to shared state. A click changes only the SelectionState; its change
 * signals then come back and update the highlight, so rows that share one state agree. Completion
 * goes to the TaskStore instead.
 */
#include "rows/TodayTaskRow.h"

#include "stores/TaskStore.h"

#include "models/ActivityLog.h"
#include "models/WendrilTask.h"
#include "state/SelectionState.h"

namespace wendril::rows {

namespace {

// Runs before the base row is constructed, so it may call only static members of TodayTaskRow,
// such as configuration() and selects().
TaskRowView::Inputs inputsFor(const SelectionState& selection, const WendrilTask& task,
    const std::optional<QString>& projectName, const std::optional<QString>& folderName,
    const std::optional<QDateTime>& placementDay, const std::optional<QString>& focusGoalTitle)
{
    TaskRowView::Inputs inputs;
    inputs.task = task;
    inputs.configuration = TodayTaskRow::configuration();
    inputs.projectName = projectName;
    inputs.folderName = folderName;
    inputs.isSelected = TodayTaskRow::selects(selection, task.id);
    inputs.placementDay = placementDay;
    inputs.focusGoalTitle = focusGoalTitle;
    return inputs;
}

}  // namespace

TodayTaskRow::TodayTaskRow(RowContext context, SelectionState& selection, stores::TaskStore& tasks,
    const WendrilTask& task, const std::optional<QString>& projectName, const std::optional<QString>& folderName,
    const std::optional<QDateTime>& placementDay, const std::optional<QString>& focusGoalTitle,
    ContextMenuProvider menu, QWidget* parent)
    : TaskRowView(
        std::move(context), inputsFor(selection, task, projectName, folderName, placementDay, focusGoalTitle), parent)
{
    // Pointers, because capturing the references by value would copy the objects. Both must
    // outlive the row's handlers.
    SelectionState* chosen = &selection;
    stores::TaskStore* store = &tasks;
    // this->task() is the row's own task, read at the click; the bare name would mean the
    // constructor's parameter.
    setOnTap([this, chosen](Qt::KeyboardModifiers modifiers) { handleTap(*chosen, this->task().id, modifiers); });
    setOnToggle([this, store] { store->toggleComplete(this->task(), ActivityLog::Actor::user); });
    setContextMenuProvider(std::move(menu));
    const auto follow = [this, chosen] { setSelected(selects(*chosen, this->task().id)); };
    // selects() reads both properties, so a change of either one has to recompute the highlight.
    connect(&selection, &SelectionState::selectedTaskIdChanged, this, follow);
    connect(&selection, &SelectionState::selectedTaskIdsChanged, this, follow);
}

TaskRowConfiguration TodayTaskRow::configuration()
{
    return TaskRowConfiguration{TaskRowHeight::Md, false, false, true, TimelineDirection::Forward};
}

bool TodayTaskRow::selects(const SelectionState& selection, const QString& taskId)
{
    // With the set {a, b} and the single task c, the rows of a, b and c all count as selected.
    return selection.selectedTaskIds().contains(taskId) || selection.selectedTaskId() == taskId;
}

void TodayTaskRow::handleTap(SelectionState& selection, const QString& taskId, Qt::KeyboardModifiers modifiers)
{
    // Ctrl (Command on a Mac keyboard) wins over Shift.
    if (modifiers & Qt::ControlModifier)
        selection.toggleTaskInSelection(taskId);
    else if (modifiers & Qt::ShiftModifier)
        selection.selectRange(taskId);
    else
        selection.selectTask(taskId);
}

}  // namespace wendril::rows
