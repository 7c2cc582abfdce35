/*
 * Builds the records for the goals panel and the weekly review, including two callbacks that run
 * later, after these functions have returned.
 */
#include "window/GoalViewSources.h"

#include "daypage/PastItsDaySheet.h"
#include "state/AppState.h"
#include "window/DayPageSources.h"

#include <QPointer>

namespace wendril::window {

goals::GoalsPanelView::Sources goalsPanelSources(AppState& state)
{
    // The guarded pointer turns null when the AppState is destroyed, so a late call gets nullptr
    // for the analytics instead of reaching a dead object.
    QPointer<AppState> weak(&state);
    return {state.db(), state.clock(), state.calendarSource(), state.sidebar(), state.goalStore(), state.reviews(),
        state.sidebarVM(), state.session(), state.todayVM(), state.toastManager(),
        [weak] { return weak ? weak->analytics() : nullptr; }};
}

goals::WeeklyReviewSheet::Sources weeklyReviewSources(AppState& state)
{
    return {state.reviews(), state.sidebar(), state.session(), state.toastManager(), state.todayVM(),
        state.goalStore(), state.drops(), state.pastItsDay(), state.selection(), state.menus(),
        [&state](design::DesignContext& context, QWidget* parent) -> QDialog* {
            // The sheet's record is read when the sheet is opened, not now, so state must still
            // exist then.
            return new daypage::PastItsDaySheet(pastItsDaySheetSources(state), context, parent);
        }};
}

}  // namespace wendril::window
