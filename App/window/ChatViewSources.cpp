/*
 * Gathers the chat panel's stores and services from the session; the panel's record includes the
 * same chip record that can be built alone.
 */
#include "window/ChatViewSources.h"

#include "state/AppState.h"
#include "window/PickerViewSources.h"

namespace wendril::window {

chat::ChipSources chipSources(AppState& state)
{
    // Analytics is looked up at each call instead of now, so the session must outlive the record.
    return {state.chipContextStore(), state.dayChange(), state.settling(), state.todayVM(), state.integrationManager(),
        state.preferences(), state.selection(), state.menus(), state.sidebar(), state.clock(), state.calendarSource(),
        [&state] { return state.analytics(); }};
}

chat::PemmoPanelView::Sources pemmoPanelSources(AppState& state)
{
    return {{chipSources(state), state.sidebarVM(), state.db(), state.appOpenSequence(), state.session()},
        window::movePickerSources(state), window::datePickerSources(state), state};
}

}  // namespace wendril::window
