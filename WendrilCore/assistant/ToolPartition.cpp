#include "assistant/ToolPartition.h"

#include "days/DayNavigation.h"

#include <utility>

namespace wendril::ToolPartition {

const QSet<QString>& defaultSafeTools()
{
    static const QSet<QString> names{QStringLiteral("list_tasks"), QStringLiteral("get_task"),
        QStringLiteral("search_tasks"), QStringLiteral("list_folders"), QStringLiteral("list_projects"),
        QStringLiteral("list_goals"), QStringLiteral("get_calendar_events"), QStringLiteral("get_time_stats"),
        QStringLiteral("read_knowledge_file"), QStringLiteral("list_knowledge_files"),
        QStringLiteral("search_knowledge"), QStringLiteral("invoke_skill")};
    return names;
}

std::vector<Batch> partition(const QStringList& names, const std::function<bool(const QString&)>& isSafe)
{
    std::vector<Batch> batches;
    QStringList pending;
    const auto closePending = [&] {
        if (!pending.isEmpty())
            batches.push_back(Batch{std::exchange(pending, {}), true});
    };
    for (const QString& name : names) {
        if (isSafe(name)) {
            pending << name;
            continue;
        }
        closePending();
        batches.push_back(Batch{{name}, false});
    }
    closePending();
    return batches;
}

}  // namespace wendril::ToolPartition

namespace wendril::WeeklyReviewMark {

QString reviewedDate(const QDateTime& now, const Calendar& calendar)
{
    return DayNavigation::dayString(now, calendar);
}

}  // namespace wendril::WeeklyReviewMark
