#pragma once

// What every task list page shares: its database observations run only
// while it is on screen (and start again when the active day moves), a
// click selects by the modifiers held (Ctrl toggles, Shift extends over the
// published order, a plain click selects one), the order of its task rows
// goes to the application state for the keyboard, the selected row scrolls
// into view, and the page shows either its lazy list or one placeholder.

#include "lists/LazyTaskList.h"
#include "menus/TaskContextMenu.h"
#include "rows/TaskRowView.h"

#include "database/ListPageRequests.h"
#include "design/SectionHeaderView.h"
#include "sql/DatabaseWriter.h"
#include "viewlogic/EmptyState.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace wendril {

class AppState;
class SessionStatus;
class Calendar;
class Clock;
class DatabaseManager;
class Drops;
class MenuCommands;
class PreferenceStore;
class SelectionState;
class SidebarState;
class SyncEngine;
class TaskActions;

namespace design {
class DesignContext;
}
namespace stores {
class FollowUpStore;
class PastItsDayStore;
class SuggestionStore;
class TaskStore;
class TodayViewModel;
}  // namespace stores

namespace lists {

class ListPage : public QWidget {
    Q_OBJECT

public:
    // What the list pages read and write through, handed in by the router.
    struct Sources {
        DatabaseManager& db;
        const Clock& clock;
        std::function<Calendar()> calendar;
        PreferenceStore& preferences;
        SyncEngine& sync;
        SelectionState& selection;
        SidebarState& sidebar;
        TaskActions& taskActions;
        MenuCommands& menus;
        Drops& drops;
        stores::TaskStore& tasks;
        stores::TodayViewModel& today;
        stores::PastItsDayStore& pastItsDay;
        stores::FollowUpStore& followUps;
        stores::SuggestionStore& suggestions;
        // Held for the task context menus, which build over the whole
        // session.
        AppState& session;
        // The first-pull flag the empty state waits on.
        SessionStatus& status;
    };

    const Sources& sources() const { return sources_; }
    LazyTaskList* list() const { return list_; }
    // The placeholder shown instead of the list, if one is.
    QWidget* placeholder() const;
    bool isShowingList() const;
    bool hasAnswered() const { return hasAnswered_; }
    bool isObserving() const;


protected:
    ListPage(
        const Sources& sources, design::DesignContext& context, const QString& pageType, QWidget* parent = nullptr);

    virtual void startObserving() = 0;
    virtual void stopObserving();
    // The active day moved while the page is on screen.
    virtual void dayChanged();
    // The selection changed: the rows redraw their selected look.
    virtual void selectionChanged();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    design::DesignContext& design() const { return context_; }
    // Puts a widget above the list and the placeholders (the filter bar, a card).
    void addTop(QWidget* widget);
    void showList();
    // Keeps the placeholder while `key` stays the same.
    void showPlaceholder(const QString& key, const std::function<QWidget*()>& build);
    // The loading line until the page has answered and the first pull is
    // over, then the empty state.
    void showGatedEmptyState(const EmptyState& state, bool fadesIn = false);
    void showEmptyState(const EmptyState& state);
    void setHasAnswered(bool answered);

    struct RowOptions {
        std::optional<QString> projectName;
        std::optional<QString> folderName;
        std::optional<QString> dayMarker;
        // Given: the restore mark replaces the checkbox.
        std::function<void(const WendrilTask&)> onRestore;
        // The checkbox's action; none: complete or reopen.
        std::function<void(const WendrilTask&)> onToggle;
        // The page's own menu; none: the shared one, after `configure` has
        // adjusted the single-task record.
        rows::TaskRowView::ContextMenuProvider menu;
        menus::ConfigureMenu configure;
        // A widget shown at the row's trailing edge, made for each binding.
        std::function<QWidget*(const WendrilTask&)> accessory;
        bool keepsAccessoryVisible = false;
        // The row's words are drawn faint, in textTertiary (trashed tasks).
        bool dimmed = false;
    };
    LazyTaskList::Item taskItem(const WendrilTask& task, const rows::TaskRowConfiguration& configuration,
        RowOptions options);
    LazyTaskList::Item taskItem(const WendrilTask& task, const rows::TaskRowConfiguration& configuration);
    // A section header; `onCollapse` makes it collapsible.
    LazyTaskList::Item headerItem(const QString& key, const QString& title, design::SectionHeaderView::Options options,
        std::function<void(bool collapsed)> onCollapse = {}, bool onBackground = false);

    void tap(const QString& taskId, Qt::KeyboardModifiers modifiers);
    bool isSelected(const QString& taskId) const;
    // Hands the order to the application state when it changed, and once
    // when the page is first shown.
    void publishVisible(const QStringList& ids);
    void toggleComplete(const WendrilTask& task);
    rows::TaskRowView::ContextMenuProvider sharedMenu(menus::ConfigureMenu configure = {}) const;
    rows::RowContext rowContext() const;
    QDateTime now() const;

    std::vector<Observation> observations_;

private:
    Sources sources_;
    design::DesignContext& context_;
    QVBoxLayout* column_;
    QStackedWidget* stack_;
    LazyTaskList* list_;
    QPointer<QWidget> placeholder_;
    QString placeholderKey_;
    bool hasAnswered_ = false;
    bool hasPublished_ = false;
    QStringList published_;
};

// Opacity of a list while something else has the user's attention.
inline constexpr double dimmedListOpacity = 0.4;

}  // namespace lists
}  // namespace wendril
