// The tool that tells the assistant how the active day looks on the
// calendar: the cached events, each with how it counts, and the totals of the
// working window that every other reader of the calendar load computes too.

#include "pemmo/ToolExecutorParts.h"

#include "database/CalendarEventRequests.h"
#include "planning/TodayHeader.h"
#include "viewlogic/CalendarLoad.h"

#include <QHash>
#include <QStringList>

namespace wendril {

namespace {

// The text is escaped first and the quotes are put on here, so the result can be joined into JSON
// as a complete string value.
QString quoted(const QString& text)
{
    return QLatin1Char('"') + AIToolExecutor::escapeJSON(text) + QLatin1Char('"');
}

// An event without a start or an end still gets a JSON string, "?", so both members are present
// for every event. A known moment is shown in the calendar's zone, for example "09:30".
QString clockTime(const std::optional<QDateTime>& moment, const Calendar& calendar)
{
    if (!moment)
        return QStringLiteral("\"?\"");
    return quoted(calendar.inZone(*moment).toString(QStringLiteral("HH:mm")));
}

}  // namespace

QCoro::Task<QString> AIToolExecutor::Private::getCalendarEvents(AIToolExecutor& executor, ToolCallInput)
{
    const Calendar days = calendar(executor);
    const QDateTime day = activeDay(executor);
    std::vector<CalendarEvent> events;
    try {
        events = executor.db_.dbWriter().read([&](Database& db) {
            return CalendarEventRequests::on(day, days).orderedBy(CalendarEventRequests::byStart).fetchAll(db);
        });
    } catch (const std::exception& error) {
        co_return toolError(QStringLiteral("Failed to read calendar events: ") + QString::fromUtf8(error.what()),
            QStringLiteral("database"), true);
    }
    // Stays empty when there is no preference store; TodayHeader::wrapUpHour then settles the hour
    // from an empty value.
    std::optional<qint64> storedHour;
    if (PreferenceStore* preferences = executor.environment_.preferences)
        storedHour = preferences->integer(TodayHeader::wrapUpHourKey);
    const CalendarLoad::Window window
        = CalendarLoad::workWindow(days.inZone(day).date(), TodayHeader::wrapUpHour(storedHour), days);

    std::vector<CalendarLoadEvent> loadEvents;
    // All-day events are kept out of the load here, and so are those for which
    // CalendarLoadEvent::from gives nothing. Both are still listed below, only without a kind or a
    // note.
    for (const CalendarEvent& event : events) {
        if (event.allDay)
            continue;
        if (std::optional<CalendarLoadEvent> loadEvent = CalendarLoadEvent::from(event))
            loadEvents.push_back(*loadEvent);
    }
    const CalendarLoad load = CalendarLoad::compute(loadEvents, window.start, window.end, days);
    // Holds pointers into load.items, so load has to outlive this table and must not change while
    // it is in use.
    QHash<QString, const CalendarLoadItem*> items;
    for (const CalendarLoadItem& item : load.items)
        items.insert(item.event.id, &item);

    QStringList objects;
    for (const CalendarEvent& event : events) {
        QStringList members{QStringLiteral("\"start\": ") + clockTime(event.startAt, days),
            QStringLiteral("\"end\": ") + clockTime(event.endAt, days),
            QStringLiteral("\"title\": ") + quoted(event.summary.value_or(QStringLiteral("Untitled")))};
        if (event.location)
            members << QStringLiteral("\"location\": ") + quoted(*event.location);
        if (event.allDay)
            members << QStringLiteral("\"all_day\": true");
        // A key that is missing yields a null pointer, which is how an event left out of the load
        // skips this block.
        if (const CalendarLoadItem* item = items.value(event.id)) {
            members << QStringLiteral("\"kind\": ") + quoted(rawValue(item->kind));
            if (const std::optional<QString> note = item->tag())
                members << QStringLiteral("\"note\": ") + quoted(*note);
        }
        objects << QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    // Hours carry two decimals, so 1.5 is written as 1.50. The count is cast because %d reads an
    // int from the variable arguments.
    const QString totals = QString::asprintf("\"busy_hours\": %.2f, \"focus_hours\": %.2f, \"free_hours\": %.2f, "
                                             "\"unanswered\": %d",
        load.busyHours, load.focusHours, load.freeHours, int(load.unansweredCount));
    // The count covers all the events read, all-day ones included, so it can be larger than the
    // number behind the totals.
    co_return QStringLiteral("{\"date\": ") + quoted(isoDay(executor, now(executor))) + QStringLiteral(", \"count\": ")
        + QString::number(events.size()) + QStringLiteral(", ") + totals + QStringLiteral(", \"events\": [")
        + objects.join(QLatin1Char(',')) + QStringLiteral("]}");
}

}  // namespace wendril
