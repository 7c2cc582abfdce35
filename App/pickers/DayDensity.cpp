/*
 * Counts the tasks and events of each local day and words or reduces the counts for display.
 * loadDensity fetches the two lists in separate reads and hands them to countDensity;
 * densitySummary and densityDots each work on the entry of a single day.
 */
#include "pickers/DayDensity.h"

#include "database/CalendarEventRequests.h"
#include "database/TaskRequests.h"
#include "planning/CalendarEventWindow.h"
#include "stores/StoreSupport.h"

#include <QStringList>

namespace wendril::pickers {

DensityMap countDensity(
    const std::vector<WendrilTask>& tasks, const std::vector<CalendarEvent>& events, const Calendar& calendar)
{
    DensityMap map;
    for (const WendrilTask& task : tasks) {
        if (!task.plannedAt)
            continue;
        // The lookup creates a zeroed entry, so it comes after the check for a planned date and is
        // followed by exactly one increment.
        DensityInfo& entry = map[calendar.day(*task.plannedAt)];
        if (task.pinnedType == 0 || task.pinnedType == 1)
            ++entry.pinnedCount;
        else if (task.pinnedType == 2)
            ++entry.eveningCount;
        else
            ++entry.regularCount;
    }
    for (const auto& [day, count] : CalendarEventDays::countsByLocalDay(events, calendar))
        map[calendar.day(day)].eventCount += count;
    return map;
}

std::optional<DensityMap> loadDensity(DatabaseManager& db, const QDateTime& start, const QDateTime& end,
    const Calendar& calendar, const char* errorText)
{
    try {
        const auto tasks = db.dbWriter().read(
            [&](Database& database) { return TaskRequests::plannedBetweenRequest(start, end).fetchAll(database); });
        const auto events = db.dbWriter().read([&](Database& database) {
            return CalendarEventRequests::between(start, end, calendar).fetchAll(database);
        });
        // An empty map means nothing is planned; a failed read gives none instead.
        return countDensity(tasks, events, calendar);
    } catch (...) {
        stores::logStoreError(errorText, std::current_exception());
        return std::nullopt;
    }
}

// A null density, a day without an entry, gives the date alone. Regular tasks show in the total
// only: one pinned and three regular read as 4 tasks with a single star mark.
QString densitySummary(const QString& dateText, const DensityInfo* density)
{
    QStringList parts;
    const qint64 tasks = density ? density->taskCount() : 0;
    if (tasks >= 1) {
        QString part = QStringLiteral("%1 task%2").arg(tasks).arg(tasks == 1 ? "" : "s");
        QStringList sub;
        // At least one task implies that density is not null.
        if (density->pinnedCount >= 1)
            sub << QStringLiteral("%1\u2605").arg(density->pinnedCount);
        if (density->eveningCount >= 1)
            sub << QStringLiteral("%1\u263D").arg(density->eveningCount);
        if (!sub.isEmpty())
            part += QStringLiteral(" (") + sub.join(u' ') + u')';
        parts << part;
    }
    if (density && density->eventCount >= 1)
        parts << QStringLiteral("%1 event%2").arg(density->eventCount).arg(density->eventCount == 1 ? "" : "s");
    if (parts.isEmpty())
        return dateText;
    return dateText + QStringLiteral(" \u00B7 ") + parts.join(QStringLiteral(" \u00B7 "));
}

DensityDots densityDots(const DensityInfo& density)
{
    return {density.pinnedCount + density.eveningCount >= 1, density.regularCount >= 1, density.eventCount >= 1};
}

}  // namespace wendril::pickers
