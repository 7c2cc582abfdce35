#pragma once

// The top of the day's first page: the sidebar button while the sidebar is
// hidden, the day header in its hero layout, the status indicators, and
// under them the day's calendar band (when it has events), the day's
// question ("What would make today a win?") and, when the day has focus
// goals, their row.

#include "daypage/DayToolbarView.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace wendril {

class SidebarState;

namespace design {
class DesignContext;
class ElidedLabel;
class SymbolButton;
}  // namespace design

namespace stores {
class TodayViewModel;
}

namespace daypage {

class CalendarStripView;
class DayHeaderView;

class DayFirstPageHero : public QWidget {
    Q_OBJECT

public:
    // What the hero reads and writes: the sidebar it shows and hides and
    // steps the viewed day through, the active day, and the header's date
    // picker and the calendar band.
    struct Sources {
        SidebarState& sidebar;
        stores::TodayViewModel& today;
        pickers::CalendarSources days;
    };

    struct Options {
        QDateTime day;
        bool hasEvents = false;
        std::optional<QString> motion;
        std::function<void()> onAddTask;
        // The focus goals row, owned by the hero from here on.
        QWidget* goalsRow = nullptr;
    };

    DayFirstPageHero(Sources sources, design::DesignContext& context, const DayChrome& chrome, Options options,
        QWidget* parent = nullptr);

    DayHeaderView* header() const { return header_; }
    design::SymbolButton* sidebarButton() const { return sidebarButton_; }
    DayStatusIndicators* indicators() const { return indicators_; }
    // The day's calendar band, when the day has events.
    CalendarStripView* strip() const { return strip_; }
    design::ElidedLabel* question() const { return question_; }
    QWidget* goalsRow() const { return goalsRow_; }
    // Shows or drops the calendar band as the day gains or loses events.
    void setHasEvents(bool hasEvents);
    // Replaces the focus goals row (none: no row).
    void setGoalsRow(QWidget* row);

private:
    void refreshSidebar();

    Sources sources_;
    design::DesignContext& context_;
    QDateTime day_;
    std::optional<QString> motion_;
    QWidget* topRow_;
    design::SymbolButton* sidebarButton_;
    DayHeaderView* header_;
    DayStatusIndicators* indicators_;
    CalendarStripView* strip_ = nullptr;
    class QHBoxLayout* stripLine_ = nullptr;
    design::ElidedLabel* question_;
    QWidget* goalsRow_ = nullptr;
    class QHBoxLayout* goalsLine_ = nullptr;
};

}  // namespace daypage
}  // namespace wendril
