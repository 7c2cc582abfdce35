/*
 * Measures how a set of events fills a span of working time. CalendarLoadEvent::from reduces
 * calendar events to those with a usable start and end, and workWindow can supply the span.
 * compute then sorts the events, gives each a kind, notes clashes, and clips and merges the
 * intervals per kind before adding up hours and looking for the widest gap. The merge must come
 * before the sums and the gap search, since both rely on intervals that are ordered and do not
 * overlap.
 */
#include "viewlogic/CalendarLoad.h"

#include <algorithm>
#include <cmath>

namespace wendril {

namespace {

struct Interval {
    QDateTime start;
    QDateTime end;
};

// Cuts each event of one kind to the window: with 8:00 to 18:00, an event from 7:00 to 9:00 counts
// as 8:00 to 9:00. One wholly outside ends up with its end at or before its start and is dropped.
std::vector<Interval> clipped(const std::vector<CalendarLoadItem>& items, CalendarLoadKind kind,
    const QDateTime& workStart, const QDateTime& workEnd)
{
    std::vector<Interval> result;
    for (const CalendarLoadItem& item : items) {
        if (item.kind != kind)
            continue;
        const QDateTime start = std::max(item.event.start, workStart);
        const QDateTime end = std::min(item.event.end, workEnd);
        if (end > start)
            result.push_back({start, end});
    }
    return result;
}

// Touching intervals join too.
std::vector<Interval> merged(std::vector<Interval> intervals)
{
    // The loop below compares only with the last joined interval, which is enough only when starts
    // ascend.
    std::stable_sort(intervals.begin(), intervals.end(),
        [](const Interval& a, const Interval& b) { return a.start < b.start; });
    std::vector<Interval> result;
    for (const Interval& interval : intervals) {
        // 9–10, 10–11 and 10:30–10:45 become 9–11; taking the later end keeps a nested interval
        // from shortening the one around it.
        if (!result.empty() && interval.start <= result.back().end)
            result.back().end = std::max(result.back().end, interval.end);
        else
            result.push_back(interval);
    }
    return result;
}

double totalHours(const std::vector<Interval>& intervals)
{
    qint64 seconds = 0;
    for (const Interval& interval : intervals)
        seconds += interval.start.secsTo(interval.end);
    return double(seconds) / 3600.0;
}

QString partOfDay(int hour)
{
    if (hour < 12)
        return QStringLiteral("morning");
    if (hour < 17)
        return QStringLiteral("afternoon");
    return QStringLiteral("evening");
}

}  // namespace

std::optional<CalendarLoadEvent> CalendarLoadEvent::from(const CalendarEvent& event)
{
    // Both ends must be present before they are dereferenced below.
    if (event.status == QStringLiteral("cancelled") || !event.startAt || !event.endAt)
        return std::nullopt;
    return CalendarLoadEvent{event.id, event.summary.value_or(QStringLiteral("(untitled)")), *event.startAt,
        *event.endAt, event.attendeesCount.value_or(0), event.selfResponseStatus,
        event.conferenceUrl.has_value() && !event.conferenceUrl->isEmpty()};
}

QString rawValue(CalendarLoadKind kind)
{
    switch (kind) {
    case CalendarLoadKind::Meeting:
        return QStringLiteral("meeting");
    case CalendarLoadKind::Focus:
        return QStringLiteral("focus");
    case CalendarLoadKind::Unanswered:
        return QStringLiteral("unanswered");
    case CalendarLoadKind::Declined:
        return QStringLiteral("declined");
    }
    return {};
}

// Only a meeting shows its overlaps; for the other kinds the fixed text wins even when overlaps
// were found.
std::optional<QString> CalendarLoadItem::tag() const
{
    switch (kind) {
    case CalendarLoadKind::Unanswered:
        return QStringLiteral("unanswered invite");
    case CalendarLoadKind::Declined:
        return QStringLiteral("declined");
    case CalendarLoadKind::Focus:
        return QStringLiteral("own block, no guests");
    case CalendarLoadKind::Meeting:
        if (overlaps.isEmpty())
            return std::nullopt;
        return QStringLiteral("same time as ") + overlaps.join(QStringLiteral(", "));
    }
    return std::nullopt;
}

// Compared with a lower-cased title, so entries must be lower case. The spaces in " with " keep
// "without" from matching.
const QStringList CalendarLoad::meetingKeywords = {QStringLiteral("call"), QStringLiteral("meeting"),
    QStringLiteral("appointment"), QStringLiteral("interview"), QStringLiteral("standup"), QStringLiteral("stand-up"),
    QStringLiteral("1:1"), QStringLiteral("<>"), QStringLiteral(" with "), QStringLiteral("dentist"),
    QStringLiteral("doctor"), QStringLiteral("lunch"), QStringLiteral("dinner"), QStringLiteral("coffee")};

// Hour 24 or later becomes the start of the next day, because QTime has no hour 24, and a negative
// hour becomes midnight. A wrap-up hour before 8 gives an end before the start, which compute
// treats as a window of no length.
CalendarLoad::Window CalendarLoad::workWindow(const QDate& day, int wrapUpHour, const Calendar& calendar)
{
    const auto at = [&](int hour) {
        // A wall-clock hour skipped by a clock change reads as the hour after.
        return hour >= 24 ? calendar.startOfDay(day.addDays(1)) : QDateTime(day, QTime(hour, 0), calendar.timeZone());
    };
    return {at(8), at(std::max(wrapUpHour, 0))};
}

// The answer is tested first, so a declined event stays declined whatever its guests or title. Any
// other answer, such as an accepted one, falls through to the guest, conference and title tests:
// with no guests or conference, "Team lunch" is a meeting and "Deep work" is focus.
CalendarLoadKind CalendarLoad::kind(const CalendarLoadEvent& event)
{
    if (event.selfResponseStatus) {
        const QString answer = event.selfResponseStatus->toLower();
        if (answer == QLatin1String("declined"))
            return CalendarLoadKind::Declined;
        if (answer == QLatin1String("needsaction") || answer == QLatin1String("tentative"))
            return event.attendeesCount >= 1 ? CalendarLoadKind::Unanswered : CalendarLoadKind::Meeting;
    }
    if (event.attendeesCount != 0 || event.hasConference)
        return CalendarLoadKind::Meeting;
    // An own block: its title may still say it is a meeting.
    const QString summary = event.summary.toLower();
    const bool named = std::any_of(meetingKeywords.begin(), meetingKeywords.end(),
        [&](const QString& keyword) { return summary.contains(keyword); });
    return named ? CalendarLoadKind::Meeting : CalendarLoadKind::Focus;
}

QString CalendarLoad::hours(double value)
{
    // 1.25 doubles to 2.5, rounds to 3 and gives "1.5h"; 1.8 doubles to 3.6, rounds to 4 and gives
    // "2h".
    const double halves = std::round(value * 2.0) / 2.0;  // halves away from zero
    if (halves == std::trunc(halves))
        return QString::number(qint64(halves)) + QLatin1Char('h');
    return QString::asprintf("%.1fh", halves);
}

CalendarLoad CalendarLoad::compute(const std::vector<CalendarLoadEvent>& events, const QDateTime& workStart,
    const QDateTime& workEnd, const Calendar& calendar)
{
    std::vector<CalendarLoadEvent> sorted = events;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const CalendarLoadEvent& a, const CalendarLoadEvent& b) { return a.start < b.start; });

    CalendarLoad load;
    for (const CalendarLoadEvent& event : sorted)
        load.items.push_back(CalendarLoadItem{event, kind(event), {}});
    for (CalendarLoadItem& item : load.items) {
        for (const CalendarLoadItem& other : load.items) {
            // The strict comparisons leave out back-to-back events, and the id test keeps an event
            // from clashing with itself. Declined events are not listed as clashes, though they
            // collect their own.
            if (other.event.id != item.event.id && other.event.start < item.event.end
                && item.event.start < other.event.end && other.kind != CalendarLoadKind::Declined)
                item.overlaps << other.event.summary;
        }
        item.overlaps.sort();
        // The counts cover all the events passed in, while the hours below cover the window only:
        // an evening meeting after workEnd is counted but adds no busy time.
        if (item.kind == CalendarLoadKind::Meeting)
            ++load.meetingCount;
        if (item.kind == CalendarLoadKind::Unanswered)
            ++load.unansweredCount;
    }

    const std::vector<Interval> meetings =
        merged(clipped(load.items, CalendarLoadKind::Meeting, workStart, workEnd));
    const std::vector<Interval> focus = merged(clipped(load.items, CalendarLoadKind::Focus, workStart, workEnd));
    load.busyHours = totalHours(meetings);
    load.focusHours = totalHours(focus);
    const double windowHours = double(std::max<qint64>(0, workStart.secsTo(workEnd))) / 3600.0;
    // Only meetings reduce free time; focus blocks stay within it, so focus and free hours may
    // overlap.
    load.freeHours = std::max(0.0, windowHours - load.busyHours);

    if (meetings.empty()) {
        load.largestFreeBlock = hours(windowHours) + QStringLiteral(" (no meetings)");
        return load;
    }
    // On equal gaps the earlier one wins.
    QDateTime cursor = workStart;
    qint64 best = 0;
    QDateTime bestStart = workStart;
    // Measures the gap from the end of the meetings so far to the next start. For 8–18 with
    // meetings 9–10 and 14–15 the gaps are 1, 4 and 3 hours, giving "4h morning" because the
    // widest begins at 10.
    const auto weigh = [&](const QDateTime& until) {
        const qint64 gap = cursor.secsTo(until);
        if (gap > best) {
            best = gap;
            bestStart = cursor;
        }
    };
    for (const Interval& interval : meetings) {
        weigh(interval.start);
        cursor = std::max(cursor, interval.end);
    }
    // The stretch after the last meeting has no following start, so it is weighed separately.
    weigh(workEnd);
    // When meetings fill the window, best stays 0 and the part of day is that of workStart.
    load.largestFreeBlock = hours(double(best) / 3600.0) + QLatin1Char(' ') + partOfDay(calendar.hour(bestStart));
    return load;
}

}  // namespace wendril
