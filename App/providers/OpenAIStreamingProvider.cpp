#include "providers/OpenAIStreamingProvider.h"

#include "api/ApiPath.h"
#include "api/AwaitCall.h"
#include "api/EvalOpenAIClient.h"
#include "api/ReplyStream.h"
#include "assistant/IterationBudget.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QUuid>

namespace wendril {

namespace {

const QString tooManyIterationsText = QStringLiteral("Too many tool iterations. Please simplify your request.");

QString newUUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject messageItem(const QString& role, const QString& text)
{
    const QString contentType = role == QLatin1String("assistant") ? QStringLiteral("output_text")
                                                                   : QStringLiteral("input_text");
    return QJsonObject{{QStringLiteral("role"), role},
        {QStringLiteral("content"),
            QJsonArray{QJsonObject{{QStringLiteral("type"), contentType}, {QStringLiteral("text"), text}}}}};
}

}  // namespace

OpenAIStreamingProvider::OpenAIStreamingProvider(QString model, QString reasoningEffort, ToolExecutor toolExecutor,
    std::optional<QString> sessionId, QNetworkAccessManager& session, Settings settings)
    : model_(std::move(model)), reasoningEffort_(std::move(reasoningEffort)), toolExecutor_(std::move(toolExecutor)),
      sessionId_(std::move(sessionId)), session_(session), settings_(std::move(settings))
{
}

void OpenAIStreamingProvider::cancel()
{
    cancelled_.store(true);
    // Aborts a reply in flight too: a stalled stream would otherwise hold the
    // stop until its idle time-out.
    task_.cancel();
}

std::optional<QMap<QByteArray, QByteArray>> OpenAIStreamingProvider::codexAuthHeaders()
{
    const std::optional<EvalOpenAIClient::CodexAuth> auth = EvalOpenAIClient::loadCodexAuth();
    if (!auth)
        return std::nullopt;
    QMap<QByteArray, QByteArray> headers{
        {"Authorization", "Bearer " + auth->accessToken.toUtf8()}, {"originator", "codex_cli_rs"}};
    if (!auth->accountId.isEmpty())
        headers.insert("chatgpt-account-id", auth->accountId.toUtf8());
    return headers;
}

QJsonArray OpenAIStreamingProvider::responsesTools(const QList<ToolDefinition>& tools)
{
    QJsonArray converted;
    for (const ToolDefinition& tool : tools) {
        QJsonParseError error;
        const QJsonDocument schema = QJsonDocument::fromJson(tool.inputSchemaJSON.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !schema.isObject())
            continue;
        converted.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("function")},
            {QStringLiteral("name"), tool.name}, {QStringLiteral("description"), tool.description},
            {QStringLiteral("parameters"), EvalOpenAIClient::sanitize(schema.object())}});
    }
    return converted;
}

QJsonArray OpenAIStreamingProvider::inputItems(const ChatMessages& messages)
{
    QJsonArray items;
    for (const auto& message : messages) {
        items.append(messageItem(message.value(QStringLiteral("role"), QStringLiteral("user")),
            message.value(QStringLiteral("content"))));
    }
    return items;
}

ChatEventStream OpenAIStreamingProvider::stream(
    const QString& systemPrompt, const ChatMessages& messages, const QList<ToolDefinition>& tools)
{
    Cancellation task = task_;
    ChatStreamPair pair = makeChatStream([task]() mutable { task.cancel(); });
    QCoro::Task<> turn = runTurn(weak_from_this(), systemPrompt, messages, tools, pair.continuation);
    return std::move(pair.stream);
}

QCoro::Task<> OpenAIStreamingProvider::runTurn(std::weak_ptr<OpenAIStreamingProvider> weak, QString systemPrompt,
    ChatMessages messages, QList<ToolDefinition> tools, ChatContinuation continuation)
{
    if (const std::shared_ptr<OpenAIStreamingProvider> self = weak.lock()) {
        QCoro::Task<> loop = self->runAgenticLoop(systemPrompt, messages, tools, continuation);
        co_await loop;
    }
    continuation.finish();
}

namespace {

QCoro::Task<QString> runToolOnMain(ToolExecutor executor, QString name, QString argsJSON, std::optional<QString> sessionId)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(argsJSON.toUtf8());
    QCoro::Task<QString> run = executor(name, parsed.isObject() ? parsed.object() : QJsonObject(), sessionId);
    co_return co_await run;
}

}  // namespace

QCoro::Task<> OpenAIStreamingProvider::runAgenticLoop(
    QString systemPrompt, ChatMessages messages, QList<ToolDefinition> tools, ChatContinuation continuation)
{
    if (!EvalOpenAIClient::loadCodexAuth()) {
        continuation.yield(ChatEvent::error(noLoginText));
        co_return;
    }
    QJsonArray input = inputItems(messages);
    const QJsonArray functionTools = responsesTools(tools);
    IterationBudget budget(settings_.maxRounds);

    while (!isCancelled()) {
        // After the last round of calls, one request without tools in which
        // the model may only sum up.
        const bool grace = budget.isExhausted();
        QJsonArray requestInput = input;
        if (grace)
            requestInput.append(messageItem(QStringLiteral("user"), IterationBudget::graceUserMessage));
        const QJsonObject body{{QStringLiteral("model"), model_}, {QStringLiteral("instructions"), systemPrompt},
            {QStringLiteral("input"), requestInput}, {QStringLiteral("tools"), grace ? QJsonArray() : functionTools},
            {QStringLiteral("stream"), true}, {QStringLiteral("store"), false},
            {QStringLiteral("reasoning"), QJsonObject{{QStringLiteral("effort"), reasoningEffort_}}}};

        // The login is read for every request and dropped after signing it.
        std::optional<EvalOpenAIClient::CodexAuth> auth = EvalOpenAIClient::loadCodexAuth();
        if (!auth) {
            continuation.yield(ChatEvent::error(noLoginText));
            co_return;
        }
        QNetworkRequest request(ApiPath::appending(settings_.baseURL, responsesPath));
        EvalOpenAIClient::signCodexRequest(request, *auth);
        auth.reset();

        QString text;
        std::vector<PendingCall> pending;
        std::optional<QString> failure;
        try {
            PostedReply reply(
                session_, request, QJsonDocument(body).toJson(QJsonDocument::Compact), settings_.timeout, task_);
            QCoro::Task<std::optional<int>> head = reply.head();
            const std::optional<int> status = co_await head;
            if (status && *status != 200) {
                reply.abandon();
                continuation.yield(ChatEvent::error(QStringLiteral("OpenAI provider HTTP %1%2")
                        .arg(*status)
                        .arg(*status == 401 ? QStringLiteral(" \u2014 re-run `codex login`.") : QStringLiteral("."))));
                co_return;
            }
            LineBuffer buffer;
            bool stopped = false;
            for (bool ended = false; !ended && !stopped;) {
                QCoro::Task<std::optional<QByteArray>> next = reply.nextChunk();
                const std::optional<QByteArray> chunk = co_await next;
                ended = !chunk.has_value();
                for (const QString& line : chunk ? buffer.append(*chunk) : buffer.finish()) {
                    if (isCancelled()) {
                        stopped = true;
                        break;
                    }
                    if (!line.startsWith(QLatin1String("data:")))
                        continue;
                    const QString payload = line.mid(5).trimmed();
                    if (payload == QLatin1String("[DONE]"))
                        continue;
                    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8());
                    const QJsonObject event = document.object();
                    if (!document.isObject() || !event.value(QStringLiteral("type")).isString())
                        continue;
                    const QString type = event.value(QStringLiteral("type")).toString();
                    const QJsonObject item = event.value(QStringLiteral("item")).toObject();
                    const bool functionCall
                        = item.value(QStringLiteral("type")).toString() == QLatin1String("function_call");
                    if (type == QLatin1String("response.output_text.delta")) {
                        const QString delta = event.value(QStringLiteral("delta")).toString();
                        text += delta;
                        continuation.yield(ChatEvent::token(delta));
                    } else if (type == QLatin1String("response.output_item.added") && functionCall) {
                        const QString name = item.value(QStringLiteral("name")).toString();
                        if (!name.isEmpty())
                            continuation.yield(ChatEvent::toolDetected(name));
                    } else if (type == QLatin1String("response.output_item.done") && functionCall) {
                        const QJsonValue callId = item.value(QStringLiteral("call_id"));
                        const QJsonValue id = item.value(QStringLiteral("id"));
                        const QJsonValue args = item.value(QStringLiteral("arguments"));
                        const QString name = item.value(QStringLiteral("name")).toString();
                        if (!name.isEmpty()) {
                            pending.push_back(PendingCall{callId.isString() ? callId.toString()
                                    : id.isString()                         ? id.toString()
                                                                            : newUUID(),
                                name, args.isString() ? args.toString() : QStringLiteral("{}")});
                        }
                    }
                }
            }
        } catch (const TransportError& error) {
            failure = error.description;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        } catch (...) {
            failure = QStringLiteral("Unknown error");
        }
        if (failure) {
            continuation.yield(isCancelled() ? ChatEvent::cancelled()
                                             : ChatEvent::error(QStringLiteral("OpenAI provider error: ") + *failure));
            co_return;
        }

        if (pending.empty()) {
            continuation.yield(ChatEvent::messageCompleted(text));
            co_return;
        }
        if (grace) {
            continuation.yield(ChatEvent::error(tooManyIterationsText));
            co_return;
        }
        budget.beginRound();
        for (const PendingCall& call : pending) {
            input.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("function_call")},
                {QStringLiteral("call_id"), call.callId}, {QStringLiteral("name"), call.name},
                {QStringLiteral("arguments"), call.args}});
        }
        for (const PendingCall& call : pending) {
            if (isCancelled())
                break;
            continuation.yield(ChatEvent::toolExecuting(call.name));
            QCoro::Task<QString> run = runToolOnMain(toolExecutor_, call.name, call.args, sessionId_);
            const QString result = co_await run;
            continuation.yield(ChatEvent::toolCompleted(call.name, call.args, result));
            input.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("function_call_output")},
                {QStringLiteral("call_id"), call.callId}, {QStringLiteral("output"), result}});
        }
    }
    continuation.yield(ChatEvent::cancelled());
}

}  // namespace wendril
