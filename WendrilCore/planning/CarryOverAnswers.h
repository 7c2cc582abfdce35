#pragma once

#include "models/TaskSuggestion.h"
#include "planning/CarryOverAction.h"

#include <QtGlobal>

#include <optional>
#include <vector>

namespace wendril {

// What carrying out an answer to a carried task means, and in which order
// "bring all" handles the leftovers. Pure rules: no database, no failures.
namespace CarryOverTriage {

// What is done to the task, one verb per answer, in the answers' order.
enum class TaskVerb {
    CarryPreservingSection,  // onto the active day, in the section it was carried from
    PinToEvening,            // onto the active day, in the Evening section
    MoveToSomeday,
    Complete,
    Cancel,
};

// The day section a carried task goes back into; pinned types 0, 1 and 2.
enum class CarrySection { Big3, Other, Evening };

TaskVerb verb(CarryOverAction action);

// 1 is Other and 2 Evening; anything else, or no section at all, is Big 3.
CarrySection carrySection(std::optional<qint64> pinnedType);

// The same suggestions, oldest first; ghosts of one run (one creation time)
// by title, and equal ones in their given order.
std::vector<TaskSuggestion> bringAllOrder(std::vector<TaskSuggestion> suggestions);

}  // namespace CarryOverTriage

}  // namespace wendril
