#pragma once

// The right-click menu every task row carries. At each opening it reads
// the selection: a row inside a selection of two or more opens the batch
// menu for the whole selection; any other row opens its own task's menu,
// built from the standard record after the row's own hook has adjusted it.
// A right-click never changes the selection.

#include "menus/ContextMenuContent.h"

#include "rows/TaskRowView.h"

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace wendril {

class AppState;

namespace design {
class DesignContext;
}

namespace menus {

// A row's hook that edits its single-task record before the menu is built.
using ConfigureMenu = std::function<void(ContextMenuActions& actions)>;

// One task's right-click menu from a record.
namespace TaskContextMenu {

void build(QMenu& menu, const WendrilTask& task, const ContextMenuActions& actions,
    const design::DesignContext* design = nullptr);

}  // namespace TaskContextMenu

namespace MultiSelectContextMenu {

// Whether the row of `taskId` opens the batch menu now.
bool showsBatch(const AppState& state, const QString& taskId);
// The items the row's menu shows now.
std::vector<MenuItem> items(const WendrilTask& task, AppState& state, const ConfigureMenu& configure = {});
// Appends them to the menu.
void fill(QMenu& menu, const WendrilTask& task, AppState& state, const design::DesignContext* design = nullptr,
    const ConfigureMenu& configure = {});

// The menu provider a task row takes (`TaskRowView::setContextMenuProvider`).
rows::TaskRowView::ContextMenuProvider provider(
    AppState& state, design::DesignContext& design, ConfigureMenu configure = {});

// Gives a widget that is not a task row (a line that shows a task) the same
// menu; `task` answers the task shown at the moment of the click, none for
// no menu. The menu object it opens is `openMenu(widget)` while open.
void attach(QWidget* widget, std::function<std::optional<WendrilTask>()> task, AppState& state,
    design::DesignContext& design, ConfigureMenu configure = {});
QMenu* openMenu(const QWidget* widget);

}  // namespace MultiSelectContextMenu

}  // namespace menus
}  // namespace wendril
