#include "planning/CalendarEventWindow.h"

#include "coding/Records.h"
#include "days/DayNavigation.h"

namespace wendril {

namespace {

// Only reads the calendar date of an all-day event's start time point.
const Calendar& utcCalendar()
{
    static const Calendar calendar(QTimeZone::utc());
    return calendar;
}

}  // namespace

namespace CalendarEventWindow {

Range range(const QDateTime& activeDay, const Calendar& calendar)
{
    const QDateTime start = calendar.startOfDay(activeDay);
    const QDateTime dayBefore = calendar.startOfDayAfter(start, -1).value_or(start);
    const QDateTime end = calendar.startOfDayAfter(start, daysAhead + 1).value_or(start);
    return {DayNavigation::dayString(dayBefore, calendar), DayNavigation::dayString(end, calendar), start, end,
        calendar.startOfDayAfter(start, -daysKept).value_or(start)};
}

void store(const std::vector<CalendarEvent>& events, const Range& range, const Calendar& calendar, Database& db)
{
    static const QString deletion = QStringLiteral(
        "DELETE FROM calendarEvent\n"
        "WHERE (all_day = 0 AND start_at >= ?)\n"
        "   OR (all_day = 1 AND start_date >= ?)\n"
        "   OR (all_day = 0 AND start_at < ?)\n"
        "   OR (all_day = 1 AND start_date < ?)\n"
        "   OR (start_at IS NULL AND start_date IS NULL)");
    db.execute(deletion,
        {RowTimestamp::format(range.replaceStart), DayNavigation::dayString(range.replaceStart, calendar),
            RowTimestamp::format(range.pruneBefore), DayNavigation::dayString(range.pruneBefore, calendar)});

    for (const CalendarEvent& event : events) {
        const std::optional<QDateTime> day = CalendarEventDays::localDay(event, calendar);
        // The day before the active day is fetched but never written: it
        // keeps the rows of an earlier pull.
        if (!day || *day < range.replaceStart || *day >= range.replaceEnd)
            continue;
        Records::save(db, event);
    }
}

}  // namespace CalendarEventWindow

namespace CalendarEventDays {

std::optional<QDateTime> localDay(const CalendarEvent& event, const Calendar& calendar)
{
    if (event.allDay) {
        if (event.startDate) {
            if (std::optional<QDateTime> day = DayNavigation::date(*event.startDate, calendar))
                return day;
        }
        if (!event.startAt)
            return std::nullopt;
        // Midnight UTC of the event's date may be the day before or after in
        // the caller's zone; the date itself is what the event means.
        const QDate date = utcCalendar().day(*event.startAt);
        if (!date.isValid())
            return std::nullopt;
        const QDateTime start = calendar.startOfDay(date);
        if (!start.isValid())
            return std::nullopt;
        return start;
    }
    if (!event.startAt)
        return std::nullopt;
    const QDateTime start = calendar.startOfDay(*event.startAt);
    if (!start.isValid())
        return std::nullopt;
    return start;
}

std::map<QDateTime, int> countsByLocalDay(const std::vector<CalendarEvent>& events, const Calendar& calendar)
{
    std::map<QDateTime, int> counts;
    for (const CalendarEvent& event : events) {
        if (std::optional<QDateTime> day = localDay(event, calendar))
            ++counts[*day];
    }
    return counts;
}

}  // namespace CalendarEventDays

}  // namespace wendril
