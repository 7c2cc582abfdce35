/*
 * Supplies the day test in DayResolution with figures read from the task table. For one day it
 * counts the open pinned tasks, asks the caller's callback for resolved carry suggestions if there
 * are some, and passes both numbers on. openTail runs the same test over a stretch of past days
 * and holds back errors until the walk is over. Nothing is cached, so a repeated call reads the
 * table again.
 */
#include "planning/DayResolutionQueries.h"

#include "days/DayNavigation.h"
#include "planning/DayResolution.h"
#include "sql/Database.h"

#include <exception>

namespace wendril::DayResolutionQueries {

namespace {

// The day test on one instant; its day string is taken from the instant
// as given.
bool dayIsResolved(const QDateTime& day, const std::optional<QString>& lastClosedDate, Database& db,
    const Calendar& calendar, const ResolvedCarryCount& resolvedCarrySuggestionCount)
{
    const int open = openPlannedTaskCount(day, db, calendar);
    // Returning here also means that a callback that throws cannot fail a day with nothing open.
    if (open < 1)
        return true;
    const int resolved = resolvedCarrySuggestionCount(day);
    return DayResolution::isResolved(DayNavigation::dayString(day, calendar), open, lastClosedDate, resolved);
}

}  // namespace

int openPlannedTaskCount(const QDateTime& day, Database& db, const Calendar& calendar)
{
    const QDateTime start = calendar.startOfDay(day);
    const std::optional<QDateTime> end = calendar.addingDays(start, 1);
    if (!end)
        return 0;
    // The range is half open, so a task planned at the very start of the next day belongs to that
    // day. A null planned_at fails both comparisons and is not counted. The bounds must be
    // formatted the way the column is stored.
    static const QString sql = QStringLiteral(
        "SELECT COUNT(*) FROM task WHERE pinned_type IS NOT NULL AND planned_at >= ? AND planned_at < ? "
        "AND completed = 0 AND canceled = 0 AND archived = 0 AND trashed_at IS NULL");
    return int(db.fetchValue<qint64>(sql, {RowTimestamp::format(start), RowTimestamp::format(*end)}).value_or(0));
}

bool isResolved(const QDateTime& day, const std::optional<QString>& lastClosedDate, Database& db,
    const Calendar& calendar, const ResolvedCarryCount& resolvedCarrySuggestionCount)
{
    return dayIsResolved(day, lastClosedDate, db, calendar, resolvedCarrySuggestionCount);
}

std::vector<QDateTime> openTail(const QDateTime& activeDay, const std::optional<QString>& lastClosedDate,
    Database& db, const Calendar& calendar, int lookbackDays, const ResolvedCarryCount& resolvedCarrySuggestionCount)
{
    std::exception_ptr lastError;
    const std::vector<QDateTime> days = DayResolution::openTail(calendar.startOfDay(activeDay), lookbackDays,
        calendar, [&](const QDateTime& dayStart) {
            try {
                return dayIsResolved(dayStart, lastClosedDate, db, calendar, resolvedCarrySuggestionCount);
            } catch (...) {
                // A failed day adds nothing; the walk goes on.
                lastError = std::current_exception();
                // Answering "resolved" keeps the failed day out of the list.
                return true;
            }
        });
    // Thrown in place of the list, so a caller never takes a partial tail for a full one. As the
    // walk goes backwards, this is the error of the earliest day that failed.
    if (lastError)
        std::rethrow_exception(lastError);
    return days;
}

}  // namespace wendril::DayResolutionQueries
