#pragma once

// The bar across the top of a list page: the sidebar button while the
// sidebar is hidden, the page's title with its one-line subtitle, and the
// trailing actions (status icons, "Sort one by one" on the Inbox, the
// new-task or new-note button, the assistant's sparkle).

#include "chrome/ChromeSources.h"
#include "design/ViewSubtitle.h"
#include "sidebar/PemmoSparkleButton.h"
#include "state/SidebarSelection.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QHBoxLayout;

namespace wendril {

class DatabaseManager;
class IntegrationManager;
class MenuCommands;
class PreferenceStore;
class TaskActions;

namespace stores {
class SidebarViewModel;
}

namespace design {
class DesignContext;
class ElidedLabel;
class StatusIconsView;
class SymbolButton;
class ViewSubtitle;
}  // namespace design

namespace sidebar {

// The session's network flag and the integrations to reconnect, for the
// status icons.
class AppStateConnections final : public design::ConnectionStatus {
    Q_OBJECT

public:
    AppStateConnections(SessionStatus& session, IntegrationManager& integrations, QObject* parent = nullptr);
    bool isOffline() const override;
    QStringList brokenProviders() const override;

private:
    SessionStatus& session_;
    IntegrationManager& integrations_;
};

class ToolbarView : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 48;

    struct Sources {
        // The status icons'.
        design::SyncStatus& sync;
        design::ConnectionStatus& connections;
        std::function<void(const QString& section)> openSettings;
        // The page shown, its title and its actions.
        SidebarState& sidebar;
        MenuCommands& menus;
        TaskActions& taskActions;
        stores::SidebarViewModel& sidebarVM;
        DatabaseManager& db;
        PreferenceStore& preferences;
        PemmoSparkleButton::Sources sparkle;
    };

    ToolbarView(design::DesignContext& context, Sources sources, QWidget* parent = nullptr);

    // The page's title and subtitle (none for Today, the Planner, pillars
    // and projects).
    static QString title(
        const stores::SidebarViewModel& sidebarVM, DatabaseManager& database, const SidebarSelection& selection);
    static std::optional<QString> subtitle(const SidebarSelection& selection);

    design::SymbolButton* sidebarButton() const { return sidebarButton_; }
    design::ElidedLabel* titleLabel() const { return title_; }
    design::ViewSubtitle* subtitleLabel() const { return subtitle_; }
    QAbstractButton* sortButton() const { return sort_; }
    design::SymbolButton* newItemButton() const { return newItem_; }
    PemmoSparkleButton* sparkleButton() const { return sparkle_; }

    // The new task (or note) where the page is; its id, or none when the
    // write failed (a toast says so).
    std::optional<QString> createTaskHere();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    Sources sources_;
    design::DesignContext& context_;
    design::SymbolButton* sidebarButton_;
    QWidget* titleGroup_;
    QHBoxLayout* titleRow_;
    design::ElidedLabel* title_;
    QPointer<design::ViewSubtitle> subtitle_;
    QString subtitleScreen_;
    design::StatusIconsView* status_;
    QAbstractButton* sort_;
    design::SymbolButton* newItem_;
    PemmoSparkleButton* sparkle_;
    bool titleHovered_ = false;
};

}  // namespace sidebar
}  // namespace wendril
