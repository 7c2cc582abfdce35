#pragma once

// Builds the task list page a sidebar selection shows, if it is one of them.

#include "lists/ListPage.h"
#include "state/SidebarSelection.h"
#include "suggestions/InboxSortCard.h"

class QWidget;

namespace wendril {

namespace design {
class DesignContext;
}

namespace lists {

// None for a selection that is not a task list page (Today, a project, …).
// `inboxSort`: what the Inbox's sorting card reads and writes through.
QWidget* makeListPage(const ListPage::Sources& sources, const suggestions::InboxSortCard::Sources& inboxSort,
    design::DesignContext& context, const SidebarSelection& selection, QWidget* parent);

}  // namespace lists
}  // namespace wendril
