#pragma once

#include "models/CalendarEvent.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

// One calendar event as the day's load reads it. Callers leave out cancelled
// events and events without a start or an end, and give "(untitled)" to an
// event without a summary.
struct CalendarLoadEvent {
    QString id;
    QString summary;
    QDateTime start;
    QDateTime end;
    qint64 attendeesCount = 0;
    std::optional<QString> selfResponseStatus;  // accepted, declined, needsAction, tentative
    bool hasConference = false;
    friend bool operator==(const CalendarLoadEvent&, const CalendarLoadEvent&) = default;

    // The cached event as the load reads it; none for a cancelled event or
    // one without a start or an end.
    static std::optional<CalendarLoadEvent> from(const CalendarEvent& event);
};

enum class CalendarLoadKind { Meeting, Focus, Unanswered, Declined };

// "meeting", "focus", "unanswered", "declined".
QString rawValue(CalendarLoadKind kind);

struct CalendarLoadItem {
    CalendarLoadEvent event;
    CalendarLoadKind kind = CalendarLoadKind::Meeting;
    // Summaries, sorted, of the other events running at the same time that
    // the user has not declined.
    QStringList overlaps;

    // The short note beside the event: "unanswered invite", "declined",
    // "own block, no guests", or for a meeting that collides "same time as "
    // and the other summaries; none for a meeting alone.
    std::optional<QString> tag() const;

    friend bool operator==(const CalendarLoadItem&, const CalendarLoadItem&) = default;
};

// How full a day's calendar is inside the user's working window.
struct CalendarLoad {
    std::vector<CalendarLoadItem> items;  // by start time
    qint64 meetingCount = 0;              // over all events, in the window or not
    double busyHours = 0;                 // meetings in the window, overlaps once
    double focusHours = 0;                // focus blocks in the window, overlaps once
    qint64 unansweredCount = 0;
    double freeHours = 0;  // the window less busy hours, never below 0
    // The largest stretch without meetings: "5h morning", or "9h (no
    // meetings)" when no meeting falls in the window.
    QString largestFreeBlock;

    friend bool operator==(const CalendarLoad&, const CalendarLoad&) = default;

    // Words in an own block's summary that still make it a meeting.
    static const QStringList meetingKeywords;

    // The working window of a day that every caller passes: from 08:00 to
    // the full hour `wrapUpHour` (`TodayHeader::wrapUpHour` of the setting),
    // both in the user's calendar; an hour of 24 or more ends at the next
    // day's start.
    struct Window {
        QDateTime start;
        QDateTime end;
    };
    static Window workWindow(const QDate& day, int wrapUpHour, const Calendar& calendar);

    // `calendar` gives the hour of day of the largest free stretch.
    static CalendarLoad compute(const std::vector<CalendarLoadEvent>& events, const QDateTime& workStart,
        const QDateTime& workEnd, const Calendar& calendar);
    static CalendarLoadKind kind(const CalendarLoadEvent& event);
    // Hours to the nearest half: "2h", "2.5h", "0h".
    static QString hours(double value);
};

}  // namespace wendril
