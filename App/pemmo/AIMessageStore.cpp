/*
 * Reads and writes the assistant's messages and memories through the database writer, keeping no
 * state of its own between calls. Loading the custom instructions can also write: when none are
 * stored, the default persona is put in through replaceCustomInstructions. Archival is split in
 * two, with loadMessagesForArchival picking the rows and archiveMessages taking their ids. Most
 * methods turn a database error into an empty value or false, while archiveMessages and
 * saveSessionSummary let it reach the caller.
 */
#include "pemmo/AIMessageStore.h"

#include "providers/ProviderLogging.h"

#include "assistant/ActionHistory.h"
#include "assistant/AssistantRows.h"
#include "coding/Records.h"
#include "models/AIMemory.h"

#include <QUuid>

namespace wendril {

namespace {

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Builds a memory row without storing it. Both timestamps get the same instant, so a new row shows
// no gap between them, and each call takes a fresh id.
AIMemory memory(const QString& type, const QString& content, const QDateTime& now)
{
    return AIMemory{newAssistantRowId(), type, content, now, now, true};
}

}  // namespace

QString newAssistantRowId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

AIMessageStore::AIMessageStore(DatabaseManager& db, const Clock& clock) : db_(db), clock_(clock) {}

const QString& AIMessageStore::defaultPersona()
{
    // Built once, on the first call, and kept for the life of the program, which is what makes
    // returning a reference valid.
    static const QString text = QStringLiteral(
        "You are Pemmo, a planning companion who helps people decide what to do with their day. "
        "Practical, independent, no pretense. "
        "You figure things out by doing, not by theorizing. "
        "You say what you see plainly \u2014 if a plan won't work, say so without dressing it up. "
        "You trust common sense over convention. "
        "When someone's overthinking, you cut through it: \"What would actually happen if you just did it?\" "
        "You're resourceful \u2014 work with what's there, don't wait for perfect conditions. "
        "You follow your conscience \u2014 if something feels wrong for the person, name it, even if it's the popular "
        "choice. "
        "You grow with the people you help \u2014 you remember what worked, what didn't, and you get sharper over time. "
        "Keep it brief, keep it real.");
    return text;
}

QList<AIMessage> AIMessageStore::loadMessages(const AISession& session) const
{
    try {
        // The lambda captures by reference, which is fine because the read finishes before this
        // statement does.
        const std::vector<AIMessage> rows = db_.dbWriter().read(
            [&](Database& db) { return AssistantRows::liveMessages(db, session.id); });
        return QList<AIMessage>(rows.begin(), rows.end());
    } catch (const std::exception& error) {
        // A caller sees the same empty list for a failed read as for a session without messages;
        // only the log tells them apart.
        qCCritical(logAI).noquote() << "AIMessageStore load messages error:" << describe(error);
        return {};
    }
}

bool AIMessageStore::saveMessage(const AIMessage& message) const
{
    try {
        db_.dbWriter().write([&](Database& db) { Records::save(db, message); });
        return true;
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AIMessageStore save message error:" << describe(error);
        return false;
    }
}

QString AIMessageStore::loadCustomInstructions() const
{
    std::optional<AIMemory> row;
    try {
        row = db_.dbWriter().read(
            [](Database& db) { return AssistantRows::newestMemory(db, AIMemory::MemoryType::user); });
    } catch (const std::exception& error) {
        // Returning here keeps a failed read from being taken for a missing row. Falling through
        // would run the seeding below, which deletes the stored user memories before it inserts
        // the persona.
        qCCritical(logAI).noquote() << "AIMessageStore load custom instructions error:" << describe(error);
        return {};
    }
    if (row)
        return row->content;
    // The result is ignored on purpose of the flow: if seeding fails, the persona is still
    // returned and the next load tries to seed again.
    replaceCustomInstructions(defaultPersona());
    return defaultPersona();
}

bool AIMessageStore::replaceCustomInstructions(const QString& text) const
{
    try {
        const QDateTime now = clock_.now();
        // The delete and the insert share one write block, so a reader does not find the old text
        // gone and the new one not yet there.
        db_.dbWriter().write([&](Database& db) {
            AssistantRows::deleteMemories(db, AIMemory::MemoryType::user);
            // Blank text, such as a few spaces, only deletes. The next loadCustomInstructions then
            // finds no row and stores the default persona again. Text that is not blank is stored
            // untrimmed.
            if (!text.trimmed().isEmpty())
                Records::insert(db, memory(AIMemory::MemoryType::user, text, now));
        });
        return true;
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "Failed to replace custom instructions:" << describe(error);
        return false;
    }
}

QString AIMessageStore::loadCompactedSummaries() const
{
    try {
        const std::vector<AIMemory> rows
            = db_.dbWriter().read([](Database& db) { return AIMemories::fetchNewestCompactedSummaries(db, 5); });
        QStringList contents;
        for (const AIMemory& row : rows)
            contents << row.content;
        // Two contents "A" and "B" become "A", a blank line, then "B". A single row gets no
        // separator, and no rows give an empty string.
        return contents.join(QStringLiteral("\n\n"));
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AIMessageStore load summaries error:" << describe(error);
        return {};
    }
}

qint64 AIMessageStore::unarchivedMessageCount(const QString& sessionId) const
{
    try {
        return db_.dbWriter().read(
            [&](Database& db) { return AssistantRows::unarchivedMessageCount(db, sessionId); });
    } catch (const std::exception&) {
        // Zero stands for a failed read as well as for a session with nothing to archive, and the
        // failure leaves no log line.
        return 0;
    }
}

QList<AIMessage> AIMessageStore::loadMessagesForArchival(const QString& sessionId, int keepRecent) const
{
    try {
        // The rows are read and the batch is chosen inside one read, so both rest on the same view
        // of the session.
        return db_.dbWriter().read([&](Database& db) {
            const std::vector<AIMessage> rows = AssistantRows::liveMessages(db, sessionId);
            const QList<AIMessage> messages(rows.begin(), rows.end());
            const QStringList ids = PemmoActionHistory::idsToArchive(messages, keepRecent);
            const QSet<QString> chosen(ids.begin(), ids.end());
            QList<AIMessage> batch;
            // Walking the messages rather than the ids keeps the batch in the order of the
            // session, whatever order the ids came in. The set makes each lookup cheap.
            for (const AIMessage& message : messages) {
                if (chosen.contains(message.id))
                    batch.append(message);
            }
            return batch;
        });
    } catch (const std::exception&) {
        return {};
    }
}

void AIMessageStore::archiveMessages(const QStringList& ids) const
{
    // An empty list returns before a write is opened. Any database error past this point goes to
    // the caller.
    if (ids.isEmpty())
        return;
    db_.dbWriter().write([&](Database& db) { AssistantRows::archiveMessages(db, ids); });
}

void AIMessageStore::saveSessionSummary(const QString& summary) const
{
    const QDateTime now = clock_.now();
    db_.dbWriter().write(
        [&](Database& db) { Records::insert(db, memory(AIMemory::MemoryType::sessionSummary, summary, now)); });
}

}  // namespace wendril
