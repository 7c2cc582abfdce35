#include "lists/ListPages.h"

#include "lists/AllView.h"
#include "lists/FolderView.h"
#include "lists/InboxView.h"
#include "lists/SimpleListViews.h"
#include "lists/UpcomingView.h"
#include "lists/WaitingView.h"

namespace wendril::lists {

QWidget* makeListPage(AppState& state, design::DesignContext& context, const SidebarSelection& selection,
    QWidget* parent)
{
    if (selection.kind == SidebarSelection::Kind::Folder)
        return new FolderView(selection.id, state, context, parent);
    if (selection.kind != SidebarSelection::Kind::Page)
        return nullptr;
    switch (selection.page) {
    case SidebarPage::Inbox: return new InboxView(state, context, parent);
    case SidebarPage::All: return new AllView(state, context, parent);
    case SidebarPage::Upcoming: return new UpcomingView(state, context, parent);
    case SidebarPage::Someday: return new SomedayView(state, context, parent);
    case SidebarPage::Waiting: return new WaitingView(state, context, parent);
    case SidebarPage::Logbook: return new LogbookView(state, context, parent);
    case SidebarPage::Trash: return new TrashView(state, context, parent);
    default: return nullptr;
    }
}

}  // namespace wendril::lists
