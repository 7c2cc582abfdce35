#pragma once

#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace wendril {

class Database;

// Tasks whose day went by without a plan: dated for an earlier day and never
// placed into it, left in the plan of a day older than the carry-over window
// or of a day the user has closed, turned down or gone quiet in carry-over,
// or with a deadline long gone. Carry-over does not offer them again and
// today's candidates do not show them; they wait on one list until the user
// gives each a new day, adds it to today, parks it or lets it go. Nothing
// here re-dates a task.
//
// Everything is a pure function of its arguments except `fetch`, which reads
// inside the caller's database read and passes its errors on.
namespace PastItsDay {

inline const QString title = QStringLiteral("Past its day");
// The look-back, in days, that every caller passes as `lookbackDays`.
inline constexpr int recentDays = 7;
// The most tasks the assistant's block lists one by one.
inline constexpr int contextLimit = 10;

// The bounds of one fetch, in the caller's calendar.
struct Window {
    QDateTime todayStart;  // start of the active day
    QDateTime todayEnd;    // start of the day after it
    QDateTime carryStart;  // start of the carry-over window
    QDateTime dueSince;    // start of the deadline window of today's candidates
    QString dayString;     // the active day's day string
    std::optional<QDateTime> closedEnd;  // start of the day after the last closed day

    friend bool operator==(const Window&, const Window&) = default;
};

// The window for the active day. A last closed day that is not the day
// string of a real day counts as none; calendar arithmetic that fails falls
// back to fixed seconds (today's end, the deadline window) or collapses the
// carry window onto today.
Window window(const QDateTime& activeDay, const std::optional<QString>& lastClosedDate, int lookbackDays,
    const Calendar& calendar);

// One day of the list, identified by its day string.
struct DayGroup {
    QString day;
    QDateTime date;  // start of the day
    QString title;
    std::vector<WendrilTask> tasks;  // in list order

    const QString& id() const { return day; }
    friend bool operator==(const DayGroup&, const DayGroup&) = default;
};

// What the user can do with a task on the list, in the order offered.
enum class Action { NewDay, Today, Someday, LetGo };

namespace Actions {

inline constexpr std::array<Action, 4> allCases = {Action::NewDay, Action::Today, Action::Someday, Action::LetGo};

QString label(Action action);     // "New day", "Today", "Someday", "Let go"
QString keyLabel(Action action);  // "S", "T", "O", "X"
// "Pick a new day (S)", ...; Today's names its chord too, in the key caps
// the caller's shortcut table writes ("Add to Today (T or Ctrl+↑)").
QString help(Action action, const QString& todayChord);
// The action of a typed key: exactly one of s, t, o or x in either case.
std::optional<Action> forKey(const QString& key);

}  // namespace Actions

// The tasks past their day for the active day, in list order. Throws the
// database's errors; no partial list.
std::vector<WendrilTask> fetch(Database& db, const QDateTime& activeDay, const std::optional<QString>& lastClosedDate,
    int lookbackDays, const Calendar& calendar);

// How many tasks `fetch` lists, and how many of them `recent` keeps, read
// without reading the tasks themselves (the first screen shows only these).
struct Counts {
    int total = 0;
    int recent = 0;

    friend bool operator==(const Counts&, const Counts&) = default;
};

// The counts of `fetch`'s list for the same arguments, `lookbackDays` also
// being the look-back of `recent`. Throws the database's errors.
Counts count(Database& db, const QDateTime& activeDay, const std::optional<QString>& lastClosedDate,
    int lookbackDays, const Calendar& calendar);

// The earlier of the plan day and the deadline, whichever are set.
std::optional<QDateTime> passedDay(const WendrilTask& task);

// The tasks whose passed day lies in the look-back window, in input order.
std::vector<WendrilTask> recent(
    const std::vector<WendrilTask>& tasks, const QDateTime& activeDay, int lookbackDays, const Calendar& calendar);

// List order: newest day first; within a day the earlier passed time, then
// the older task, then the smaller id. Tasks without a passed day come last.
std::vector<WendrilTask> sorted(std::vector<WendrilTask> tasks, const Calendar& calendar);

// The tasks by day of their passed day, newest day first, each in list
// order. Tasks without a passed day are left out.
std::vector<DayGroup> groups(const std::vector<WendrilTask>& tasks, const QDateTime& activeDay, const Calendar& calendar);

// "Yesterday", a weekday name for two to six days back, else a date.
QString dayTitle(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar);

struct Split {
    std::vector<WendrilTask> pastItsDay;  // in list order
    std::vector<WendrilTask> rest;        // in input order
};

// Takes the tasks named in `pastItsDay` out of a list, so that a column can
// show them first.
Split split(const std::vector<WendrilTask>& tasks, const QSet<QString>& pastItsDay, const Calendar& calendar);
std::vector<WendrilTask> floatingFirst(
    const std::vector<WendrilTask>& tasks, const QSet<QString>& pastItsDay, const Calendar& calendar);

QString summary(int count);
// Absent below 1.
std::optional<QString> countLine(int count);
QString receipt(Action action, int count);

// What the assistant is told about the list: a summary line, up to `limit`
// tasks one by one, and a line for the rest. Empty for no tasks.
QString contextBlock(
    const std::vector<WendrilTask>& tasks, const QDateTime& activeDay, int limit, const Calendar& calendar);

}  // namespace PastItsDay

}  // namespace wendril
