/*
 * Builds the suggestion views' records from the session in layers: the list's record contains the
 * row's, which contains the date picker's.
 */
#include "window/SuggestionViewSources.h"

#include "state/AppState.h"
#include "window/PickerViewSources.h"

namespace wendril::window {

suggestions::SuggestionRow::Sources suggestionRowSources(AppState& state)
{
    return {state.suggestionStore(), state.followUpStore(), state.taskActions(), state.selection(), state.drops(),
        datePickerSources(state)};
}

suggestions::SuggestionListView::Sources suggestionListSources(AppState& state)
{
    return {suggestionRowSources(state), state.pastItsDay(), state.menus(), state.sidebar()};
}

suggestions::InboxSortCard::Sources inboxSortCardSources(AppState& state)
{
    // The move picker and calendar records are made by the shared picker functions, so the card's
    // pickers use the same stores as those elsewhere.
    return {state.menus(), state.sidebar(), state.followUpStore(), state.taskActions(), movePickerSources(state),
        calendarSources(state)};
}

}  // namespace wendril::window
