/*
 * Gathers, from one AppState, the references and the calendar function that each kind of picker
 * works through, so the state has to outlive any picker holding them.
 */
#include "pickers/PickerSources.h"

#include "state/AppState.h"

namespace wendril::pickers {

CalendarSources CalendarSources::of(AppState& state)
{
    return {state.db(), state.clock(), state.calendarSource()};
}

DatePickerSources DatePickerSources::of(AppState& state)
{
    return {CalendarSources::of(state), state.taskStore(), state.toastManager()};
}

MovePickerSources MovePickerSources::of(AppState& state)
{
    return {state.sidebarVM(), state.containerSuggestionStore(), state.taskStore(), state.selection(),
        state.toastManager(), state.clock()};
}

}  // namespace wendril::pickers
