#include "api/EvalAnthropicClient.h"

#include "api/ApiPath.h"
#include "api/AwaitCall.h"
#include "api/ReplyStream.h"
#include "coding/Graphemes.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace wendril {

EvalAnthropicClient::EvalError::EvalError(Kind kind, const QString& description, qint64 statusCode, QString body)
    : std::runtime_error(description.toStdString()), kind_(kind), statusCode_(statusCode), body_(std::move(body))
{
}

EvalAnthropicClient::EvalError EvalAnthropicClient::EvalError::httpError(qint64 statusCode, const QString& body)
{
    return EvalError(
        Kind::httpError, QStringLiteral("HTTP %1: %2").arg(statusCode).arg(Graphemes::leading(body, 500)), statusCode, body);
}

EvalAnthropicClient::EvalError EvalAnthropicClient::EvalError::decodingError(
    const QString& underlying, const QString& rawBody)
{
    return EvalError(Kind::decodingError,
        QStringLiteral("Decode error: %1 / body: %2").arg(underlying, Graphemes::leading(rawBody, 300)), 0, rawBody);
}

EvalAnthropicClient::EvalError EvalAnthropicClient::EvalError::noContent()
{
    return EvalError(Kind::noContent, QStringLiteral("Anthropic response had no content blocks"), 0, {});
}

EvalAnthropicClient::EvalAnthropicClient(QString apiKey, QNetworkAccessManager& session)
    : EvalAnthropicClient(std::move(apiKey), session, Settings())
{
}

EvalAnthropicClient::EvalAnthropicClient(QString apiKey, QNetworkAccessManager& session, Settings settings)
    : apiKey_(std::move(apiKey)), session_(session), settings_(std::move(settings))
{
}

QUrl EvalAnthropicClient::messagesURL() const
{
    return ApiPath::appending(settings_.baseURL, AnthropicAPI::messagesPath);
}

QByteArray EvalAnthropicClient::requestBody(const QString& systemPrompt, const QJsonArray& messages,
    const QJsonArray& tools, const QString& model, qint64 maxTokens, const std::optional<QJsonObject>& outputConfig)
{
    QJsonObject body{{QStringLiteral("model"), model}, {QStringLiteral("max_tokens"), maxTokens},
        {QStringLiteral("system"), systemPrompt}, {QStringLiteral("messages"), messages}};
    if (!tools.isEmpty())
        body.insert(QStringLiteral("tools"), tools);
    if (outputConfig)
        body.insert(QStringLiteral("output_config"), *outputConfig);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

namespace {

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace

PemmoResponse EvalAnthropicClient::parseReply(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString reason = error.error != QJsonParseError::NoError
            ? QStringLiteral("EvalClient error 1 (%1)").arg(error.errorString())
            : QStringLiteral("EvalClient error 1 (not a JSON object)");
        throw EvalError::decodingError(reason, strictUtf8(body).value_or(QString()));
    }
    const QJsonObject reply = document.object();
    PemmoResponse response;
    const QJsonValue stop = reply.value(QStringLiteral("stop_reason"));
    response.stopReason = stop.isString() ? stop.toString() : QStringLiteral("unknown");
    QStringList texts;
    for (const QJsonValue& value : reply.value(QStringLiteral("content")).toArray()) {
        const QJsonObject block = value.toObject();
        const QString type = block.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("text") && block.value(QStringLiteral("text")).isString()) {
            texts << block.value(QStringLiteral("text")).toString();
        } else if (type == QLatin1String("tool_use") && block.value(QStringLiteral("id")).isString()
            && block.value(QStringLiteral("name")).isString() && block.value(QStringLiteral("input")).isObject()) {
            response.toolCalls.push_back(PemmoResponse::ToolCall{block.value(QStringLiteral("id")).toString(),
                block.value(QStringLiteral("name")).toString(), block.value(QStringLiteral("input")).toObject()});
        }
    }
    if (texts.isEmpty() && response.toolCalls.empty())
        throw EvalError::noContent();
    response.text = texts.join(QLatin1Char('\n'));
    return response;
}

QCoro::Task<PemmoResponse> EvalAnthropicClient::complete(QString systemPrompt, QJsonArray messages,
    QJsonArray tools, QString model, qint64 maxTokens, std::optional<QJsonObject> outputConfig,
    Cancellation cancellation)
{
    const QByteArray body = requestBody(systemPrompt, messages, tools, model, maxTokens, outputConfig);
    QNetworkRequest request(messagesURL());
    request.setRawHeader("x-api-key", apiKey_.toUtf8());
    request.setRawHeader("anthropic-version", AnthropicAPI::apiVersion);
    request.setRawHeader("Content-Type", "application/json");

    int waits = 0;
    for (;;) {
        if (cancellation.isCancelled())
            throw OperationCancelled{};
        PostedReply reply(session_, request, body, settings_.timeout, cancellation);
        QCoro::Task<std::optional<int>> head = reply.head();
        const std::optional<int> status = co_await head;
        if (!status)
            throw EvalError::httpError(-1, QStringLiteral("no HTTPURLResponse"));
        if (*status == 429 && waits < 3) {
            reply.abandon();
            QCoro::Task<> wait = settings_.sleeper(rateLimitWaits[waits], cancellation);
            co_await wait;
            ++waits;
            continue;
        }
        QCoro::Task<QByteArray> read = reply.readAll();
        const QByteArray answer = co_await read;
        if (*status >= 200 && *status <= 299)
            co_return parseReply(answer);
        throw EvalError::httpError(*status, strictUtf8(answer).value_or(QStringLiteral("<non-utf8 body>")));
    }
}

QCoro::Task<PemmoResponse> EvalAnthropicClient::complete(QString systemPrompt, QString userMessage,
    QJsonArray tools, QString model, qint64 maxTokens, Cancellation cancellation)
{
    const QJsonArray messages{
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), userMessage}}};
    QCoro::Task<PemmoResponse> call
        = complete(systemPrompt, messages, tools, model, maxTokens, std::nullopt, std::move(cancellation));
    co_return co_await call;
}

QCoro::Task<QString> EvalAnthropicClient::completeJSON(QString systemPrompt, QString userMessage,
    QString model, qint64 maxTokens, QJsonObject schema, Cancellation cancellation)
{
    const QJsonArray messages{
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), userMessage}}};
    const QJsonObject outputConfig{{QStringLiteral("format"),
        QJsonObject{{QStringLiteral("type"), QStringLiteral("json_schema")}, {QStringLiteral("schema"), schema}}}};
    QCoro::Task<PemmoResponse> call
        = complete(systemPrompt, messages, QJsonArray(), model, maxTokens, outputConfig, std::move(cancellation));
    PemmoResponse response = co_await call;
    co_return response.text;
}

}  // namespace wendril
