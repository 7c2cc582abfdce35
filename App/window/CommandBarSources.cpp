/*
 * Collects the command bar's stores and services from the session into one record.
 */
#include "window/CommandBarSources.h"

#include "state/AppState.h"

namespace wendril {

commandbar::CommandBarSources commandBarSources(AppState& state)
{
    // Matched by position, so keep the order of the record.
    return {state.db(), state.followUpStore(), state.sidebarVM(), state.aiSessionManager(), state.selection(),
        state.sidebar(), state.menus(), state.taskActions(), state.reviews(), state.preferences(), state.clock(),
        state.calendarSource(), state.session()};
}

}  // namespace wendril
