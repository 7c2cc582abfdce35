/*
 * Holds the assistant's current session, its messages, unread marks, errors and context task, and
 * signals their changes. It also builds and connects the tool executor, the rituals and the turns,
 * which work on this shared state. Opening a session follows one path: read or insert the row,
 * make it current, load its messages, then start or stop observing the task it belongs to. A
 * database error stops that path before the current session changes, so the previous one stays on
 * screen state and all. The message rows themselves go through the message store.
 */
#include "pemmo/AISessionManager.h"

#include "providers/ProviderLogging.h"

#include "assistant/AssistantRows.h"
#include "coding/Records.h"
#include "stores/StoreSupport.h"

namespace wendril {

namespace {

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

template <class T>
bool assign(T& field, const T& value)
{
    // The result tells the caller whether the value changed, which the setters below use to decide
    // whether to signal.
    if (field == value)
        return false;
    field = value;
    return true;
}

}  // namespace

// The initialisers read deps_ because the dependencies argument has been moved from. Preferences
// are dereferenced without a check, so they must be given. A missing clock or registry gets a
// default, and a missing network manager is created and owned here; a supplied one is only pointed
// to.
AISessionManager::AISessionManager(
    DatabaseManager& db, Dependencies dependencies, std::unique_ptr<MCPServerRegistry> registry, QObject* parent)
    : QObject(parent), db_(db), deps_(std::move(dependencies)),
      clock_(deps_.clock ? deps_.clock : &Clock::system()), calendar_(deps_.calendar),
      preferences_(*deps_.preferences),
      ownNetwork_(deps_.network ? nullptr : std::make_unique<QNetworkAccessManager>()),
      network_(deps_.network ? deps_.network : ownNetwork_.get()),
      planningEngine_(db, *clock_, [this] { return calendar(); }, preferences_),
      messageStore_(db, *clock_),
      registry_(registry ? std::move(registry) : std::make_unique<MCPServerRegistry>())
{
    AIToolExecutor::Environment environment;
    environment.clock = clock_;
    environment.calendar = [this] { return calendar(); };
    environment.preferences = &preferences_;
    toolExecutor_ = std::make_unique<AIToolExecutor>(db, environment);
    anthropicClient_ = std::make_unique<AIAnthropicClient>(deps_.backendBaseURL, *network_, preferences_, *clock_);

    // The executor gets a plain pointer; the registry stays owned by the manager.
    toolExecutor_->mcpRegistry = registry_.get();
    skillsAndConnectors_ = std::make_unique<AISkillsAndConnectors>(*this);
    rituals_ = std::make_unique<AIRituals>(*this);
    turns_ = std::make_unique<AITurns>(*this);

    // The executor's callbacks hold a weak pointer because the rituals object has its own
    // lifetime. Once it is gone, the provider answers with no ritual and the completion handler
    // does nothing.
    QPointer<AIRituals> rituals(rituals_.get());
    toolExecutor_->activeRitualProvider = [rituals]() -> std::optional<ActiveRitual> {
        return rituals ? rituals->activeRitual() : std::nullopt;
    };
    const Clock* clock = clock_;
    toolExecutor_->ritualCompletionHandler = [rituals, clock](RitualCompletionKind kind, std::optional<QString> toolDay) {
        if (rituals)
            rituals->recordRitualCompletion(kind, toolDay, clock->now());
    };
}

AISessionManager::~AISessionManager() = default;

PemmoAppHooks* AISessionManager::hooks() const
{
    // Gives null both when there is no app state and when the object does not implement the hooks,
    // so callers must check the result.
    return dynamic_cast<PemmoAppHooks*>(appState.data());
}

void AISessionManager::track(const QString& event, const QJsonObject& properties) const
{
    if (deps_.analytics)
        deps_.analytics(event, properties);
}

// --- Observable state -------------------------------------------------------

void AISessionManager::setCurrentSession(const std::optional<AISession>& session)
{
    // This only switches the session. The messages and the context task still belong to the old
    // one until the caller replaces them, and the signal goes out even when the same session is
    // set again.
    currentSession_ = session;
    Q_EMIT currentSessionChanged();
}

void AISessionManager::setMessages(QList<AIMessage> messages)
{
    messages_ = std::move(messages);
    Q_EMIT messagesChanged();
}

void AISessionManager::appendMessage(const AIMessage& message)
{
    messages_.append(message);
    Q_EMIT messagesChanged();
}

void AISessionManager::markUnread(const QString& sessionId)
{
    unreadSessionIds_.insert(sessionId);
    Q_EMIT unreadSessionIdsChanged();
}

void AISessionManager::markRead(const QString& sessionId)
{
    // Removing an id that is not in the set is harmless, but the signal is emitted all the same.
    unreadSessionIds_.remove(sessionId);
    Q_EMIT unreadSessionIdsChanged();
}

void AISessionManager::setContextTask(const std::optional<WendrilTask>& task)
{
    if (assign(contextTask_, task))
        Q_EMIT contextTaskChanged();
}

void AISessionManager::recordError(const QString& text, const QString& sessionId)
{
    // The change is made on a copy and then compared, so recording an error that leaves the state
    // equal sends no signal.
    SessionErrorState next = sessionErrors_;
    next.recordError(text, sessionId);
    if (assign(sessionErrors_, next))
        Q_EMIT sessionErrorsChanged();
}

void AISessionManager::clearError(const QString& sessionId)
{
    SessionErrorState next = sessionErrors_;
    next.clearError(sessionId);
    if (assign(sessionErrors_, next))
        Q_EMIT sessionErrorsChanged();
}

std::optional<QString> AISessionManager::errorMessage() const
{
    // Errors are kept by session, so one recorded for a session in the background shows only once
    // that session is current.
    if (!currentSession_)
        return std::nullopt;
    return sessionErrors_.errorMessage(currentSession_->id);
}

// --- Sessions ---------------------------------------------------------------

AISession AISessionManager::newSession(
    const QString& type, std::optional<QString> name, std::optional<QString> taskId) const
{
    const QDateTime at = now();
    // The row exists only in memory until a caller inserts it. One reading of the clock fills both
    // timestamps, so they are equal.
    return AISession{newAssistantRowId(), type, std::move(name), std::move(taskId), std::nullopt, at, at, true};
}

AIMessage AISessionManager::newMessage(const QString& sessionId, const QString& role, const QString& content) const
{
    return AIMessage{newAssistantRowId(), sessionId, role, content, now(), false, false, std::nullopt, std::nullopt};
}

std::vector<AISession> AISessionManager::recentSessions(int limit) const
{
    try {
        return db_.dbWriter().read([&](Database& db) { return AssistantRows::recentSessions(db, limit); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager fetch recent sessions error:" << describe(error);
        return {};
    }
}

void AISessionManager::createConversationSession()
{
    const AISession session = newSession(AISession::SessionType::conversation, std::nullopt, std::nullopt);
    try {
        db_.dbWriter().write([&](Database& db) { Records::insert(db, session); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager conversation session error:" << describe(error);
        return;
    }
    // From here on the row is stored. Setting the state before the insert would leave a current
    // session that the database does not have if the write failed.
    setCurrentSession(session);
    markRead(session.id);
    // A session just created has no messages, so the list is cleared without a read.
    setMessages({});
    stopObservingContextTask();
    track(QStringLiteral("ai_session_started"),
        {{QStringLiteral("session_type"), session.type}, {QStringLiteral("trigger"), QStringLiteral("user_created")}});
}

void AISessionManager::loadSession(const QString& sessionId)
{
    std::optional<AISession> session;
    try {
        session = db_.dbWriter().read([&](Database& db) { return Records::fetchByKey<AISession>(db, sessionId); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager load session error:" << describe(error);
        return;
    }
    // An unknown id leaves the current session, its messages and the context task as they were.
    if (!session)
        return;
    setCurrentSession(session);
    markRead(session->id);
    loadMessages();
    // Only a task session with a task id has a context task. Any other session must stop the
    // observation, or the task of the session before it would remain as context.
    if (session->type == AISession::SessionType::task && session->taskId)
        startObservingContextTask(*session->taskId);
    else
        stopObservingContextTask();
}

void AISessionManager::loadOrCreateTaskSession(const QString& taskId)
{
    std::optional<AISession> found;
    try {
        found = db_.dbWriter().read([&](Database& db) { return AssistantRows::taskSession(db, taskId); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager task session error:" << describe(error);
        return;
    }
    if (found) {
        setCurrentSession(found);
        markRead(found->id);
        loadMessages();
        startObservingContextTask(taskId);
        return;
    }
    // The name is a nicety: if the task is missing or the read throws, the session is created
    // without one. A task titled "Buy milk" gives "Task: Buy milk".
    std::optional<QString> name;
    try {
        const std::optional<WendrilTask> task
            = db_.dbWriter().read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, taskId); });
        if (task)
            name = QStringLiteral("Task: ") + task->title;
    } catch (const std::exception&) {
    }
    const AISession session = newSession(AISession::SessionType::task, name, taskId);
    try {
        db_.dbWriter().write([&](Database& db) { Records::insert(db, session); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager task session error:" << describe(error);
        return;
    }
    setCurrentSession(session);
    track(QStringLiteral("ai_session_started"),
        {{QStringLiteral("session_type"), session.type}, {QStringLiteral("trigger"), QStringLiteral("task_selected")}});
    // The new session has no rows yet, so this replaces the messages of the previous session with
    // an empty list.
    loadMessages();
    startObservingContextTask(taskId);
}

// Steps one level back: a conversation goes to the selected task's session, or to the ritual
// session if no task is selected, and a task session goes to the ritual session. From the ritual
// session there is nowhere further, so it returns false. True means a step was attempted; a load
// that fails is logged and still gives true.
bool AISessionManager::navigateBack(const std::optional<QString>& selectedTaskId)
{
    if (!currentSession_)
        return false;
    if (currentSession_->type == AISession::SessionType::conversation) {
        if (selectedTaskId)
            loadOrCreateTaskSession(*selectedTaskId);
        else
            rituals_->loadOrCreateRitualSession();
        return true;
    }
    if (currentSession_->type == AISession::SessionType::task) {
        rituals_->loadOrCreateRitualSession();
        return true;
    }
    return false;
}

void AISessionManager::loadMessages()
{
    // Without a session the list is emptied, so messages of an earlier one do not linger.
    if (!currentSession_) {
        setMessages({});
        return;
    }
    setMessages(messageStore_.loadMessages(*currentSession_));
}

void AISessionManager::startObservingContextTask(const QString& taskId)
{
    // The old observation is dropped before the new one is made, so that two tasks are not feeding
    // the context at once.
    contextTaskObservation_.reset();
    contextTaskObservation_ = stores::observeFor<std::optional<WendrilTask>, AISessionManager>(
        this, db_.dbWriter(),
        [taskId](Database& db) { return Records::fetchByKey<WendrilTask>(db, taskId); },
        [](AISessionManager& manager, const std::optional<WendrilTask>& task) { manager.setContextTask(task); },
        "AISessionManager contextTask observation error");
}

void AISessionManager::stopObservingContextTask()
{
    // The observation ends before the task is cleared, so it cannot put the task back afterwards.
    contextTaskObservation_.reset();
    setContextTask(std::nullopt);
}

}  // namespace wendril
