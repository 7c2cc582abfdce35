#include "models/CalendarEvent.h"

#include "coding/Hashing.h"

#include <QHashFunctions>

namespace wendril {

namespace {

// The day of an all-day event: exactly "yyyy-MM-dd" in ASCII digits, naming
// a real day. Read by hand: this runs for every event each time a day is
// shown, and a format-driven parser would be set up anew on every call.
std::optional<QDate> allDayDate(const QString& text)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return std::nullopt;
    auto number = [&](qsizetype from, qsizetype count) -> std::optional<int> {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const QChar c = text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + (c.unicode() - '0');
        }
        return value;
    };
    const std::optional<int> year = number(0, 4);
    const std::optional<int> month = number(5, 2);
    const std::optional<int> day = number(8, 2);
    if (!year || !month || !day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

}  // namespace

bool CalendarEvent::isOver(const QDateTime& moment, const Calendar& calendar) const
{
    if (!moment.isValid())
        return false;
    if (allDay) {
        if (!startDate)
            return false;
        const std::optional<QDate> day = allDayDate(*startDate);
        if (!day)
            return false;
        // The first moment of the next day, which is not always midnight:
        // some zones skip midnight when daylight saving time begins.
        const QDate nextDay = day->addDays(1);
        if (!nextDay.isValid())
            return false;
        const QDateTime end = calendar.startOfDay(nextDay);
        return end.isValid() && moment >= end;
    }
    if (endAt)
        return moment >= *endAt;
    if (startAt)
        return moment > *startAt;
    return false;
}

size_t qHash(const CalendarEvent& event, size_t seed)
{
    return Coding::hash(event, seed);
}

EventsByDayCodec::Value EventsByDayCodec::read(const FieldInput& in)
{
    in.requireValue();
    if (in.form() == Form::Row || !in.json().isObject())
        in.failExpecting("an object");
    const QJsonObject days = in.json().toObject();
    Value eventsByDay;
    for (auto it = days.begin(); it != days.end(); ++it) {
        const FieldInput events = FieldInput::ofJsonValue(it.value(), in.key() + QLatin1Char('.') + it.key());
        eventsByDay.emplace(it.key(), ValueCodec<std::vector<CalendarEvent>>::read(events));
    }
    return eventsByDay;
}

}  // namespace wendril

WENDRIL_INSTANTIATE_RECORD_FUNCTIONS(wendril::CalendarEvent);
