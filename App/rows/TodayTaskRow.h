#pragma once

// A planned task on the day page and in the plan-mode grid: a task row in
// the medium height whose selection and clicks are the application
// state's (Ctrl toggles the task in the selection before Shift extends the
// range; a plain click selects it alone) and whose checkbox completes or
// reopens the task as the user. Its context menu is the page's.

#include "rows/TaskRowView.h"

namespace wendril {
class SelectionState;
namespace stores {
class TaskStore;
}
}  // namespace wendril

namespace wendril::rows {

class TodayTaskRow : public TaskRowView {
    Q_OBJECT

public:
    TodayTaskRow(RowContext context, SelectionState& selection, stores::TaskStore& tasks, const WendrilTask& task,
        const std::optional<QString>& projectName, const std::optional<QString>& folderName,
        const std::optional<QDateTime>& placementDay, const std::optional<QString>& focusGoalTitle,
        ContextMenuProvider menu = {}, QWidget* parent = nullptr);

    static TaskRowConfiguration configuration();
    // In the multi-selection or the single selected task.
    static bool selects(const SelectionState& selection, const QString& taskId);
    // A page's click on a task row, by the modifiers held.
    static void handleTap(SelectionState& selection, const QString& taskId, Qt::KeyboardModifiers modifiers);
};

}  // namespace wendril::rows
