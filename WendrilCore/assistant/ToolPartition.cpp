/*
 * Splits one reply's tool calls into batches that keep the call order, and picks from the registry
 * the tools that may share a batch. A separate helper gives the calendar day for a weekly review.
 */
#include "assistant/ToolPartition.h"

#include "days/DayNavigation.h"
#include "writetools/ToolRegistry.h"

#include <utility>

namespace wendril::ToolPartition {

const QSet<QString>& defaultSafeTools()
{
    static const QSet<QString> names = [] {
        QSet<QString> safe;
        for (const RegisteredTool& tool : ToolRegistry::tools()) {
            if (tool.access == ToolAccess::Read && !tool.definition.isEmpty())
                safe.insert(tool.name);
        }
        return safe;
    }();
    return names;
}

std::vector<Batch> partition(const QStringList& names, const std::function<bool(const QString&)>& isSafe)
{
    // With a, b and d safe, the calls a, b, c, d give [a, b] parallel, [c] alone and [d] parallel:
    // a single safe call is still marked parallel.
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
        // Must come first, or the safe calls asked for earlier would land after this one.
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
