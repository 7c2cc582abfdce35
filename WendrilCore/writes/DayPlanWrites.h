#pragma once

#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "platform/Calendar.h"
#include "writes/WriteError.h"
#include "writes/WriteOrigin.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace wendril {

class Database;

// The writes that put tasks onto a day's plan (a plan day, and optionally a
// section with an order inside it) and take them off again. They only move a
// task within the plan, so they ask no task home and run no follow-up hooks;
// otherwise they save like every task write: marked for sync, out of sync
// quarantine, changed columns only, one history row. Each runs inside the
// caller's write transaction and never commits or rolls back by itself.
namespace DayPlanWrites {

// The one error these writes throw by themselves is `taskNotFound`.
using WriteError = wendril::WriteError;

// The day as the half-open range [start, end).
struct DayWindow {
    QDateTime start;
    QDateTime end;
    friend bool operator==(const DayWindow&, const DayWindow&) = default;
};

// Why a write left a task alone: neither kind of task belongs in a plan.
enum class Skip { note, finished };

inline const QString noteSkipReason = QStringLiteral("A note has no day or place in the plan.");
inline const QString finishedSkipReason = QStringLiteral("The task is done or let go.");

QString rawValue(Skip skip);  // "note" or "finished"
QString reason(Skip skip);

using TaskPair = std::pair<WendrilTask, WendrilTask>;

// What a write did. `before` is the row as read, `after` the row as saved
// (equal to `before` when nothing was written).
struct Change {
    WendrilTask before;
    WendrilTask after;
    bool changed = false;
    // The section a `place` put the task into (or found it in); none for the
    // other writes.
    std::optional<DayPageSection> section;
    // The Big 3 was full and the task went to Other instead.
    bool overflowed = false;
    // The section's other rows whose order numbers were rewritten to make
    // room, in section order.
    std::vector<TaskPair> renumbered;
    std::optional<Skip> skipped;

    // For the undo history: the renumbered rows first, the task itself last,
    // so undoing them in reverse restores the task before its neighbours.
    std::vector<TaskPair> undoPairs() const;
};

// The day that contains `day` in the calendar.
DayWindow dayWindow(const QDateTime& day, const Calendar& calendar);

// The task's section on that day; none when it is planned on another day,
// on no day, or in no known section.
std::optional<DayPageSection> placement(const WendrilTask& task, const QDateTime& day, const Calendar& calendar);

// A tool's section name: "big3" and "evening" exactly, anything else Other.
DayPageSection section(const std::optional<QString>& name);

// The number of distinct ids among `ids` that some pair belongs to.
int changedTaskCount(const std::vector<TaskPair>& pairs, const QStringList& ids);

// Plans the task for the day, without a section (a task already planned on
// that day keeps its section); takes it out of Someday.
Change nominate(
    Database& db, const QString& id, const QDateTime& day, const WriteOrigin& origin, const Calendar& calendar);

// What taking a task off the plan does to its Someday flag.
enum class SomedayFlag { keep, clear };

// Takes the task off the plan; `SomedayFlag::clear` also takes it out of
// Someday.
Change unplan(Database& db, const QString& id, SomedayFlag someday, const WriteOrigin& origin);

// Pins the task into `section` of the day at `index` among the section's
// rows as the day plan lists them (finished rows counted; none for the end).
// A task that would make a fourth open Big 3 task goes to Other at
// `overflowIndex` instead.
Change place(Database& db, const QString& id, DayPageSection section, const QDateTime& day,
    std::optional<int> index, int overflowIndex, const WriteOrigin& origin, const std::optional<QString>& source,
    const Calendar& calendar);

// Places the tasks one after another, in the order given, in front of the
// first row at or after `index` that is not one of them (at the end without
// an index). Ids of no task are left out of the result; the tasks that
// overflow a full Big 3 land at the top of Other in the order given.
std::vector<Change> placeAll(Database& db, const QStringList& ids, DayPageSection section, const QDateTime& day,
    std::optional<int> index, const WriteOrigin& origin, const std::optional<QString>& source,
    const Calendar& calendar);

// Takes the task out of its section; it stays planned for its day.
Change unplace(Database& db, const QString& id, const WriteOrigin& origin);

// The task ids a drop carries that name tasks outside the trash, each once,
// in payload order.
QStringList droppedTaskIds(Database& db, const QStringList& payloadTexts);
// The first of them, if any.
std::optional<QString> droppedTaskId(Database& db, const QStringList& payloadTexts);

// Pulled rows and the plan.
//
// The section a repeating task's next occurrence takes after one in
// `pinnedType`: Big 3 and Other give Other (a new occurrence has not earned
// a Big 3 place), Evening stays Evening, anything else none.
std::optional<DayPageSection> seriesSection(std::optional<qint64> pinnedType);

// A pulled row that moved to another plan day but still carries the pin of
// its old day (the pin time unchanged) has a stale section. Returns the row
// to store instead, without the stale section and marked for the push, or
// none when the pulled row can be stored as it came. A same-row repeat of a
// connected service keeps its place but leaves the Big 3 for Other.
std::optional<WendrilTask> settlingPull(const WendrilTask& local, const WendrilTask& incoming, const Calendar& calendar);

// After a pull inserted the rows `newIds`: a new occurrence of a repeating
// TickTick task takes the section and order of the completed occurrence that
// spawned it (Big 3 becoming Other), pinned at `now`. Returns the ids placed,
// in id order. Writes no history rows.
QStringList placeSpawnedOccurrences(Database& db, const QSet<QString>& newIds, const QDateTime& now);

// The steps of `settlingPull`, open for tests.
// Whether the two plan days are one day; a pulled plan day at exactly 00:00
// UTC is a date without time and is compared by its UTC date.
bool isPulledSameDay(
    const std::optional<QDateTime>& local, const std::optional<QDateTime>& incoming, const Calendar& calendar);
// Whether two pin times are one pin: less than a second apart, or both none.
bool isSamePinStamp(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);
// Whether the connected service repeats the task on its own row.
bool repeatsOnSameRow(const WendrilTask& task);

}  // namespace DayPlanWrites

}  // namespace wendril
