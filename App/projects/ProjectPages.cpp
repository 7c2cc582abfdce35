/*
 * Turns a sidebar selection into a new page under `parent`, or null when it is neither a project
 * nor Notes.
 */
#include "projects/ProjectPages.h"

#include "projects/NotesView.h"
#include "projects/ProjectView.h"

namespace wendril::projects {

QWidget* makeProjectPage(const lists::ListPage::Sources& sources, design::DesignContext& context,
    const SidebarSelection& selection, QWidget* parent)
{
    if (selection.kind == SidebarSelection::Kind::Project)
        return new ProjectView(selection.id, sources, context, parent);
    if (selection.isPage(SidebarPage::Notes)) {
        auto* page = new NotesView(sources, context, parent);
        // Notes has a fixed name, set here; `ProjectView` names itself when its data arrives.
        page->setAccessibleName(SidebarPages::title(SidebarPage::Notes));
        return page;
    }
    return nullptr;
}

}  // namespace wendril::projects
