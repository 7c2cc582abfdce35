/*
 * Packs the AppState's stores and services, then the state itself and its session, into the one
 * record that the router makes for selections other than Today and the Planner.
 */
#include "window/ListViewSources.h"

#include "state/AppState.h"

namespace wendril::window {

lists::ListPage::Sources listPageSources(AppState& state)
{
    return {state.db(), state.clock(), state.calendarSource(), state.preferences(), state.syncEngine(),
        state.selection(), state.sidebar(), state.taskActions(), state.menus(), state.drops(), state.taskStore(),
        state.todayVM(), state.pastItsDay(), state.followUpStore(), state.suggestionStore(), state, state.session()};
}

}  // namespace wendril::window
