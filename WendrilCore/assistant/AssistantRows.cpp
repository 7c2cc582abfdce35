#include "assistant/AssistantRows.h"

#include "assistant/ActionHistory.h"
#include "coding/Records.h"
#include "diagnostics/Logging.h"
#include "sql/Database.h"
#include "sql/DatabaseError.h"
#include "sql/SqlTraits.h"

namespace wendril::AssistantRows {

namespace {

qint64 count(Database& db, const QString& sql, const Arguments& arguments)
{
    // COUNT(*) without grouping yields one row even when nothing matches, so the 0 only covers a
    // fetch that gives no value.
    return db.fetchValue<qint64>(sql, arguments).value_or(0);
}

// Takes the start first and then the end. The range is half-open, so a task planned exactly at
// midnight belongs to one day only. The conditions are joined by AND alone, which lets callers
// append further AND conditions without brackets.
const QString sectionedWindow = QStringLiteral(
    "trashed_at IS NULL AND pinned_type IS NOT NULL AND planned_at >= ? AND planned_at < ?");

Arguments window(const QDateTime& start, const QDateTime& end)
{
    return {RowTimestamp::bound(start), RowTimestamp::bound(end)};
}

// Has no placeholders, so it can stand before other conditions without shifting their arguments.
const QString openTask = QStringLiteral("completed = 0 AND canceled = 0 AND archived = 0 AND trashed_at IS NULL");

}  // namespace

std::vector<AISession> recentSessions(Database& db, int limit)
{
    // SQLite reads a negative LIMIT as no limit at all; the clamp turns a negative number into no
    // rows instead.
    return Records::fetchAll<AISession>(
        db, QStringLiteral("ORDER BY updated_at DESC LIMIT ?"), {qint64(std::max(limit, 0))});
}

std::optional<AISession> taskSession(Database& db, const QString& taskId)
{
    return Records::fetchOne<AISession>(db, QStringLiteral("WHERE type = ? AND task_id = ? LIMIT 1"),
        {AISession::SessionType::task, taskId});
}

std::optional<AISession> newestRitualSession(Database& db)
{
    return Records::fetchOne<AISession>(
        db, QStringLiteral("WHERE type = ? ORDER BY updated_at DESC LIMIT 1"), {AISession::SessionType::ritual});
}

std::vector<AIMessage> liveMessages(Database& db, const QString& sessionId)
{
    return Records::fetchAll<AIMessage>(
        db, QStringLiteral("WHERE session_id = ? AND archived_at IS NULL ORDER BY timestamp ASC"), {sessionId});
}

qint64 unarchivedMessageCount(Database& db, const QString& sessionId)
{
    const QString& prefix = PemmoActionHistory::rowPrefix;
    // The SQL counterpart of isActionRow: both the system role and the prefix must match, so other
    // system messages still count. Comparing with substr keeps the match case-sensitive, which
    // LIKE is not for ASCII letters in SQLite. The prefix is plain ASCII, so its QString size
    // equals the character count substr expects.
    return count(db,
        QStringLiteral("SELECT COUNT(*) FROM ai_message\n"
                       "WHERE session_id = ? AND archived_at IS NULL\n"
                       "AND NOT (role = ? AND substr(content, 1, ?) = ?)"),
        {sessionId, AIMessage::Role::system, qint64(prefix.size()), prefix});
}

void archiveMessages(Database& db, const QStringList& ids)
{
    // 1200 ids become statements of 500, 500 and 200, and an empty list runs none. If a later
    // statement throws, undoing the earlier ones is up to the caller's transaction.
    for (qsizetype from = 0; from < ids.size(); from += archiveChunkSize) {
        const QStringList chunk = ids.mid(from, archiveChunkSize);
        QStringList marks;
        Arguments arguments;
        for (const QString& id : chunk) {
            marks << QStringLiteral("?");
            arguments.push_back(id);
        }
        // Only the question marks are spliced into the text; the ids themselves are bound. Their
        // number must equal the arguments gathered for this chunk.
        db.execute(QStringLiteral("UPDATE ai_message SET archived_at = datetime('now')\n"
                                  "WHERE archived_at IS NULL AND id IN (%1)")
                       .arg(marks.join(QLatin1Char(','))),
            arguments);
    }
}

std::optional<AIMemory> newestMemory(Database& db, const QString& type)
{
    return Records::fetchOne<AIMemory>(db, QStringLiteral("WHERE type = ? ORDER BY created_at DESC LIMIT 1"), {type});
}

void deleteMemories(Database& db, const QString& type)
{
    // Removes every memory of the type, including the older ones newestMemory passes over.
    db.execute(QStringLiteral("DELETE FROM ai_memory WHERE type = ?"), {type});
}

void deleteLoopPreferences(Database& db)
{
    db.execute(QStringLiteral("DELETE FROM ai_memory WHERE id LIKE ?"), {AIMemories::loopPreferenceIDPrefix + u'%'});
}

namespace {

// Each row on its own, so that one that does not decode spoils no other.
// `order` receives every row's place: false for a readable one, true for a
// stand-in.
ConnectorRows readConnectors(
    Database& db, const QString& tail, std::vector<bool>* order = nullptr, const Arguments& arguments = {})
{
    ConnectorRows rows;
    // Rows are fetched raw and decoded one at a time below. An error from the fetch itself lies
    // outside the try and still reaches the caller.
    for (const Row& row : db.fetchAll(Records::detail::selectSql<MCPConnector>(db, tail), arguments)) {
        try {
            // When decoding throws, neither this push nor the one to `order` happens, so the row
            // is recorded once, in the catch.
            rows.readable.push_back(Records::detail::decodeRow<MCPConnector>(row));
            if (order)
                order->push_back(false);
        } catch (const DatabaseError& error) {
            const auto text = [&row](const char* column) {
                const SqlValue* value = row.find(QLatin1String(column));
                return value ? value->toText() : QString();
            };
            MCPConnector standIn;
            standIn.id = text("id");
            standIn.name = text("name").isEmpty() ? standIn.id : text("name");
            standIn.transport = MCPConnector::stdioTransport;
            const SqlValue* enabled = row.find(QStringLiteral("enabled"));
            // A missing column counts as switched off, and a nonzero integer as on.
            standIn.enabled = enabled && enabled->toInteger() != 0;
            qCWarning(logDatabase).noquote() << "Skipping the connector" << standIn.id << "-" << error.description();
            rows.unreadable.push_back({std::move(standIn), error.description()});
            if (order)
                order->push_back(true);
        }
    }
    return rows;
}

}  // namespace

ConnectorRows enabledConnectors(Database& db)
{
    return readConnectors(db, QStringLiteral("WHERE enabled = 1 ORDER BY rowid"));
}

std::vector<MCPConnector> allConnectors(Database& db)
{
    std::vector<bool> order;
    ConnectorRows rows = readConnectors(db, QStringLiteral("ORDER BY rowid"), &order);
    std::vector<MCPConnector> connectors;
    connectors.reserve(order.size());
    auto readable = rows.readable.begin();
    auto unreadable = rows.unreadable.begin();
    for (const bool standIn : order)
        connectors.push_back(standIn ? std::move((unreadable++)->standIn) : std::move(*readable++));
    return connectors;
}

ConnectorRows storedConnector(Database& db, const QString& id)
{
    return readConnectors(db, QStringLiteral("WHERE id = ?"), nullptr, {id});
}

std::optional<MCPConnector> connector(Database& db, const QString& id)
{
    // Unlike storedConnector, this lets a decoding failure out as a DatabaseError;
    // updateConnectorSwitch relies on that.
    return Records::fetchByKey<MCPConnector>(db, id);
}

void insertConnector(Database& db, const MCPConnector& connector)
{
    Records::insert(db, connector);
}

void updateConnector(Database& db, const MCPConnector& connector)
{
    if (!Records::update(db, connector))
        throw DatabaseError(1, QStringLiteral("no connector with id ") + connector.id);
}

void updateConnectorSwitch(Database& db, const MCPConnector& connector)
{
    bool reads = true;
    try {
        // The result is dropped, as only a throw matters. A missing row does not throw here; it
        // goes on to updateConnector, which reports it. The qualified name is needed because the
        // parameter hides the function.
        AssistantRows::connector(db, connector.id);
    } catch (const DatabaseError&) {
        reads = false;
    }
    if (reads) {
        updateConnector(db, connector);
        return;
    }
    db.execute(QStringLiteral("UPDATE mcp_connector SET enabled = ?, updated_at = ? WHERE id = ?"),
        {connector.enabled, RowTimestamp::bound(connector.updatedAt), connector.id});
    // The count belongs to the latest write on the connection, so it has to be read before another
    // one runs.
    if (db.changes() == 0)
        throw DatabaseError(1, QStringLiteral("no connector with id ") + connector.id);
}

std::vector<WendrilTask> sectionedTasks(Database& db, const QDateTime& start, const QDateTime& end)
{
    return Records::fetchAll<WendrilTask>(
        db, QStringLiteral("WHERE ") + sectionedWindow + QStringLiteral(" ORDER BY pinned_type ASC, sort_index_pinned ASC"),
        window(start, end));
}

qint64 sectionedTaskCount(Database& db, const QDateTime& start, const QDateTime& end)
{
    return count(db, QStringLiteral("SELECT COUNT(*) FROM task WHERE ") + sectionedWindow, window(start, end));
}

qint64 openSectionedTaskCount(Database& db, const QDateTime& start, const QDateTime& end)
{
    // Archived tasks still count here, unlike in the queries built on openTask.
    return count(db,
        QStringLiteral("SELECT COUNT(*) FROM task WHERE ") + sectionedWindow
            + QStringLiteral(" AND completed = 0 AND canceled = 0"),
        window(start, end));
}

qint64 big3FilledCount(Database& db, const QDateTime& start, const QDateTime& end)
{
    // Completed and cancelled tasks still occupy their Big 3 place, so they are counted too.
    return count(db,
        QStringLiteral("SELECT COUNT(*) FROM task WHERE trashed_at IS NULL AND pinned_type = 0 "
                       "AND planned_at >= ? AND planned_at < ?"),
        window(start, end));
}

qint64 overdueCount(Database& db, const QDateTime& start)
{
    // The comparison is strict: a task due exactly at `start` is left to dueCount, so the two
    // never count the same task when given the same start.
    return count(db, QStringLiteral("SELECT COUNT(*) FROM task WHERE ") + openTask
            + QStringLiteral(" AND due_at IS NOT NULL AND due_at < ?"),
        {RowTimestamp::bound(start)});
}

qint64 dueCount(Database& db, const QDateTime& start, const QDateTime& end)
{
    return count(db,
        QStringLiteral("SELECT COUNT(*) FROM task WHERE ") + openTask
            + QStringLiteral(" AND due_at >= ? AND due_at < ?"),
        window(start, end));
}

qint64 pendingSuggestionCount(Database& db, const QString& dayString)
{
    return count(db, QStringLiteral("SELECT COUNT(*) FROM task_suggestion WHERE date = ? AND status = ?"),
        {dayString, SuggestionStatuses::rawValue(SuggestionStatus::Pending)});
}

std::vector<CalendarEvent> timedEvents(Database& db, const QDateTime& start, const QDateTime& end)
{
    // Comparing a NULL status with 'cancelled' gives NULL, which would drop the event, hence the
    // IS NULL test. The brackets keep the OR from swallowing the other conditions. An event that
    // began before `start` is left out even if it is still running.
    return Records::fetchAll<CalendarEvent>(db,
        QStringLiteral("WHERE all_day = 0 AND (status IS NULL OR status != 'cancelled') AND start_at >= ? AND start_at < ? "
                       "ORDER BY start_at ASC"),
        window(start, end));
}

namespace {
// Expects the pending status first and the window start second; the count and the list below both
// bind them in that order.
const QString resolvedSince = QStringLiteral("status != ? AND resolved_at IS NOT NULL AND resolved_at >= ?");
}

qint64 resolvedSuggestionCount(Database& db, const QDateTime& windowStart)
{
    return count(db, QStringLiteral("SELECT COUNT(*) FROM task_suggestion WHERE ") + resolvedSince,
        {SuggestionStatuses::rawValue(SuggestionStatus::Pending), RowTimestamp::bound(windowStart)});
}

std::vector<TaskSuggestion> resolvedSuggestions(Database& db, const QDateTime& windowStart)
{
    return Records::fetchAll<TaskSuggestion>(db, QStringLiteral("WHERE ") + resolvedSince + QStringLiteral(" ORDER BY resolved_at"),
        {SuggestionStatuses::rawValue(SuggestionStatus::Pending), RowTimestamp::bound(windowStart)});
}

}  // namespace wendril::AssistantRows
