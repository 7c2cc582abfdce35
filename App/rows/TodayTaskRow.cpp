#include "rows/TodayTaskRow.h"

#include "state/AppState.h"
#include "stores/TaskStore.h"

#include "models/ActivityLog.h"
#include "models/WendrilTask.h"
#include "state/SelectionState.h"

namespace wendril::rows {

namespace {

TaskRowView::Inputs inputsFor(AppState& state, const WendrilTask& task, const std::optional<QString>& projectName,
    const std::optional<QString>& folderName, const std::optional<QDateTime>& placementDay,
    const std::optional<QString>& focusGoalTitle)
{
    TaskRowView::Inputs inputs;
    inputs.task = task;
    inputs.configuration = TodayTaskRow::configuration();
    inputs.projectName = projectName;
    inputs.folderName = folderName;
    inputs.isSelected = TodayTaskRow::selects(state, task.id);
    inputs.placementDay = placementDay;
    inputs.focusGoalTitle = focusGoalTitle;
    return inputs;
}

}  // namespace

TodayTaskRow::TodayTaskRow(AppState& state, design::DesignContext& design, const WendrilTask& task,
    const std::optional<QString>& projectName, const std::optional<QString>& folderName,
    const std::optional<QDateTime>& placementDay, const std::optional<QString>& focusGoalTitle,
    ContextMenuProvider menu, QWidget* parent)
    : TaskRowView(RowContext::of(state, design),
          inputsFor(state, task, projectName, folderName, placementDay, focusGoalTitle), parent)
{
    AppState* app = &state;
    setOnTap([this, app](Qt::KeyboardModifiers modifiers) { handleTap(*app, this->task().id, modifiers); });
    setOnToggle([this, app] { app->taskStore().toggleComplete(this->task(), ActivityLog::Actor::user); });
    setContextMenuProvider(std::move(menu));
    const auto follow = [this, app] { setSelected(selects(*app, this->task().id)); };
    connect(&app->selection(), &SelectionState::selectedTaskIdChanged, this, follow);
    connect(&app->selection(), &SelectionState::selectedTaskIdsChanged, this, follow);
}

TaskRowConfiguration TodayTaskRow::configuration()
{
    return TaskRowConfiguration{TaskRowHeight::Md, false, false, true, TimelineDirection::Forward};
}

bool TodayTaskRow::selects(const AppState& state, const QString& taskId)
{
    return state.selection().selectedTaskIds().contains(taskId) || state.selection().selectedTaskId() == taskId;
}

void TodayTaskRow::handleTap(AppState& state, const QString& taskId, Qt::KeyboardModifiers modifiers)
{
    // Ctrl (Command on a Mac keyboard) wins over Shift.
    if (modifiers & Qt::ControlModifier)
        state.selection().toggleTaskInSelection(taskId);
    else if (modifiers & Qt::ShiftModifier)
        state.selection().selectRange(taskId);
    else
        state.selection().selectTask(taskId);
}

}  // namespace wendril::rows
