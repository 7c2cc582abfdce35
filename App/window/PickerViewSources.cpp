/*
 * Picks the database, clock, stores and managers the pickers need out of one AppState; the date
 * picker's record contains the calendar's, so both work on the same session.
 */
#include "window/PickerViewSources.h"

#include "state/AppState.h"

namespace wendril::window {

pickers::CalendarSources calendarSources(AppState& state)
{
    return {state.db(), state.clock(), state.calendarSource()};
}

pickers::DatePickerSources datePickerSources(AppState& state)
{
    return {calendarSources(state), state.taskStore(), state.toastManager()};
}

pickers::MovePickerSources movePickerSources(AppState& state)
{
    return {state.sidebarVM(), state.containerSuggestionStore(), state.taskStore(), state.selection(),
        state.toastManager(), state.clock()};
}

}  // namespace wendril::window
