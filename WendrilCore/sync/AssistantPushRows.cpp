/*
 * Finds the assistant rows whose flag says they are unsent and clears that flag after the send.
 * Each mark function takes the rows its pending function returned and runs one UPDATE per row, so
 * an empty list changes nothing.
 */
#include "sync/AssistantPushRows.h"

#include "coding/Records.h"
#include "sql/Database.h"

namespace wendril::AssistantPushRows {

namespace {

// Begins with a space because it is joined directly to a WHERE clause; the text becomes " LIMIT
// 100".
const QString batchLimit = QStringLiteral(" LIMIT %1").arg(batchSize);

}  // namespace

std::vector<AIMemory> pendingMemories(Database& db)
{
    return Records::fetchAll<AIMemory>(db, QStringLiteral("WHERE is_dirty = 1"));
}

void markMemoriesSent(const std::vector<AIMemory>& sent, Database& db)
{
    // If the content went from "a" to "b" during the request, no row matches and the flag stays 1.
    const QString sql = QStringLiteral("UPDATE ai_memory SET is_dirty = 0 WHERE id = ? AND type = ? AND content = ?");
    for (const AIMemory& memory : sent)
        db.execute(sql, {memory.id, memory.type, memory.content});
}

std::vector<ActivityLog> pendingActivityLogs(Database& db)
{
    return Records::fetchAll<ActivityLog>(db, QStringLiteral("WHERE is_synced = 0") + batchLimit);
}

void markActivityLogsSent(const std::vector<ActivityLog>& sent, Database& db)
{
    const QString sql = QStringLiteral("UPDATE activity_log SET is_synced = 1 WHERE id = ?");
    for (const ActivityLog& log : sent)
        db.execute(sql, {log.id});
}

std::vector<AISession> pendingSessions(Database& db)
{
    return Records::fetchAll<AISession>(db, QStringLiteral("WHERE is_dirty = 1"));
}

void markSessionsSent(const std::vector<AISession>& sent, Database& db)
{
    // The last three columns may be NULL, and in SQL "NULL = NULL" is not true, so they need IS to
    // match.
    const QString sql = QStringLiteral(
        "UPDATE ai_session SET is_dirty = 0\n"
        "WHERE id = ? AND type = ? AND name IS ? AND task_id IS ? AND week_start IS ?");
    for (const AISession& session : sent)
        db.execute(sql, {session.id, session.type, session.name, session.taskId, session.weekStart});
}

std::vector<AIMessage> pendingMessages(Database& db)
{
    // TRIM strips spaces, tabs, line feeds and carriage returns; filtering blank messages here
    // keeps them from using up the batch limit.
    return Records::fetchAll<AIMessage>(
        db, QStringLiteral("WHERE is_synced = 0 AND is_partial = 0 AND TRIM(content, char(32, 9, 10, 13)) <> ''") + batchLimit);
}

void markMessagesSent(const std::vector<AIMessage>& sent, Database& db)
{
    const QString sql = QStringLiteral("UPDATE ai_message SET is_synced = 1 WHERE id = ?");
    for (const AIMessage& message : sent)
        db.execute(sql, {message.id});
}

}  // namespace wendril::AssistantPushRows
