#pragma once

// The command bar's record read off the session, for the main view.

#include "commandbar/CommandBarItems.h"

namespace wendril {

class AppState;

commandbar::CommandBarSources commandBarSources(AppState& state);

}  // namespace wendril
