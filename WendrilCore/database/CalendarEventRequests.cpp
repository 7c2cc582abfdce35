/*
 * Builds conditions on cached events as values and runs them only when a caller fetches or counts.
 * Each builder pairs a timed branch, bound to formatted time points, with an all-day branch, bound
 * to day strings of the given calendar. Arguments are matched to placeholders by position alone,
 * so a condition and its list must change together.
 */
#include "database/CalendarEventRequests.h"

#include "coding/Records.h"
#include "days/DayNavigation.h"

namespace wendril {

CalendarEventRequest CalendarEventRequest::orderedBy(const QString& orderBy) const
{
    CalendarEventRequest ordered = *this;
    ordered.ordering = orderBy;
    return ordered;
}

QString CalendarEventRequest::tail() const
{
    // The brackets hold the condition's own OR together. Trimming removes the leading space left
    // when there is an ordering but no condition.
    QString sql;
    if (!condition.isEmpty())
        sql = QStringLiteral("WHERE (") + condition + QLatin1Char(')');
    if (!ordering.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + ordering;
    return sql.trimmed();
}

std::vector<CalendarEvent> CalendarEventRequest::fetchAll(Database& db) const
{
    return Records::fetchAll<CalendarEvent>(db, tail(), arguments);
}

qint64 CalendarEventRequest::fetchCount(Database& db) const
{
    // The ordering is left out, as it cannot change a count.
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" WHERE (") + condition + QLatin1Char(')');
    return db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM calendarEvent") + where, arguments).value_or(0);
}

namespace CalendarEventRequests {

CalendarEventRequest between(const QDateTime& start, const QDateTime& end, const Calendar& calendar)
{
    static const QString condition = QStringLiteral(
        "(all_day = 0 AND start_at >= ? AND start_at < ?)\n"
        "   OR (all_day = 1 AND start_date >= ? AND start_date < ?)");
    // From 10 March 15:00 to 12 March 09:00, this takes timed events starting from 10 March 00:00
    // until just before 12 March 09:00, and all-day events of 10 and 11 March.
    return {condition,
        {RowTimestamp::format(calendar.startOfDay(start)), RowTimestamp::format(end),
            DayNavigation::dayString(start, calendar), DayNavigation::dayString(end, calendar)},
        {}};
}

CalendarEventRequest covering(const QDateTime& start, const QDateTime& end, const Calendar& calendar)
{
    static const QString condition = QStringLiteral(
        "(all_day = 0 AND ((start_at >= ? AND start_at < ?) OR (start_at < ? AND end_at > ?)))\n"
        "   OR (all_day = 1 AND start_date >= ? AND start_date < ?)");
    // `from` is bound three times. With a span starting on 10 March, an event from 9 March 23:00
    // to 10 March 01:00 starts before it and ends after it, so it matches here but not in
    // `between`. An event without an end time matches only by its start.
    const QString from = RowTimestamp::format(calendar.startOfDay(start));
    return {condition,
        {from, RowTimestamp::format(end), from, from, DayNavigation::dayString(start, calendar),
            DayNavigation::dayString(end, calendar)},
        {}};
}

CalendarEventRequest on(const QDateTime& day, const Calendar& calendar)
{
    // A timed event that began on an earlier day shows on every later day it
    // still covers; one that ends at the day's first moment does not.
    static const QString condition = QStringLiteral(
        "(all_day = 0 AND ((start_at >= ? AND start_at < ?) OR (start_at < ? AND end_at > ?)))\n"
        "   OR (all_day = 1 AND start_date >= ? AND start_date < ?)");
    const QDateTime start = calendar.startOfDay(day);
    const QDateTime end = DayNavigation::nextDayStart(start, calendar).value_or(start);
    const QString from = RowTimestamp::format(start);
    const QString to = RowTimestamp::format(end);
    return {condition,
        {from, to, from, from, DayNavigation::dayString(start, calendar), DayNavigation::dayString(end, calendar)}, {}};
}

CalendarEventRequest onOrAfter(const QDateTime& date, const Calendar& calendar)
{
    static const QString condition = QStringLiteral(
        "(all_day = 0 AND start_at >= ?)\n"
        "   OR (all_day = 1 AND start_date >= ?)");
    // Only starts are compared, so a timed event that began the day before is left out even if it
    // is still running.
    const QDateTime start = calendar.startOfDay(date);
    return {condition, {RowTimestamp::format(start), DayNavigation::dayString(start, calendar)}, {}};
}

}  // namespace CalendarEventRequests

}  // namespace wendril
