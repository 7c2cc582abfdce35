#pragma once

// The chat panel's records read off the session, for the panel card and the
// tests that build the whole session.

#include "chat/ChatKit.h"
#include "chat/PemmoPanelView.h"

namespace wendril {
class AppState;
}  // namespace wendril

namespace wendril::window {

chat::ChipSources chipSources(AppState& state);
chat::PemmoPanelView::Sources pemmoPanelSources(AppState& state);

}  // namespace wendril::window
