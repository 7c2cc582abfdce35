#pragma once

// The detail and batch panels' records read off the session, for the panel
// card and the tests that build the whole session.

#include "detail/BatchActionsPanel.h"
#include "detail/DetailPanelView.h"

namespace wendril {
class AppState;
}  // namespace wendril

namespace wendril::window {

detail::DetailPanelView::Sources detailPanelSources(AppState& state);
detail::BatchActionsPanel::Sources batchActionsSources(AppState& state);

}  // namespace wendril::window
