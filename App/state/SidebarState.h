#pragma once

#include "sql/DatabaseWriter.h"
#include "state/SidebarSelection.h"
#include "viewlogic/PanelRules.h"
#include "writes/TaskActionHistory.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace wendril {

class Analytics;
class Calendar;
class DatabaseManager;
class PreferenceStore;
class SelectionState;
class SessionStatus;
namespace stores {
class TodayViewModel;
}  // namespace stores

// The sidebar, the right-hand panels, the sheets and windows, and the day
// the day pages show.
class SidebarState : public QObject {
    Q_OBJECT

public:
    // What the sidebar reads; the analytics and the calendar are read afresh.
    struct Sources {
        // Set by the start-up after the state is built (none: no events).
        std::function<Analytics*()> analytics;
        std::function<Calendar()> calendar;
        DatabaseManager& db;
        // None when the session keeps no history.
        const TaskActionHistory* undoHistory;
        PreferenceStore& preferences;
        // The selection is built over the sidebar, so it is reached when
        // called.
        std::function<SelectionState&()> selection;
        SessionStatus& session;
        stores::TodayViewModel& todayVM;
    };

    explicit SidebarState(Sources sources);

    bool isSidebarVisible() const { return isSidebarVisible_; }
    void setSidebarVisible(bool visible);
    void toggleSidebar();
    const SidebarSelection& sidebarSelection() const { return sidebarSelection_; }
    // Leaving Today and the Planner for another page forgets the viewed day;
    // a pillar or project page watches that its container still exists.
    void setSidebarSelection(const SidebarSelection& selection);
    // The user chose a page: clears a multi-selection, keeps a single
    // selected task, records "page_viewed".
    void selectSidebarItem(const SidebarSelection& selection);

    // Nil for the active day, else the start of the day the day pages show.
    const std::optional<QDateTime>& viewedDay() const { return viewedDay_; }
    void setViewedDay(const std::optional<QDateTime>& day);
    QDateTime resolvedViewedDay() const;
    // The Planner's day: never before the active day.
    QDateTime plannerDay() const;
    // Moves the viewed day on Today and the Planner; elsewhere nothing.
    void navigateDay(int delta);

    bool isPemmoOpen() const { return isPemmoOpen_; }
    // Opening the assistant closes the goals panel.
    void setPemmoOpen(bool open);
    bool isGoalsOpen() const { return isGoalsOpen_; }
    // Opening the goals panel closes the assistant.
    void setGoalsOpen(bool open);
    // Goals show while no task is selected.
    bool isGoalsVisible() const;
    const QString& panelModeRaw() const { return panelModeRaw_; }
    // A change saves the detail panel's pending edits first.
    void setPanelModeRaw(const QString& mode);
    PanelMode panelMode() const { return PanelModes::fromRawValue(panelModeRaw_); }
    // What the right-hand column shows now; none for no panel.
    std::optional<PanelVisibility::Content> rightPanel() const;
    void openPemmo();
    void revealPemmo();
    void openGoals();

    // The detail panel's hook that saves its pending title and notes edits:
    // with no id to the task it shows, with an id to that id. The quit runs
    // it too. A later registration replaces an earlier one.
    std::function<void(const std::optional<QString>& taskId)> detailEditsFlush;
    void registerDetailEditsFlush(
        const QUuid& token, std::function<void(const std::optional<QString>& taskId)> flush);
    // Only the panel that registered the hook may remove it.
    void unregisterDetailEditsFlush(const QUuid& token);

    bool isGoalRowKeyFocused() const { return isGoalRowKeyFocused_; }
    void setGoalRowKeyFocused(bool focused);
    // One-shot requests: the view that takes one resets it.
    bool triggerFocusPemmoComposer() const { return triggerFocusPemmoComposer_; }
    void setTriggerFocusPemmoComposer(bool on);
    bool triggerFocusDetailTitle() const { return triggerFocusDetailTitle_; }
    void setTriggerFocusDetailTitle(bool on);
    const std::optional<QString>& requestedSettingsSection() const { return requestedSettingsSection_; }
    void setRequestedSettingsSection(const std::optional<QString>& section);
    const QSet<QString>& collapsedFolderIDs() const { return collapsedFolderIDs_; }
    void setCollapsedFolderIDs(const QSet<QString>& ids);
    bool showFeedbackSheet() const { return showFeedbackSheet_; }
    void setShowFeedbackSheet(bool shown);
    bool showWhatsNew() const { return showWhatsNew_; }
    void setShowWhatsNew(bool shown);

    // The past-its-day sheet; while it is shown Undo and Redo keep to the
    // steps taken in it.
    bool isPastItsDayPresented() const { return isPastItsDayPresented_; }
    void setPastItsDayPresented(bool presented);
    const std::optional<UndoScope>& taskSheetUndoScope() const { return taskSheetUndoScope_; }
    std::optional<UndoScope>& taskSheetUndoScope() { return taskSheetUndoScope_; }

    QWidget* mainWindow() const { return mainWindow_; }
    void setMainWindow(QWidget* window);

    // The four values the main window keeps in the preferences: restored when
    // it shows ("sidebar.visible", "sidebar.selection", "panelMode",
    // "collapsed.folderIDs", the last two `ClientIds`' keys; unreadable
    // stored values are ignored), then
    // every change written back while `mirror` runs.
    static inline const QString sidebarVisibleKey = QStringLiteral("sidebar.visible");
    static inline const QString panelModeKey = QStringLiteral("panelMode");
    void restoreNavigationPreferences();
    void mirrorNavigationPreferences();

Q_SIGNALS:
    void isPemmoOpenChanged();
    void panelModeRawChanged();
    void isSidebarVisibleChanged();
    void sidebarSelectionChanged();
    void viewedDayChanged();
    void isGoalsOpenChanged();
    void isGoalRowKeyFocusedChanged();
    void triggerFocusPemmoComposerChanged();
    void triggerFocusDetailTitleChanged();
    void requestedSettingsSectionChanged();
    void collapsedFolderIDsChanged();
    void showFeedbackSheetChanged();
    void showWhatsNewChanged();
    void isPastItsDayPresentedChanged();
    void mainWindowChanged();

private:
    void observeShownContainer();
    void taskSheetPresentationChanged();

    Sources sources_;
    bool isSidebarVisible_ = true;
    SidebarSelection sidebarSelection_;
    std::optional<Observation> shownContainerObservation_;
    std::optional<QDateTime> viewedDay_;
    QString panelModeRaw_ = QStringLiteral("detail");
    QUuid detailEditsFlushToken_;
    bool isPemmoOpen_ = false;
    bool isGoalsOpen_ = false;
    bool isGoalRowKeyFocused_ = false;
    bool triggerFocusPemmoComposer_ = false;
    bool triggerFocusDetailTitle_ = false;
    std::optional<QString> requestedSettingsSection_;
    QSet<QString> collapsedFolderIDs_;
    bool showFeedbackSheet_ = false;
    bool showWhatsNew_ = false;
    bool isPastItsDayPresented_ = false;
    std::optional<UndoScope> taskSheetUndoScope_;
    QPointer<QWidget> mainWindow_;
};

}  // namespace wendril
