#pragma once

#include "database/DatabaseManager.h"
#include "models/AIMessage.h"
#include "models/AISession.h"
#include "platform/Clock.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wendril {

// The assistant's access to its messages and memories: a session's live
// messages, saving one, the custom instructions (seeded with the default
// persona), the compacted summaries the prompts quote, and archival. Every
// operation is one synchronous transaction; reads that fail are logged and
// give their empty value. Main thread.
class AIMessageStore {
public:
    AIMessageStore(DatabaseManager& db, const Clock& clock);

    static const QString& defaultPersona();

    QList<AIMessage> loadMessages(const AISession& session) const;
    // False (and a log line) when the row could not be written.
    bool saveMessage(const AIMessage& message) const;

    QString loadCustomInstructions() const;
    // False (and a log line) when the text could not be stored.
    bool replaceCustomInstructions(const QString& text) const;
    // The newest five summaries, then up to three planning preferences,
    // separated by blank lines.
    QString loadCompactedSummaries() const;

    qint64 unarchivedMessageCount(const QString& sessionId) const;
    // Everything but the newest `keepRecent` messages and the action rows
    // anchored to them, oldest first.
    QList<AIMessage> loadMessagesForArchival(const QString& sessionId, int keepRecent) const;
    // Both throw the database's error.
    void archiveMessages(const QStringList& ids) const;
    void saveSessionSummary(const QString& summary) const;

private:
    DatabaseManager& db_;
    const Clock& clock_;
};

// A new id in the form of the assistant's own rows: an upper-case UUID.
QString newAssistantRowId();

}  // namespace wendril
