#pragma once

// The Today page: `TodayView` assembles the day's record from the Today view
// model and the stores, and shows it in `DayPlanPage`.

#include "daypage/DayPlanPage.h"

#include <QWidget>

namespace wendril {

class AppState;

namespace design {
class DesignContext;
}  // namespace design

namespace stores {
class TodayViewModel;
}

namespace daypage {

class TodayView : public QWidget {
    Q_OBJECT

public:
    TodayView(AppState& state, design::DesignContext& context, DayChrome chrome, QWidget* parent = nullptr);

    DayPlanPage* page() const { return page_; }
    // The record as it stands now.
    DayPageData record() const;

private:
    void refresh();
    void watchEarlierBig3();

    AppState& state_;
    stores::TodayViewModel& viewModel_;
    DayPlanPage* page_;
    bool refreshQueued_ = false;
};

}  // namespace daypage
}  // namespace wendril
