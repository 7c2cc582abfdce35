#pragma once

// A pillar's page: its open projects (each with its number of open tasks,
// taking dropped tasks), the tasks filed in the pillar itself with today's
// first, then for the pillar and its projects together the tasks planned
// for a later day, the ones parked in Someday and the ones finished today.
// The last three sections fold, remembered per pillar; "Completed" starts
// folded.

#include "lists/ListPage.h"
#include "lists/SectionCollapse.h"

#include "models/Project.h"
#include "viewlogic/MarkerFilter.h"

#include <QAbstractButton>

namespace wendril {

namespace rows {
class MarkerFilterBar;
class TaskDropTarget;
}  // namespace rows

namespace lists {

// One project of the pillar page: its icon, its name and, from one task
// on, its number of open tasks. A click anywhere on it opens the project.
class ProjectRowButton : public QAbstractButton {
    Q_OBJECT

public:
    ProjectRowButton(design::DesignContext& context, const Project& project, int taskCount, QWidget* parent = nullptr);

    void setProject(const Project& project, int taskCount);
    const Project& project() const { return project_; }
    // The number drawn at the trailing edge; empty for none.
    QString countText() const;
    // The logo of the project's app, or the stack symbol of the user's own.
    QString iconSymbol() const;

    QSize sizeHint() const override { return {320, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    Project project_;
    int taskCount_ = 0;
};

class FolderView : public ListPage {
    Q_OBJECT

public:
    using Section = SectionCollapse::Section;

    FolderView(
        const QString& folderId, const Sources& sources, design::DesignContext& context, QWidget* parent = nullptr);

    // "folder.<id>.upcoming.collapsed" and so on.
    static QString collapseKey(const QString& folderId, Section section);

    const QString& folderId() const { return folderId_; }
    rows::MarkerFilterBar* filterBar() const { return filterBar_; }
    void setMarkerFilter(const MarkerFilter& filter);
    bool isCollapsed(Section section) const { return collapse_.isCollapsed(section); }
    // A change is remembered under the section's key.
    void setCollapsed(Section section, bool collapsed);
    // The rows of the listed projects, built now.
    ProjectRowButton* projectRow(const QString& projectId) const;
    const std::map<QString, int>& projectTaskCounts() const { return counts_; }

protected:
    void startObserving() override;
    void showEvent(QShowEvent* event) override;

private:
    void apply(const ListPageRequests::PillarPage& page);
    void loadCollapseState();
    void rebuild();
    std::vector<WendrilTask> orderedFolderTasks() const;

    QString folderId_;
    rows::MarkerFilterBar* filterBar_;
    std::optional<Folder> folder_;
    std::vector<Project> projects_;
    std::vector<Project> visibleProjects_;
    std::vector<WendrilTask> folderTasks_;
    std::vector<WendrilTask> upcomingTasks_;
    std::vector<WendrilTask> somedayTasks_;
    std::vector<WendrilTask> completedTasks_;
    std::map<QString, int> counts_;
    MarkerIndex index_;
    MarkerFilter filter_;
    SectionCollapse collapse_;
};

}  // namespace lists
}  // namespace wendril
