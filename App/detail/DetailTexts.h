#pragma once

// The words the detail panel shows for a task's days, deadline, repeat
// owner, source app and age, as plain functions of the task, the moment and
// the user's calendar (the active day turns at 05:00).

#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril::detail::DetailTexts {

// The full weekday name within six days of the active day either way;
// further off "Mon, Mar 3", with the year when it is not this year's.
QString dateWithWeekday(const QDateTime& date, const QDateTime& now, const Calendar& calendar);
// "Yesterday", "Today", "Tomorrow", else `dateWithWeekday`.
QString deadlineDate(const QDateTime& date, const QDateTime& now, const Calendar& calendar);

struct When {
    QString symbol;
    QString text;
    bool hasValue = false;
    friend bool operator==(const When&, const When&) = default;
};
// What the When row shows: Someday, the evening, today, tomorrow, a day.
When when(const WendrilTask& task, const QDateTime& now, const Calendar& calendar);

// The app that owns a task's repeat: "Todoist" … "Google Calendar", or
// "the source app".
QString repeatSource(const WendrilTask& task);
// The app a task came from, as the footer names it: "Things 3" for Things,
// "Integration" for a slug naming no app.
QString providerName(const std::optional<QString>& integrationType);
// Whether the source link can open the item: a known app other than Google
// Calendar, an outside id, and for Things 3 the app being installed here.
bool sourceLinkOpens(const WendrilTask& task, bool thingsInstalled);

struct DeadlineStatus {
    enum class Tone { Danger, Warning };
    QString text;
    Tone tone = Tone::Danger;
    friend bool operator==(const DeadlineStatus&, const DeadlineStatus&) = default;
};
// "Overdue by 3 days" (danger) or "Due today" (warning); none for a task
// without a deadline, a finished one, or a deadline later than today.
std::optional<DeadlineStatus> deadlineStatus(const WendrilTask& task, const QDateTime& now, const Calendar& calendar);

// "Created 2 days ago", "Created 3 hours ago", "Created 1 day ago".
QString created(const QDateTime& createdAt, const QDateTime& now);

// "Sam · tomorrow".
QString waiting(const QString& personName, const QString& followUpOn, const QDateTime& now, const Calendar& calendar);

// The notes another program changed while the user typed: both kept.
inline const QString notesChangedElsewhere =
    QStringLiteral("These notes were also changed elsewhere while you typed. Both versions are kept.");
// The title another program set while the user typed, which the user's own
// title replaced: "The title was changed elsewhere to “Call Sam” while you typed."
QString titleChangedElsewhere(const QString& otherTitle);
inline const QString useOtherTitle = QStringLiteral("Use It");

// "1 task", "3 tasks".
QString countPhrase(qsizetype count);

}  // namespace wendril::detail::DetailTexts
