/*
 * Turns completion kinds into their stored texts and back, decides which ritual a completion
 * belongs to, and works out the day it is recorded under. That day has three sources in falling
 * rank: the day the tool named, the ritual's target day as resolvedTargetDay finds it, and a day
 * computed from the clock. No state is kept here, so the same arguments and calendar rules lead to
 * the same day.
 */
#include "assistant/ActiveRitual.h"

#include "assistant/ChipEngine.h"
#include "days/DayNavigation.h"

namespace wendril {

namespace RitualCompletionKinds {

QString rawValue(RitualCompletionKind kind)
{
    switch (kind) {
    case RitualCompletionKind::MorningPlanning: return QStringLiteral("morning_planning");
    case RitualCompletionKind::EveningReview: return QStringLiteral("evening_review");
    case RitualCompletionKind::WeeklyReview: return QStringLiteral("weekly_review");
    case RitualCompletionKind::Onboarding: return QStringLiteral("onboarding");
    }
    return {};
}

std::optional<RitualCompletionKind> fromRawValue(const QString& raw)
{
    // Inverts rawValue by trying each entry of allCases, so a new kind must be added to that array
    // as well or its text is never recognised.
    for (const RitualCompletionKind kind : allCases) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

}  // namespace RitualCompletionKinds

bool ActiveRitual::matches(RitualCompletionKind kind) const
{
    switch (kind) {
    case RitualCompletionKind::MorningPlanning: return type == AISessionType::MorningPlanning;
    case RitualCompletionKind::EveningReview: return type == AISessionType::EveningReview;
    case RitualCompletionKind::Onboarding: return type == AISessionType::Onboarding;
    case RitualCompletionKind::WeeklyReview: return false;
    }
    return false;
}

namespace RitualCompletionDates {

QString todayString(const QDateTime& now, const Calendar& calendar)
{
    return ChipEngine::calendarDayString(now, calendar);
}

QString closedDayString(const QDateTime& now, const Calendar& calendar)
{
    return DayNavigation::dayString(DayNavigation::activeDay(now, calendar), calendar);
}

QString targetDay(AISessionType type, const QDateTime& now, const Calendar& calendar)
{
    if (type == AISessionType::EveningReview)
        return closedDayString(now, calendar);
    return todayString(now, calendar);
}

QString completionDateString(RitualCompletionKind kind, const std::optional<QString>& toolDay,
    const std::optional<QString>& targetDay, const QDateTime& now, const Calendar& calendar)
{
    switch (kind) {
    case RitualCompletionKind::EveningReview:
        // Only an absent value falls through to the next one; a present but empty string would be
        // stored as it is. The tool's day is taken as given, since the range check is the separate
        // isAcceptableToolDay.
        return toolDay.value_or(targetDay.value_or(closedDayString(now, calendar)));
    case RitualCompletionKind::MorningPlanning:
        return toolDay.value_or(targetDay.value_or(todayString(now, calendar)));
    case RitualCompletionKind::WeeklyReview:
    case RitualCompletionKind::Onboarding:
        break;
    }
    return todayString(now, calendar);
}

std::optional<QString> resolvedTargetDay(RitualCompletionKind kind, const std::optional<ActiveRitual>& activeRitual,
    const std::optional<ActiveRitual>& lastExpiredRitual)
{
    // An active ritual of another kind does not block the expired one: with onboarding running and
    // an expired evening review, an evening completion takes the expired ritual's day. A weekly
    // review gets no day, because matches is false for it.
    if (activeRitual && activeRitual->matches(kind))
        return activeRitual->targetDay;
    if (lastExpiredRitual && lastExpiredRitual->matches(kind))
        return lastExpiredRitual->targetDay;
    return std::nullopt;
}

bool isAcceptableToolDay(const QString& day, const QDateTime& now, const Calendar& calendar)
{
    const std::optional<QDateTime> start = DayNavigation::date(day, calendar);
    if (!start)
        return false;
    const QDateTime activeDay = DayNavigation::activeDay(now, calendar);
    const std::optional<QDateTime> earliest = calendar.startOfDayAfter(activeDay, -toolDayLookbackDays);
    if (!earliest)
        return false;
    // Both ends are included. With the 15th as active day, the 8th to the 15th pass; at 01:00 on
    // the 16th the active day is still the 15th, so the 16th is refused.
    return *start >= *earliest && *start <= activeDay;
}

}  // namespace RitualCompletionDates

}  // namespace wendril
