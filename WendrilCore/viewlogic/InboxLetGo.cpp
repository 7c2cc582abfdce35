/*
 * Supplies the Inbox's section headings and the selection, wording and checking behind letting go
 * of many tasks at once. The ids functions choose which tasks may be cancelled, and toast words
 * the result. After an undo, notBroughtBackCount finds how many ids did not return and undoFailure
 * words that number. Nothing here writes to the database.
 */
#include "viewlogic/InboxLetGo.h"

#include "models/TaskHome.h"
#include "models/TaskSuggestion.h"
#include "sql/Database.h"
#include "sql/SqlText.h"

#include <QSet>

namespace wendril {

namespace InboxGroups {

QString title(InboxGroup group)
{
    switch (group) {
    case InboxGroup::ToSort: return QStringLiteral("To sort");
    case InboxGroup::Scheduled: return QStringLiteral("Scheduled");
    case InboxGroup::Untouched:
        // The number comes from the staleness constant, so heading and grouping rule cannot drift
        // apart.
        return QStringLiteral("Untouched ") + QString::number(untouchedDays) + QStringLiteral("+ days");
    case InboxGroup::FinishedToday: return QStringLiteral("Finished today");
    }
    return {};
}

bool startsFolded(InboxGroup group)
{
    return group == InboxGroup::Untouched || group == InboxGroup::FinishedToday;
}

std::optional<int> headerCount(InboxGroup group, int taskCount)
{
    if (startsFolded(group))
        return taskCount;
    return std::nullopt;
}

}  // namespace InboxGroups

namespace {

// The count arrives already formatted; n only picks singular or plural, so 0 reads "0 tasks".
QString letGoOf(const QString& count, int n)
{
    return QStringLiteral("Let go of ") + count + (n == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"));
}

}  // namespace

QString LetGoWording::toast(int count)
{
    return letGoOf(QString::number(count), count);
}

namespace InboxLetGo {

QStringList ids(const std::vector<WendrilTask>& tasks)
{
    return ids(tasks, [](const WendrilTask& t) { return !TaskHome::canEdit(TaskHome::Field::Cancel, t); });
}

QStringList ids(const std::vector<WendrilTask>& tasks, const std::function<bool(const WendrilTask&)>& refusesCancel)
{
    QStringList result;
    for (const WendrilTask& task : tasks) {
        // Notes are dropped first, so refusesCancel is never asked about one.
        if (!task.isNote() && !refusesCancel(task))
            result.append(task.id);
    }
    return result;
}

QString toast(int count, const QLocale& locale)
{
    return letGoOf(locale.toString(count), count);
}

int notBroughtBackCount(Database& db, const QStringList& ids)
{
    // The query counts each task row once, so repeated ids must collapse first. For a, a, b, c
    // with only a restored, b still cancelled and c without a row, the result is 3 - 1 = 2.
    const QSet<QString> distinct(ids.cbegin(), ids.cend());
    if (distinct.isEmpty())
        return 0;
    // All ids travel as one bound JSON array, so the statement stays the same for any number of
    // them.
    const QString array = SqlText::jsonArray(distinct);
    const qint64 broughtBack = db.fetchValue<qint64>(
        QStringLiteral("SELECT count(*) FROM task WHERE canceled = 0 AND id IN (SELECT value FROM json_each(?))"),
        {array}).value_or(0);
    return int(distinct.size() - broughtBack);
}

QString undoFailure(int missing, int of, const QLocale& locale)
{
    // Here "of" is the size of the let-go, not of the failure: 1 missing of 3 still reads
    // "Couldn't bring back 1".
    if (of == 1)
        return QStringLiteral("Couldn't bring it back");
    return QStringLiteral("Couldn't bring back ") + locale.toString(missing);
}

}  // namespace InboxLetGo

namespace PendingCaptures {

CarryLeftovers::RowsRequest request()
{
    // The single placeholder is filled by the pending status; rowid settles equal creation times.
    return CarryLeftovers::RowsRequest{
        QStringLiteral("WHERE date IS NULL AND target_section IS NULL AND status = ? ORDER BY created_at DESC, rowid DESC"),
        {SuggestionStatuses::rawValue(SuggestionStatus::Pending)}};
}

}  // namespace PendingCaptures

}  // namespace wendril
