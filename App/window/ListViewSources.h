#pragma once

// The session read into what the list and project pages take.

#include "lists/ListPage.h"

namespace wendril {

class AppState;

namespace window {

lists::ListPage::Sources listPageSources(AppState& state);

}  // namespace window
}  // namespace wendril
