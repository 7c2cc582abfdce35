#pragma once

#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// Tasks planned into a section of an earlier, still unresolved day come back
// on the active day as carry ghosts: pending "carry_over" rows of
// "task_suggestion", one per task, dated the active day. This namespace owns
// their life on the engine's side: it writes them, supersedes those whose
// task has moved on, expires those whose day has passed, and words their
// reasons. It also supersedes stale morning-brief ghosts, first handing the
// goal of a pick the user pinned to its task.
//
// Every operation runs inside the caller's read or write, opens no
// transaction and throws the database's errors. Days are local calendar days
// of the given calendar, compared as "yyyy-MM-dd" texts.
namespace CarryOverEngine {

inline constexpr int defaultLookbackDays = 7;

// The reasons and phrases shown with carried tasks.
namespace Texts {
inline const QString plannedYesterday = QStringLiteral("Planned yesterday");
inline const QString planned = QStringLiteral("Planned ");
inline const QString last = QStringLiteral("last ");
inline const QString fromYesterday = QStringLiteral("from yesterday");
inline const QString fromThePast = QStringLiteral("from the past ");
inline const QString days = QStringLiteral(" days");
inline const QString from = QStringLiteral("from ");
}  // namespace Texts

// SQL conditions over a suggestion `ts` left-joined to its task `t`, each
// with one placeholder for the start of the active day.
// A pending carry ghost whose task is gone, closed, trashed, in Someday,
// unpinned, unplanned, brought to the active day or later, or waiting.
const QString& staleGhostPredicate();
// A pending brief ghost whose task is gone, closed, trashed, in Someday,
// pinned on the active day or later (the pick was taken), or waiting.
const QString& staleBriefGhostPredicate();

// Supersedes stale ghosts, then writes a pending ghost for every open planned
// task of the unresolved earlier days that is neither declined before,
// already pending for the active day, nor gone quiet. The number written.
int syncSuggestions(Database& db, const QDateTime& activeDay, const std::optional<QString>& lastClosedDate,
    const QDateTime& now, int lookbackDays, const Calendar& calendar);

// Marks stale carry and brief ghosts superseded at `now`; the number of rows.
int reconcile(Database& db, const QDateTime& activeDay, const QDateTime& now, const Calendar& calendar);

// Whether `reconcile` would change anything.
bool needsReconcile(Database& db, const QDateTime& activeDay, const Calendar& calendar);

// Marks pending carry ghosts dated before the active day expired at `now`;
// the number of rows.
int expireStale(Database& db, const QDateTime& activeDay, const QDateTime& now, const Calendar& calendar);

// The open planned tasks (not notes, not waiting) of the unresolved days
// among the `lookbackDays` days before the active day, newest day first.
// A failed day does not stop the walk; its error is thrown after it.
std::vector<WendrilTask> computeCandidates(Database& db, const QDateTime& activeDay,
    const std::optional<QString>& lastClosedDate, int lookbackDays, const Calendar& calendar);

// How many of the day's open planned tasks have a carry ghost the user
// accepted or declined (dated the active day, when one is given).
int resolvedCarrySuggestionCount(const QDateTime& day, const std::optional<QDateTime>& activeDay, Database& db,
    const Calendar& calendar);

// "Planned yesterday", "Planned Tuesday" or "Planned last Tuesday".
QString carryReason(const QDateTime& plannedDay, const QDateTime& activeDay, const Calendar& calendar);

// "from yesterday", "from Tuesday", "from last Tuesday" or "from the past 3 days".
QString sourcePhrase(const std::vector<QDateTime>& plannedDays, const QDateTime& activeDay, const Calendar& calendar);

// Gives the goal of each pending brief ghost to its task when the user
// pinned the pick on or after the active day and the task serves no goal.
void linkGoalsOfPinnedBriefPicks(Database& db, const QDateTime& activeDayStart);

// Logs every ghost the predicate is about to supersede; a failed lookup only
// drops these lines.
void logSupersessions(
    Database& db, const QString& predicate, const QString& kind, const QDateTime& activeDayStart);

}  // namespace CarryOverEngine

}  // namespace wendril
