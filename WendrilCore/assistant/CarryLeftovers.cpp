#include "assistant/CarryLeftovers.h"

#include "coding/Records.h"
#include "days/DayNavigation.h"
#include "models/TaskHome.h"
#include "planning/LongCarry.h"
#include "sql/Database.h"

#include <QStringList>

namespace wendril::CarryLeftovers {

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// Every line break becomes one space; CR LF is one break.
QString oneLine(const QString& title)
{
    QString result;
    result.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        if (!isLineBreak(c)) {
            result += c;
            continue;
        }
        if (c == QLatin1Char('\r') && i + 1 < title.size() && title.at(i + 1) == QLatin1Char('\n'))
            ++i;
        result += QLatin1Char(' ');
    }
    return result;
}

}  // namespace

std::vector<TaskSuggestion> RowsRequest::fetchAll(Database& db) const
{
    return Records::fetchAll<TaskSuggestion>(db, tail, arguments);
}

RowsRequest pendingRows(const QString& dayString)
{
    return RowsRequest{QStringLiteral("WHERE date = ? AND status = ? AND source = ? ORDER BY created_at, id"),
        {dayString, SuggestionStatuses::rawValue(SuggestionStatus::Pending), SuggestionSource::carryOver().rawValue()}};
}

RowsRequest pendingRowsOfTask(const QString& taskId)
{
    return RowsRequest{QStringLiteral("WHERE source = ? AND source_ref = ? AND status = ? ORDER BY created_at, rowid"),
        {SuggestionSource::carryOver().rawValue(), taskId, SuggestionStatuses::rawValue(SuggestionStatus::Pending)}};
}

std::vector<CarryLeftover> fetch(Database& db, const QDateTime& activeDay, const Calendar& calendar)
{
    const std::vector<TaskSuggestion> rows = pendingRows(DayNavigation::dayString(activeDay, calendar)).fetchAll(db);
    QStringList refs;
    for (const TaskSuggestion& row : rows) {
        if (row.sourceRef)
            refs << *row.sourceRef;
    }
    refs.removeDuplicates();
    const QHash<QString, WendrilTask> tasks = LongCarry::tasksById(refs, db);
    const QHash<QString, int> carried = LongCarry::carriedDays(rows, db, calendar);
    return items(rows, tasks, carried, calendar);
}

std::vector<CarryLeftover> items(const std::vector<TaskSuggestion>& rows, const QHash<QString, WendrilTask>& tasks,
    const QHash<QString, int>& carriedDays, const Calendar& calendar)
{
    std::vector<CarryLeftover> leftovers;
    leftovers.reserve(rows.size());
    for (const TaskSuggestion& row : rows) {
        CarryLeftover leftover;
        const WendrilTask* task = nullptr;
        if (row.sourceRef) {
            leftover.taskId = *row.sourceRef;
            const auto found = tasks.constFind(*row.sourceRef);
            if (found != tasks.constEnd())
                task = &*found;
        } else {
            leftover.taskId = row.id;
        }
        leftover.title = task ? task->title : row.title;
        if (task) {
            leftover.section = sectionName(task->pinnedType);
            if (task->plannedAt)
                leftover.plannedDay = DayNavigation::dayString(*task->plannedAt, calendar);
        }
        const auto carried = carriedDays.constFind(row.id);
        if (carried != carriedDays.constEnd())
            leftover.carriedDays = *carried;
        leftovers.push_back(std::move(leftover));
    }
    return leftovers;
}

std::optional<QString> sectionName(std::optional<qint64> pinnedType)
{
    if (!pinnedType)
        return std::nullopt;
    switch (*pinnedType) {
    case 0: return QStringLiteral("Big 3");
    case 1: return QStringLiteral("Other");
    case 2: return QStringLiteral("Evening");
    default: return std::nullopt;
    }
}

QString line(const CarryLeftover& leftover)
{
    QStringList facts;
    if (leftover.section)
        facts << *leftover.section;
    if (leftover.plannedDay)
        facts << QStringLiteral("planned ") + *leftover.plannedDay;
    if (leftover.carriedDays)
        facts << QStringLiteral("carried %1 days").arg(*leftover.carriedDays);
    facts << QStringLiteral("id: ") + leftover.taskId;
    return QStringLiteral("- \"") + oneLine(leftover.title) + QStringLiteral("\" (") + facts.join(QStringLiteral(", "))
        + QLatin1Char(')');
}

QString formattedBlock(const std::vector<CarryLeftover>& leftovers)
{
    if (leftovers.empty())
        return {};
    QStringList lines{QStringLiteral("Leftovers (all %1 carry-overs, as on the Today page; ids are ready for pin_task):")
                          .arg(leftovers.size())};
    for (const CarryLeftover& leftover : leftovers)
        lines << line(leftover);
    return lines.join(QLatin1Char('\n'));
}

QSet<QString> dropRefusedIds(const std::vector<TaskSuggestion>& rows, const std::vector<WendrilTask>& tasks)
{
    return dropRefusedIds(rows, tasks, [](const WendrilTask& task) {
        return TaskHome::of(task).answer(TaskHome::Field::Cancel).isRefused();
    });
}

QSet<QString> dropRefusedIds(const std::vector<TaskSuggestion>& rows, const std::vector<WendrilTask>& tasks,
    const std::function<bool(const WendrilTask&)>& refusesCancel)
{
    QSet<QString> refusedTasks;
    for (const WendrilTask& task : tasks) {
        if (refusesCancel(task))
            refusedTasks.insert(task.id);
    }
    QSet<QString> ids;
    for (const TaskSuggestion& row : rows) {
        if (row.sourceRef && refusedTasks.contains(*row.sourceRef))
            ids.insert(row.id);
    }
    return ids;
}

}  // namespace wendril::CarryLeftovers
