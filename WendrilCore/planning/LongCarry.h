#pragma once

#include "models/ScheduleChangeDetails.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "planning/CarryOverAction.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <set>
#include <vector>

namespace wendril {

class Database;

// How long a task has been carried over from day to day without the user
// dealing with it. The carry-over engine offers yesterday's leftovers again
// each active day as "carry_over" suggestions, and the morning brief may
// offer them too; counting those offers back from a day, stopping at a day
// the task was not offered or at the last time the user really touched it,
// gives the task's carry count. Three days or more is a long carry, which the
// day page flags and the assistant mentions; a long carry whose newest offer
// the user let lapse has gone quiet, and the engine stops offering it.
//
// Nothing here keeps state or reads a clock: every moment comes from the
// stored rows. The database reads run inside the caller's read or write
// access and throw the database's errors; no partial answer is returned.
// Days are "yyyy-MM-dd" strings, compared as text (which orders them by
// date), reckoned in the calendar given.
namespace LongCarry {

// One activity_log event as the carry rules read it.
struct Activity {
    QString action;
    std::optional<QString> details;  // the row's JSON details text, as stored
    QDateTime timestamp;

    friend bool operator==(const Activity&, const Activity&) = default;
};

// Ordered, so that runs can be walked back from a day.
using DaySet = std::set<QString>;

// Everything the carry rules know of one task. Built for one computation and
// never stored.
struct History {
    std::vector<TaskSuggestion> carryRows;  // its "carry_over" rows with a day, any status, in query order
    DaySet offeredDays;                     // the days it was offered (carried, or a brief that counts)
    std::optional<QDateTime> lastTouchedAt;  // its latest activity of any kind
    std::optional<QString> resetDay;         // active day of its latest activity that is not a carry-forward
    std::optional<QString> plannedDay;       // calendar day of its current planned_at

    friend bool operator==(const History&, const History&) = default;
};

// Suggestion id (not task id) to carry count.
using CarryCounts = QHash<QString, int>;

// The count from which a carry is long; also the run that closes a carry
// when its newest offer expires, and the run that makes a task quiet.
inline constexpr int threshold = 3;

// The action logged when a task was moved within its day list; like a pin, it
// only keeps the task where it was unless it records another day.
inline const QString reorderedAction = QStringLiteral("reordered");

// What the user sees. Labels and summaries are built from these pieces only.
namespace Texts {
inline const QString carriedLabelPrefix = QStringLiteral("Carried ");  // "Carried 4 days"
inline const QString daysSuffix = QStringLiteral(" days");
inline const QString summaryCarried = QStringLiteral(" carried ");  // "2 carried 3+ days"
inline const QString daysOrMoreSuffix = QStringLiteral("+ days");
inline const QString answerToday = QStringLiteral("Today");
inline const QString answerThisEvening = QStringLiteral("This evening");
inline const QString answerSomeday = QStringLiteral("Someday");
inline const QString answerDone = QStringLiteral("Done");
inline const QString answerDrop = QStringLiteral("Let go");
}  // namespace Texts

// ---- Histories -------------------------------------------------------------

// The stored tasks among `ids`, by id; ids without a row are left out.
QHash<QString, WendrilTask> tasksById(const QStringList& ids, Database& db);

// One history for every id in `refs`, from the task's "carry_over" and
// "brief" suggestion rows and its activity log, in one suggestion query and
// one activity statement whatever the number of ids. `tasks` gives each
// task's current plan day; an id missing there still gets a history.
QHash<QString, History> histories(const QStringList& refs, const QHash<QString, WendrilTask>& tasks, Database& db,
    const Calendar& calendar);

// One task's history from its rows. Brief rows on a carry day add nothing;
// other brief rows count only where `briefOffers` says so.
History history(const std::vector<TaskSuggestion>& carryRows, const std::vector<TaskSuggestion>& briefRows,
    const std::vector<Activity>& activity, const std::optional<QDateTime>& currentPlannedAt, const Calendar& calendar);

// The plan day the task had at `moment`, rebuilt from the plan changes its
// activity recorded and its current planned_at.
RecordedScheduleValue plannedValue(const QDateTime& moment, const std::optional<QDateTime>& current,
    const std::vector<Activity>& activity);

// Whether the event only kept the task on the day it happened on (a pin or
// reorder recording no other day, or a schedule onto that same active day):
// such an event does not count as the user dealing with the task.
bool isCarryForward(const Activity& event, const Calendar& calendar);

// Whether a brief suggestion for `briefDay` offered a carried task: at the
// moment it was made, the task was planned for an earlier day.
bool briefOffers(const QString& briefDay, const QDateTime& briefCreatedAt,
    const std::optional<QDateTime>& currentPlannedAt, const std::vector<Activity>& activity,
    const Calendar& calendar);

// ---- Counts and quiet tasks ------------------------------------------------

// The days on which any carry-over suggestion exists, for any task and of any
// status: the days the engine ran. Such a day without an offer of a task
// breaks its run; a day the engine did not run does not.
DaySet activeDays(Database& db);

// The carry count of each "carry_over" row (with a task id and a day) whose
// task still exists, keyed by suggestion id; with `openOnly`, rows of tasks
// that are not open are left out. A later row with the same id wins.
CarryCounts carryCounts(const std::vector<TaskSuggestion>& rows, Database& db, const Calendar& calendar, bool openOnly);

// The long carries (count of at least `threshold`) among the rows of open
// tasks.
CarryCounts carriedDays(const std::vector<TaskSuggestion>& rows, Database& db, const Calendar& calendar);

// The ids among `ids` whose carry has gone quiet, whether or not the task is
// still open.
QSet<QString> quietRefs(const QStringList& ids, Database& db, const Calendar& calendar);

// The rows that are not long carries, in their order.
std::vector<TaskSuggestion> dismissEligible(const std::vector<TaskSuggestion>& rows, const CarryCounts& carriedDays);

// Not completed, canceled, a note, archived or trashed; someday tasks are open.
bool isOpen(const WendrilTask& task);

// Days in a row, counted back from `endingAt`, on which the task was offered;
// an active day without an offer ends the run, and so does `resetDay`
// (itself not counted). 0 when `endingAt` is not an offered day after
// `resetDay`.
int runLength(const DaySet& offeredDays, const DaySet& activeDays, const QString& endingAt,
    const std::optional<QString>& resetDay);

// The day after which the history's runs are counted: its reset day, moved
// on to the day of each expired offer that closed a run of `threshold` days
// or more. The newest offer closes its run only once its quiet has ended.
std::optional<QString> resetBoundary(const History& history, const DaySet& activeDays);

// Whether the newest offer expired unanswered at the end of a long run and
// the task has since been neither planned for that day or later nor touched.
bool hasGoneQuiet(const History& history, const DaySet& activeDays);

// Whether the quiet after `row` has ended: it has no day, the task is planned
// for its day or later, or the task was touched after the row expired.
bool isQuietEnded(const TaskSuggestion& row, const History& history);

// Carry rows by day, then by creation time.
bool isOlder(const TaskSuggestion& a, const TaskSuggestion& b);

// ---- Texts and answers -----------------------------------------------------

// "Carried 4 days". No singular: 1 also says " days".
QString label(int days);

// The choices offered for a long carry, in order.
constexpr std::array<CarryOverAction, 3> answers()
{
    return {CarryOverAction::BringToday, CarryOverAction::Someday, CarryOverAction::Drop};
}

// `answers()`, without Drop when the task may not be dropped.
std::vector<CarryOverAction> answers(bool canDrop);

QString answerLabel(CarryOverAction action);

// "1 carried 4 days", or "2 carried 3+ days" when the counts differ; absent
// for no long carries.
std::optional<QString> waitingSummary(const CarryCounts& carriedDays);

}  // namespace LongCarry

}  // namespace wendril
