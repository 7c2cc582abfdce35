/*
 * Files tasks into groups in one pass over the input, then sorts each group by its own date. The
 * sorts are stable, so tasks with equal times keep their input order.
 */
#include "lists/TaskSections.h"

#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace wendril::lists {

namespace {

bool isOpenAndShown(const WendrilTask& task)
{
    return !task.completed && !task.canceled && !task.archived && !task.trashedAt && !task.someday;
}

QDateTime farPast()
{
    // Stands in for a missing time; it lies before any real date, so such tasks come last in a
    // newest-first order.
    return QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2, QTimeZone::utc());
}

}  // namespace

TaskSections TaskSections::of(const std::vector<WendrilTask>& tasks, const QDateTime& tomorrow,
    const std::function<bool(const WendrilTask&)>& topsTheList)
{
    TaskSections sections;
    for (const WendrilTask& task : tasks) {
        if (isOpenAndShown(task)) {
            // With `tomorrow` at 2 June 00:00, a plan for 1 June 23:59 can be active and one for 2
            // June 00:00 is upcoming. An open task that `topsTheList` turns down joins no group.
            if (task.plannedAt && *task.plannedAt >= tomorrow)
                sections.upcoming.push_back(task);
            else if (topsTheList(task))
                sections.active.push_back(task);
        }
        if (task.someday && !task.completed && !task.canceled)
            sections.someday.push_back(task);
        if (task.completed || task.canceled)
            sections.completed.push_back(task);
    }
    std::stable_sort(sections.active.begin(), sections.active.end(),
        [](const WendrilTask& a, const WendrilTask& b) { return a.createdAt > b.createdAt; });
    // The plan dates are read unchecked, as only tasks that have one were filed here.
    std::stable_sort(sections.upcoming.begin(), sections.upcoming.end(),
        [](const WendrilTask& a, const WendrilTask& b) { return *a.plannedAt < *b.plannedAt; });
    std::stable_sort(sections.someday.begin(), sections.someday.end(), [](const WendrilTask& a, const WendrilTask& b) {
        return a.somedayAt.value_or(farPast()) > b.somedayAt.value_or(farPast());
    });
    const auto finished = [](const WendrilTask& task) {
        // The completion time wins when a task has both times.
        return task.completedAt ? *task.completedAt : task.canceledAt.value_or(farPast());
    };
    std::stable_sort(sections.completed.begin(), sections.completed.end(),
        [&](const WendrilTask& a, const WendrilTask& b) { return finished(a) > finished(b); });
    return sections;
}

}  // namespace wendril::lists
