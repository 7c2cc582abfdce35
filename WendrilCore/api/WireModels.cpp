#include "api/WireModels.h"

#include <QSet>

namespace wendril {

std::vector<CalendarEvent> allEvents(const CalendarEventRangeResponse& response)
{
    std::vector<CalendarEvent> events;
    QSet<QString> seen;
    // The map keeps its day texts in ascending order, which for "yyyy-MM-dd"
    // is date order.
    for (const auto& [day, dayEvents] : response.eventsByDate) {
        for (const CalendarEvent& event : dayEvents) {
            if (!seen.contains(event.id)) {
                seen.insert(event.id);
                events.push_back(event);
            }
        }
    }
    return events;
}

}  // namespace wendril
