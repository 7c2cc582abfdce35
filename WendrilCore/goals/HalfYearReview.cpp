#include "goals/HalfYearReview.h"

#include <algorithm>

namespace wendril::HalfYearReview {

std::vector<GoalUpdate> writeOrder(std::vector<GoalUpdate> updates)
{
    std::stable_partition(updates.begin(), updates.end(),
        [](const GoalUpdate& update) { return update.change.isFocus != std::optional<bool>(true); });
    return updates;
}

}  // namespace wendril::HalfYearReview
