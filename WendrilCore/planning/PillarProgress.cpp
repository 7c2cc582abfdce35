/*
 * Turns a pillar's share and its task counts into a row of dots. `week` fixes the span, `counts`
 * tallies the pillar's tasks within it using `isInPillar`, and `compute` scales those tallies
 * against a target and picks each dot's state. Nothing is stored between the calls, so the caller
 * carries each result to the next.
 */
#include "planning/PillarProgress.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wendril {

namespace {

// Rounds up, at least `lowest`; absent when the value does not fit an int.
std::optional<int> roundedUp(double value, int lowest)
{
    const double up = std::ceil(value);
    // This test has to come before the cast, since converting a double outside the range of int is
    // undefined behaviour.
    if (!std::isfinite(up) || up > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return up < double(lowest) ? lowest : int(up);
}

}  // namespace

std::optional<PillarProgress> PillarProgress::compute(
    double percentage, double maxPercentage, int planned, int done, int tasksPerWeek)
{
    // `!(x > 0)` also refuses NaN.
    if (!(percentage > 0) || !(maxPercentage > 0) || !std::isfinite(percentage) || !std::isfinite(maxPercentage))
        return std::nullopt;

    // Multiply before dividing: 20 * 35 / 100 is exactly 7, while 0.2 * 35
    // lands just above 7 and would round up to 8.
    const std::optional<int> target = roundedUp(percentage * double(tasksPerWeek) / 100.0, 1);
    // The share is relative to the largest pillar: 20 against a largest of 40 gives 20 * 5 / 40 =
    // 2.5, so 3 dots.
    const std::optional<int> dotCount = roundedUp(percentage * double(maxDots) / maxPercentage, 1);
    if (!target || !dotCount)
        return std::nullopt;

    PillarProgress progress;
    progress.target = *target;
    progress.planned = std::max(0, planned);
    progress.done = std::max(0, done);

    // The cap matters when `percentage` exceeds `maxPercentage`, which would otherwise give more
    // than `maxDots`.
    const int count = std::min(*dotCount, maxDots);
    const double perDot = double(progress.target) / double(count);
    // Added as doubles because the sum of two large ints could overflow.
    const double doneOrPlanned = double(progress.done) + double(progress.planned);
    for (int i = 0; i < count; ++i) {
        // A dot fills once half of its share is reached.
        const double threshold = (double(i) + 0.5) * perDot;
        // Thresholds rise from left to right, so done dots come before planned ones and empty ones
        // last. With target 7 and 3 dots they are about 1.17, 3.5 and 5.83: 2 done and 2 planned
        // give done, planned, empty.
        if (double(progress.done) >= threshold)
            progress.dots.push_back(PillarDotState::Done);
        else if (doneOrPlanned >= threshold)
            progress.dots.push_back(PillarDotState::Planned);
        else
            progress.dots.push_back(PillarDotState::Empty);
    }
    return progress;
}

PillarProgress::Week PillarProgress::week(const QDateTime& containing, const Calendar& calendar)
{
    const Calendar mondayFirst = calendar.withFirstWeekday(Qt::Monday);
    const QDate monday = mondayFirst.startOfWeek(mondayFirst.day(containing));
    const QDate nextMonday = monday.isValid() ? monday.addDays(7) : QDate();
    if (nextMonday.isValid()) {
        const QDateTime start = mondayFirst.startOfDay(monday);
        const QDateTime end = mondayFirst.startOfDay(nextMonday);
        if (start.isValid() && end.isValid())
            return {start, end};
    }
    const QDateTime dayStart = calendar.startOfDay(containing);
    return {dayStart, dayStart.addSecs(7 * 86400)};
}

bool PillarProgress::isInPillar(const WendrilTask& task, const QString& folderId, const QSet<QString>& projectIds)
{
    if (!task.parentableId)
        return false;
    if (task.parentableType == QStringLiteral("Folder"))
        return *task.parentableId == folderId;
    if (task.parentableType == QStringLiteral("Project"))
        return projectIds.contains(*task.parentableId);
    return false;
}

PillarProgress::Counts PillarProgress::counts(
    const std::vector<WendrilTask>& tasks, const QString& folderId, const QSet<QString>& projectIds, const Week& week)
{
    Counts counts;
    for (const WendrilTask& task : tasks) {
        if (task.trashedAt || task.canceled || !isInPillar(task, folderId, projectIds))
            continue;
        if (task.completed) {
            // A completed task is judged by its completion time alone, whatever day it was planned
            // for; without that time it counts as neither done nor planned.
            if (task.completedAt && week.contains(*task.completedAt))
                ++counts.done;
        } else if (task.pinnedType && task.plannedAt && week.contains(*task.plannedAt)) {
            ++counts.planned;
        }
    }
    return counts;
}

}  // namespace wendril
