/*
 * Builds a row's context from the app state; the store, actions and drops are passed by address,
 * not copied.
 */
#include "rows/TaskRowView.h"

#include "state/AppState.h"

namespace wendril::rows {

RowContext RowContext::of(AppState& state, design::DesignContext& design)
{
    return {
        design, state.clock(), state.calendarSource(), &state.followUpStore(), &state.taskActions(), &state.drops()};
}

}  // namespace wendril::rows
