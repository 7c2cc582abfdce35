#pragma once

// The main window's left column: the header (Search, Toggle sidebar), the
// scrolling list of the fixed pages with their counts, the projects under no
// pillar and the pillars with their projects, and the footer with "New List"
// and Settings. It keeps no copy of any record: every redraw reads the
// sidebar view model, the stores and the sidebar's state, and every change
// goes through them. Its own state is the inline rename and the delete
// dialogs.

#include "models/Folder.h"
#include "models/Project.h"
#include "models/ProjectPlacement.h"
#include "viewlogic/SidebarPage.h"
#include "writes/TaskMoves.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <QMessageBox>
class QScrollArea;
class QVBoxLayout;
class QMenu;
class QLineEdit;
class QAbstractButton;

namespace wendril {

class Drops;
class GoalStore;
class SidebarState;
class ToastManager;

namespace stores {
class FolderStore;
class FollowUpStore;
class ProjectStore;
class SidebarViewModel;
class SuggestionStore;
}  // namespace stores

namespace design {
class DesignContext;
class Popover;
class SymbolButton;
}  // namespace design

namespace sidebar {

class SidebarItem;
class PillarFolderRow;
class SidebarRow;

class SidebarView : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 240;

    // The stores and parts every redraw reads and every change goes through.
    struct Sources {
        SidebarState& sidebar;
        stores::SidebarViewModel& sidebarVM;
        stores::FolderStore& folderStore;
        stores::ProjectStore& projectStore;
        GoalStore& goalStore;
        stores::FollowUpStore& followUpStore;
        stores::SuggestionStore& suggestionStore;
        ToastManager& toastManager;
        Drops& drops;
    };

    SidebarView(Sources sources, design::DesignContext& context, QWidget* parent = nullptr);
    ~SidebarView() override;

    // --- What tests and the window reach --------------------------------------

    design::SymbolButton* searchButton() const { return search_; }
    design::SymbolButton* toggleButton() const { return toggle_; }
    QAbstractButton* newListButton() const { return newList_; }
    design::SymbolButton* settingsButton() const { return settings_; }
    design::Popover* newListPopover() const { return popover_; }
    QWidget* listContent() const { return content_; }

    // The page rows and pillar and project rows as shown now, top to bottom.
    QList<SidebarItem*> itemRows() const;
    SidebarItem* pageRow(SidebarPage page) const;
    SidebarItem* projectRow(const QString& projectId) const;
    PillarFolderRow* pillarRow(const QString& folderId) const;
    // The rename field while a pillar or a project is being renamed.
    QLineEdit* renameField() const;
    const std::optional<QString>& renamingFolderId() const { return renamingFolderId_; }
    const std::optional<QString>& renamingProjectId() const { return renamingProjectId_; }
    // The delete or outside-app dialog while one is up.
    QMessageBox* openDialog() const { return dialog_; }

    // --- Actions ---------------------------------------------------------------

    void createNewPillar();
    void createNewUnassignedProject();
    void startRenamingFolder(const Folder& folder);
    void startRenamingProject(const Project& project);
    void commitRename();
    void commitRenameIfNeeded();
    void addProjectToFolder(const QString& folderId);
    bool moveProject(const QString& projectId, const ProjectPlacement::Target& to);
    void movePillar(const QString& folderId, int offset);
    bool movePillarOnto(const QString& folderId, const QString& ontoId);
    void toggleFolderCollapse(const QString& folderId);
    void confirmDeleteFolder(const Folder& folder);
    void confirmDeleteProject(const Project& project);
    // The project row's context menu as it would open.
    QMenu* makeProjectMenu(const Project& project, QWidget* parent);
    // Task drops: the dropped texts resolved to tasks and moved in one step.
    bool dropTasks(const QStringList& texts, const TaskWrites::MoveTarget& target);
    bool dropTasksOnToday(const QStringList& texts);

    // A delay of the create and rename steps (0.05, 0.1 and 0.4 s), shortened
    // by tests.
    void setStepScale(double scale) { stepScale_ = scale; }

Q_SIGNALS:
    void searchRequested();
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void scheduleRebuild();
    void buildPillar(QVBoxLayout* column, const Folder& folder, bool first);
    QWidget* buildProjectRow(const Project& project, bool underPillar);
    SidebarItem* buildPageRow(SidebarPage page);
    void showToast(const QString& message);
    void showError(const QString& reason);
    int step(int milliseconds) const;
    void setRenameFocus(bool focused);
    // Gives the rename's field the keyboard, its text selected the first time.
    void takeRenameKeyboard(QLineEdit* field);
    // Opens the rename field on one folder or project, focused once the rows are rebuilt.
    void beginRename(std::optional<QString> folderId, std::optional<QString> projectId, const QString& name);
    void openNewListPopover();
    void orderFocusChain();

    Sources sources_;
    design::DesignContext& context_;
    design::SymbolButton* search_;
    design::SymbolButton* toggle_;
    QAbstractButton* newList_;
    design::SymbolButton* settings_;
    design::Popover* popover_ = nullptr;
    QScrollArea* scroll_;
    QWidget* content_ = nullptr;
    QPointer<QMessageBox> dialog_;

    std::optional<QString> renamingFolderId_;
    std::optional<QString> renamingProjectId_;
    QString renameText_;
    bool isRenameFieldFocused_ = false;
    // The rename's field holds its whole text selected as it first takes the
    // keyboard, so that typing replaces the name; a rebuild after that
    // leaves what the user typed and selected alone.
    bool renameSelectsAll_ = false;
    bool rebuilding_ = false;
    bool rebuildQueued_ = false;
    double stepScale_ = 1;
    // The pillars shown, in order, to tell a changed list.
    std::vector<QString> shownPillarIds_;
    // The pillar whose projects open or close with the next rebuild.
    std::optional<QString> collapseMotion_;
    // Where each turning chevron stood when its row was built again.
    QHash<QString, double> chevronAngles_;
};

}  // namespace sidebar
}  // namespace wendril
