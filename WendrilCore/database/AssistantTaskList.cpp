/*
 * Builds one SQL tail from a filter, adding conditions and their bound values side by side so that
 * placeholders and arguments stay in step, then reads the matching tasks with it.
 */
#include "database/AssistantTaskList.h"

#include "coding/Records.h"

#include <QStringList>

namespace wendril::AssistantTaskList {

std::vector<WendrilTask> fetch(Database& db, const Filter& filter)
{
    QStringList conditions;
    Arguments arguments;
    switch (filter.status) {
    case Status::Completed: conditions << QStringLiteral("completed = 1"); break;
    case Status::Someday: conditions << QStringLiteral("someday = 1"); break;
    case Status::Active:
        conditions << QStringLiteral("completed = 0 AND canceled = 0 AND trashed_at IS NULL");
        break;
    }
    if (filter.pinnedOnly)
        conditions << QStringLiteral("pinned_type > 0");
    // Both homes test the same two columns, so joining them with AND would match no task; a
    // project therefore shuts the pillar out.
    if (filter.projectId) {
        conditions << QStringLiteral("parentable_id = ? AND parentable_type = 'Project'");
        arguments.push_back(*filter.projectId);
    } else if (filter.folderId) {
        conditions << QStringLiteral("parentable_id = ? AND parentable_type = 'Folder'");
        arguments.push_back(*filter.folderId);
    }
    // Each status adds a condition, so WHERE is never left bare.
    const QString tail
        = QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT %1").arg(filter.limit);
    return Records::fetchAll<WendrilTask>(db, tail, arguments);
}

}  // namespace wendril::AssistantTaskList
