#pragma once

// The suggestion rows', list's and Inbox sort card's records read off the
// session, for the pages and the tests that build the whole session.

#include "suggestions/InboxSortCard.h"
#include "suggestions/SuggestionListView.h"
#include "suggestions/SuggestionRow.h"

namespace wendril {
class AppState;
}

namespace wendril::window {

suggestions::SuggestionRow::Sources suggestionRowSources(AppState& state);
suggestions::SuggestionListView::Sources suggestionListSources(AppState& state);
suggestions::InboxSortCard::Sources inboxSortCardSources(AppState& state);

}  // namespace wendril::window
