#pragma once

#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

// One project's tasks inside a backlog column; never empty once built.
struct BacklogProjectGroup {
    Project project;
    std::vector<WendrilTask> tasks;  // in display order

    friend bool operator==(const BacklogProjectGroup&, const BacklogProjectGroup&) = default;
};

// One column under plan mode's grid: the Inbox, or one pillar. It lists what
// could still be planned into the shown day: the tasks filed directly in it,
// then one group per project.
struct BacklogColumn {
    // `folder(id)` for a pillar's column, `inbox()` for the Inbox column.
    struct Kind {
        std::optional<QString> folderId;  // absent for the Inbox

        static Kind folder(QString id) { return Kind{std::move(id)}; }
        static Kind inbox() { return Kind{}; }
        bool isInbox() const { return !folderId.has_value(); }

        friend bool operator==(const Kind&, const Kind&) = default;
    };

    Kind kind;
    QString title;
    std::vector<WendrilTask> folderTasks;            // in display order
    std::vector<BacklogProjectGroup> projectGroups;  // in display order

    // "folder:" and the pillar id, or "inbox".
    QString id() const;
    int taskCount() const;
    bool isEmpty() const { return taskCount() == 0; }
    bool contains(const QString& taskId) const;

    // The id of the first column that holds the task; absent for no task id
    // or when no column holds it.
    static std::optional<QString> idContaining(
        const std::optional<QString>& taskId, const std::vector<BacklogColumn>& columns);

    friend bool operator==(const BacklogColumn&, const BacklogColumn&) = default;
};

inline size_t qHash(const BacklogColumn::Kind& kind, size_t seed = 0)
{
    return qHashMulti(seed, kind.folderId.has_value(), kind.folderId.value_or(QString()));
}

// Builds plan mode's backlog columns from the live pillars, projects and
// backlog tasks. Pure: no database, no clock.
namespace BacklogColumnBuilder {

inline const QString inboxTitle = QStringLiteral("Inbox");

// The Inbox column, then one column per pillar that is not the Inbox, in
// pillar order. `dayStart` is the start of the active day and `shownDay` the
// day plan mode shows (absent: the active day); `dated` are the shown day's
// dated tasks, which lead their lists and skip the candidate test;
// `pastItsDay` are the ids of the active day's past-its-day tasks, which come
// next.
std::vector<BacklogColumn> build(const std::vector<Folder>& folders, const std::vector<Project>& projects,
    const std::vector<WendrilTask>& tasks, const QDateTime& dayStart, const std::optional<QDateTime>& shownDay,
    const std::vector<WendrilTask>& dated, const QSet<QString>& pastItsDay, const Calendar& calendar);

// An open ordinary task with no plan day, planned before the active day
// (placed or not), or unplaced and planned before the shown day. A task on
// the shown day or later, or placed in the plan of the active day or later,
// is already planned. `dayEnd` plays no part; the comparison is of time
// points only.
bool isCandidate(const WendrilTask& task, const QDateTime& dayStart, const QDateTime& dayEnd,
    const std::optional<QDateTime>& shownDayStart);

// The task ids in column order, leaving out the tasks of collapsed project
// groups, for keyboard navigation and range selection.
QStringList visibleTaskIds(const std::vector<BacklogColumn>& columns, const QSet<QString>& collapsedProjectIds);

}  // namespace BacklogColumnBuilder

// Widths of the backlog columns: equal shares of the room when they fit, a
// little more for the column under the pointer, and fixed widths in a
// scrolling row when they do not fit. In points.
namespace ColumnFocusLayout {

inline constexpr double minWidth = 240;
inline constexpr double growFactor = 1.25;

bool fits(int count, double available, double minimum = minWidth);
// `count` widths; a hovered index outside the columns counts as none. Columns
// that do not fit are `minimum` wide and the row scrolls.
std::vector<double> widths(int count, double available, std::optional<int> hoveredIndex, double minimum = minWidth);
// The height left for the columns once a legacy scroll bar under a
// scrolling row is taken off; never negative.
double rowHeight(double available, bool fits, bool legacyScroller, double scrollerThickness);

}  // namespace ColumnFocusLayout

}  // namespace wendril
