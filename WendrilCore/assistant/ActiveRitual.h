#pragma once

#include "assistant/AISessionType.h"
#include "assistant/StalledGoals.h"

#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// The ritual running in the planning thread, as the session manager keeps it.
struct ActiveRitual {
    QString sessionId;  // the planning thread's session id
    AISessionType type = AISessionType::MorningPlanning;
    QString targetDay;  // the day the ritual plans or closes, "yyyy-MM-dd"
    bool foldWeeklyReview = false;
    std::vector<GoalStall> stalledGoals;  // the stalls this ritual raises

    // The ritual's type when the session is the ritual's own, else absent.
    std::optional<AISessionType> typeFor(const std::optional<QString>& requestSessionId) const
    {
        if (requestSessionId && *requestSessionId == sessionId)
            return type;
        return std::nullopt;
    }

    friend bool operator==(const ActiveRitual&, const ActiveRitual&) = default;
};

}  // namespace wendril
