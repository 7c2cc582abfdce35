#pragma once

#include "pemmo/AIMessageStore.h"
#include "pemmo/AIToolExecutor.h"
#include "pemmo/ActiveQuery.h"
#include "pemmo/PemmoAppHooks.h"
#include "pemmo/PlanningEngine.h"
#include "providers/AIAnthropicClient.h"
#include "providers/HTTPStreamingProvider.h"
#include "providers/MCPServerRegistry.h"
#include "providers/OpenAIStreamingProvider.h"

#include "api/AnthropicAPI.h"
#include "assistant/ActiveRitual.h"
#include "assistant/ChipContext.h"
#include "assistant/SessionErrorState.h"
#include "assistant/SkillLoader.h"
#include "assistant/SystemPromptCache.h"
#include "database/DatabaseManager.h"
#include "models/AISession.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "sql/DatabaseWriter.h"

#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace wendril {

class ModelCatalog;

// The assistant's coordinator: which chat session the panel shows and its
// messages, the running turns of every session, unread marks and error texts,
// the task a task session is about, the ritual in progress, the skills, the
// system prompt and its cache, and the connector lifecycle. One per
// signed-in run; main thread.
class AISessionManager : public QObject {
    Q_OBJECT

public:
    // What the manager takes from around it. Every member has a working
    // default except the preference store.
    struct Dependencies {
        const Clock* clock = nullptr;         // null: the system clock
        std::function<Calendar()> calendar;   // empty: the device's calendar
        PreferenceStore* preferences = nullptr;
        QNetworkAccessManager* network = nullptr;  // null: one of the manager's own
        QUrl backendBaseURL;                  // the product's backend (assistant configuration)
        HTTPStreamingSettings streaming;      // the Messages API's address, time-outs, clock
        OpenAIStreamingProvider::Settings codex;
        QUrl summaryBaseURL = QUrl(QString::fromLatin1(AnthropicAPI::defaultBaseURL));
        double summaryTimeout = 30;
        ModelCatalog* modelCatalog = nullptr;  // the Codex list; none: an empty list
        std::function<void(const QString& event, const QJsonObject& properties)> analytics;
        int throttleMs = 50;
        QString home;  // where skills are auto-detected; empty: the user's home
    };

    // `registry` replaces the default (tests pass a misbehaving one).
    AISessionManager(DatabaseManager& db, Dependencies dependencies,
        std::unique_ptr<MCPServerRegistry> registry = nullptr, QObject* parent = nullptr);
    ~AISessionManager() override;

    DatabaseManager& db() const { return db_; }
    PlanningEngine& planningEngine() { return planningEngine_; }
    AIMessageStore& messageStore() { return messageStore_; }
    AIToolExecutor& toolExecutor() { return *toolExecutor_; }
    AIAnthropicClient& anthropicClient() { return *anthropicClient_; }
    MCPServerRegistry& mcpRegistry() const { return *registry_; }

    // The owner, held weakly; it implements `PemmoAppHooks`.
    QPointer<QObject> appState;

    // --- Observable state ---------------------------------------------------

    const std::optional<AISession>& currentSession() const { return currentSession_; }
    const QList<AIMessage>& messages() const { return messages_; }
    const QSet<QString>& unreadSessionIds() const { return unreadSessionIds_; }
    const std::optional<WendrilTask>& contextTask() const { return contextTask_; }
    const std::optional<ActiveRitual>& activeRitual() const { return activeRitual_; }
    void setActiveRitual(const std::optional<ActiveRitual>& ritual);
    const std::optional<ActiveRitual>& lastExpiredRitual() const { return lastExpiredRitual_; }
    void setLastExpiredRitual(const std::optional<ActiveRitual>& ritual);
    const std::vector<SkillLoader::DiscoveredSkill>& enabledSkills() const { return enabledSkills_; }
    qint64 archivalGeneration() const { return archivalGeneration_; }
    bool mcpConnectorsWanted() const { return mcpConnectorsWanted_; }
    qint64 mcpLifecycleGeneration() const { return mcpLifecycleGeneration_; }

    bool isSessionStreaming(const QString& sessionId) const;
    bool isCurrentSessionStreaming() const;
    std::shared_ptr<ActiveQuery> currentActiveQuery() const;
    std::shared_ptr<ActiveQuery> activeQuery(const QString& sessionId) const { return activeQueries_[sessionId]; }
    // Some session has a reply in flight.
    bool hasActiveQueries() const { return !activeQueries_.isEmpty(); }
    std::optional<QString> errorMessage() const;

    // --- Sessions -----------------------------------------------------------

    std::vector<AISession> recentSessions(int limit) const;
    void createConversationSession();
    void loadSession(const QString& sessionId);
    // The session's reply has been seen.
    void markRead(const QString& sessionId);
    void loadOrCreateTaskSession(const QString& taskId);
    bool navigateBack(const std::optional<QString>& selectedTaskId);

    // --- Turns --------------------------------------------------------------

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

    // --- Rituals ------------------------------------------------------------

    void loadOrCreateRitualSession();
    void popToRitual();
    void triggerRitual(AISessionType type, bool skipIfMidConversation = false,
        const std::optional<QString>& targetDay = std::nullopt,
        const std::optional<RitualChipPayload>& payload = std::nullopt);
    void recordRitualCompletion(RitualCompletionKind kind, const std::optional<QString>& toolDay, const QDateTime& now);
    bool shouldFoldWeeklyReview(AISessionType type) const;

    // --- Skills and connectors ---------------------------------------------

    void refreshSkills();
    void connectMCPConnectorsIfNeeded();
    void disconnectMCPConnectors();
    // Resolves once the latest connect or disconnect has finished.
    QCoro::Task<> mcpLifecycleSettled();
    // Requests from outside the manager (the application state's switch).
    int connectRequests() const { return connectRequests_; }
    int disconnectRequests() const { return disconnectRequests_; }

    static inline const QString couldNotSaveReply = QStringLiteral("Couldn't save this reply.");
    static inline const QString couldNotSaveMessage = QStringLiteral("Couldn't save your message.");
    static const QString& unreachableText();

Q_SIGNALS:
    void currentSessionChanged();
    void messagesChanged();
    void activeQueriesChanged();
    void unreadSessionIdsChanged();
    void contextTaskChanged();
    void sessionErrorsChanged();
    void activeRitualChanged();
    void lastExpiredRitualChanged();
    void enabledSkillsChanged();
    // A turn's task has finished taking events (tests wait for it).
    void turnFinished(const QString& sessionId);

private:
    struct LifecycleStep;

    QDateTime now() const { return clock_->now(); }
    Calendar calendar() const { return calendar_ ? calendar_() : Calendar::current(); }
    PemmoAppHooks* hooks() const;
    void track(const QString& event, const QJsonObject& properties) const;

    void setCurrentSession(const std::optional<AISession>& session);
    void setMessages(QList<AIMessage> messages);
    void appendMessage(const AIMessage& message);
    void markUnread(const QString& sessionId);
    void setContextTask(const std::optional<WendrilTask>& task);
    void recordError(const QString& text, const QString& sessionId);
    void clearError(const QString& sessionId);
    void loadMessages();
    void startObservingContextTask(const QString& taskId);
    void stopObservingContextTask();
    AISession newSession(const QString& type, std::optional<QString> name, std::optional<QString> taskId) const;
    AIMessage newMessage(const QString& sessionId, const QString& role, const QString& content) const;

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

    std::optional<std::vector<CarryLeftover>> carryLeftovers() const;
    std::vector<SkillSource> loadSkillSources() const;
    QSet<QString> loadDisabledSkills() const;
    void startLifecycleTask(bool connect, qint64 generation);

    DatabaseManager& db_;
    Dependencies deps_;
    const Clock* clock_;
    std::function<Calendar()> calendar_;
    PreferenceStore& preferences_;
    std::unique_ptr<QNetworkAccessManager> ownNetwork_;
    QNetworkAccessManager* network_;
    PlanningEngine planningEngine_;
    AIMessageStore messageStore_;
    std::unique_ptr<MCPServerRegistry> registry_;
    std::unique_ptr<AIToolExecutor> toolExecutor_;
    std::unique_ptr<AIAnthropicClient> anthropicClient_;

    std::optional<AISession> currentSession_;
    QList<AIMessage> messages_;
    SessionQueries<ActiveQuery> activeQueries_;
    QSet<QString> unreadSessionIds_;
    std::optional<WendrilTask> contextTask_;
    std::optional<Observation> contextTaskObservation_;
    SessionErrorState sessionErrors_;
    std::optional<QString> ritualSessionId_;
    std::optional<ActiveRitual> activeRitual_;
    std::optional<ActiveRitual> lastExpiredRitual_;
    std::vector<SkillLoader::DiscoveredSkill> enabledSkills_;
    SystemPromptCache promptCache_;
    qint64 archivalGeneration_ = 0;
    bool mcpConnectorsWanted_ = false;
    std::shared_ptr<LifecycleStep> mcpLifecycleTask_;
    qint64 mcpLifecycleGeneration_ = 0;
    int connectRequests_ = 0;
    int disconnectRequests_ = 0;
};

}  // namespace wendril
