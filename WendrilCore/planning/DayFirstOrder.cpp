/*
 * Partitions tasks into three groups and joins them again in a fixed order. `split` picks and
 * sorts the dated group first, then hands only the remaining tasks to `PastItsDay::split`, so no
 * id lands in both. One `ordered` builds on `split`; the other takes a ready dated list and does
 * the same removal by id. `marker` uses the same plan-day test as `split`, so labels and grouping
 * agree.
 */
#include "planning/DayFirstOrder.h"

#include "planning/DatedCandidates.h"
#include "planning/PastItsDay.h"

#include <algorithm>

namespace wendril::DayFirstOrder {

namespace {

// Deadline first (any before none, earlier before later), then the plan time
// (none before any), then the creation time, then the id.
bool datedOrder(const WendrilTask& a, const WendrilTask& b)
{
    if (a.dueAt != b.dueAt) {
        // The deadlines differ here, so at most one is absent, and the task that has one goes
        // first.
        if (!a.dueAt || !b.dueAt)
            return a.dueAt.has_value();
        return *a.dueAt < *b.dueAt;
    }
    if (a.plannedAt != b.plannedAt)
        return a.plannedAt < b.plannedAt;  // an absent optional sorts first
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return a.id < b.id;
}

bool isPlannedOn(const WendrilTask& task, const QDateTime& day, const Calendar& calendar)
{
    if (!task.plannedAt)
        return false;
    const QDate planned = calendar.day(*task.plannedAt);
    // Two invalid dates compare equal, so without the validity check an unusable plan time would
    // match an unusable day.
    return planned.isValid() && planned == calendar.day(day);
}

QSet<QString> idsOf(const std::vector<WendrilTask>& tasks)
{
    QSet<QString> ids;
    ids.reserve(qsizetype(tasks.size()));
    for (const WendrilTask& task : tasks)
        ids.insert(task.id);
    return ids;
}

std::vector<WendrilTask> without(const std::vector<WendrilTask>& tasks, const QSet<QString>& ids)
{
    std::vector<WendrilTask> kept;
    for (const WendrilTask& task : tasks) {
        if (!ids.contains(task.id))
            kept.push_back(task);
    }
    return kept;
}

}  // namespace

Split split(const std::vector<WendrilTask>& tasks, const QDateTime& day, const QSet<QString>& pastItsDay,
    const Calendar& calendar)
{
    Split result;
    for (const WendrilTask& task : tasks) {
        if (isPlannedOn(task, day, calendar))
            result.dated.push_back(task);
    }
    std::stable_sort(result.dated.begin(), result.dated.end(), datedOrder);
    // Dated tasks leave before this split, even when their id is in `pastItsDay`. From A, B, C, D
    // with C planned on the day and B and C past theirs, the groups are C, then B, then A and D.
    PastItsDay::Split parts = PastItsDay::split(without(tasks, idsOf(result.dated)), pastItsDay, calendar);
    result.pastItsDay = std::move(parts.pastItsDay);
    result.rest = std::move(parts.rest);
    return result;
}

std::vector<WendrilTask> ordered(const std::vector<WendrilTask>& tasks, const QDateTime& day,
    const QSet<QString>& pastItsDay, const Calendar& calendar)
{
    Split parts = split(tasks, day, pastItsDay, calendar);
    std::vector<WendrilTask> result = std::move(parts.dated);
    result.insert(result.end(), parts.pastItsDay.begin(), parts.pastItsDay.end());
    result.insert(result.end(), parts.rest.begin(), parts.rest.end());
    return result;
}

std::vector<WendrilTask> ordered(const std::vector<WendrilTask>& dated, const std::vector<WendrilTask>& rest,
    const QSet<QString>& pastItsDay, const Calendar& calendar)
{
    // `dated` is neither sorted nor checked against a day. With `dated` B, A, `rest` A, C, D and D
    // past its day, the result is B, A, D, C.
    const PastItsDay::Split parts = PastItsDay::split(without(rest, idsOf(dated)), pastItsDay, calendar);
    std::vector<WendrilTask> result = dated;
    result.insert(result.end(), parts.pastItsDay.begin(), parts.pastItsDay.end());
    result.insert(result.end(), parts.rest.begin(), parts.rest.end());
    return result;
}

std::optional<QString> marker(
    const WendrilTask& task, const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar)
{
    if (!isPlannedOn(task, day, calendar))
        return std::nullopt;
    // This must come before `dayPhrase`, which would give a weekday name at distance 1. An absent
    // distance does not equal 1 and falls through.
    if (calendar.daysBetween(activeDay, day) == 1)
        return QStringLiteral("tomorrow");
    return DatedCandidates::dayPhrase(calendar.startOfDay(day), activeDay, calendar);
}

}  // namespace wendril::DayFirstOrder
