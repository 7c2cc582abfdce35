/*
 * Fills a task row's context from the session; the last three entries are addresses, so what they
 * point to must outlive the context.
 */
#include "window/RowSources.h"

#include "state/AppState.h"

namespace wendril::window {

rows::RowContext rowContext(AppState& state, design::DesignContext& design)
{
    return {
        design, state.clock(), state.calendarSource(), &state.followUpStore(), &state.taskActions(), &state.drops()};
}

}  // namespace wendril::window
