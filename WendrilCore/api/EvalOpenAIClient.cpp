#include "api/EvalOpenAIClient.h"

#include "api/ApiPath.h"
#include "api/ReplyStream.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkRequest>
#include <QUuid>

namespace wendril {

EvalOpenAIClient::EvalError::EvalError(
    Kind kind, const QString& description, qint64 status, std::optional<TransportError> transport)
    : std::runtime_error(description.toStdString()), kind_(kind), status_(status), transport_(std::move(transport))
{
}

EvalOpenAIClient::EvalError EvalOpenAIClient::EvalError::http(qint64 status)
{
    QString text = QStringLiteral("OpenAI Responses HTTP %1").arg(status);
    if (status == 401)
        text += QStringLiteral(" \u2014 re-run `codex login`.");
    return EvalError(Kind::http, text, status, std::nullopt);
}

EvalOpenAIClient::EvalError EvalOpenAIClient::EvalError::noAuth()
{
    return EvalError(
        Kind::noAuth, QStringLiteral("No Codex login (~/.codex/auth.json). Run `codex login`."), 0, std::nullopt);
}

EvalOpenAIClient::EvalError EvalOpenAIClient::EvalError::network(const TransportError& error, const QString& host)
{
    QString text;
    switch (error.kind) {
    case TransportError::Kind::TimedOut:
        text = QStringLiteral("The OpenAI Codex backend (%1) stopped answering. Try again later.").arg(host);
        break;
    case TransportError::Kind::Cancelled:
        text = QStringLiteral("The request to the OpenAI Codex backend was cancelled.");
        break;
    case TransportError::Kind::ConnectionLost:
        text = QStringLiteral("The OpenAI Codex backend (%1) closed the connection mid-answer. Try again later.")
                   .arg(host);
        break;
    case TransportError::Kind::Offline:
    case TransportError::Kind::Server:
        text = QStringLiteral("Can't reach the OpenAI Codex backend (%1). Check your internet connection and try again.")
                   .arg(host);
        break;
    }
    return EvalError(Kind::network, text, 0, error);
}

EvalOpenAIClient::EvalOpenAIClient(QString model, QString effort, QNetworkAccessManager& session)
    : EvalOpenAIClient(std::move(model), std::move(effort), session, Settings())
{
}

EvalOpenAIClient::EvalOpenAIClient(QString model, QString effort, QNetworkAccessManager& session, Settings settings)
    : model_(std::move(model)), effort_(std::move(effort)), session_(session), settings_(std::move(settings))
{
}

QUrl EvalOpenAIClient::responsesURL() const { return ApiPath::appending(settings_.baseURL, responsesPath); }

std::optional<EvalOpenAIClient::CodexAuth> EvalOpenAIClient::loadCodexAuth()
{
    // QDir::homePath follows $HOME. Nothing here is reported or logged.
    QFile file(QDir::homePath() + QStringLiteral("/.codex/auth.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue tokens = document.object().value(QStringLiteral("tokens"));
    if (!tokens.isObject())
        return std::nullopt;
    const QJsonValue access = tokens.toObject().value(QStringLiteral("access_token"));
    if (!access.isString() || access.toString().isEmpty())
        return std::nullopt;
    const QJsonValue account = tokens.toObject().value(QStringLiteral("account_id"));
    return CodexAuth{access.toString(), account.isString() ? account.toString() : QString()};
}

QJsonObject EvalOpenAIClient::sanitize(const QJsonObject& schema)
{
    if (schema.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("object")))
        return schema;
    QJsonObject result = schema;
    if (!result.contains(QStringLiteral("properties")))
        result.insert(QStringLiteral("properties"), QJsonObject());
    if (!result.contains(QStringLiteral("additionalProperties")))
        result.insert(QStringLiteral("additionalProperties"), false);
    return result;
}

QString EvalOpenAIClient::finalMessageText(const QJsonObject& event)
{
    QString text;
    const QJsonArray output = event.value(QStringLiteral("response")).toObject().value(QStringLiteral("output")).toArray();
    for (const QJsonValue& item : output) {
        const QJsonObject message = item.toObject();
        if (message.value(QStringLiteral("type")).toString() != QLatin1String("message"))
            continue;
        for (const QJsonValue& partValue : message.value(QStringLiteral("content")).toArray()) {
            const QJsonObject part = partValue.toObject();
            if (part.value(QStringLiteral("type")).toString() == QLatin1String("output_text"))
                text += part.value(QStringLiteral("text")).toString();
        }
    }
    return text;
}

namespace {

bool isTrimmed(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

QString trimmedLines(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (isTrimmed(text.at(from)) || text.at(from).category() == QChar::Separator_Line))
        ++from;
    while (to > from && (isTrimmed(text.at(to - 1)) || text.at(to - 1).category() == QChar::Separator_Line))
        --to;
    return text.mid(from, to - from);
}

const QString fence = QStringLiteral("```");

QJsonObject userInput(const QString& userMessage)
{
    return QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
        {QStringLiteral("content"),
            QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("input_text")},
                {QStringLiteral("text"), userMessage}}}}};
}

}  // namespace

QString EvalOpenAIClient::stripJSONFences(const QString& text)
{
    QString result = trimmedLines(text);
    if (!result.startsWith(fence))
        return result;
    const qsizetype lineEnd = result.indexOf(QLatin1Char('\n'));
    if (lineEnd >= 0)
        result = result.mid(lineEnd + 1);
    if (result.endsWith(fence))
        result.chop(fence.size());
    return trimmedLines(result);
}

QJsonObject EvalOpenAIClient::completeBody(const QString& systemPrompt, const QString& userMessage,
    const QJsonArray& tools, const std::optional<QString>& model) const
{
    QJsonArray converted;
    for (const QJsonValue& value : tools) {
        const QJsonObject tool = value.toObject();
        if (!tool.value(QStringLiteral("name")).isString())
            continue;
        const QJsonValue inputSchema = tool.value(QStringLiteral("input_schema"));
        const QJsonObject parameters = inputSchema.isObject()
            ? inputSchema.toObject()
            : QJsonObject{{QStringLiteral("type"), QStringLiteral("object")}, {QStringLiteral("properties"), QJsonObject()}};
        const QJsonValue description = tool.value(QStringLiteral("description"));
        converted.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("function")},
            {QStringLiteral("name"), tool.value(QStringLiteral("name")).toString()},
            {QStringLiteral("description"), description.isString() ? description.toString() : QString()},
            {QStringLiteral("parameters"), sanitize(parameters)}});
    }
    return QJsonObject{{QStringLiteral("model"), model.value_or(model_)},
        {QStringLiteral("instructions"), systemPrompt}, {QStringLiteral("input"), QJsonArray{userInput(userMessage)}},
        {QStringLiteral("tools"), converted}, {QStringLiteral("stream"), true}, {QStringLiteral("store"), false},
        {QStringLiteral("reasoning"), QJsonObject{{QStringLiteral("effort"), effort_}}}};
}

QJsonObject EvalOpenAIClient::completeJSONBody(
    const QString& systemPrompt, const QString& userMessage, const QJsonObject& schema) const
{
    const QString schemaText = QString::fromUtf8(QJsonDocument(schema).toJson(QJsonDocument::Compact));
    return QJsonObject{{QStringLiteral("model"), model_},
        {QStringLiteral("instructions"),
            systemPrompt + QStringLiteral("\n\n") + schemaInstruction + QLatin1Char('\n') + schemaText},
        {QStringLiteral("input"), QJsonArray{userInput(userMessage)}}, {QStringLiteral("stream"), true},
        {QStringLiteral("store"), false}, {QStringLiteral("reasoning"), QJsonObject{{QStringLiteral("effort"), effort_}}}};
}

void EvalOpenAIClient::signCodexRequest(QNetworkRequest& request, const CodexAuth& auth)
{
    request.setRawHeader("Authorization", "Bearer " + auth.accessToken.toUtf8());
    if (!auth.accountId.isEmpty())
        request.setRawHeader("chatgpt-account-id", auth.accountId.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("originator", "codex_cli_rs");
    request.setRawHeader("OpenAI-Beta", "responses=experimental");
    // A fresh UUID per request, in its upper-case text form.
    request.setRawHeader("session_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8());
}

QCoro::Task<EvalOpenAIClient::Streamed> EvalOpenAIClient::send(
    QJsonObject body, bool collectTools, Cancellation cancellation)
{
    // Read for this call only; the token lives in this frame and the
    // request's header, nowhere else.
    std::optional<CodexAuth> auth = loadCodexAuth();
    if (!auth)
        throw EvalError::noAuth();

    QNetworkRequest request(responsesURL());
    signCodexRequest(request, *auth);
    auth.reset();

    const QString host = settings_.baseURL.host();
    Streamed streamed;
    QString completed;
    try {
        PostedReply reply(session_, request, QJsonDocument(body).toJson(QJsonDocument::Compact), settings_.timeout,
            cancellation);
        QCoro::Task<std::optional<int>> head = reply.head();
        const std::optional<int> status = co_await head;
        if (status && (*status < 200 || *status > 299)) {
            reply.abandon();
            throw EvalError::http(*status);
        }
        LineBuffer buffer;
        const auto handle = [&](const QStringList& lines) {
            for (const QString& line : lines) {
                if (!line.startsWith(QLatin1String("data:")))
                    continue;
                QString payload = line.mid(5);
                while (!payload.isEmpty() && (payload.front() == QLatin1Char(' ') || payload.front() == QLatin1Char('\t')))
                    payload.remove(0, 1);
                while (!payload.isEmpty() && (payload.back() == QLatin1Char(' ') || payload.back() == QLatin1Char('\t')))
                    payload.chop(1);
                if (payload == QLatin1String("[DONE]"))
                    continue;
                const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8());
                const QJsonObject event = document.object();
                if (!document.isObject() || !event.value(QStringLiteral("type")).isString())
                    continue;
                const QString type = event.value(QStringLiteral("type")).toString();
                if (type == QLatin1String("response.output_text.delta")) {
                    streamed.text += event.value(QStringLiteral("delta")).toString();
                } else if (type == QLatin1String("response.output_item.done") && collectTools) {
                    const QJsonObject item = event.value(QStringLiteral("item")).toObject();
                    if (item.value(QStringLiteral("type")).toString() != QLatin1String("function_call"))
                        continue;
                    QString id = item.value(QStringLiteral("call_id")).toString();
                    if (!item.value(QStringLiteral("call_id")).isString())
                        id = item.value(QStringLiteral("id")).isString()
                            ? item.value(QStringLiteral("id")).toString()
                            : QUuid::createUuid().toString(QUuid::WithoutBraces);
                    const QString name = item.value(QStringLiteral("name")).toString();
                    const QJsonValue arguments = item.value(QStringLiteral("arguments"));
                    const QString argumentText
                        = arguments.isString() ? arguments.toString() : QStringLiteral("{}");
                    const QJsonObject input = QJsonDocument::fromJson(argumentText.toUtf8()).object();
                    if (!name.isEmpty())
                        streamed.toolCalls.push_back(PemmoResponse::ToolCall{id, name, input});
                } else if (type == QLatin1String("response.completed")) {
                    completed += finalMessageText(event);
                }
            }
        };
        for (;;) {
            QCoro::Task<std::optional<QByteArray>> next = reply.nextChunk();
            const std::optional<QByteArray> chunk = co_await next;
            if (!chunk)
                break;
            handle(buffer.append(*chunk));
        }
        handle(buffer.finish());
    } catch (const TransportError& error) {
        throw EvalError::network(error, host);
    }
    if (streamed.text.isEmpty())
        streamed.text = completed;
    co_return streamed;
}

QCoro::Task<PemmoResponse> EvalOpenAIClient::complete(QString systemPrompt, QString userMessage,
    QJsonArray tools, std::optional<QString> model, qint64 /*maxTokens*/, Cancellation cancellation)
{
    QCoro::Task<Streamed> call = send(completeBody(systemPrompt, userMessage, tools, model), true, std::move(cancellation));
    Streamed streamed = co_await call;
    const QString stop = streamed.toolCalls.empty() ? QStringLiteral("end_turn") : QStringLiteral("tool_use");
    co_return PemmoResponse{streamed.text, std::move(streamed.toolCalls), stop};
}

QCoro::Task<QString> EvalOpenAIClient::completeJSON(QString systemPrompt, QString userMessage,
    QString /*model*/, qint64 /*maxTokens*/, QJsonObject schema, Cancellation cancellation)
{
    QCoro::Task<Streamed> call
        = send(completeJSONBody(systemPrompt, userMessage, schema), false, std::move(cancellation));
    Streamed streamed = co_await call;
    co_return stripJSONFences(streamed.text);
}

}  // namespace wendril
