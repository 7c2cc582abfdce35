/*
 * Carries a chat turn from the user's text to the stored reply. sendMessageCancellable saves the
 * message and starts sendMessage, which registers an ActiveQuery, makes sure of a key, builds the
 * prompt and feeds the provider's events to handleEvent. activeQueries_ holds the query that
 * currently owns a session; a turn that finds another one there after a wait has been replaced and
 * withdraws. A turn leaves that registry through handleEvent, endTurn or abandon, or when a newer
 * send removes it. Finished tool calls are recorded even for turns that were stopped or replaced,
 * because their effects remain.
 */
#include "pemmo/AITurns.h"

#include "pemmo/AISessionManager.h"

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

#include <QTimeZone>

namespace wendril {

namespace {

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

}  // namespace

const QString& AITurns::unreachableText()
{
    static const QString text = ErrorClassifier::unreachableText(PemmoKeyMode::managed);
    return text;
}

AITurns::AITurns(AISessionManager& sessions) : manager_(sessions) {}

AITurns::~AITurns() = default;

bool AITurns::isSessionStreaming(const QString& sessionId) const
{
    return activeQueries_[sessionId] != nullptr;
}

bool AITurns::isCurrentSessionStreaming() const
{
    return manager_.currentSession_ && isSessionStreaming(manager_.currentSession_->id);
}

std::shared_ptr<ActiveQuery> AITurns::currentActiveQuery() const
{
    return manager_.currentSession_ ? activeQueries_[manager_.currentSession_->id] : nullptr;
}

// --- Turns ------------------------------------------------------------------

bool AITurns::sendMessageCancellable(const QString& text, bool isRetry)
{
    if (manager_.currentSession_) {
        if (const std::shared_ptr<ActiveQuery> running = activeQueries_[manager_.currentSession_->id]) {
            // The turn is marked as replaced before it is cancelled, so that events set off by the
            // cancel meet a turn already marked.
            running->turn().replaced();
            running->cancel();
            // Tools that have finished have already changed data, so they are recorded although
            // the turn is dropped. No reply exists to attach them to, hence the user's message.
            recordActions(running, running->requestUserMessage());
            activeQueries_.remove(manager_.currentSession_->id);
            Q_EMIT activeQueriesChanged();
        }
    }
    if (!manager_.currentSession_)
        return false;
    const AISession session = *manager_.currentSession_;
    manager_.planningEngine_.invalidate();
    // Noted per session before anything can fail; retryLastMessageCancellable reads this text
    // back.
    manager_.sessionErrors_.recordUserMessage(text, session.id);
    // A retry sends a message that was handled before, so it adds no second row to the
    // conversation.
    if (!isRetry) {
        const AIMessage message = manager_.newMessage(session.id, AIMessage::Role::user, text);
        // Saving comes before showing: a message that could not be stored does not appear, and no
        // turn starts for it.
        if (!manager_.messageStore_.saveMessage(message)) {
            manager_.recordError(AISessionManager::couldNotSaveMessage, session.id);
            return false;
        }
        manager_.appendMessage(message);
        // A new message answers what the assistant asked to confirm; a retry does not.
        manager_.toolExecutor_->userSentMessage(session.id);
    }
    // The coroutine runs at once up to its first suspension, and dropping the task does not stop
    // it. Returning true therefore means that the turn was started, not that it succeeded.
    QCoro::Task<> turn = sendMessage();
    Q_UNUSED(turn);
    return true;
}

// Gives the provider a way to run tools without owning the executor. The QPointer turns null when
// the executor is destroyed, and a tool call arriving after that gets an error text as its answer.
ToolExecutor AITurns::executorCallable()
{
    QPointer<AIToolExecutor> executor = manager_.toolExecutor_.get();
    return [executor](QString name, QJsonObject input, std::optional<QString> sessionId) -> QCoro::Task<QString> {
        if (!executor)
            co_return QStringLiteral("{\"error\":\"The assistant is gone\"}");
        // The captured pointer lives in the callable and not in the coroutine's frame, so it is
        // read before the wait and not after it.
        QCoro::Task<QString> run = executor->executeTool(name, input, sessionId);
        co_return co_await run;
    };
}

// Picks the provider by preference. `failed` becomes true in one case, when no Claude key is
// available; reporting that is left to the caller.
std::shared_ptr<AIStreamingProvider> AITurns::makeProvider(const AISession& session, bool& failed)
{
    PreferenceStore& preferences = manager_.preferences_;
    AIAnthropicClient& client = *manager_.anthropicClient_;
    failed = false;
    // This branch returns before the key check below, so it does not depend on a Claude key.
    if (preferences.string(QStringLiteral("wendril.devAIProvider")) == QStringLiteral("openai")) {
        const ModelCatalog* models = manager_.deps_.modelCatalog;
        const QList<CatalogModel> catalog = models ? models->codex() : QList<CatalogModel>{};
        const PemmoRecommendedModels::CodexSelection selection
            = PemmoRecommendedModels::codexSelection(preferences, client.recommended(), catalog);
        return std::make_shared<OpenAIStreamingProvider>(
            selection.model, selection.effort, executorCallable(), session.id, *manager_.network_,
            manager_.deps_.codex);
    }
    const std::optional<QString> key = client.resolveAPIKey();
    if (!key || key->isEmpty()) {
        failed = true;
        return nullptr;
    }
    // Holds the MCP tools whose names are classified as Allow. A tool with another classification
    // is left out, and without a registry the set is empty.
    QSet<QString> safe;
    if (manager_.toolExecutor_->mcpRegistry) {
        for (const ToolDefinition& tool : manager_.toolExecutor_->mcpRegistry->cachedToolDefinitions()) {
            if (MCPPermissions::classify(tool.name) == MCPPermissions::Permission::Allow)
                safe.insert(tool.name);
        }
    }
    const PemmoModelChoice::Resolved choice
        = PemmoModelChoice::resolve(preferences.string(QStringLiteral("wendril.claudeModel")).value_or(QString()),
            preferences.string(QStringLiteral("wendril.claudeEffort")).value_or(QString()),
            client.managedModel(),
            client.recommended() ? client.recommended()->claudeModel : std::nullopt);
    const std::optional<QString> ownKey = KeychainHelper::loadAIKey();
    HTTPStreamingProvider::Config config;
    config.apiKey = *key;
    config.toolExecutor = executorCallable();
    config.userId = KeychainHelper::loadUserId();
    config.mcpSafeTools = safe;
    config.sessionId = session.id;
    config.model = choice.model;
    config.effort = choice.effort;
    // An own key saved as empty text counts as none, so the turn then runs in managed mode.
    config.keyMode = ownKey && !ownKey->isEmpty() ? PemmoKeyMode::customKey : PemmoKeyMode::managed;
    return std::make_shared<HTTPStreamingProvider>(config, *manager_.network_, manager_.deps_.streaming);
}

// Runs one turn as a detached coroutine. While it waits, the user may stop it, send again, switch
// sessions or close the app, so each wait is followed by a check that this object still exists
// before a member is touched. The session and the messages are copied at the start, so switching
// to another conversation does not change what is sent.
QCoro::Task<> AITurns::sendMessage()
{
    QPointer<AITurns> weak(this);
    if (!manager_.currentSession_)
        co_return;
    AISession session = *manager_.currentSession_;
    std::optional<AIMessage> request;
    // Searches from the end for the newest user message. Tool calls are recorded under it when the
    // turn leaves no reply.
    for (qsizetype i = manager_.messages_.size() - 1; i >= 0; --i) {
        if (manager_.messages_[i].role == AIMessage::Role::user) {
            request = manager_.messages_[i];
            break;
        }
    }
    QList<AIMessage> turnMessages = manager_.messages_;
    auto query = std::make_shared<ActiveQuery>(session.id, request, manager_.deps_.throttleMs);
    // Registered before the first wait, so the session counts as streaming at once and a second
    // send finds this turn to replace.
    activeQueries_.start(query, session.id);
    Q_EMIT activeQueriesChanged();
    manager_.clearError(session.id);
    // A run without a backend sends nothing, to the model's address neither.
    if (manager_.deps_.withoutBackend) {
        manager_.recordError(noBackendText, session.id);
        abandon(query);
        Q_EMIT turnFinished(session.id);
        co_return;
    }

    // With a key at hand the configuration is fetched just when it is due for a refresh. Without
    // one the turn cannot go on, so the fetch is always awaited. Both results are ignored here,
    // since makeProvider resolves the key again.
    const std::optional<QString> keyAtHand = manager_.anthropicClient_->resolveAPIKey();
    if (keyAtHand) {
        if (AIConfigFreshness::needsRefresh(
                manager_.anthropicClient_->configFetchedAt(), manager_.anthropicClient_->configAttemptedAt(),
                manager_.now())) {
            QCoro::Task<std::optional<AIConfigResponse>> fetch
                = manager_.anthropicClient_->fetchAIConfig(AIConfigFreshness::refreshTimeout);
            co_await fetch;
        }
    } else {
        QCoro::Task<std::optional<AIConfigResponse>> fetch = manager_.anthropicClient_->fetchAIConfig(10);
        co_await fetch;
    }
    // If the turn was stopped or replaced during the fetch, the session's entry is no longer its
    // own, and it leaves without touching it.
    if (!weak || query->isCancelled() || activeQueries_[session.id] != query)
        co_return;

    manager_.track(QStringLiteral("ai_message_sent"), {{QStringLiteral("session_type"), session.type}});
    bool noKey = false;
    std::shared_ptr<AIStreamingProvider> provider = makeProvider(session, noKey);
    if (noKey) {
        manager_.recordError(unreachableText(), session.id);
        abandon(query);
        Q_EMIT turnFinished(session.id);
        co_return;
    }
    query->attach(provider);

    if (session.type == AISession::SessionType::ritual) {
        // With 50 unarchived messages nothing happens; with 51, a batch of 30 is summarised and
        // archived, which leaves 21.
        if (manager_.messageStore_.unarchivedMessageCount(session.id) > 50) {
            const QList<AIMessage> batch = manager_.messageStore_.loadMessagesForArchival(session.id, 30);
            if (!batch.isEmpty()) {
                QCoro::Task<std::optional<QString>> summarising = generateArchivalSummary(batch);
                const std::optional<QString> summary = co_await summarising;
                if (!weak)
                    co_return;
                if (summary) {
                    try {
                        // The summary is stored before its messages are archived. If saving
                        // throws, the messages stay in the conversation as they were.
                        manager_.messageStore_.saveSessionSummary(*summary);
                        QStringList ids;
                        for (const AIMessage& message : batch)
                            ids << message.id;
                        manager_.messageStore_.archiveMessages(ids);
                        ++archivalGeneration_;
                        turnMessages = manager_.messageStore_.loadMessages(session);
                        // The visible list is replaced only if the user is still in this session;
                        // otherwise the reloaded messages serve just this request.
                        if (manager_.currentSession_ && manager_.currentSession_->id == session.id)
                            manager_.setMessages(turnMessages);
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
        = PemmoActionHistory::apiMessages(turnMessages, 50, manager_.calendar().timeZone());
    ChatMessages chatMessages;
    for (const PemmoActionHistory::ApiMessage& message : api)
        chatMessages.append({{QStringLiteral("role"), message.role}, {QStringLiteral("content"), message.content}});

    SystemPromptCache::Key key = systemPromptKey(session, turnMessages);
    QString weekly;
    // The week is read when the prompt has to be built anew. With an unchanged key the cached text
    // already has its block.
    if ((!promptCache_.cachedKey() || *promptCache_.cachedKey() != key) && foldsWeeklyReview(session)) {
        QCoro::Task<QString> reading = weekReviewBlock(manager_.now());
        weekly = co_await reading;
        if (!weak)
            co_return;
    }
    // The day, the ritual or the skills may have changed during the wait, so the key is taken
    // again; the new prompt must be cached under the state it was built from.
    key = systemPromptKey(session, turnMessages);
    const QString prompt = buildSystemPrompt(session, key, turnMessages, weekly);
    const QList<ToolDefinition> tools = toolDefinitions();

    ChatEventStream stream = provider->stream(prompt, chatMessages, tools);
    // The loop runs until the stream itself ends, even after a stop. In that way the result of a
    // tool still running at the stop is received and recorded.
    for (;;) {
        QCoro::Task<std::optional<ChatEvent>> next = stream.next();
        std::optional<ChatEvent> event = co_await next;
        if (!weak)
            co_return;
        if (!event)
            break;
        handleEvent(query, session, *event);
    }
    // Settles a stream that ended without a closing event. When handleEvent or a stop has already
    // settled the turn, the ending can be Nothing and endTurn leaves things as they are.
    const PemmoTurn::Ending ending = query->turn().streamFinished(query->accumulatedText());
    endTurn(query, ending, session);
    // Picks up tool calls that finished after the last recording and attaches them to the kept
    // reply, or to the user's message if there is none.
    recordActions(query, query->keptReply() ? query->keptReply() : query->requestUserMessage());
    Q_EMIT turnFinished(session.id);
}

void AITurns::handleEvent(
    const std::shared_ptr<ActiveQuery>& query, const AISession& session, const ChatEvent& event)
{
    // Handled ahead of the stop check: the tool has done its work, so its call must be noted even
    // if the user has stopped the turn.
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
    // The reply is shown even if saving it failed, with the error recorded after it, so the user
    // does not lose the text. When another session is open, this one is marked unread instead.
    case ChatEvent::Kind::messageCompleted: {
        const AIMessage reply = manager_.newMessage(session.id, AIMessage::Role::assistant, query->accumulatedText());
        const bool saved = manager_.messageStore_.saveMessage(reply);
        if (manager_.currentSession_ && manager_.currentSession_->id == session.id)
            manager_.appendMessage(reply);
        else
            manager_.markUnread(session.id);
        if (!saved)
            manager_.recordError(AISessionManager::couldNotSaveReply, session.id);
        recordActions(query, reply);
        const std::optional<AISession> stamped = updateSessionTimestamp(session);
        // Takes the session with its new timestamp, or the former one if that could not be saved.
        // The reply has been appended by now, so it counts towards the messages needed for a name.
        autoNameConversationIfNeeded(stamped.value_or(session));
        query->turn().ended();
        query->stopThrottle();
        activeQueries_.end(query, session.id);
        Q_EMIT activeQueriesChanged();
        break;
    }
    case ChatEvent::Kind::error:
        // A cancel arrives as an error event with a fixed text. The user caused it, so it is not
        // reported as an error.
        if (event.text != ChatEvent::cancelledText)
            manager_.recordError(event.text, session.id);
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

// Cancels the turn and keeps the text received so far if the turn's state says so. sendMessage is
// still draining the stream at this point; it records later tool results once the stream ends.
void AITurns::stopStreaming()
{
    if (!manager_.currentSession_)
        return;
    const std::shared_ptr<ActiveQuery> query = activeQueries_[manager_.currentSession_->id];
    if (!query)
        return;
    query->cancel();
    const PemmoTurn::Ending ending = query->turn().stop(query->accumulatedText());
    endTurn(query, ending, *manager_.currentSession_);
}

void AITurns::retryLastMessageCancellable()
{
    if (!manager_.currentSession_)
        return;
    const std::optional<QString> text = manager_.sessionErrors_.lastUserMessageText(manager_.currentSession_->id);
    if (!text || text->isEmpty())
        return;
    activeQueries_.remove(manager_.currentSession_->id);
    Q_EMIT activeQueriesChanged();
    manager_.clearError(manager_.currentSession_->id);
    // The flag marks a retry, so the text is not saved again and open confirmation requests are
    // not treated as answered.
    sendMessageCancellable(*text, true);
}

// Ends a turn that never reached its stream, so there is neither a reply nor a tool call to store.
// The caller records the error before and emits turnFinished after.
void AITurns::abandon(const std::shared_ptr<ActiveQuery>& query)
{
    query->turn().ended();
    query->stopThrottle();
    activeQueries_.end(query, query->sessionId());
    Q_EMIT activeQueriesChanged();
}

// Waits for the network just when no key is at hand. The result can still be empty if the fetch
// brings none.
QCoro::Task<std::optional<QString>> AITurns::currentClaudeKey()
{
    if (const std::optional<QString> key = manager_.anthropicClient_->resolveAPIKey(); key && !key->isEmpty())
        co_return key;
    QCoro::Task<std::optional<AIConfigResponse>> fetch = manager_.anthropicClient_->fetchAIConfig(10);
    const std::optional<AIConfigResponse> config = co_await fetch;
    co_return config ? config->apiKey : std::nullopt;
}

// Empty choices are passed for model and effort, so the answer is the default and not what the
// user picked. With an own key the managed model is left out.
QString AITurns::defaultClaudeModel() const
{
    const std::optional<QString> ownKey = KeychainHelper::loadAIKey();
    const std::optional<QString> managed
        = ownKey && !ownKey->isEmpty() ? std::nullopt : manager_.anthropicClient_->cachedManagedModel();
    return PemmoModelChoice::resolve({}, {}, managed,
        manager_.anthropicClient_->recommended() ? manager_.anthropicClient_->recommended()->claudeModel : std::nullopt)
        .model;
}

// --- Ending a turn ----------------------------------------------------------

void AITurns::endTurn(
    const std::shared_ptr<ActiveQuery>& query, const PemmoTurn::Ending& ending, const AISession& session)
{
    // Nothing means that the turn was settled elsewhere; going on would end it twice.
    if (ending.kind == PemmoTurn::Ending::Kind::Nothing)
        return;
    // A replaced turn must not put its reply into the conversation behind the newer message, so
    // the text is kept only while this query still owns the session.
    if (ending.keep && activeQueries_[query->sessionId()] == query) {
        const AIMessage reply = manager_.newMessage(query->sessionId(), AIMessage::Role::assistant, *ending.keep);
        const bool saved = manager_.messageStore_.saveMessage(reply);
        if (manager_.currentSession_ && manager_.currentSession_->id == query->sessionId())
            manager_.appendMessage(reply);
        else
            manager_.markUnread(query->sessionId());
        if (!saved)
            manager_.recordError(AISessionManager::couldNotSaveReply, query->sessionId());
        // Remembered on the query so that sendMessage can attach tool calls that finish later to
        // this reply.
        query->setKeptReply(reply);
        recordActions(query, reply);
        updateSessionTimestamp(session);
    }
    query->stopThrottle();
    activeQueries_.end(query, query->sessionId());
    Q_EMIT activeQueriesChanged();
}

// Writes finished tool calls as one row tied to the anchor message. The calls are taken from the
// query first, so they are gone from it even when there is no anchor. A row that could not be
// saved is still shown, and the error is recorded.
void AITurns::recordActions(const std::shared_ptr<ActiveQuery>& query, const std::optional<AIMessage>& anchor)
{
    const QList<PemmoActionHistory::Call> calls = query->takeCompletedCalls();
    if (!anchor)
        return;
    const std::optional<AIMessage> row = PemmoActionHistory::actionRow(calls, *anchor, manager_.now());
    if (!row)
        return;
    const bool saved = manager_.messageStore_.saveMessage(*row);
    if (manager_.currentSession_ && manager_.currentSession_->id == query->sessionId())
        manager_.appendMessage(*row);
    if (!saved)
        manager_.recordError(AISessionManager::couldNotSaveReply, query->sessionId());
}

// Saves a copy with the new time and the dirty mark, and updates the open session once the write
// has succeeded. After a failure there is no value and the open session keeps its former state.
std::optional<AISession> AITurns::updateSessionTimestamp(const AISession& session)
{
    AISession copy = session;
    copy.updatedAt = manager_.now();
    copy.isDirty = true;
    try {
        manager_.db_.dbWriter().write([&](Database& db) { Records::save(db, copy); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager update session error:" << describe(error);
        return std::nullopt;
    }
    if (manager_.currentSession_ && manager_.currentSession_->id == copy.id)
        manager_.setCurrentSession(copy);
    return copy;
}

// Names an unnamed conversation after its first user message. It must be the open session, because
// messages_ holds the messages of that one.
void AITurns::autoNameConversationIfNeeded(const AISession& session)
{
    if (session.type != AISession::SessionType::conversation)
        return;
    if (session.name && !session.name->isEmpty())
        return;
    if (!manager_.currentSession_ || manager_.currentSession_->id != session.id)
        return;
    QList<AIMessage> spoken;
    for (const AIMessage& message : manager_.messages_) {
        if (message.role != AIMessage::Role::system)
            spoken.append(message);
    }
    // Three messages apart from system rows are needed: after the first question and answer there
    // are two, so the name usually comes with the second reply.
    if (spoken.size() < 3)
        return;
    const auto first = std::find_if(
        spoken.begin(), spoken.end(), [](const AIMessage& message) { return message.role == AIMessage::Role::user; });
    if (first == spoken.end())
        return;
    QString title = first->content;
    title.replace(u'\n', u' ');
    title = title.trimmed();
    // Counts whole visible characters, so none is cut in two. A text of 50 stays as it is; one of
    // 60 becomes its first 50 and three dots.
    if (Graphemes::count(title) > 50)
        title = Graphemes::leading(title, 50) + QStringLiteral("...");
    // Copied from the open session and not from the parameter, so whatever was last set there,
    // such as the new timestamp, is kept in the save.
    AISession copy = *manager_.currentSession_;
    copy.name = title;
    copy.isDirty = true;
    try {
        manager_.db_.dbWriter().write([&](Database& db) { Records::save(db, copy); });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager auto-name error:" << describe(error);
        return;
    }
    if (manager_.currentSession_ && manager_.currentSession_->id == copy.id)
        manager_.setCurrentSession(copy);
}

}  // namespace wendril
