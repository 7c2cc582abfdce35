/*
 * Builds the records of references that the suggestion list, its rows and the inbox sort card work
 * with, all read off one AppState. The list's record contains a row record made by the same
 * factory, so rows get their stores through the list.
 */
#include "suggestions/InboxSortCard.h"
#include "suggestions/SuggestionListView.h"
#include "suggestions/SuggestionRow.h"

#include "state/AppState.h"

namespace wendril::suggestions {

SuggestionRow::Sources SuggestionRow::Sources::of(AppState& state)
{
    // Values are matched by position, so their order must follow the record's.
    return {state.suggestionStore(), state.followUpStore(), state.taskActions(), state.selection(), state.drops(),
        pickers::DatePickerSources::of(state)};
}

SuggestionListView::Sources SuggestionListView::Sources::of(AppState& state)
{
    return {SuggestionRow::Sources::of(state), state.pastItsDay(), state.menus(), state.sidebar()};
}

InboxSortCard::Sources InboxSortCard::Sources::of(AppState& state)
{
    return {state.menus(), state.sidebar(), state.followUpStore(), state.taskActions(),
        pickers::MovePickerSources::of(state), pickers::CalendarSources::of(state)};
}

}  // namespace wendril::suggestions
