#include "pemmo/AISessionManager.h"

#include "pemmo/ChipContextStore.h"
#include "providers/ModelCatalog.h"
#include "providers/ProviderLogging.h"

#include "api/ErrorClassifier.h"
#include "api/KeychainHelper.h"
#include "assistant/AssistantRows.h"
#include "assistant/ModelChoice.h"
#include "assistant/RecommendedModels.h"
#include "coding/Graphemes.h"
#include "coding/Records.h"
#include "models/MCPPermissions.h"
#include "services/AIConfigFreshness.h"
#include "services/AppUtilities.h"
#include "stores/StoreSupport.h"

#include <QDir>
#include <QTimeZone>

namespace wendril {

namespace {

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

template <class T>
bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

}  // namespace

const QString& AISessionManager::unreachableText()
{
    static const QString text = ErrorClassifier::unreachableText(PemmoKeyMode::managed);
    return text;
}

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

    QPointer<AISessionManager> weak(this);
    toolExecutor_->activeRitualProvider = [weak]() -> std::optional<ActiveRitual> {
        return weak ? weak->activeRitual_ : std::nullopt;
    };
    toolExecutor_->ritualCompletionHandler = [weak](RitualCompletionKind kind, std::optional<QString> toolDay) {
        if (weak)
            weak->recordRitualCompletion(kind, toolDay, weak->now());
    };
    refreshSkills();
    toolExecutor_->mcpRegistry = registry_.get();
    if (PemmoAvailability::isEnabled(preferences_)) {
        // The manager's own start is not a request of the switch.
        connectMCPConnectorsIfNeeded();
        --connectRequests_;
    }
}

AISessionManager::~AISessionManager() = default;

PemmoAppHooks* AISessionManager::hooks() const
{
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
    unreadSessionIds_.remove(sessionId);
    Q_EMIT unreadSessionIdsChanged();
}

void AISessionManager::setContextTask(const std::optional<WendrilTask>& task)
{
    if (assign(contextTask_, task))
        Q_EMIT contextTaskChanged();
}

void AISessionManager::setActiveRitual(const std::optional<ActiveRitual>& ritual)
{
    if (assign(activeRitual_, ritual))
        Q_EMIT activeRitualChanged();
}

void AISessionManager::setLastExpiredRitual(const std::optional<ActiveRitual>& ritual)
{
    if (assign(lastExpiredRitual_, ritual))
        Q_EMIT lastExpiredRitualChanged();
}

void AISessionManager::recordError(const QString& text, const QString& sessionId)
{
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

bool AISessionManager::isSessionStreaming(const QString& sessionId) const
{
    return activeQueries_[sessionId] != nullptr;
}

bool AISessionManager::isCurrentSessionStreaming() const
{
    return currentSession_ && isSessionStreaming(currentSession_->id);
}

std::shared_ptr<ActiveQuery> AISessionManager::currentActiveQuery() const
{
    return currentSession_ ? activeQueries_[currentSession_->id] : nullptr;
}

std::optional<QString> AISessionManager::errorMessage() const
{
    if (!currentSession_)
        return std::nullopt;
    return sessionErrors_.errorMessage(currentSession_->id);
}

// --- Sessions ---------------------------------------------------------------

AISession AISessionManager::newSession(
    const QString& type, std::optional<QString> name, std::optional<QString> taskId) const
{
    const QDateTime at = now();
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
    setCurrentSession(session);
    markRead(session.id);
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
    if (!session)
        return;
    setCurrentSession(session);
    markRead(session->id);
    loadMessages();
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
    loadMessages();
    startObservingContextTask(taskId);
}

bool AISessionManager::navigateBack(const std::optional<QString>& selectedTaskId)
{
    if (!currentSession_)
        return false;
    if (currentSession_->type == AISession::SessionType::conversation) {
        if (selectedTaskId)
            loadOrCreateTaskSession(*selectedTaskId);
        else
            loadOrCreateRitualSession();
        return true;
    }
    if (currentSession_->type == AISession::SessionType::task) {
        loadOrCreateRitualSession();
        return true;
    }
    return false;
}

void AISessionManager::loadMessages()
{
    if (!currentSession_) {
        setMessages({});
        return;
    }
    setMessages(messageStore_.loadMessages(*currentSession_));
}

void AISessionManager::startObservingContextTask(const QString& taskId)
{
    contextTaskObservation_.reset();
    contextTaskObservation_ = stores::observeFor<std::optional<WendrilTask>, AISessionManager>(
        this, db_.dbWriter(),
        [taskId](Database& db) { return Records::fetchByKey<WendrilTask>(db, taskId); },
        [](AISessionManager& manager, const std::optional<WendrilTask>& task) { manager.setContextTask(task); },
        "AISessionManager contextTask observation error");
}

void AISessionManager::stopObservingContextTask()
{
    contextTaskObservation_.reset();
    setContextTask(std::nullopt);
}

// --- Turns ------------------------------------------------------------------

bool AISessionManager::sendMessageCancellable(const QString& text, bool isRetry)
{
    if (currentSession_) {
        if (const std::shared_ptr<ActiveQuery> running = activeQueries_[currentSession_->id]) {
            running->turn().replaced();
            running->cancel();
            recordActions(running, running->requestUserMessage());
            activeQueries_.remove(currentSession_->id);
            Q_EMIT activeQueriesChanged();
        }
    }
    if (!currentSession_)
        return false;
    const AISession session = *currentSession_;
    planningEngine_.invalidate();
    sessionErrors_.recordUserMessage(text, session.id);
    if (!isRetry) {
        const AIMessage message = newMessage(session.id, AIMessage::Role::user, text);
        if (!messageStore_.saveMessage(message)) {
            recordError(couldNotSaveMessage, session.id);
            return false;
        }
        appendMessage(message);
        // A new message answers what the assistant asked to confirm; a retry does not.
        toolExecutor_->userSentMessage(session.id);
    }
    QCoro::Task<> turn = sendMessage();
    Q_UNUSED(turn);
    return true;
}

ToolExecutor AISessionManager::executorCallable()
{
    QPointer<AIToolExecutor> executor = toolExecutor_.get();
    return [executor](QString name, QJsonObject input, std::optional<QString> sessionId) -> QCoro::Task<QString> {
        if (!executor)
            co_return QStringLiteral("{\"error\":\"The assistant is gone\"}");
        QCoro::Task<QString> run = executor->executeTool(name, input, sessionId);
        co_return co_await run;
    };
}

std::shared_ptr<AIStreamingProvider> AISessionManager::makeProvider(const AISession& session, bool& failed)
{
    failed = false;
    if (preferences_.string(QStringLiteral("wendril.devAIProvider")) == QStringLiteral("openai")) {
        const QList<CatalogModel> catalog = deps_.modelCatalog ? deps_.modelCatalog->codex() : QList<CatalogModel>{};
        const PemmoRecommendedModels::CodexSelection selection
            = PemmoRecommendedModels::codexSelection(preferences_, anthropicClient_->recommended(), catalog);
        return std::make_shared<OpenAIStreamingProvider>(
            selection.model, selection.effort, executorCallable(), session.id, *network_, deps_.codex);
    }
    const std::optional<QString> key = anthropicClient_->resolveAPIKey();
    if (!key || key->isEmpty()) {
        failed = true;
        return nullptr;
    }
    QSet<QString> safe;
    if (toolExecutor_->mcpRegistry) {
        for (const ToolDefinition& tool : toolExecutor_->mcpRegistry->cachedToolDefinitions()) {
            if (MCPPermissions::classify(tool.name) == MCPPermissions::Permission::Allow)
                safe.insert(tool.name);
        }
    }
    const PemmoModelChoice::Resolved choice
        = PemmoModelChoice::resolve(preferences_.string(QStringLiteral("wendril.claudeModel")).value_or(QString()),
            preferences_.string(QStringLiteral("wendril.claudeEffort")).value_or(QString()),
            anthropicClient_->managedModel(),
            anthropicClient_->recommended() ? anthropicClient_->recommended()->claudeModel : std::nullopt);
    const std::optional<QString> ownKey = KeychainHelper::loadAIKey();
    HTTPStreamingProvider::Config config;
    config.apiKey = *key;
    config.toolExecutor = executorCallable();
    config.userId = KeychainHelper::loadUserId();
    config.mcpSafeTools = safe;
    config.sessionId = session.id;
    config.model = choice.model;
    config.effort = choice.effort;
    config.keyMode = ownKey && !ownKey->isEmpty() ? PemmoKeyMode::customKey : PemmoKeyMode::managed;
    return std::make_shared<HTTPStreamingProvider>(config, *network_, deps_.streaming);
}

QCoro::Task<> AISessionManager::sendMessage()
{
    QPointer<AISessionManager> weak(this);
    if (!currentSession_)
        co_return;
    AISession session = *currentSession_;
    std::optional<AIMessage> request;
    for (qsizetype i = messages_.size() - 1; i >= 0; --i) {
        if (messages_[i].role == AIMessage::Role::user) {
            request = messages_[i];
            break;
        }
    }
    QList<AIMessage> turnMessages = messages_;
    auto query = std::make_shared<ActiveQuery>(session.id, request, deps_.throttleMs);
    activeQueries_.start(query, session.id);
    Q_EMIT activeQueriesChanged();
    clearError(session.id);

    const std::optional<QString> keyAtHand = anthropicClient_->resolveAPIKey();
    if (keyAtHand) {
        if (AIConfigFreshness::needsRefresh(
                anthropicClient_->configFetchedAt(), anthropicClient_->configAttemptedAt(), now())) {
            QCoro::Task<std::optional<AIConfigResponse>> fetch
                = anthropicClient_->fetchAIConfig(AIConfigFreshness::refreshTimeout);
            co_await fetch;
        }
    } else {
        QCoro::Task<std::optional<AIConfigResponse>> fetch = anthropicClient_->fetchAIConfig(10);
        co_await fetch;
    }
    if (!weak || query->isCancelled() || activeQueries_[session.id] != query)
        co_return;

    track(QStringLiteral("ai_message_sent"), {{QStringLiteral("session_type"), session.type}});
    bool noKey = false;
    std::shared_ptr<AIStreamingProvider> provider = makeProvider(session, noKey);
    if (noKey) {
        recordError(unreachableText(), session.id);
        abandon(query);
        Q_EMIT turnFinished(session.id);
        co_return;
    }
    query->attach(provider);

    if (session.type == AISession::SessionType::ritual) {
        if (messageStore_.unarchivedMessageCount(session.id) > 50) {
            const QList<AIMessage> batch = messageStore_.loadMessagesForArchival(session.id, 30);
            if (!batch.isEmpty()) {
                QCoro::Task<std::optional<QString>> summarising = generateArchivalSummary(batch);
                const std::optional<QString> summary = co_await summarising;
                if (!weak)
                    co_return;
                if (summary) {
                    try {
                        messageStore_.saveSessionSummary(*summary);
                        QStringList ids;
                        for (const AIMessage& message : batch)
                            ids << message.id;
                        messageStore_.archiveMessages(ids);
                        ++archivalGeneration_;
                        turnMessages = messageStore_.loadMessages(session);
                        if (currentSession_ && currentSession_->id == session.id)
                            setMessages(turnMessages);
                    } catch (const std::exception& error) {
                        qCCritical(logAI).noquote() << "Archival failed (messages preserved):" << describe(error);
                    }
                }
            }
        }
        if (query->isCancelled() || activeQueries_[session.id] != query)
            co_return;
    }

    const QList<PemmoActionHistory::ApiMessage> api
        = PemmoActionHistory::apiMessages(turnMessages, 50, calendar().timeZone());
    ChatMessages chatMessages;
    for (const PemmoActionHistory::ApiMessage& message : api)
        chatMessages.append({{QStringLiteral("role"), message.role}, {QStringLiteral("content"), message.content}});

    SystemPromptCache::Key key = systemPromptKey(session, turnMessages);
    QString weekly;
    if ((!promptCache_.cachedKey() || *promptCache_.cachedKey() != key) && foldsWeeklyReview(session)) {
        QCoro::Task<QString> reading = weekReviewBlock(now());
        weekly = co_await reading;
        if (!weak)
            co_return;
    }
    key = systemPromptKey(session, turnMessages);
    const QString prompt = buildSystemPrompt(session, key, turnMessages, weekly);
    const QList<ToolDefinition> tools = toolDefinitions();

    ChatEventStream stream = provider->stream(prompt, chatMessages, tools);
    for (;;) {
        QCoro::Task<std::optional<ChatEvent>> next = stream.next();
        std::optional<ChatEvent> event = co_await next;
        if (!weak)
            co_return;
        if (!event)
            break;
        handleEvent(query, session, *event);
    }
    const PemmoTurn::Ending ending = query->turn().streamFinished(query->accumulatedText());
    endTurn(query, ending, session);
    recordActions(query, query->keptReply() ? query->keptReply() : query->requestUserMessage());
    Q_EMIT turnFinished(session.id);
}

void AISessionManager::handleEvent(
    const std::shared_ptr<ActiveQuery>& query, const AISession& session, const ChatEvent& event)
{
    if (event.kind == ChatEvent::Kind::toolCompleted) {
        query->toolCompleted(event.name, event.input, event.result);
        return;
    }
    if (query->turn().isStopped)
        return;
    switch (event.kind) {
    case ChatEvent::Kind::tokenReceived:
        query->markStreaming();
        query->appendToken(event.text);
        break;
    case ChatEvent::Kind::thinkingReceived:
        query->markStreaming();
        query->appendThinking(event.text);
        break;
    case ChatEvent::Kind::toolDetected:
        query->toolDetected(event.name);
        break;
    case ChatEvent::Kind::toolExecuting:
        query->toolExecuting(event.name);
        break;
    case ChatEvent::Kind::messageCompleted: {
        const AIMessage reply = newMessage(session.id, AIMessage::Role::assistant, query->accumulatedText());
        const bool saved = messageStore_.saveMessage(reply);
        if (currentSession_ && currentSession_->id == session.id)
            appendMessage(reply);
        else
            markUnread(session.id);
        if (!saved)
            recordError(couldNotSaveReply, session.id);
        recordActions(query, reply);
        const std::optional<AISession> stamped = updateSessionTimestamp(session);
        autoNameConversationIfNeeded(stamped.value_or(session));
        query->turn().ended();
        query->stopThrottle();
        activeQueries_.end(query, session.id);
        Q_EMIT activeQueriesChanged();
        break;
    }
    case ChatEvent::Kind::error:
        if (event.text != ChatEvent::cancelledText)
            recordError(event.text, session.id);
        recordActions(query, query->requestUserMessage());
        query->turn().ended();
        query->stopThrottle();
        activeQueries_.end(query, session.id);
        Q_EMIT activeQueriesChanged();
        break;
    case ChatEvent::Kind::toolCompleted:
    case ChatEvent::Kind::turnComplete:
        break;
    }
}

void AISessionManager::stopStreaming()
{
    if (!currentSession_)
        return;
    const std::shared_ptr<ActiveQuery> query = activeQueries_[currentSession_->id];
    if (!query)
        return;
    query->cancel();
    const PemmoTurn::Ending ending = query->turn().stop(query->accumulatedText());
    endTurn(query, ending, *currentSession_);
}

void AISessionManager::retryLastMessageCancellable()
{
    if (!currentSession_)
        return;
    const std::optional<QString> text = sessionErrors_.lastUserMessageText(currentSession_->id);
    if (!text || text->isEmpty())
        return;
    activeQueries_.remove(currentSession_->id);
    Q_EMIT activeQueriesChanged();
    clearError(currentSession_->id);
    sendMessageCancellable(*text, true);
}

void AISessionManager::abandon(const std::shared_ptr<ActiveQuery>& query)
{
    query->turn().ended();
    query->stopThrottle();
    activeQueries_.end(query, query->sessionId());
    Q_EMIT activeQueriesChanged();
}

QCoro::Task<std::optional<QString>> AISessionManager::currentClaudeKey()
{
    if (const std::optional<QString> key = anthropicClient_->resolveAPIKey(); key && !key->isEmpty())
        co_return key;
    QCoro::Task<std::optional<AIConfigResponse>> fetch = anthropicClient_->fetchAIConfig(10);
    const std::optional<AIConfigResponse> config = co_await fetch;
    co_return config ? config->apiKey : std::nullopt;
}

QString AISessionManager::defaultClaudeModel() const
{
    const std::optional<QString> ownKey = KeychainHelper::loadAIKey();
    const std::optional<QString> managed
        = ownKey && !ownKey->isEmpty() ? std::nullopt : anthropicClient_->cachedManagedModel();
    return PemmoModelChoice::resolve({}, {}, managed,
        anthropicClient_->recommended() ? anthropicClient_->recommended()->claudeModel : std::nullopt)
        .model;
}

// --- Ending a turn ----------------------------------------------------------

void AISessionManager::endTurn(
    const std::shared_ptr<ActiveQuery>& query, const PemmoTurn::Ending& ending, const AISession& session)
{
    if (ending.kind == PemmoTurn::Ending::Kind::Nothing)
        return;
    if (ending.keep && activeQueries_[query->sessionId()] == query) {
        const AIMessage reply = newMessage(query->sessionId(), AIMessage::Role::assistant, *ending.keep);
        const bool saved = messageStore_.saveMessage(reply);
        if (currentSession_ && currentSession_->id == query->sessionId())
            appendMessage(reply);
        else
            markUnread(query->sessionId());
        if (!saved)
            recordError(couldNotSaveReply, query->sessionId());
        query->setKeptReply(reply);
        recordActions(query, reply);
        updateSessionTimestamp(session);
    }
    query->stopThrottle();
    activeQueries_.end(query, query->sessionId());
    Q_EMIT activeQueriesChanged();
}

void AISessionManager::recordActions(const std::shared_ptr<ActiveQuery>& query, const std::optional<AIMessage>& anchor)
{
    const QList<PemmoActionHistory::Call> calls = query->takeCompletedCalls();
    if (!anchor)
        return;
    const std::optional<AIMessage> row = PemmoActionHistory::actionRow(calls, *anchor, now());
    if (!row)
        return;
    const bool saved = messageStore_.saveMessage(*row);
    if (currentSession_ && currentSession_->id == query->sessionId())
        appendMessage(*row);
    if (!saved)
        recordError(couldNotSaveReply, query->sessionId());
}

std::optional<AISession> AISessionManager::updateSessionTimestamp(const AISession& session)
{
    AISession copy = session;
    copy.updatedAt = now();
    copy.isDirty = true;
    try {
        db_.dbWriter().write([&](Database& db) { Records::save(db, copy); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager update session error:" << describe(error);
        return std::nullopt;
    }
    if (currentSession_ && currentSession_->id == copy.id)
        setCurrentSession(copy);
    return copy;
}

void AISessionManager::autoNameConversationIfNeeded(const AISession& session)
{
    if (session.type != AISession::SessionType::conversation)
        return;
    if (session.name && !session.name->isEmpty())
        return;
    if (!currentSession_ || currentSession_->id != session.id)
        return;
    QList<AIMessage> spoken;
    for (const AIMessage& message : messages_) {
        if (message.role != AIMessage::Role::system)
            spoken.append(message);
    }
    if (spoken.size() < 3)
        return;
    const auto first = std::find_if(
        spoken.begin(), spoken.end(), [](const AIMessage& message) { return message.role == AIMessage::Role::user; });
    if (first == spoken.end())
        return;
    QString title = first->content;
    title.replace(u'\n', u' ');
    title = title.trimmed();
    if (Graphemes::count(title) > 50)
        title = Graphemes::leading(title, 50) + QStringLiteral("...");
    AISession copy = *currentSession_;
    copy.name = title;
    copy.isDirty = true;
    try {
        db_.dbWriter().write([&](Database& db) { Records::save(db, copy); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager auto-name error:" << describe(error);
        return;
    }
    if (currentSession_ && currentSession_->id == copy.id)
        setCurrentSession(copy);
}

}  // namespace wendril
