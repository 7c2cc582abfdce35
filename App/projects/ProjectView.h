#pragma once

// A project's page: its active tasks (today's first, then those past their
// day, then the newest), then the tasks planned for a later day, the ones
// parked in Someday and the ones finished today. The last three sections
// fold, remembered per project; "Completed" starts folded. A marker filter
// above narrows all four. The page has no header and takes no drops: rows,
// their menus and the application state do the rest.

#include "lists/ListPage.h"
#include "lists/SectionCollapse.h"

#include "models/Project.h"
#include "viewlogic/MarkerFilter.h"

namespace wendril {

namespace ListPageRequests {
struct ProjectPage;
}

namespace rows {
class MarkerFilterBar;
}

namespace projects {

class ProjectView : public lists::ListPage {
    Q_OBJECT

public:
    using Section = lists::SectionCollapse::Section;

    ProjectView(
        const QString& projectId, const Sources& sources, design::DesignContext& context, QWidget* parent = nullptr);

    // "project.<id>.upcoming.collapsed" and so on.
    static QString collapseKey(const QString& projectId, Section section);

    const QString& projectId() const { return projectId_; }
    const std::optional<Project>& project() const { return project_; }
    rows::MarkerFilterBar* filterBar() const { return filterBar_; }
    const MarkerFilter& markerFilter() const { return filter_; }
    void setMarkerFilter(const MarkerFilter& filter);
    bool isCollapsed(Section section) const { return collapse_.isCollapsed(section); }
    // A change is remembered under the section's key.
    void setCollapsed(Section section, bool collapsed);

protected:
    void startObserving() override;
    void showEvent(QShowEvent* event) override;

private:
    void apply(const ListPageRequests::ProjectPage& page);
    void loadCollapseState();
    void rebuild();

    QString projectId_;
    rows::MarkerFilterBar* filterBar_;
    std::optional<Project> project_;
    std::vector<WendrilTask> activeTasks_;
    std::vector<WendrilTask> upcomingTasks_;
    std::vector<WendrilTask> somedayTasks_;
    std::vector<WendrilTask> completedTasks_;
    MarkerIndex index_;
    MarkerFilter filter_;
    lists::SectionCollapse collapse_;
};

}  // namespace projects
}  // namespace wendril
