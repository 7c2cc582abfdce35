#pragma once

#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "sql/SqlValue.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {

class Database;

// A task carried over from an earlier day that waits to be placed on the
// active day, as the morning ritual tells the model about it.
struct CarryLeftover {
    QString taskId;                     // the row's task; the row's own id when it names none
    QString title;                      // the task's current title, else the row's
    std::optional<QString> section;     // "Big 3", "Other" or "Evening"
    std::optional<QString> plannedDay;  // "yyyy-MM-dd"
    std::optional<int> carriedDays;     // long carries only (3 days or more)

    friend bool operator==(const CarryLeftover&, const CarryLeftover&) = default;
};

// Yesterday's leftovers: the pending "carry_over" suggestions of the active
// day. The Today page's carry-over list, the nudge-chip counts and the
// brief's carry-over items read the same rows in the same order through
// `pendingRows`.
namespace CarryLeftovers {

// A read of suggestion rows, not yet run.
struct RowsRequest {
    QString tail;  // WHERE ... ORDER BY ..., to follow "FROM task_suggestion"
    Arguments arguments;

    // Runs in the caller's read or write; throws the database's errors.
    std::vector<TaskSuggestion> fetchAll(Database& db) const;
};

// The day's pending carry-over rows, oldest first, then by row id.
RowsRequest pendingRows(const QString& dayString);
// The pending carry-over rows of one task, whatever their day, oldest first,
// then by rowid.
RowsRequest pendingRowsOfTask(const QString& taskId);

// The leftovers of the active day, one per pending row, in the rows' order.
// Runs in the caller's read; throws the database's errors.
std::vector<CarryLeftover> fetch(Database& db, const QDateTime& activeDay, const Calendar& calendar);

// One leftover per row. `tasks` by task id; `carriedDays` by suggestion row
// id. A row whose task is gone keeps its own title and no facts. Pure.
std::vector<CarryLeftover> items(const std::vector<TaskSuggestion>& rows, const QHash<QString, WendrilTask>& tasks,
    const QHash<QString, int>& carriedDays, const Calendar& calendar);

// "Big 3", "Other" or "Evening" for a pinned type 0, 1 or 2; otherwise none.
std::optional<QString> sectionName(std::optional<qint64> pinnedType);

// - "Title" (Evening, planned 2025-03-03, carried 4 days, id: T1)
QString line(const CarryLeftover& leftover);

// A header line and one line per leftover; empty for none.
QString formattedBlock(const std::vector<CarryLeftover>& leftovers);

// The ids of the rows (not of their tasks) whose task may not be cancelled
// here because its app refuses it (`TaskHome`'s answer for cancel), so the
// Today page offers no drop for them. Rows without a task id, or whose task
// is not among `tasks`, are never in it. Pure.
QSet<QString> dropRefusedIds(const std::vector<TaskSuggestion>& rows, const std::vector<WendrilTask>& tasks);
// The same with the refusal rule given.
QSet<QString> dropRefusedIds(const std::vector<TaskSuggestion>& rows, const std::vector<WendrilTask>& tasks,
    const std::function<bool(const WendrilTask&)>& refusesCancel);

}  // namespace CarryLeftovers

}  // namespace wendril
