#pragma once

#include "models/CalendarEvent.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// The Upcoming page: tasks planned after the active day and calendar events,
// one group per day for the coming days and one per month or year further
// out.
namespace UpcomingTimeline {

// Days from tomorrow on that always get a group, planned or not.
inline constexpr int alwaysShownDays = 7;
// Days fewer than this after the active day get a group of their own.
inline constexpr int singleDaySpan = 30;

struct Group {
    QString label;  // also the group's identity: unique within one result
    std::vector<WendrilTask> tasks;     // in the given order
    std::vector<CalendarEvent> events;  // all-day first, then by start
    std::optional<QDateTime> day;       // the start of the day of a day group

    bool isEmptyDay() const { return day.has_value() && tasks.empty() && events.empty(); }
    friend bool operator==(const Group&, const Group&) = default;
};

// The first day shown: the day after the active day (which turns at 05:00).
QDateTime firstDay(const QDateTime& now, const Calendar& calendar);

// The groups in time order. Labels: "Tomorrow", the weekday name up to a
// week out, then the day of the month and the weekday ("12 Friday"), then
// the month name (or, when the active day is the 1st of a 31-day month,
// "March 31-31"), then the year. Names follow the calendar's locale; all
// days are counted in its zone.
std::vector<Group> groups(const std::vector<WendrilTask>& tasks, const std::vector<CalendarEvent>& events,
    const QDateTime& now, const Calendar& calendar);

}  // namespace UpcomingTimeline

}  // namespace wendril
