/*
 * Gathers what the detail panel and the batch panel need from the AppState, along with the pending
 * edits and picker records that are looked up from the same state.
 */
#include "window/DetailViewSources.h"

#include "detail/DetailEditBuffer.h"
#include "state/AppState.h"
#include "window/PickerViewSources.h"

namespace wendril::window {

detail::DetailPanelView::Sources detailPanelSources(AppState& state)
{
    // Built first and under its own name because the panel's record takes the whole properties
    // record as its first value.
    const detail::DetailPropertiesSection::Sources properties{state.taskStore(), state.goalStore(),
        state.followUpStore(), state.sharing(), state.recurrenceStore(), state.sidebarVM(), state.projectStore(),
        state.db(), state.toastManager(), state.clock(), state.calendarSource(), state.session()};
    // Some values, such as the task actions and menus, go to the panel alone, while the session
    // goes both here and to the properties.
    return {properties, state.selection(), state.sidebar(), state.menus(), state.taskActions(),
        state.integrationManager(), state.noteFiles(), state.commentFiles(), state.noteFileOpener(),
        detail::DetailPendingEdits::of(state), window::movePickerSources(state),
        window::datePickerSources(state), state, state.session()};
}

detail::BatchActionsPanel::Sources batchActionsSources(AppState& state)
{
    return {state.selection(), state.menus(), state.taskActions(), state.taskStore(), state.toastManager(),
        state.sidebarVM(), state.db(), state.drops(), window::calendarSources(state)};
}

}  // namespace wendril::window
