#pragma once

// Days typed in words ("tom", "next fri", "in 3", "march 5") read into the
// rows the When and Deadline pickers offer instead of their quick options.
// Pure: the active day comes from `now` and the calendar; month names are
// read in US English whatever the user's language.

#include "platform/Calendar.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace wendril::pickers {

enum class DateSuggestionAction { ScheduleDate, ThisEvening, Someday };

struct DateSuggestion {
    QUuid id;  // new for every row of every reading
    QString icon;
    QString label;
    QString relativeText;
    QDateTime date;  // the start of the suggested day
    DateSuggestionAction action = DateSuggestionAction::ScheduleDate;
};

// Which picker reads: the When picker also offers This Evening and Someday
// and words its rows relative to today; the Deadline picker writes dates.
enum class DateReader { When, Deadline };

std::vector<DateSuggestion> readTypedDay(
    DateReader reader, const QString& text, const QDateTime& now, const Calendar& calendar);

// Weekday numbers count 1 Sunday … 7 Saturday. The When picker reads three
// letters or more of a name ("fri", "frid", "friday"); the Deadline picker a
// full name or any text starting with an abbreviation ("fridge").
std::optional<int> whenWeekday(const QString& text);
std::optional<int> deadlineWeekday(const QString& text);
// The first day after `from` on that weekday (1 to 7 days later).
std::optional<QDate> nextWeekday(int weekday, const QDate& from);

// "Today", "Tomorrow", a weekday name within six days, else "d MMM".
QString relativeDayText(const QDateTime& day, const QDateTime& now, const Calendar& calendar);

// An optional sign and ASCII digits, within 64 bits.
std::optional<qint64> wholeNumber(const QString& text);
// "March 5" (full names) or "Mar 5" (three letters), any case; month and day.
std::optional<std::pair<int, int>> monthAndDay(const QString& text, bool shortNames);

}  // namespace wendril::pickers
