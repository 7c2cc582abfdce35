/*
 * Stores pulled repeat rules and the assistant's records, and keeps in pull_fill which one-time
 * fills have ended. Rules, activity logs and messages overwrite the local row, while memories and
 * sessions give way to one with an unsent edit. A fill can be noted as owed, is marked done later,
 * and stays done if it is owed again.
 */
#include "sync/SyncRows.h"

#include "coding/Records.h"
#include "sql/Database.h"

#include <QHash>

#include <functional>

namespace wendril::SyncRows {

// --- Repeat rules -----------------------------------------------------------

void persistPulledRules(const std::vector<RecurrenceRule>& rules, bool complete, Database& db)
{
    // Rules that arrive as deleted are counted too. A complete list that is empty removes all
    // local rules.
    QSet<QString> pulledIds;
    for (const RecurrenceRule& rule : rules) {
        pulledIds.insert(rule.id);
        if (rule.deletedAt)
            Records::deleteByKey<RecurrenceRule>(db, rule.id);
        else
            Records::save(db, rule);
    }
    // A list that stopped early says nothing about the rules it did not reach.
    if (!complete)
        return;
    for (const QString& id : db.fetchColumn<QString>(QStringLiteral("SELECT id FROM recurrence_rule"))) {
        if (!pulledIds.contains(id))
            Records::deleteByKey<RecurrenceRule>(db, id);
    }
}

// --- The assistant's records ------------------------------------------------

namespace {

// Saves the pulled record unless the local one has an edit to push.
template <class Record>
void saveUnlessDirty(const Record& pulled, Database& db)
{
    const std::optional<Record> local = Records::fetchByKey<Record>(db, pulled.id);
    if (local && local->isDirty)
        return;
    Records::save(db, pulled);
}

}  // namespace

void persistPulledMemories(const std::vector<AIMemory>& memories, Database& db)
{
    for (const AIMemory& memory : memories)
        saveUnlessDirty(memory, db);
}

void persistPulledActivityLogs(const std::vector<ActivityLog>& logs, Database& db)
{
    for (ActivityLog log : logs) {
        // The record came from the server, so it is stored as already synced.
        log.isSynced = true;
        Records::save(db, log);
    }
}

void persistPulledSessions(const std::vector<AISession>& sessions, Database& db)
{
    for (const AISession& session : sessions)
        saveUnlessDirty(session, db);
}

void persistPulledMessages(const std::vector<AIMessage>& messages, Database& db)
{
    // For an id that occurs twice, the later position wins as the parent to look up, though both
    // entries are saved.
    QHash<QString, qsizetype> byId;
    for (qsizetype i = 0; i < qsizetype(messages.size()); ++i)
        byId.insert(messages[size_t(i)].id, i);
    std::vector<bool> stored(messages.size(), false);
    // Stops a circle of answers from recursing forever. If A answers B and B answers A, storing A
    // first goes to B; B finds A unfinished, loses its link and is saved, then A is saved with its
    // link to B.
    std::vector<bool> visiting(messages.size(), false);

    // Each message after the one it answers, so the row it points at exists.
    std::function<void(qsizetype)> store = [&](qsizetype index) {
        if (stored[size_t(index)] || visiting[size_t(index)])
            return;
        visiting[size_t(index)] = true;
        AIMessage message = messages[size_t(index)];
        if (message.parentMessageId) {
            if (const auto parent = byId.constFind(*message.parentMessageId); parent != byId.cend())
                store(*parent);
            // A parent from this batch counts only once it has been saved; one from outside the
            // batch is looked up in the database.
            const bool parentStored = byId.contains(*message.parentMessageId)
                ? stored[size_t(byId.value(*message.parentMessageId))]
                : Records::fetchByKey<AIMessage>(db, *message.parentMessageId).has_value();
            // An answer to a message that is nowhere keeps its text, not the link.
            if (!parentStored)
                message.parentMessageId.reset();
        }
        message.isSynced = true;
        Records::save(db, message);
        stored[size_t(index)] = true;
    };
    for (qsizetype i = 0; i < qsizetype(messages.size()); ++i)
        store(i);
}

// --- One-time fills ---------------------------------------------------------

namespace Fills {

// Each session has a fill of its own, such as "ai_messages:s1" for session "s1".
QString messages(const QString& sessionId)
{
    return QStringLiteral("ai_messages:") + sessionId;
}

bool isDone(const QString& fill, Database& db)
{
    // A fill that was never noted counts as not done.
    return db.fetchValue<qint64>(QStringLiteral("SELECT done FROM pull_fill WHERE name = ?"), {fill}).value_or(0) != 0;
}

void owe(const QString& fill, Database& db)
{
    // An existing row is left as it is, so owing a finished fill again does not reopen it.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO pull_fill (name, done) VALUES (?, 0)"), {fill});
}

void markDone(const QString& fill, Database& db, const QDateTime& now)
{
    // Works with or without an earlier owe; a repeated call moves the time forward to the new one.
    db.execute(QStringLiteral("INSERT INTO pull_fill (name, done, done_at) VALUES (?, 1, ?)\n"
                              "ON CONFLICT(name) DO UPDATE SET done = 1, done_at = excluded.done_at"),
        {fill, RowTimestamp::format(now)});
}

QStringList sessionsOwingMessages(Database& db)
{
    QStringList ids;
    // The prefix length is taken from messages() itself, but the pattern in the query repeats the
    // text and has to change with it.
    const QString prefix = messages(QString());
    for (const QString& name : db.fetchColumn<QString>(
             QStringLiteral("SELECT name FROM pull_fill WHERE done = 0 AND name LIKE 'ai_messages:%' ORDER BY rowid")))
        ids << name.mid(prefix.size());
    return ids;
}

}  // namespace Fills

}  // namespace wendril::SyncRows
