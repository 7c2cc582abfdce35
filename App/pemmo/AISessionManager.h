#pragma once

#include "pemmo/AIMessageStore.h"
#include "pemmo/AIRituals.h"
#include "pemmo/AISkillsAndConnectors.h"
#include "pemmo/AIToolExecutor.h"
#include "pemmo/AITurns.h"
#include "pemmo/PemmoAppHooks.h"
#include "pemmo/PlanningEngine.h"
#include "providers/AIAnthropicClient.h"
#include "providers/HTTPStreamingProvider.h"
#include "providers/MCPServerRegistry.h"
#include "providers/OpenAIStreamingProvider.h"

#include "api/AnthropicAPI.h"
#include "assistant/SessionErrorState.h"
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

// The assistant's sessions: which chat session the panel shows and its
// messages, unread marks and error texts, the task a task session is about.
// It owns the services every session shares and three parts: the running
// turns (`turns()`), the rituals (`rituals()`) and the skills with the
// connector lifecycle (`skillsAndConnectors()`). One per signed-in run; main
// thread.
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
        // The run has no backend (the sample-data development run), so no
        // assistant key is ever handed out.
        bool withoutBackend = false;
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
    AITurns& turns() const { return *turns_; }
    AIRituals& rituals() const { return *rituals_; }
    AISkillsAndConnectors& skillsAndConnectors() const { return *skillsAndConnectors_; }

    // The owner, held weakly; it implements `PemmoAppHooks`.
    QPointer<QObject> appState;

    // --- Observable state ---------------------------------------------------

    const std::optional<AISession>& currentSession() const { return currentSession_; }
    const QList<AIMessage>& messages() const { return messages_; }
    const QSet<QString>& unreadSessionIds() const { return unreadSessionIds_; }
    const std::optional<WendrilTask>& contextTask() const { return contextTask_; }
    std::optional<QString> errorMessage() const;

    // --- Sessions -----------------------------------------------------------

    std::vector<AISession> recentSessions(int limit) const;
    void createConversationSession();
    void loadSession(const QString& sessionId);
    // The session's reply has been seen.
    void markRead(const QString& sessionId);
    void loadOrCreateTaskSession(const QString& taskId);
    bool navigateBack(const std::optional<QString>& selectedTaskId);

    static inline const QString couldNotSaveReply = QStringLiteral("Couldn't save this reply.");
    static inline const QString couldNotSaveMessage = QStringLiteral("Couldn't save your message.");

Q_SIGNALS:
    void currentSessionChanged();
    void messagesChanged();
    void unreadSessionIdsChanged();
    void contextTaskChanged();
    void sessionErrorsChanged();

private:
    // The parts work on the sessions' state.
    friend class AITurns;
    friend class AIRituals;
    friend class AISkillsAndConnectors;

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
    QSet<QString> unreadSessionIds_;
    std::optional<WendrilTask> contextTask_;
    std::optional<Observation> contextTaskObservation_;
    SessionErrorState sessionErrors_;
    std::unique_ptr<AISkillsAndConnectors> skillsAndConnectors_;
    std::unique_ptr<AIRituals> rituals_;
    std::unique_ptr<AITurns> turns_;
};

}  // namespace wendril
