#pragma once

#include "assistant/AISessionType.h"
#include "assistant/ChipContext.h"
#include "assistant/StalledGoals.h"
#include "platform/Calendar.h"

#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// The ritual trigger: the system message that opens a ritual in the planning
// thread, before the kickoff text. One bracketed line says which ritual runs,
// for which day, with which counts and choices; the leftovers block may
// follow. The ritual prompts call it the "[Ritual trigger]" marker: they skip
// steps on "fast: true" and start from the brief when it holds "brief:".
namespace RitualTriggerMarker {

// "[Ritual trigger: morning planning | target: 2025-03-14 | carry: 2, …]"
// and, when leftovers are attached, a line feed and their block. Nothing in
// it is escaped. The first meeting is written in the calendar's locale and
// time zone.
QString content(AISessionType kind, const std::optional<QString>& targetDay,
    const std::optional<RitualChipPayload>& payload, const std::vector<GoalStall>& stalledGoals,
    const Calendar& calendar);

}  // namespace RitualTriggerMarker

}  // namespace wendril
