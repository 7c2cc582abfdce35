/*
 * Decides from plain values whether a past day is settled, walks back over earlier days with a
 * test the caller supplies, and corrects a stored last closed day. Both the day test and the
 * correction check the stored text with isDayString first, because they compare days as text and
 * that matches date order only for the fixed-width shape.
 */
#include "planning/DayResolution.h"

#include "days/DayNavigation.h"

namespace wendril::DayResolution {

bool isResolved(const QString& dayString, int openPlannedTaskCount, const std::optional<QString>& lastClosedDate,
    int openTasksWithResolvedCarrySuggestion)
{
    if (openPlannedTaskCount <= 0)
        return true;
    // Closing a day settles the earlier ones too: with the 10th as last closed day, the 9th and
    // 10th pass here and the 11th does not.
    if (lastClosedDate && isDayString(*lastClosedDate) && *lastClosedDate >= dayString)
        return true;
    return openTasksWithResolvedCarrySuggestion >= openPlannedTaskCount;
}

std::vector<QDateTime> openTail(const QDateTime& activeDay, int lookbackDays, const Calendar& calendar,
    const std::function<bool(const QDateTime&)>& isResolved)
{
    std::vector<QDateTime> days;
    for (int i = 1; i <= lookbackDays; ++i) {
        // Counted from activeDay each time, not from the previous result, so one skipped day does
        // not stop the walk. Starting at 1 leaves the active day itself out.
        const std::optional<QDateTime> earlier = calendar.addingDays(activeDay, -i);
        if (!earlier)
            continue;
        const QDateTime start = calendar.startOfDay(*earlier);
        if (!isResolved(start))
            days.push_back(start);
    }
    return days;
}

bool isDayString(const QString& text)
{
    if (text.size() != 10)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool separator = i == 4 || i == 7;
        if (separator ? text[i] != QLatin1Char('-') : !text[i].isNumber())
            return false;
    }
    return true;
}

}  // namespace wendril::DayResolution

namespace wendril::LifecycleMigration {

std::optional<QString> normalizedLastClosedDate(const std::optional<QString>& stored,
    const std::optional<QString>& lastMorningPlanDate, const QDateTime& now, const Calendar& calendar)
{
    if (!stored || !DayResolution::isDayString(*stored))
        return std::nullopt;
    const QString today = DayNavigation::dayString(now, calendar);
    // A day in the future was never closed: it counts as today, and today
    // as below.
    if (*stored < today)
        return stored;
    // A missing plan date never equals today, so it falls through to yesterday.
    if (lastMorningPlanDate == today)
        return today;
    const QDate yesterday = calendar.day(now).addDays(-1);
    if (!yesterday.isValid())
        return today;
    return DayNavigation::dayString(calendar.startOfDay(yesterday), calendar);
}

}  // namespace wendril::LifecycleMigration
