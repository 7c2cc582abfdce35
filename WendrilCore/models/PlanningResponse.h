#pragma once

#include "coding/KeyList.h"

#include <QString>

#include <vector>

namespace wendril {

// One task that the language model proposes in a planning reply.
struct PlanningSuggestion {
    QString taskId;  // the proposed task's id; identifies the suggestion in lists
    QString reasoning;

    static auto keys()
    {
        return std::make_tuple(
            field("task_id", &PlanningSuggestion::taskId), field("reasoning", &PlanningSuggestion::reasoning));
    }
    friend bool operator==(const PlanningSuggestion&, const PlanningSuggestion&) = default;
};

size_t qHash(const PlanningSuggestion& suggestion, size_t seed = 0);

// A planning reply of the language model: the JSON object found in its text.
// Every key is required (an empty list is fine) and keys the model adds are
// ignored; anything else fails the reply, and the decoding error reaches the
// caller unchanged. It has no row.
struct PlanningResponse {
    std::vector<PlanningSuggestion> suggestions;   // in the model's order
    std::vector<PlanningSuggestion> alternatives;  // other tasks the model names
    QString calendarSummary;

    static auto keys()
    {
        return std::make_tuple(field("suggestions", &PlanningResponse::suggestions),
            field("alternatives", &PlanningResponse::alternatives),
            field("calendar_summary", &PlanningResponse::calendarSummary));
    }
};

// The state of a plan: none yet, partial or full. Never stored or sent.
enum class PlanState { NoPlan, Partial, Full };

}  // namespace wendril
