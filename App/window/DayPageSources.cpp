/*
 * Turns the one AppState into the records that the day widgets are built from. Small records are
 * nested in larger ones: the hero, first line and plan sections go into dayPlanPageSources(),
 * which joins the toolbar's record in the Today and future-day records, and dayViewSources() puts
 * those beside the past day's. The router asks for that outermost record when Today is selected.
 * Values reach a record by position, so the order in a braced list has to follow the order its
 * Sources type expects.
 */
#include "window/DayPageSources.h"

#include "state/AppState.h"
#include "window/PickerViewSources.h"
#include "window/SuggestionViewSources.h"

namespace wendril::window {

daypage::DayToolbarView::Sources dayToolbarSources(AppState& state)
{
    return {state.sidebar(), state.todayVM(), state.taskActions(), state.preferences(),
        calendarSources(state)};
}

daypage::DayFirstPageHero::Sources dayFirstPageHeroSources(AppState& state)
{
    return {state.sidebar(), state.todayVM(), calendarSources(state)};
}

daypage::FirstPageLine::Sources firstPageLineSources(AppState& state)
{
    return {state.taskStore(), state.followUpStore(), state.selection(), state.taskActions(), state.drops()};
}

daypage::DayPlanSectionsView::Sources dayPlanSectionsSources(AppState& state)
{
    return {state.clock(), state.calendarSource(), state.followUpStore(), state.taskActions(), state.drops(),
        state.selection(), state.taskStore(), state};
}

daypage::DayPlanPage::Sources dayPlanPageSources(AppState& state)
{
    // The page's own stores come first and the records of its nested parts last; state itself is
    // passed whole in between, just before the session.
    return {calendarSources(state), state.todayVM(), state.selection(), state.settling(), state.drops(),
        state.goalStore(), state.integrationManager(), state.syncEngine(), state.reviews(), state.preferences(),
        state.suggestionStore(), state.toastManager(), state.sidebar(), state, state.session(), dayFirstPageHeroSources(state),
        firstPageLineSources(state), dayPlanSectionsSources(state), suggestionListSources(state)};
}

daypage::TodayView::Sources todayViewSources(AppState& state)
{
    return {state.todayVM(), state.followUpStore(), state.pastItsDay(), state.settling(), state.clock(),
        state.calendarSource(), dayPlanPageSources(state), dayToolbarSources(state)};
}

daypage::FutureDayView::Sources futureDayViewSources(AppState& state)
{
    return {state.db(), state.calendarSource(), state.drops(), state.taskActions(), state.sidebar(),
        dayPlanPageSources(state), dayToolbarSources(state)};
}

daypage::PastDayView::Sources pastDayViewSources(AppState& state)
{
    // A past day takes the toolbar's record but no plan page record, unlike Today and a future
    // day.
    return {state.db(), state.clock(), state.calendarSource(), state.todayVM(), state.selection(), state.taskStore(),
        state.suggestionStore(), state.toastManager(), state.session(), dayToolbarSources(state)};
}

daypage::DayView::Sources dayViewSources(AppState& state)
{
    // The records for all three kinds of day are built up front, so one call here runs
    // dayToolbarSources() three times and dayPlanPageSources() twice.
    return {state.sidebar(), state.todayVM(), state.calendarSource(), todayViewSources(state),
        futureDayViewSources(state), pastDayViewSources(state)};
}

daypage::PastItsDaySheet::Sources pastItsDaySheetSources(AppState& state)
{
    return {state.sidebar(), state.pastItsDay(), state.syncEngine(), state.menus(), state.followUpStore(),
        state.taskActions(), state.drops(), datePickerSources(state)};
}

}  // namespace wendril::window
