#pragma once

#include "assistant/AISessionType.h"
#include "assistant/StalledGoals.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace wendril {

// What "mark_ritual_complete" may record, by its wire name.
enum class RitualCompletionKind { MorningPlanning, EveningReview, WeeklyReview, Onboarding };

namespace RitualCompletionKinds {

inline constexpr std::array<RitualCompletionKind, 4> allCases = {RitualCompletionKind::MorningPlanning,
    RitualCompletionKind::EveningReview, RitualCompletionKind::WeeklyReview, RitualCompletionKind::Onboarding};

// "morning_planning", "evening_review", "weekly_review", "onboarding".
QString rawValue(RitualCompletionKind kind);
// Exactly one of the four texts, case-sensitive; otherwise absent.
std::optional<RitualCompletionKind> fromRawValue(const QString& raw);

}  // namespace RitualCompletionKinds

// The ritual running in the planning thread, as the session manager keeps it.
struct ActiveRitual {
    QString sessionId;  // the planning thread's session id
    AISessionType type = AISessionType::MorningPlanning;
    QString targetDay;  // the day the ritual plans or closes, "yyyy-MM-dd"
    bool foldWeeklyReview = false;
    std::vector<GoalStall> stalledGoals;  // the stalls this ritual raises

    // The ritual's type when the session is the ritual's own, else absent:
    // whether a tool call comes from the running ritual.
    std::optional<AISessionType> typeFor(const std::optional<QString>& requestSessionId) const
    {
        if (requestSessionId && *requestSessionId == sessionId)
            return type;
        return std::nullopt;
    }

    // Whether a completion of this kind belongs to this ritual. The weekly
    // review has no ritual of its own and matches none.
    bool matches(RitualCompletionKind kind) const;

    friend bool operator==(const ActiveRitual&, const ActiveRitual&) = default;
};

// Which day a ritual and its completion belong to. Two kinds of day string
// meet around midnight: the plain calendar day of a moment
// (`ChipEngine::calendarDayString`) and the active day, which stays on the
// previous calendar day until 05:00. An evening close at 01:00 closes the
// previous day; a morning planning at 04:00 already plans the new one.
namespace RitualCompletionDates {

// How far back a day named by the tool may lie.
inline constexpr int toolDayLookbackDays = 7;

// The plain calendar day of `now`.
QString todayString(const QDateTime& now, const Calendar& calendar);
// The active day of `now`.
QString closedDayString(const QDateTime& now, const Calendar& calendar);

// An evening review targets the active day; morning planning and onboarding
// the calendar day.
QString targetDay(AISessionType type, const QDateTime& now, const Calendar& calendar);

// The day string stored for a completion: for an evening review or a morning
// planning the tool's day, else the ritual's target day, else its own rule's
// day of `now`; a weekly review and onboarding always the calendar day.
QString completionDateString(RitualCompletionKind kind, const std::optional<QString>& toolDay,
    const std::optional<QString>& targetDay, const QDateTime& now, const Calendar& calendar);

// The target day of the ritual the completion belongs to: the active
// ritual's when it matches, else the last expired ritual's when it matches.
std::optional<QString> resolvedTargetDay(RitualCompletionKind kind, const std::optional<ActiveRitual>& activeRitual,
    const std::optional<ActiveRitual>& lastExpiredRitual);

// A real day ("yyyy-MM-dd", written exactly so) from 7 days before the
// active day up to the active day itself; never a future day.
bool isAcceptableToolDay(const QString& day, const QDateTime& now, const Calendar& calendar);

}  // namespace RitualCompletionDates

}  // namespace wendril
