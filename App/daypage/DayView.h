#pragma once

// The day entry's page: today's page for the active day, a later day's page
// or an earlier day's page for the viewed day. The later and earlier pages
// belong to their day (another day builds a new one); today's page lives on
// while the viewed day stays the active day.

#include "daypage/DayToolbarView.h"
#include "days/DayNavigation.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

namespace wendril {

class AppState;

namespace design {
class DesignContext;
}

namespace daypage {

class DayView : public QWidget {
    Q_OBJECT

public:
    DayView(AppState& state, design::DesignContext& context, DayChrome chrome, QWidget* parent = nullptr);

    // The page shown now: a TodayView, FutureDayView or PastDayView.
    QWidget* page() const { return page_; }
    DayRelation relation() const { return relation_; }

private:
    void route();

    AppState& state_;
    design::DesignContext& context_;
    DayChrome chrome_;
    QPointer<QWidget> page_;
    DayRelation relation_ = DayRelation::Active;
    QDateTime shownDay_;
};

}  // namespace daypage
}  // namespace wendril
