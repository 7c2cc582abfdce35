#pragma once

// The top bar of the day pages: the sidebar button while the sidebar is
// hidden, the day header in its toolbar layout (with an optional subtitle
// beside it), and the trailing status indicators: the status icons, the "+"
// that adds a task on the shown day, and the assistant button.

#include "daypage/DayHeaderView.h"
#include "design/ViewSubtitle.h"
#include "pickers/PickerSources.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace wendril {

class PreferenceStore;
class SidebarState;
class TaskActions;

namespace design {
class ConnectionStatus;
class DesignContext;
class StatusIconsView;
class SymbolButton;
class SyncStatus;
}  // namespace design

namespace stores {
class TodayViewModel;
}

namespace daypage {

// What the day pages take from the window above them: the status sources
// and the assistant button (each may be absent, then its part is not shown).
struct DayChrome {
    design::SyncStatus* sync = nullptr;
    design::ConnectionStatus* connections = nullptr;
    std::function<void(const QString& section)> openSettings = [](const QString&) {};
    std::function<QWidget*(QWidget* parent)> assistantButton;
};

class DayStatusIndicators : public QWidget {
    Q_OBJECT

public:
    // Without `onAddTask` there is no "+" button.
    DayStatusIndicators(design::DesignContext& context, const DayChrome& chrome, std::function<void()> onAddTask,
        QWidget* parent = nullptr);

    design::StatusIconsView* statusIcons() const { return status_; }
    design::SymbolButton* addButton() const { return add_; }
    QWidget* assistantButton() const { return assistant_; }

private:
    design::StatusIconsView* status_ = nullptr;
    design::SymbolButton* add_ = nullptr;
    QWidget* assistant_ = nullptr;
};

class DayToolbarView : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 48;
    // Clear of the window's controls while the sidebar is hidden.
    static constexpr int insetWithoutSidebar = 76;

    // What the bar reads and writes: the sidebar it shows and hides and steps
    // the viewed day through, the active day, the "+" button's new task, the
    // subtitle's preferences and the header's date picker.
    struct Sources {
        SidebarState& sidebar;
        stores::TodayViewModel& today;
        TaskActions& actions;
        PreferenceStore& preferences;
        pickers::CalendarSources days;
    };

    struct Options {
        // None: the active day (the today anchor).
        std::optional<QDateTime> day;
        // The planner: never before the active day, and no calendar.
        bool isForwardOnly = false;
        std::optional<QString> subtitle;
        // The toolbar this one replaces showed the subtitle on its screen's
        // first visit: it stays shown.
        bool continuesFirstVisit = false;
        std::optional<QString> titleNamespace;
        // The "+" button's action; by default an untitled task where the user is.
        std::function<void()> onAddTask;
        bool showsIndicators = true;
    };

    DayToolbarView(Sources sources, design::DesignContext& context, DayChrome chrome, Options options,
        QWidget* parent = nullptr);

    DayHeaderView* header() const { return header_; }
    design::SymbolButton* sidebarButton() const { return sidebarButton_; }
    DayStatusIndicators* indicators() const { return indicators_; }
    design::ViewSubtitle* subtitle() const { return subtitle_; }
    bool isTitleHovered() const { return titleHovered_; }
    // Where the row starts: 24, or 100 while the sidebar is hidden.
    int leadingInset() const;
    // The shown day's start: the given day or the today anchor.
    QDateTime shownDay() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildHeader();
    void refreshSidebar();

    Sources sources_;
    design::DesignContext& context_;
    DayChrome chrome_;
    Options options_;
    QHBoxLayout* row_;
    design::SymbolButton* sidebarButton_;
    QWidget* titleGroup_;
    QHBoxLayout* titleRow_;
    QPointer<DayHeaderView> header_;
    QPointer<design::ViewSubtitle> subtitle_;
    DayStatusIndicators* indicators_;
    bool titleHovered_ = false;
};

// The header's pick, shared by the toolbar and the first page's hero: a pick
// of the active day clears the viewed day, any other stores that day's start.
void setViewedDayPicked(
    SidebarState& sidebar, const stores::TodayViewModel& today, const Calendar& calendar, const QDateTime& picked);

}  // namespace daypage
}  // namespace wendril
