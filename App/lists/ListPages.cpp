/*
 * Turns a sidebar selection into a newly built page: a folder by its id, a list page by its page
 * value. Other selections give null, which the caller has to check for.
 */
#include "lists/ListPages.h"

#include "lists/AllView.h"
#include "lists/FolderView.h"
#include "lists/InboxView.h"
#include "lists/SimpleListViews.h"
#include "lists/UpcomingView.h"
#include "lists/WaitingView.h"

namespace wendril::lists {

// The new page belongs to `parent` through Qt's ownership; with a null parent the caller has to
// delete it.
QWidget* makeListPage(const ListPage::Sources& sources, const suggestions::InboxSortCard::Sources& inboxSort,
    design::DesignContext& context, const SidebarSelection& selection, QWidget* parent)
{
    if (selection.kind == SidebarSelection::Kind::Folder)
        return new FolderView(selection.id, sources, context, parent);
    if (selection.kind != SidebarSelection::Kind::Page)
        return nullptr;
    QWidget* page = nullptr;
    switch (selection.page) {
    case SidebarPage::Inbox: page = new InboxView(sources, inboxSort, context, parent); break;
    case SidebarPage::All: page = new AllView(sources, context, parent); break;
    case SidebarPage::Upcoming: page = new UpcomingView(sources, context, parent); break;
    case SidebarPage::Someday: page = new SomedayView(sources, context, parent); break;
    case SidebarPage::Waiting: page = new WaitingView(sources, context, parent); break;
    case SidebarPage::Logbook: page = new LogbookView(sources, context, parent); break;
    case SidebarPage::Trash: page = new TrashView(sources, context, parent); break;
    default: return nullptr;
    }
    // Folder pages have returned earlier, so they get no accessible name here.
    page->setAccessibleName(SidebarPages::title(selection.page));
    return page;
}

}  // namespace wendril::lists
