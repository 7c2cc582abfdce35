/*
 * Collects open tasks whose plan date or deadline has gone by, and supplies their order, day
 * groups, counts and texts. window turns the active day, last closed day and look-back into the
 * bounds the queries use. fetch and count both combine the main request with carried tasks whose
 * offers have gone quiet, so a change to one has to be made in the other. passedDay is the shared
 * measure: sorting, grouping, the recent test and the assistant's text all rest on it.
 */
#include "planning/PastItsDay.h"

#include "days/DayNavigation.h"
#include "planning/LongCarry.h"
#include "planning/PastItsDayRequests.h"
#include "sql/Database.h"
#include "sql/SqlTraits.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace wendril::PastItsDay {

namespace {

// Used only when the calendar cannot give the next day.
constexpr qint64 secondsPerDay = 86400;

// The look-back of the assistant's count, whatever the caller's limit.
constexpr int contextLookbackDays = 7;

// The day a task's passed day falls on; no passed day sorts as the distant
// past (std::nullopt orders before every moment).
struct SortKey {
    std::optional<QDateTime> day;
    std::optional<QDateTime> passed;
};

SortKey sortKey(const WendrilTask& task, const Calendar& calendar)
{
    // A task with neither date gets an empty key and so lands after the dated ones, as sorted puts
    // later days first.
    const std::optional<QDateTime> passed = passedDay(task);
    if (!passed)
        return {};
    return {calendar.startOfDay(*passed), passed};
}

bool isLineBreak(QChar c)
{
    // The newline set: line feed, vertical tab, form feed, carriage return,
    // next line, line and paragraph separators.
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Keeps a title on its own line in contextBlock, where each task is one list line. Each break
// character becomes one space, so a carriage return with line feed leaves two.
QString oneLine(QString text)
{
    for (QChar& c : text) {
        if (isLineBreak(c))
            c = QLatin1Char(' ');
    }
    return text;
}

// Tasks in the plan of a day inside the carry window: carry-over's to offer.
TaskPredicate carriedPredicate(const Window& w)
{
    return TaskPredicate{
        QStringLiteral("pinned_type IS NOT NULL AND planned_at >= ?"),
        {RowTimestamp::format(w.carryStart)},
    };
}

// The carried tasks whose offers have gone quiet and that are not among
// `listed`, in no set order.
std::vector<WendrilTask> quietCarried(Database& db, const Window& w, const QSet<QString>& listed, const Calendar& calendar)
{
    // Starts from the open past-dated tasks, narrows them to those in a day's plan since
    // carryStart, and then keeps the ones LongCarry calls quiet.
    const std::vector<WendrilTask> carried = TaskRequests::openPastDated(w).filtered(carriedPredicate(w)).fetchAll(db);
    std::vector<WendrilTask> candidates;
    QStringList candidateIds;
    for (const WendrilTask& task : carried) {
        // Without this a task that the main request already returned would appear twice in fetch
        // and be counted twice in count.
        if (listed.contains(task.id))
            continue;
        candidates.push_back(task);
        candidateIds << task.id;
    }
    const QSet<QString> quiet = LongCarry::quietRefs(candidateIds, db, calendar);
    std::vector<WendrilTask> kept;
    // Walks the candidates and not the set, because a QSet has no set order and holds only ids.
    for (WendrilTask& task : candidates) {
        if (quiet.contains(task.id))
            kept.push_back(std::move(task));
    }
    return kept;
}

}  // namespace

// Derives all bounds from the start of the active day. With 10 May active and a look-back of 7,
// carryStart is the start of 3 May.
Window window(const QDateTime& activeDay, const std::optional<QString>& lastClosedDate, int lookbackDays,
    const Calendar& calendar)
{
    Window w;
    w.todayStart = calendar.startOfDay(activeDay);
    const std::optional<QDateTime> tomorrow = calendar.addingDays(w.todayStart, 1);
    w.todayEnd = tomorrow ? *tomorrow : w.todayStart.addSecs(secondsPerDay);
    const std::optional<QDateTime> carryStart = calendar.addingDays(w.todayStart, -lookbackDays);
    // If the calendar cannot count back, the carry window shrinks to begin today, so no earlier
    // day falls inside it.
    w.carryStart = carryStart ? *carryStart : w.todayStart;
    w.dueSince = TaskRequests::dueWindowStart(w.todayStart, calendar);
    w.dayString = DayNavigation::dayString(w.todayStart, calendar);
    // closedEnd is one calendar day past the last closed date, so with 9 May closed it falls on 10
    // May. It is not written when there is no such date or the text cannot be read as one.
    if (lastClosedDate) {
        if (const std::optional<QDateTime> closed = DayNavigation::date(*lastClosedDate, calendar))
            w.closedEnd = calendar.addingDays(*closed, 1);
    }
    return w;
}

namespace Actions {

QString label(Action action)
{
    switch (action) {
    case Action::NewDay:
        return QStringLiteral("New day");
    case Action::Today:
        return QStringLiteral("Today");
    case Action::Someday:
        return QStringLiteral("Someday");
    case Action::LetGo:
        return QStringLiteral("Let go");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new action is left out.
    return {};
}

// forKey compares against these letters, while help spells them out again in its texts; a changed
// key has to be changed in both.
QString keyLabel(Action action)
{
    switch (action) {
    case Action::NewDay:
        return QStringLiteral("S");
    case Action::Today:
        return QStringLiteral("T");
    case Action::Someday:
        return QStringLiteral("O");
    case Action::LetGo:
        return QStringLiteral("X");
    }
    return {};
}

// todayChord is a second shortcut for Today supplied by the caller, shown next to the plain key.
QString help(Action action, const QString& todayChord)
{
    switch (action) {
    case Action::NewDay:
        return QStringLiteral("Pick a new day (S)");
    case Action::Today:
        return QStringLiteral("Add to Today (T or ") + todayChord + QStringLiteral(")");
    case Action::Someday:
        return QStringLiteral("Move to Someday (O)");
    case Action::LetGo:
        return QStringLiteral("Let go (X)");
    }
    return {};
}

std::optional<Action> forKey(const QString& key)
{
    // Case is ignored but the whole text must match: "s" and "S" give NewDay, while "ss" or an
    // empty text gives nothing.
    const QString lower = key.toLower();
    for (Action action : allCases) {
        if (lower == keyLabel(action).toLower())
            return action;
    }
    return std::nullopt;
}

}  // namespace Actions

std::vector<WendrilTask> fetch(Database& db, const QDateTime& activeDay, const std::optional<QString>& lastClosedDate,
    int lookbackDays, const Calendar& calendar)
{
    const Window w = window(activeDay, lastClosedDate, lookbackDays, calendar);

    // The ids of the main list are gathered before the quiet tasks are asked for, so that
    // quietCarried can leave them out.
    std::vector<WendrilTask> list = TaskRequests::pastItsDayRequest(w).fetchAll(db);
    QSet<QString> listed;
    for (const WendrilTask& task : list)
        listed.insert(task.id);
    for (WendrilTask& task : quietCarried(db, w, listed, calendar))
        list.push_back(std::move(task));
    // The quiet tasks were appended in no set order, so the joined list has to be sorted as a
    // whole.
    return sorted(std::move(list), calendar);
}

// Gives the size of fetch's list without reading the main part of it: SQL counts the request, and
// only the carried tasks are loaded.
Counts count(Database& db, const QDateTime& activeDay, const std::optional<QString>& lastClosedDate,
    int lookbackDays, const Calendar& calendar)
{
    const Window w = window(activeDay, lastClosedDate, lookbackDays, calendar);
    const TaskRequest request = TaskRequests::pastItsDayRequest(w);
    const SqlValue carryStart = RowTimestamp::bound(w.carryStart);
    // Recent: every day the task has set (plan, deadline) is in the look-back,
    // so the earlier of them is.
    Arguments arguments{carryStart, carryStart};
    // The two carryStart values go first because their placeholders stand in the SELECT, ahead of
    // those in the request's tail.
    arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
    // With carryStart on 3 May, a task planned for 8 May but due on 1 May adds to the total and
    // not to recent, just as its passed day, the 1st, would decide.
    const std::optional<Row> row = db.fetchOne(
        QStringLiteral("SELECT COUNT(*), COUNT(*) FILTER (WHERE (planned_at IS NULL OR planned_at >= ?)"
                       " AND (due_at IS NULL OR due_at >= ?)) FROM task ")
            + request.tail(),
        arguments);
    Counts counts;
    if (row) {
        counts.total = int(row->get<qint64>(0));
        counts.recent = int(row->get<qint64>(1));
    }

    // The quiet carried tasks are few (planned within the carry window), so
    // they are read whole; those the request already counted are left out.
    QSet<QString> listed;
    // quietCarried looks only at tasks that match this same predicate, so the narrowed request is
    // enough to find each overlap.
    for (const WendrilTask& task : request.filtered(carriedPredicate(w)).fetchAll(db))
        listed.insert(task.id);
    for (const WendrilTask& task : quietCarried(db, w, listed, calendar)) {
        ++counts.total;
        const std::optional<QDateTime> passed = passedDay(task);
        // The same bound as the FILTER above, here applied to the passed day.
        if (passed && *passed >= w.carryStart)
            ++counts.recent;
    }
    return counts;
}

// The earlier of plan date and deadline, or the one that is set: planned for 8 May and due on 5
// May gives 5 May. Absent when the task has neither.
std::optional<QDateTime> passedDay(const WendrilTask& task)
{
    if (task.plannedAt && task.dueAt)
        return *task.dueAt < *task.plannedAt ? task.dueAt : task.plannedAt;
    return task.plannedAt ? task.plannedAt : task.dueAt;
}

std::vector<WendrilTask> recent(
    const std::vector<WendrilTask>& tasks, const QDateTime& activeDay, int lookbackDays, const Calendar& calendar)
{
    // The last closed date plays no part in carryStart, so none is passed.
    const QDateTime carryStart = window(activeDay, std::nullopt, lookbackDays, calendar).carryStart;
    std::vector<WendrilTask> kept;
    for (const WendrilTask& task : tasks) {
        const std::optional<QDateTime> passed = passedDay(task);
        if (passed && *passed >= carryStart)
            kept.push_back(task);
    }
    // The tasks keep the order they came in, and those with no passed day are left out.
    return kept;
}

// Later days come first, but inside a day the earlier moment leads: 9 May 08:00, 9 May 15:00, then
// 8 May. Creation time and then id settle ties, so the order does not depend on how the tasks came
// in.
std::vector<WendrilTask> sorted(std::vector<WendrilTask> tasks, const Calendar& calendar)
{
    std::vector<std::pair<SortKey, WendrilTask>> keyed;
    keyed.reserve(tasks.size());
    for (WendrilTask& task : tasks) {
        // The key has to be taken before the task is moved into the pair. Computing it once also
        // spares the comparisons repeated calendar work.
        SortKey key = sortKey(task, calendar);
        keyed.emplace_back(std::move(key), std::move(task));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.day != b.first.day)
            return a.first.day > b.first.day;
        if (a.first.passed != b.first.passed)
            return a.first.passed < b.first.passed;
        if (a.second.createdAt != b.second.createdAt)
            return a.second.createdAt < b.second.createdAt;
        return a.second.id < b.second.id;
    });
    std::vector<WendrilTask> result;
    result.reserve(keyed.size());
    for (auto& entry : keyed)
        result.push_back(std::move(entry.second));
    return result;
}

// Sorting first means groups are created with the latest day in front and filled in list order.
// Tasks without a passed day join no group, so the groups may hold fewer tasks than were given.
std::vector<DayGroup> groups(const std::vector<WendrilTask>& tasks, const QDateTime& activeDay, const Calendar& calendar)
{
    std::vector<DayGroup> result;
    QHash<QString, size_t> indexByDay;
    for (const WendrilTask& task : sorted(tasks, calendar)) {
        const std::optional<QDateTime> passed = passedDay(task);
        if (!passed)
            continue;
        const QString day = DayNavigation::dayString(*passed, calendar);
        auto found = indexByDay.constFind(day);
        if (found == indexByDay.constEnd()) {
            const QDateTime date = calendar.startOfDay(*passed);
            // The size before push_back is the index the new group will get. Positions are stored
            // and not pointers, since the vector may move its groups as it grows.
            found = indexByDay.insert(day, result.size());
            result.push_back(DayGroup{day, date, dayTitle(date, activeDay, calendar), {}});
        }
        result[*found].tasks.push_back(task);
    }
    return result;
}

QString dayTitle(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar)
{
    const QDate date = calendar.day(day);
    const QDate active = calendar.day(activeDay);
    // An invalid date counts as zero days back and so skips the relative names.
    const qint64 daysBack = (date.isValid() && active.isValid()) ? date.daysTo(active) : 0;
    QString format;
    if (daysBack == 1)
        return QStringLiteral("Yesterday");
    // Stops at six because seven days back has the active day's own weekday name. With Friday 10
    // May active, 4 May reads "Saturday" but 3 May reads "Friday, 3 May" in an English locale.
    // Other years drop the weekday and show the year.
    if (daysBack >= 2 && daysBack <= 6)
        format = QStringLiteral("dddd");
    else if (date.year() == active.year())
        format = QStringLiteral("dddd, d MMM");
    else
        format = QStringLiteral("d MMM yyyy");
    // The text is made from the start of the day in the calendar's zone, so the printed date is
    // the calendar's date and not the one in the zone `day` came with.
    return calendar.locale().toString(calendar.inZone(calendar.startOfDay(date)), format);
}

// Each task goes to exactly one part. The rest keeps its given order, while the other part is
// sorted; ids in the set that match no task have no effect.
Split split(const std::vector<WendrilTask>& tasks, const QSet<QString>& pastItsDay, const Calendar& calendar)
{
    Split result;
    for (const WendrilTask& task : tasks) {
        if (pastItsDay.contains(task.id))
            result.pastItsDay.push_back(task);
        else
            result.rest.push_back(task);
    }
    result.pastItsDay = sorted(std::move(result.pastItsDay), calendar);
    return result;
}

std::vector<WendrilTask> floatingFirst(
    const std::vector<WendrilTask>& tasks, const QSet<QString>& pastItsDay, const Calendar& calendar)
{
    Split parts = split(tasks, pastItsDay, calendar);
    std::vector<WendrilTask> result = std::move(parts.pastItsDay);
    // Moves the tasks out of `parts`, which is local and not read again.
    result.insert(result.end(), std::make_move_iterator(parts.rest.begin()), std::make_move_iterator(parts.rest.end()));
    return result;
}

QString summary(int count)
{
    if (count == 1)
        return QStringLiteral("1 task passed its day without a plan.");
    return QString::number(count) + QStringLiteral(" tasks passed their day without a plan.");
}

// Nothing is returned for zero or less, so a caller can leave the line out; summary has no such
// case and would write "0 tasks".
std::optional<QString> countLine(int count)
{
    if (count < 1)
        return std::nullopt;
    return QString::number(count) + QStringLiteral(" passed without a plan");
}

QString receipt(Action action, int count)
{
    const QString n = QString::number(count);
    switch (action) {
    case Action::NewDay:
        return QStringLiteral("Gave ") + n + QStringLiteral(" a new day.");
    case Action::Today:
        return QStringLiteral("Added ") + n + QStringLiteral(" to Today.");
    case Action::Someday:
        return QStringLiteral("Moved ") + n + QStringLiteral(" to Someday.");
    case Action::LetGo:
        return QStringLiteral("Let go of ") + n + QStringLiteral(".");
    }
    return {};
}

// Expects the tasks already in the order of sorted, since the heading says newest first and the
// list is cut from the end without sorting here.
QString contextBlock(
    const std::vector<WendrilTask>& tasks, const QDateTime& activeDay, int limit, const Calendar& calendar)
{
    if (tasks.empty())
        return {};
    const int total = int(tasks.size());
    // Counted over all tasks and not just those listed, so the limit does not change the figure.
    const int inLookback = int(recent(tasks, activeDay, contextLookbackDays, calendar).size());
    QStringList lines;
    lines << summary(total) + QStringLiteral(" ") + QString::number(inLookback) + QStringLiteral(" of them in the last ")
            + QString::number(contextLookbackDays) + QStringLiteral(" days. Newest first:");
    // A negative limit lists nothing and one above the total lists everything. At zero the heading
    // is still written, followed by the line that counts the remainder.
    const int listed = std::clamp(limit, 0, total);
    for (int i = 0; i < listed; ++i) {
        const WendrilTask& task = tasks[size_t(i)];
        const std::optional<QDateTime> passed = passedDay(task);
        // passedDay returns one of the two dates, so equality with the deadline tells which one it
        // was. When plan and deadline are the same moment the task is called due.
        const bool byDeadline = passed && task.dueAt && *passed == *task.dueAt;
        const QString day = passed ? DayNavigation::dayString(*passed, calendar) : QStringLiteral("?");
        lines << QStringLiteral("- \"") + oneLine(task.title) + QStringLiteral("\" (")
                + (byDeadline ? QStringLiteral("due") : QStringLiteral("dated")) + QStringLiteral(" ") + day
                + QStringLiteral(", id: ") + task.id + QStringLiteral(")");
    }
    // With 12 tasks and a limit of 10 this line reports 2 more, so the reader knows the list was
    // cut.
    if (listed < total)
        lines << QStringLiteral("- \u2026and ") + QString::number(total - listed)
                + QStringLiteral(" more, all on the Past its day list in the app.");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace wendril::PastItsDay
