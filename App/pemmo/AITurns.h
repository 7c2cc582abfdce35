#pragma once

#include "api/ClosedNetwork.h"
#include "pemmo/ActiveQuery.h"
#include "providers/HTTPStreamingProvider.h"

#include "assistant/SystemPromptCache.h"
#include "models/AISession.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace wendril {

class AISessionManager;

// The running turns of every session: sending the user's message, the
// stream of a reply, stopping and retrying, the end of a turn and the
// actions it took, and the system prompt each turn is sent with. Owned by
// the session manager, whose sessions and messages it writes into.
class AITurns : public QObject {
    Q_OBJECT

public:
    explicit AITurns(AISessionManager& sessions);
    ~AITurns() override;

    bool isSessionStreaming(const QString& sessionId) const;
    bool isCurrentSessionStreaming() const;
    std::shared_ptr<ActiveQuery> currentActiveQuery() const;
    std::shared_ptr<ActiveQuery> activeQuery(const QString& sessionId) const { return activeQueries_[sessionId]; }
    // Some session has a reply in flight.
    bool hasActiveQueries() const { return !activeQueries_.isEmpty(); }
    qint64 archivalGeneration() const { return archivalGeneration_; }

    // Starts a turn for the current session. False when the message was not
    // taken (no current session, or it could not be stored): the chat input
    // keeps its text.
    bool sendMessageCancellable(const QString& text, bool isRetry = false);
    void stopStreaming();
    void retryLastMessageCancellable();
    QCoro::Task<std::optional<QString>> currentClaudeKey();
    QString defaultClaudeModel() const;

    // --- Prompt -------------------------------------------------------------

    SystemPromptCache::Key systemPromptKey(const AISession& session, const QList<AIMessage>& sessionMessages) const;
    bool foldsWeeklyReview(const AISession& session) const;
    QCoro::Task<QString> weekReviewBlock(QDateTime now);
    QString buildSystemPrompt(const AISession& session, const SystemPromptCache::Key& key,
        const QList<AIMessage>& sessionMessages, const QString& weekReviewBlock);
    QString buildSystemPromptUncached(
        const AISession& session, const QList<AIMessage>& sessionMessages, const QString& weekReviewBlock);
    QString buildTodayTasksSummary(const std::optional<QString>& targetDayString) const;
    QString buildTaskContext(const std::optional<QString>& taskId) const;
    QString pastItsDayBlock() const;
    QList<ToolDefinition> toolDefinitions() const;
    QCoro::Task<std::optional<QString>> generateArchivalSummary(QList<AIMessage> messages);

    static const QString& unreachableText();
    // The same failure in a run that has no backend at all (the sample-data
    // development run): checking the connection would not help.
    inline static const QString noBackendText = ClosedNetwork::sentence(QStringLiteral("Pemmo needs"));

Q_SIGNALS:
    void activeQueriesChanged();
    // A turn's task has finished taking events (tests wait for it).
    void turnFinished(const QString& sessionId);

private:
    // The rest of the turn, after the user's message was stored (or, for a
    // retry, found): configuration, provider, archival, prompt and stream.
    QCoro::Task<> sendMessage();
    void handleEvent(const std::shared_ptr<ActiveQuery>& query, const AISession& session, const ChatEvent& event);
    void abandon(const std::shared_ptr<ActiveQuery>& query);
    void endTurn(const std::shared_ptr<ActiveQuery>& query, const PemmoTurn::Ending& ending, const AISession& session);
    void recordActions(const std::shared_ptr<ActiveQuery>& query, const std::optional<AIMessage>& anchor);
    std::optional<AISession> updateSessionTimestamp(const AISession& session);
    void autoNameConversationIfNeeded(const AISession& session);
    std::shared_ptr<AIStreamingProvider> makeProvider(const AISession& session, bool& failed);
    ToolExecutor executorCallable();

    AISessionManager& manager_;
    SessionQueries<ActiveQuery> activeQueries_;
    SystemPromptCache promptCache_;
    qint64 archivalGeneration_ = 0;
};

}  // namespace wendril
