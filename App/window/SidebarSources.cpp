/*
 * Assembles the records for the sidebar, the toolbar and the sparkle button from one session; the
 * toolbar's record contains the sparkle's, so the button gets the same sources in both uses.
 */
#include "window/SidebarSources.h"

#include "state/AppState.h"

namespace wendril::window {

sidebar::PemmoSparkleButton::Sources sparkleSources(AppState& state)
{
    return {state.sidebar(), state.session(), state.dayChange(), state.todayVM(), state.aiSessionManager()};
}

sidebar::SidebarView::Sources sidebarViewSources(AppState& state)
{
    return {state.sidebar(), state.sidebarVM(), state.folderStore(), state.projectStore(), state.goalStore(),
        state.followUpStore(), state.suggestionStore(), state.toastManager(), state.drops()};
}

sidebar::ToolbarView::Sources toolbarSources(AppState& state, design::SyncStatus& sync,
    design::ConnectionStatus& connections, std::function<void(const QString& section)> openSettings)
{
    // The two status objects come from the caller, not the state, and the callback is moved into
    // the record.
    return {sync, connections, std::move(openSettings), state.sidebar(), state.menus(), state.taskActions(),
        state.sidebarVM(), state.db(), state.preferences(), sparkleSources(state)};
}

}  // namespace wendril::window
