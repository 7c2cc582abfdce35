#pragma once

// The session read into what the Planner's page takes.

#include "planmode/PlanModeSources.h"

namespace wendril {

class AppState;

namespace window {

planmode::PlanModeSources planModeSources(AppState& state);

}  // namespace window
}  // namespace wendril
