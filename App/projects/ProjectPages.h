#pragma once

// Builds the project page or the Notes page a sidebar selection shows, if
// it is one of them.

#include "lists/ListPage.h"
#include "state/SidebarSelection.h"

class QWidget;

namespace wendril {

namespace design {
class DesignContext;
}

namespace projects {

// None for any other selection.
QWidget* makeProjectPage(const lists::ListPage::Sources& sources, design::DesignContext& context,
    const SidebarSelection& selection, QWidget* parent);

}  // namespace projects
}  // namespace wendril
