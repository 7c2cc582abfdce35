/*
 * Sends one planning prompt to the model and turns the reply into a plan or a typed failure.
 * requestPlanning() posts the body and hands back a call that shares its state with the reply's
 * handlers. When the reply finishes, outcome() sorts transport failures and refused statuses from
 * a 2xx body, which decodeReply() decodes twice: first the envelope, then the JSON inside its
 * text. The result is worked out at once but delivered by a later turn of the event loop.
 */
#include "api/AnthropicAPI.h"

#include "api/ApiCoders.h"
#include "api/ApiPath.h"
#include "api/ResponseEnvelopes.h"
#include "api/WireModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace wendril::AnthropicAPI {

namespace {

const QString fence = QStringLiteral("```");
const QString jsonFence = QStringLiteral("```json");

// A QString may hold a lone surrogate (a JSON "\ud800" escape does), which
// has no UTF-8 form.
bool hasUtf8Form(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            // Steps over the low half of the pair, which would otherwise be taken for a lone one.
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

Result outcome(QNetworkReply& reply, TransportError::Abort abort)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The abort reason comes first, because an aborted reply may already have a status. Without an
    // abort, a reply that has a status is judged by it even when error() is set, as Qt does for a
    // 404.
    if (abort != TransportError::Abort::None || (!status.isValid() && reply.error() != QNetworkReply::NoError))
        return TransportError::fromReply(reply.error(), abort, reply.errorString());
    if (!status.isValid())
        return AnthropicError::RequestFailed;
    const int code = status.toInt();
    if (code < 200 || code > 299)
        return AnthropicError::RequestFailed;  // the body of a refusal is not read
    return detail::decodeReply(reply.readAll());
}

}  // namespace

namespace detail {

QByteArray requestBody(const QString& model, const QString& systemPrompt, const QString& userMessage)
{
    // QJsonObject keeps its keys sorted, so the order written here doesn't reach the wire:
    // "max_tokens" goes out first.
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("max_tokens"), maxTokens},
        {QStringLiteral("system"), systemPrompt},
        {QStringLiteral("messages"),
            QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                {QStringLiteral("content"), userMessage}}}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString extractJSON(const QString& text)
{
    const qsizetype jsonStart = text.indexOf(jsonFence);
    if (jsonStart >= 0) {
        const qsizetype from = jsonStart + jsonFence.size();
        const qsizetype end = text.indexOf(fence, from);
        if (end >= 0)
            return text.mid(from, end - from).trimmed();
    }
    // An unclosed JSON fence ends up here too. The search starts again from the beginning, so an
    // earlier plain pair can still match. With "```python {}```" the result is "python {}", which
    // then fails to parse as JSON.
    const qsizetype start = text.indexOf(fence);
    if (start >= 0) {
        const qsizetype from = start + fence.size();
        const qsizetype end = text.indexOf(fence, from);
        if (end >= 0)
            return text.mid(from, end - from).trimmed();
    }
    return text.trimmed();
}

Result decodeReply(const QByteArray& body)
{
    try {
        const AnthropicResponse response = Wire::decodeRecord<AnthropicResponse>(ApiCoders::parseBody(body));
        // Only the first text block counts, even when it has no text.
        const auto block = std::find_if(response.content.begin(), response.content.end(),
            [](const AnthropicResponse::ContentBlock& b) { return b.type == QLatin1String("text"); });
        // A first text block without text ends the search, even if a later block has some.
        if (block == response.content.end() || !block->text)
            return AnthropicError::NoTextContent;
        const QString json = extractJSON(*block->text);
        // Checked before toUtf8(), which would silently put a substitute in place of a lone
        // surrogate.
        if (!hasUtf8Form(json))
            return AnthropicError::InvalidJSON;
        return Wire::decodeRecord<PlanningResponse>(ApiCoders::parseBody(json.toUtf8()));
    } catch (const DecodingError& error) {
        // Decoding errors of both passes pass through unchanged; other standard exceptions are
        // wrapped below with an empty key.
        return error;
    } catch (const std::exception& error) {
        return DecodingError(QString(), QString::fromUtf8(error.what()));
    }
}

}  // namespace detail

APICall requestPlanning(QNetworkAccessManager& session, const QString& apiKey, const QString& model,
    const QString& systemPrompt, const QString& userMessage, Completion completion, const Settings& settings)
{
    auto state = std::make_shared<wendril::detail::CallState>();

    // A base path is kept: "/proxy/" becomes "/proxy/v1/messages".
    QNetworkRequest request(ApiPath::appending(settings.baseURL, messagesPath));
    request.setTransferTimeout(0);  // the idle timer below is the time limit
    request.setRawHeader("x-api-key", apiKey.toUtf8());
    request.setRawHeader("anthropic-version", apiVersion);
    request.setRawHeader("content-type", "application/json");
    QNetworkReply* reply = session.post(request, detail::requestBody(model, systemPrompt, userMessage));
    state->reply = reply;
    wendril::detail::abortWhenIdle(state, reply, settings.timeout);

    // Delivered through the event loop: aborting a reply finishes it at once,
    // and the completion never runs inside cancel().
    QObject::connect(reply, &QNetworkReply::finished, &session,
        [&session, reply, state, completion = std::move(completion)] {
            // Deletion is deferred because this runs inside the reply's own signal.
            reply->deleteLater();
            // The idle timer is looked up as a child of the reply and stopped, so it can't fire
            // while the result waits in the queue.
            if (auto* timer = reply->findChild<QTimer*>())
                timer->stop();
            // The capture calls outcome() now, while the reply still exists; the queued function
            // holds only the finished result.
            QMetaObject::invokeMethod(
                &session,
                [state, completion, result = outcome(*reply, state->abort)] {
                    if (state->finished)
                        return;
                    // Set before the completion runs, so the check above already holds for
                    // anything the completion sets off.
                    state->finished = true;
                    completion(result);
                },
                Qt::QueuedConnection);
        });
    return APICall(state);
}

}  // namespace wendril::AnthropicAPI
