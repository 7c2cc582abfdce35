#include "planning/DayResolution.h"

namespace wendril::DayResolution {

bool isResolved(const QString& dayString, int openPlannedTaskCount, const std::optional<QString>& lastClosedDate,
    int openTasksWithResolvedCarrySuggestion)
{
    if (openPlannedTaskCount <= 0)
        return true;
    if (lastClosedDate && isDayString(*lastClosedDate) && *lastClosedDate >= dayString)
        return true;
    return openTasksWithResolvedCarrySuggestion >= openPlannedTaskCount;
}

std::vector<QDateTime> openTail(const QDateTime& activeDay, int lookbackDays, const Calendar& calendar,
    const std::function<bool(const QDateTime&)>& isResolved)
{
    std::vector<QDateTime> days;
    for (int i = 1; i <= lookbackDays; ++i) {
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
