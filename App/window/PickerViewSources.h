#pragma once

// The pickers' records read off the session, for the views that open them
// and the tests that build the whole session.

#include "pickers/PickerSources.h"

namespace wendril {
class AppState;
}

namespace wendril::window {

pickers::CalendarSources calendarSources(AppState& state);
pickers::DatePickerSources datePickerSources(AppState& state);
pickers::MovePickerSources movePickerSources(AppState& state);

}  // namespace wendril::window
