/*
 * Decides how a record's parent affects its push. Ids of folders and projects still marked new are
 * read from the database, and tasks or goals filed under one of them are reported as waiting. Once
 * a parent is settled, its held tasks can be released, and a reply's parent is compared with the
 * sent and current rows before it is adopted.
 */
#include "sync/TaskParentRules.h"

#include "sql/Database.h"

#include <QJsonValue>

namespace wendril::TaskParentRules {

namespace {

QSet<QString> idSet(Database& db, const QString& sql)
{
    QSet<QString> ids;
    for (const QString& id : db.fetchColumn<QString>(sql))
        ids.insert(id);
    return ids;
}

// A non-empty text member, else none.
std::optional<QString> nonEmptyText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

}  // namespace

void releaseHeldTasks(const QString& parentType, const QString& parentId, Database& db)
{
    // The last condition keeps `sync_last_error` on tasks that have an error but were not
    // quarantined.
    db.execute(QStringLiteral("UPDATE task SET sync_quarantined_at = NULL, sync_last_error = NULL\n"
                              "WHERE parentable_type = ? AND parentable_id = ? AND sync_quarantined_at IS NOT NULL"),
        {parentType, parentId});
}

PendingParentIds pendingParentIds(Database& db)
{
    PendingParentIds pending;
    pending.folders = idSet(db, QStringLiteral("SELECT id FROM folder WHERE is_new = 1"));
    pending.projects = idSet(db, QStringLiteral("SELECT id FROM project WHERE is_new = 1"));
    return pending;
}

bool taskWaitsForParent(const WendrilTask& task, const PendingParentIds& pending)
{
    // A task with only half a parent reference counts as having no parent, so it never waits.
    if (!task.parentableId || !task.parentableType)
        return false;
    if (*task.parentableType == QLatin1String("Folder"))
        return pending.folders.contains(*task.parentableId);
    if (*task.parentableType == QLatin1String("Project"))
        return pending.projects.contains(*task.parentableId);
    return false;
}

bool goalWaitsForFolder(const Goal& goal, const QSet<QString>& pendingFolderIds)
{
    return goal.folderId && pendingFolderIds.contains(*goal.folderId);
}

std::optional<TaskParent> responseTaskParent(const QJsonObject& reply)
{
    // The task may sit under "task" or be the reply itself; an id without a type, or the reverse,
    // yields no parent.
    const QJsonValue nested = reply.value(QLatin1String("task"));
    const QJsonObject task = nested.isObject() ? nested.toObject() : reply;
    const std::optional<QString> id = nonEmptyText(task, "parentable_id");
    const std::optional<QString> type = nonEmptyText(task, "parentable_type");
    if (!id || !type)
        return std::nullopt;
    return TaskParent{*id, *type};
}

std::optional<TaskParent> adoptedTaskParent(
    const std::optional<TaskParent>& server, const WendrilTask& sent, const WendrilTask& current)
{
    if (!server)
        return std::nullopt;
    // Sent Folder A, answered Folder B: B is adopted if the row still says A, but nothing is if it
    // now says C. An answer of A changes nothing either.
    if (sent.parentableId && sent.parentableType && server->id == *sent.parentableId
        && server->type == *sent.parentableType)
        return std::nullopt;
    // The user moved the task while the push ran: their home wins.
    if (current.parentableId != sent.parentableId || current.parentableType != sent.parentableType)
        return std::nullopt;
    return server;
}

}  // namespace wendril::TaskParentRules
