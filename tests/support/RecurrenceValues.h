#pragma once

#include "models/RecurrenceRule.h"
#include "sync/RecurrenceOpQueue.h"
#include "support/TestValues.h"

namespace wendril::test {

// Schedules and rules the repeat-rule tests share.
inline RecurrenceOpQueue::Schedule weeklyOnMondays()
{
    return RecurrenceOpQueue::Schedule(RecurrenceMode::FixedSchedule, RecurrenceFreq::Weekly, 1, 0b10);
}

inline RecurrenceOpQueue::Schedule everyOtherDayUntilJune()
{
    return RecurrenceOpQueue::Schedule(RecurrenceMode::AfterCompletion, RecurrenceFreq::Daily, 2, std::nullopt,
        std::nullopt, std::nullopt, QStringLiteral("2026-06-30"));
}

// A rule as the backend has it: weekly on Tuesdays since 5 January 2026.
inline RecurrenceRule serverRule(const QString& id)
{
    RecurrenceRule rule;
    rule.id = id;
    rule.mode = RecurrenceMode::FixedSchedule;
    rule.freq = RecurrenceFreq::Weekly;
    rule.byWeekday = 0b100;
    rule.startDate = QStringLiteral("2026-01-05");
    rule.title = QStringLiteral("Water the plants");
    rule.createdAt = utc(2026, 1, 5, 9, 0, 0);
    rule.updatedAt = rule.createdAt;
    return rule;
}

}  // namespace wendril::test
