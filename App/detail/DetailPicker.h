#pragma once

namespace wendril::detail {

// The property pickers the detail panel opens, one at a time.
enum class DetailPicker { Move, When, Deadline, Repeat, Goal, Waiting };

}  // namespace wendril::detail
