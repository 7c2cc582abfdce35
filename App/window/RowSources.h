#pragma once

// What a task row reads around it, read off the session for the pages and
// the tests that build the whole session.

#include "rows/TaskRowView.h"

namespace wendril {
class AppState;
}

namespace wendril::window {

rows::RowContext rowContext(AppState& state, design::DesignContext& design);

}  // namespace wendril::window
