/*
 * Gathers what the planner page needs from the session, including the day toolbar's own record.
 */
#include "window/PlanViewSources.h"

#include "state/AppState.h"
#include "window/DayPageSources.h"

namespace wendril::window {

planmode::PlanModeSources planModeSources(AppState& state)
{
    // Analytics is looked up at each call rather than once here. The lambda holds the state by
    // reference, so the state must outlive these sources.
    return {state.db(), state.clock(), state.calendarSource(), state.preferences(), state.selection(), state.sidebar(),
        state.settling(), state.taskActions(), state.drops(), state.taskStore(), state.todayVM(), state.followUpStore(),
        [&state] { return state.analytics(); }, state, dayToolbarSources(state)};
}

}  // namespace wendril::window
