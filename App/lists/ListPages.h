#pragma once

// Builds the task list page a sidebar selection shows, if it is one of them.

#include "state/SidebarSelection.h"

class QWidget;

namespace wendril {

class AppState;

namespace design {
class DesignContext;
}

namespace lists {

// None for a selection that is not a task list page (Today, a project, …).
QWidget* makeListPage(AppState& state, design::DesignContext& context, const SidebarSelection& selection,
    QWidget* parent);

}  // namespace lists
}  // namespace wendril
