#pragma once

// The top of the day's first page: the sidebar button while the sidebar is
// hidden, the day header in its hero layout, the status indicators, and
// under them the day's question ("What would make today a win?") and, when
// the day has focus goals, their row.

#include "daypage/DayToolbarView.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace wendril {

class AppState;

namespace design {
class DesignContext;
class ElidedLabel;
class SymbolButton;
}  // namespace design

namespace daypage {

class DayHeaderView;

class DayFirstPageHero : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QDateTime day;
        bool hasEvents = false;
        std::optional<QString> motion;
        std::function<void()> onAddTask;
        // The focus goals row, owned by the hero from here on.
        QWidget* goalsRow = nullptr;
    };

    DayFirstPageHero(AppState& state, design::DesignContext& context, const DayChrome& chrome, Options options,
        QWidget* parent = nullptr);

    DayHeaderView* header() const { return header_; }
    design::SymbolButton* sidebarButton() const { return sidebarButton_; }
    DayStatusIndicators* indicators() const { return indicators_; }
    design::ElidedLabel* question() const { return question_; }
    QWidget* goalsRow() const { return goalsRow_; }

private:
    void refreshSidebar();

    AppState& state_;
    QWidget* topRow_;
    design::SymbolButton* sidebarButton_;
    DayHeaderView* header_;
    DayStatusIndicators* indicators_;
    design::ElidedLabel* question_;
    QWidget* goalsRow_ = nullptr;
};

}  // namespace daypage
}  // namespace wendril
