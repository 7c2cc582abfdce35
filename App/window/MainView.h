#pragma once

// The signed-in window: the banners across the top, then the sidebar, the
// page column (the list pages' toolbar over the routed page) and the
// right-hand panel card; over them the tooltips, the toasts and the command
// bar; the sheets as window-modal dialogs. It owns only layout: what shows
// is read from the application state on every change, and the stored
// choices are copied in when the window first shows and mirrored after.

#include "chrome/ChromeSources.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include <QDialog>
class QHBoxLayout;
class QVBoxLayout;

namespace wendril {

class AppState;

namespace design {
class DesignContext;
namespace Motion {
class SlidingColumn;
}
class PastItsDayBanner;
class SyncErrorBanner;
class SyncQuarantineNotice;
class TooltipLayer;
class ToastContainerView;
class UpdateReadyBanner;
class WhatsNewBanner;
}  // namespace design

namespace sidebar {
class AppStateConnections;
class SidebarView;
class ToolbarView;
}  // namespace sidebar

namespace window {

class MainContentRouter;
class PanelCard;
class PanelSlot;
class StorageMirror;
class WindowKeys;

class MainView : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 960;
    static constexpr int minimumHeight = 500;
    static constexpr int toolbarInsetWithoutSidebar = 76;

    struct Options {
        // The updater's state; the program always hands its own in.
        design::UpdateStatus* updates = nullptr;
        // Opens (or brings forward) the settings window at a section.
        std::function<void(const QString& section)> openSettings = [](const QString&) {};
    };

    MainView(AppState& state, design::DesignContext& context, QWidget* parent = nullptr);
    MainView(AppState& state, design::DesignContext& context, Options options, QWidget* parent = nullptr);
    ~MainView() override;

    // The banner rules.
    bool isSystemBannerShowing() const;
    bool isPastItsDayBannerVisible() const;

    // The sidebar, also while it slides out.
    sidebar::SidebarView* sidebarView() const { return sidebar_; }
    // The columns that slide open and shut: the sidebar's and the panel's.
    design::Motion::SlidingColumn* sidebarColumn() const { return sidebarColumn_; }
    design::Motion::SlidingColumn* panelColumn() const { return panelColumn_; }
    sidebar::ToolbarView* toolbar() const { return toolbar_; }
    MainContentRouter* router() const { return router_; }
    // The one right-hand panel: in the window's third column, or lent to
    // the Planner's page, beside its backlog, while that page shows.
    PanelCard* panelCard() const { return panel_; }
    // Whether the card shows, wherever it is.
    bool isPanelShown() const;
    // The toolbar's leading inset now (76 while the sidebar is hidden).
    int toolbarInset() const;
    design::UpdateReadyBanner* updateReadyBanner() const { return updateReady_; }
    design::WhatsNewBanner* whatsNewBanner() const { return whatsNew_; }
    design::PastItsDayBanner* pastItsDayBanner() const { return pastItsDay_; }
    design::ToastContainerView* toasts() const { return toasts_; }
    StorageMirror& mirror() const { return *mirror_; }
    WindowKeys& keys() const { return *keys_; }
    QWidget* commandBar() const { return commandBar_; }
    QDialog* openSheet() const { return sheet_; }
    // Where Tab goes, in the order the window reads: the banners, the
    // sidebar (header, rows, footer), the toolbar, the page, the panel.
    QList<QWidget*> focusOrder() const;
    // The review sheets, while one is up.
    QDialog* goalReviewSheet() const { return goalReviewSheet_; }
    QDialog* weeklyReviewSheet() const { return weeklyReviewSheet_; }

protected:
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void updateBanners();
    void updateColumns();
    void updatePanel();
    // Puts the card in its place for the page shown: lent to the Planner's
    // page, else in the slot of the third column. A card that moves comes
    // hidden to its new place.
    void placePanel();
    void bringPanelHome();
    void updateSheets();
    void updateReviewSheets();
    void openPastItsDay();
    bool movesColumns() const;

    AppState& state_;
    design::DesignContext& context_;
    Options options_;
    std::unique_ptr<design::EngineSyncStatus> sync_;
    std::unique_ptr<sidebar::AppStateConnections> connections_;
    std::unique_ptr<design::UpdateStatus> noUpdates_;
    design::UpdateStatus* updates_;

    design::SyncErrorBanner* syncError_;
    design::SyncQuarantineNotice* quarantine_;
    design::UpdateReadyBanner* updateReady_;
    design::WhatsNewBanner* whatsNew_;
    design::PastItsDayBanner* pastItsDay_;
    QHBoxLayout* columns_;
    design::Motion::SlidingColumn* sidebarColumn_;
    design::Motion::SlidingColumn* panelColumn_;
    sidebar::SidebarView* sidebar_ = nullptr;
    QWidget* pageColumn_;
    QVBoxLayout* pageLayout_;
    sidebar::ToolbarView* toolbar_;
    MainContentRouter* router_;
    PanelSlot* panelSlot_;
    PanelCard* panel_;
    design::TooltipLayer* tooltips_;
    design::ToastContainerView* toasts_;
    QWidget* commandBar_;
    QPointer<QDialog> sheet_;
    QPointer<QDialog> goalReviewSheet_;
    QPointer<QDialog> weeklyReviewSheet_;
    std::unique_ptr<StorageMirror> mirror_;
    std::unique_ptr<WindowKeys> keys_;
    bool copiedIn_ = false;
    // Columns move only once the window has been shown with its choices.
    bool shownOnce_ = false;
};

}  // namespace window
}  // namespace wendril

namespace wendril {
using window::MainView;
}  // namespace wendril
