/*
 * Lets window code build a day page from the AppState alone. AppState is only declared ahead,
 * since references need no more, but the page headers must be included because a nested Sources
 * type can't be named without its complete class.
 */
#pragma once

// The day pages' records of what they read and write, read off the session.

#include "daypage/DayView.h"
#include "daypage/PastItsDaySheet.h"

namespace wendril {
class AppState;
}

namespace wendril::window {

daypage::DayToolbarView::Sources dayToolbarSources(AppState& state);
daypage::DayFirstPageHero::Sources dayFirstPageHeroSources(AppState& state);
daypage::FirstPageLine::Sources firstPageLineSources(AppState& state);
daypage::DayPlanSectionsView::Sources dayPlanSectionsSources(AppState& state);
daypage::DayPlanPage::Sources dayPlanPageSources(AppState& state);
daypage::TodayView::Sources todayViewSources(AppState& state);
daypage::FutureDayView::Sources futureDayViewSources(AppState& state);
daypage::PastDayView::Sources pastDayViewSources(AppState& state);
// The outermost record, which reaches all the others here except pastItsDaySheetSources().
daypage::DayView::Sources dayViewSources(AppState& state);
daypage::PastItsDaySheet::Sources pastItsDaySheetSources(AppState& state);

}  // namespace wendril::window
