#pragma once

#include "assistant/BriefInput.h"

#include <QString>

namespace wendril {

// The two texts of the morning brief's model request: the fixed system
// prompt, and the user message that wraps the day's snapshot in <data> tags.
namespace BriefPromptBuilder {

QString systemPrompt();
QString userMessage(const BriefInput& input, const Calendar& calendar);

}  // namespace BriefPromptBuilder

}  // namespace wendril
