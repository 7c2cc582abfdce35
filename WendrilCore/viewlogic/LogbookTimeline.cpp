/*
 * Reads finished tasks in a growing window and sorts them into dated groups. The query's order and
 * finishedAt choose a task's time by the same rule, and groups relies on that: it keeps groups in
 * the order their first task appears, so input that is newest first gives groups that are newest
 * first. A separate check decides whether a restored task keeps its plan day.
 */
#include "viewlogic/LogbookTimeline.h"

#include <QHash>

namespace wendril {

namespace LogbookWindow {

TaskRequest request()
{
    TaskRequest request;
    request.conditions = {QStringLiteral("(completed = 1 OR canceled = 1 OR archived = 1)"),
        QStringLiteral("trashed_at IS NULL")};
    // The COALESCE order must match finishedAt, or tasks would be listed by one time and grouped
    // by another. The id settles equal times, so rows do not swap places between reads.
    request.ordering = QStringLiteral("COALESCE(completed_at, canceled_at, archived_at, created_at) DESC, id ASC");
    return request;
}

Page fetch(Database& db, int limit)
{
    const int window = std::max(limit, 0);
    Page page;
    // Reads one row more than asked, only to learn whether more exist: a limit of 200 reads up to
    // 201 and drops the last. A negative limit counts as 0.
    page.tasks = request().fetchAll(db, window + 1);
    page.hasMore = int(page.tasks.size()) > window;
    if (page.hasMore)
        page.tasks.resize(size_t(window));
    return page;
}

int next(int limit)
{
    // The window grows from the top, 200 to 400, so fetch reads the earlier rows again instead of
    // continuing after them.
    return limit + pageSize;
}

}  // namespace LogbookWindow

namespace LogbookTimeline {

QDateTime finishedAt(const WendrilTask& task)
{
    if (task.completedAt)
        return *task.completedAt;
    if (task.canceledAt)
        return *task.canceledAt;
    if (task.archivedAt)
        return *task.archivedAt;
    return task.createdAt;
}

namespace {

struct Label {
    QString text;
    bool isDay = false;
};

// `today` must be the start of the current day, since whole days are counted back from it. A count
// the calendar cannot give is treated as today.
Label labelFor(const QDateTime& finished, const QDateTime& today, const QDateTime& now, const Calendar& calendar)
{
    const QDateTime dayStart = calendar.startOfDay(finished);
    const std::optional<int> back = calendar.daysBetween(dayStart, today);
    const QString dayOfMonth = QString::number(calendar.day(finished).day());
    if (!back || *back == 0)
        return {QStringLiteral("Today"), true};
    if (*back == 1)
        return {QStringLiteral("Yesterday ") + dayOfMonth, true};
    // Reaches seven days back, which is today's weekday again; the day of the month tells the two
    // apart.
    if (*back < 8)
        return {calendar.format(finished, QStringLiteral("dddd")) + QLatin1Char(' ') + dayOfMonth, true};

    const QDate day = calendar.day(finished);
    const QDate current = calendar.day(now);
    const QString monthName = calendar.format(finished, QStringLiteral("MMMM"));
    if (day.year() == current.year() && day.month() == current.month()) {
        // The span ends eight days back, just before the days that have their own label. On March
        // 20 those are March 13 to 20, so the rest is "March 1-12".
        const std::optional<QDateTime> spanEnd = calendar.startOfDayAfter(today, -8);
        const int endDay = spanEnd ? calendar.day(*spanEnd).day() : 1;
        return {monthName + QStringLiteral(" 1-") + QString::number(endDay), false};
    }
    if (day.year() == current.year())
        return {monthName, false};
    return {QString::number(day.year()), false};
}

}  // namespace

std::vector<Group> groups(const std::vector<WendrilTask>& tasks, const QDateTime& now, const Calendar& calendar)
{
    const QDateTime today = calendar.startOfDay(now);
    std::vector<Group> result;
    // Holds positions in `result` rather than pointers, which would go stale when the vector
    // grows.
    QHash<QString, size_t> indexByLabel;
    for (const WendrilTask& task : tasks) {
        const Label label = labelFor(finishedAt(task), today, now, calendar);
        const auto found = indexByLabel.constFind(label.text);
        if (found != indexByLabel.constEnd()) {
            result[*found].tasks.push_back(task);
            continue;
        }
        indexByLabel.insert(label.text, result.size());
        result.push_back(Group{label.text, label.isDay, {task}});
    }
    return result;
}

}  // namespace LogbookTimeline

namespace LogbookRestore {

bool clearsPlan(const WendrilTask& task, const QDateTime& activeDay, const Calendar& calendar)
{
    // A plan time exactly at the start of the active day is kept, as is any later one. A task
    // without a plan has nothing to clear.
    return task.plannedAt && *task.plannedAt < calendar.startOfDay(activeDay);
}

}  // namespace LogbookRestore

}  // namespace wendril
