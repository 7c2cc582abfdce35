#pragma once

#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "sql/Database.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// An SQL condition over the columns of "task" with the values it binds, in
// the order of its placeholders.
struct TaskPredicate {
    QString sql;
    Arguments arguments;
};

// A request of whole task rows, not yet run: conditions joined by AND and an
// order. Callers fetch it, count it, or observe `fetchAll` for live updates.
// Each narrowing step returns a new request.
struct TaskRequest {
    QStringList conditions;
    Arguments arguments;
    QString ordering;
    Arguments orderingArguments;  // values bound by placeholders in `ordering`

    TaskRequest filtered(const TaskPredicate& predicate) const;
    TaskRequest filtered(const QString& rawCondition) const { return filtered(TaskPredicate{rawCondition, {}}); }

    // The full WHERE ... ORDER BY ... tail, for callers that select their own
    // columns.
    QString tail(std::optional<int> limit = std::nullopt) const;
    Arguments allArguments() const;

    std::vector<WendrilTask> fetchAll(Database& db, std::optional<int> limit = std::nullopt) const;
    qint64 fetchCount(Database& db) const;
};

// The start of a calendar day and the start of the next one: a day is the
// half-open range [start, end).
struct DayBounds {
    QDateTime start;
    QDateTime end;
};

// The fixed task requests of the day, Inbox, Upcoming and backlog pages and
// the SQL fragments they share. Instants are compared as the stored UTC
// timestamp text, which sorts chronologically.
namespace TaskRequests {

// The calendar day that contains `moment`, in the calendar's time zone.
DayBounds dayBounds(const QDateTime& moment, const Calendar& calendar);

// Keeps tasks that are not waiting on an open follow-up.
QString excludingWaitingSQL();
// Keeps placed tasks even when waiting, unplaced ones only when not waiting.
QString excludingUnplacedWaitingSQL();

// Without a parent, or filed under a pillar named like the Inbox (deleted
// and not yet pushed pillars included).
TaskPredicate inboxParentablePredicate();
// Open tasks, plus those completed or let go since `todayStart`.
TaskPredicate browsingCompletionPredicate(const QDateTime& todayStart);

TaskRequest pinnedDayRequest(const QDateTime& dayStart, const QDateTime& dayEnd);
TaskRequest todayBadgeRequest(const QDateTime& dayStart, const QDateTime& dayEnd);
TaskRequest upcomingRequest(const QDateTime& from);
TaskRequest inboxRequest(const QDateTime& todayStart);
// Without `now`, staleness goes by the database's clock.
TaskRequest inboxActiveCountRequest(const QDateTime& todayStart, const std::optional<QDateTime>& now = std::nullopt);
// The same rows, for checking a few rows at a time (see InboxCount): each
// row probes its own recent activity.
TaskRequest inboxActiveRowsRequest(const QDateTime& now);
// The rows of `inboxActiveCountRequest(…, now)` in two parts, whose union
// they are: those created or edited recently, and those only recent
// activity keeps, to be read by rowid (`FROM task NOT INDEXED`). Each part
// is read from what narrows it, so no open unplanned task is looked up in
// the recent activity. In no order.
struct InboxActiveParts {
    TaskRequest touched;
    TaskRequest withActivity;
};
InboxActiveParts inboxActiveCountParts(const QDateTime& now);
TaskRequest planBacklogRequest();
// The tasks in the trash, in no set order (the sidebar counts them).
TaskRequest trashRequest();
// Every task planned from `start` up to `end` that is not in the Trash,
// whatever its state or kind (the pickers' day density).
TaskRequest plannedBetweenRequest(const QDateTime& start, const QDateTime& end);
// The tasks of the given ids that exist, each once, in no set order; an
// empty list reads nothing. The ids go in as one bound JSON array, so the
// statement text never changes.
std::vector<WendrilTask> tasksWithIds(Database& db, const QStringList& ids);
// Every task row imported from the service of `integrationType` ("todoist",
// ...), whatever its state, the Trash included (the first day's import count).
qint64 importedTaskCount(Database& db, const QString& integrationType);
// Open tasks planned inside the day but not placed, and with `includeDue`
// also tasks due in the due window that are not placed on this day.
TaskRequest candidatesRequest(
    const QDateTime& dayStart, const QDateTime& dayEnd, bool includeDue, const Calendar& calendar);

inline constexpr int dueWindowDays = 7;
// The start of the calendar day of `dayStart`, `dueWindowDays` days back.
QDateTime dueWindowStart(const QDateTime& dayStart, const Calendar& calendar);

// Where a task without a home is filed.
struct InboxParentable {
    QString id;
    QString type;  // "Folder" or "Project"
    friend bool operator==(const InboxParentable&, const InboxParentable&) = default;
};
// The first pushed Inbox pillar, else the first pushed project, else none.
// Throws database errors.
std::optional<InboxParentable> resolveInboxParentable(Database& db);

}  // namespace TaskRequests

}  // namespace wendril
