/*
 * Sorts tasks and events into buckets keyed by the start of their day, then turns the buckets into
 * labelled groups. The ordered map supplies the time order, so groups can be built in one pass.
 * Buckets before the horizon become day groups; later ones are merged under a shared month or year
 * label. Events are sorted last, once the merging is done.
 */
#include "viewlogic/UpcomingTimeline.h"

#include "days/DayNavigation.h"
#include "planning/CalendarEventWindow.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace wendril::UpcomingTimeline {

namespace {

struct Bucket {
    std::vector<WendrilTask> tasks;
    std::vector<CalendarEvent> events;
};

QString weekday(const QDateTime& day, const Calendar& calendar)
{
    return calendar.format(day, QStringLiteral("dddd"));
}

QString monthName(const QDateTime& day, const Calendar& calendar)
{
    return calendar.format(day, QStringLiteral("MMMM"));
}

// Days 2 to 7 carry the bare weekday. Day 9 falls on the same weekday as day 2, so from day 8 the
// day number keeps the labels apart; 22 days in a row cannot repeat a day number, as no month is
// shorter than 28 days.
QString dayLabel(const QDateTime& day, const QDateTime& active, const Calendar& calendar)
{
    const int n = calendar.daysBetween(active, day).value_or(0);
    if (n == 1)
        return QStringLiteral("Tomorrow");
    if (n >= 8 && n <= 29)
        return QString::number(calendar.day(day).day()) + QLatin1Char(' ') + weekday(day, calendar);
    return weekday(day, calendar);
}

// All-day events first; then by start, a missing start counting as the most
// distant past.
bool eventBefore(const CalendarEvent& a, const CalendarEvent& b)
{
    if (a.allDay != b.allDay)
        return a.allDay;
    // Two missing starts count as equal, so the stable sort leaves them in the given order.
    if (!a.startAt || !b.startAt)
        return !a.startAt && b.startAt;
    return *a.startAt < *b.startAt;
}

}  // namespace

QDateTime firstDay(const QDateTime& now, const Calendar& calendar)
{
    const QDateTime active = DayNavigation::activeDay(now, calendar);
    return calendar.startOfDayAfter(active, 1).value_or(active.addDays(1));
}

std::vector<Group> groups(const std::vector<WendrilTask>& tasks, const std::vector<CalendarEvent>& events,
    const QDateTime& now, const Calendar& calendar)
{
    const QDateTime active = DayNavigation::activeDay(now, calendar);
    const QDateTime first = firstDay(now, calendar);
    // The horizon is day 30 after the active day, so days 1 to 29 stand alone.
    const QDateTime horizon = calendar.startOfDayAfter(active, singleDaySpan).value_or(active.addDays(singleDaySpan));

    std::map<QDateTime, Bucket> buckets;
    for (int i = 0; i < alwaysShownDays; ++i) {
        // Naming the key is enough to create an empty bucket, which is how a day with nothing
        // planned still gets a group.
        if (const std::optional<QDateTime> day = calendar.startOfDayAfter(first, i))
            buckets[*day];
    }
    for (const WendrilTask& task : tasks) {
        if (!task.plannedAt)
            continue;
        const QDateTime day = calendar.startOfDay(*task.plannedAt);
        if (day.isValid() && day >= first)
            buckets[day].tasks.push_back(task);
    }
    for (const CalendarEvent& event : events) {
        std::optional<QDateTime> day = CalendarEventDays::localDay(event, calendar);
        if (!day)
            continue;
        // A timed event shows on each day it covers (one that ends at a
        // day's first moment stays off that day), up to the first day past
        // the single days, which stands for the rest.
        const bool spans = !event.allDay && event.endAt;
        // An event already running is moved up to the first day shown, or the loop below would
        // skip it.
        if (spans && *day < first && *event.endAt > first)
            day = first;
        // An event from day 28 to day 35 lands on days 28, 29 and 30, then stops, so it appears
        // once in the month or year group. The end is tested only after the first insertion, so an
        // event that ends when it starts still shows once.
        while (day && *day >= first) {
            buckets[*day].events.push_back(event);
            if (!spans || *day >= horizon)
                break;
            day = calendar.startOfDayAfter(*day, 1);
            if (day && *day >= *event.endAt)
                break;
        }
    }

    const QDate activeDate = calendar.day(active);
    std::vector<Group> result;
    // Holds positions in the result, not references, because adding a group may move the others in
    // memory.
    QHash<QString, size_t> collective;
    std::optional<int> restOfMonthStart;
    for (auto& [day, bucket] : buckets) {
        if (day < horizon) {
            result.push_back(Group{dayLabel(day, active, calendar), std::move(bucket.tasks),
                std::move(bucket.events), day});
            continue;
        }
        const QDate date = calendar.day(day);
        QString label;
        if (date.year() == activeDate.year() && date.month() == activeDate.month()) {
            if (!restOfMonthStart)
                restOfMonthStart = date.day();
            const int lastDay = activeDate.daysInMonth() > 0 ? activeDate.daysInMonth() : 31;
            label = monthName(active, calendar) + QLatin1Char(' ') + QString::number(*restOfMonthStart)
                + QLatin1Char('-') + QString::number(lastDay);
        } else if (date.year() == activeDate.year()) {
            // The year is compared before a month name is used: with 10 December active, day 30 is
            // 9 January and goes under the next year's number.
            label = monthName(day, calendar);
        } else {
            label = QString::number(date.year());
        }
        const auto found = collective.constFind(label);
        if (found == collective.constEnd()) {
            collective.insert(label, result.size());
            result.push_back(Group{label, std::move(bucket.tasks), std::move(bucket.events), std::nullopt});
            continue;
        }
        Group& group = result[*found];
        group.tasks.insert(group.tasks.end(), bucket.tasks.begin(), bucket.tasks.end());
        group.events.insert(group.events.end(), bucket.events.begin(), bucket.events.end());
    }
    // In a merged group this puts the all-day events of all its days ahead of the timed ones.
    for (Group& group : result)
        std::stable_sort(group.events.begin(), group.events.end(), eventBefore);
    return result;
}

}  // namespace wendril::UpcomingTimeline
