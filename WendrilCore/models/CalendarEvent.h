#pragma once

#include "coding/KeyList.h"
#include "coding/Records.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace wendril {

// The local copy of one event of a calendar the user connected to the
// backend. One key list serves its row (table "calendarEvent", whose name is
// camelCase while its columns are snake_case) and the backend's event object.
//
// The texts are kept exactly as the calendar reports them. Nothing ties
// `allDay` to the other fields: an all-day event counts by `startDate` alone,
// a timed one by `endAt`, then `startAt`.
struct CalendarEvent {
    QString id;
    std::optional<QString> summary;  // the title
    std::optional<QString> description;
    std::optional<QString> location;
    std::optional<QDateTime> startAt;  // timed events
    std::optional<QDateTime> endAt;
    std::optional<QString> startDate;  // "yyyy-MM-dd", the day of an all-day event; never converted
    bool allDay = false;
    std::optional<QString> status;
    std::optional<QString> transparency;
    std::optional<QString> eventType;
    std::optional<QString> conferenceUrl;
    std::optional<QString> htmlLink;
    std::optional<qint64> attendeesCount;
    std::optional<QString> selfResponseStatus;
    std::optional<QString> calendarName;
    std::optional<QString> calendarColor;  // hex text such as "#f59e0b"
    std::optional<QString> accountEmail;   // the connected account that holds the calendar

    static constexpr const char* tableName = "calendarEvent";
    static auto keys()
    {
        using E = CalendarEvent;
        return std::make_tuple(field("id", &E::id), field("summary", &E::summary),
            field("description", &E::description), field("location", &E::location), field("status", &E::status),
            field("transparency", &E::transparency), field("start_at", &E::startAt), field("end_at", &E::endAt),
            field("start_date", &E::startDate), field("all_day", &E::allDay), field("event_type", &E::eventType),
            field("conference_url", &E::conferenceUrl), field("html_link", &E::htmlLink),
            field("attendees_count", &E::attendeesCount), field("self_response_status", &E::selfResponseStatus),
            field("calendar_name", &E::calendarName), field("calendar_color", &E::calendarColor),
            field("account_email", &E::accountEmail));
    }
    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;

    // Whether the event has ended at `moment`, days counted in `calendar`.
    // An all-day event ends when the day after `startDate` begins in the
    // calendar; a timed one at `endAt`, or just after `startAt` when it has no
    // end. Anything missing or unreadable answers "not over": an event is
    // never shown as ended for want of data.
    bool isOver(const QDateTime& moment, const Calendar& calendar) const;
};

size_t qHash(const CalendarEvent& event, size_t seed = 0);

// The days of a range reply: a JSON object from day text to that day's
// events. One event that fails to decode fails the whole object.
struct EventsByDayCodec {
    using Value = std::map<QString, std::vector<CalendarEvent>>;
    static Value read(const FieldInput& in);
};

// The backend's reply to a request for the events of a range of days.
struct CalendarEventRangeResponse {
    std::map<QString, std::vector<CalendarEvent>> eventsByDate;  // day text to the day's events
    QString startDate;
    QString endDate;

    static auto keys()
    {
        using R = CalendarEventRangeResponse;
        return std::make_tuple(wireOnly<EventsByDayCodec>("events_by_date", &R::eventsByDate),
            wireOnly("start_date", &R::startDate), wireOnly("end_date", &R::endDate));
    }
    friend bool operator==(const CalendarEventRangeResponse&, const CalendarEventRangeResponse&) = default;
};

}  // namespace wendril

WENDRIL_EXTERN_RECORD_FUNCTIONS(wendril::CalendarEvent);
