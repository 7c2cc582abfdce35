#include "assistant/ToolPartition.h"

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

}  // namespace wendril::ToolPartition
