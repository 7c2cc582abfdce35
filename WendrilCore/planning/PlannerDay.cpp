/*
 * Turns an optional choice of day into the day plan mode shows, and builds the task requests for a
 * day or a week. An absent viewed day stands for the active day: `viewedDay` produces that value,
 * `step` passes its target through it, and `shown` turns it back into a real day start. Days are
 * compared by their starts from `Calendar`, so the time of day within an argument does not change
 * which day is chosen.
 */
#include "planning/PlannerDay.h"

#include "days/DayNavigation.h"
#include "planning/DatedCandidates.h"

#include <algorithm>

namespace wendril::PlannerDay {

QDateTime shown(const std::optional<QDateTime>& viewedDay, const QDateTime& activeDay, const Calendar& calendar)
{
    const QDateTime activeStart = calendar.startOfDay(activeDay);
    if (!viewedDay)
        return activeStart;
    return std::max(calendar.startOfDay(*viewedDay), activeStart);
}

std::optional<QDateTime> viewedDay(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar)
{
    const QDateTime start = calendar.startOfDay(day);
    if (start > calendar.startOfDay(activeDay))
        return start;
    return std::nullopt;
}

std::optional<QDateTime> step(int days, const QDateTime& from, const QDateTime& activeDay, const Calendar& calendar)
{
    const QDateTime start = calendar.startOfDay(from);
    // If the calendar cannot add the days, the target stays on the starting day. From two days
    // after the active day, -1 gives the day after the active one, while -2 gives the active day
    // itself and so comes back absent.
    const QDateTime target = calendar.addingDays(start, days).value_or(start);
    return viewedDay(target, activeDay, calendar);
}

bool canGoBack(const QDateTime& shownDay, const QDateTime& activeDay, const Calendar& calendar)
{
    return calendar.startOfDay(shownDay) > calendar.startOfDay(activeDay);
}

QString subtitle(const QDateTime& shownDay, const QDateTime& activeDay, const Calendar& calendar)
{
    // `daysBetween` gives an optional, and an empty one is unequal to 1, so a day that cannot be
    // counted takes the `dayPhrase` branch.
    const QString phrase = calendar.daysBetween(activeDay, shownDay) == 1
        ? QStringLiteral("tomorrow")
        : DatedCandidates::dayPhrase(shownDay, activeDay, calendar);
    return QStringLiteral("Drag tasks into ") + phrase + QStringLiteral("'s plan.");
}

TaskRequest planRequest(const QDateTime& shownDay, const Calendar& calendar)
{
    return TaskRequests::pinnedDayRequest(
        calendar.startOfDay(shownDay), DayNavigation::dayWindowEnd(shownDay, calendar));
}

TaskRequest datedRequest(const QDateTime& shownDay, const QDateTime& activeDay, const Calendar& calendar)
{
    const QDateTime start = calendar.startOfDay(shownDay);
    const bool isActiveDay = start == calendar.startOfDay(activeDay);
    return TaskRequests::candidatesRequest(
        start, DayNavigation::dayWindowEnd(shownDay, calendar), isActiveDay, calendar);
}

TaskRequest weekTasksRequest(const QDateTime& weekStart)
{
    // One value fills all three placeholders, so a change to the number of `?` marks needs the
    // same change in the value list. A NULL `completed_at` or `canceled_at` makes its comparison
    // not true; a row with both NULL can match only through its pinned day.
    const SqlValue start = RowTimestamp::bound(weekStart);
    return TaskRequest{
        {QStringLiteral("trashed_at IS NULL"),
            QStringLiteral("((completed_at >= ? OR canceled_at >= ?) OR (pinned_type IS NOT NULL AND planned_at >= ?))")},
        {start, start, start},
        QStringLiteral("created_at DESC"),
        {},
    };
}

}  // namespace wendril::PlannerDay
