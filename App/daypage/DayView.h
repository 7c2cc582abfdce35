#pragma once

// The day entry's page: today's page for the active day, a later day's page
// or an earlier day's page for the viewed day. The later and earlier pages
// belong to their day (another day builds a new one); today's page lives on
// while the viewed day stays the active day.

#include "daypage/DayToolbarView.h"
#include "daypage/FutureDayView.h"
#include "daypage/PastDayView.h"
#include "daypage/TodayView.h"
#include "days/DayNavigation.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

namespace wendril {

class Calendar;
class SidebarState;

namespace design {
class DesignContext;
}

namespace stores {
class TodayViewModel;
}

namespace daypage {

// What a day page is called, to a screen reader too: "Today" for the
// active day; another day by how far it lies ("Tomorrow", "In 3 days", as
// its header's eyebrow says it, within six days) and its header's title
// ("Tomorrow, Thursday, March 5"), or by the title alone.
QString dayPageName(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar);

class DayView : public QWidget {
    Q_OBJECT

public:
    // The viewed day it routes by, and the three pages'.
    struct Sources {
        SidebarState& sidebar;
        stores::TodayViewModel& today;
        std::function<Calendar()> calendar;
        TodayView::Sources todayPage;
        FutureDayView::Sources futurePage;
        PastDayView::Sources pastPage;
    };

    DayView(Sources sources, design::DesignContext& context, DayChrome chrome, QWidget* parent = nullptr);

    // The page shown now: a TodayView, FutureDayView or PastDayView.
    QWidget* page() const { return page_; }
    DayRelation relation() const { return relation_; }

private:
    void route();

    Sources sources_;
    design::DesignContext& context_;
    DayChrome chrome_;
    QPointer<QWidget> page_;
    DayRelation relation_ = DayRelation::Active;
    QDateTime shownDay_;
};

}  // namespace daypage
}  // namespace wendril
