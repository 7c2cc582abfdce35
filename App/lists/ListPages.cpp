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
    QWidget* page = nullptr;
    switch (selection.page) {
    case SidebarPage::Inbox: page = new InboxView(state, context, parent); break;
    case SidebarPage::All: page = new AllView(state, context, parent); break;
    case SidebarPage::Upcoming: page = new UpcomingView(state, context, parent); break;
    case SidebarPage::Someday: page = new SomedayView(state, context, parent); break;
    case SidebarPage::Waiting: page = new WaitingView(state, context, parent); break;
    case SidebarPage::Logbook: page = new LogbookView(state, context, parent); break;
    case SidebarPage::Trash: page = new TrashView(state, context, parent); break;
    default: return nullptr;
    }
    page->setAccessibleName(SidebarPages::title(selection.page));
    return page;
}

}  // namespace wendril::lists
