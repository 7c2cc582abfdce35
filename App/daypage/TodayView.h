#pragma once

// The Today page: `TodayView` assembles the day's record from the Today view
// model and the stores, and shows it in `DayPlanPage`.

#include "daypage/DayPlanPage.h"

#include <QWidget>

namespace wendril {

class Calendar;
class Clock;
class DaySettling;

namespace design {
class DesignContext;
}  // namespace design

namespace stores {
class FollowUpStore;
class PastItsDayStore;
class TodayViewModel;
}  // namespace stores

namespace daypage {

class TodayView : public QWidget {
    Q_OBJECT

public:
    // What the record reads, the first day's end, and the page and toolbar.
    struct Sources {
        stores::TodayViewModel& today;
        stores::FollowUpStore& followUps;
        stores::PastItsDayStore& pastItsDay;
        DaySettling& settling;
        const Clock& clock;
        std::function<Calendar()> calendar;
        DayPlanPage::Sources page;
        DayToolbarView::Sources toolbar;
    };

    TodayView(Sources sources, design::DesignContext& context, DayChrome chrome, QWidget* parent = nullptr);

    DayPlanPage* page() const { return page_; }
    // The record as it stands now.
    DayPageData record() const;

private:
    void refresh();
    void watchEarlierBig3();

    Sources sources_;
    stores::TodayViewModel& viewModel_;
    DayPlanPage* page_;
    bool refreshQueued_ = false;
};

}  // namespace daypage
}  // namespace wendril
