#pragma once

#include "api/AnthropicAPI.h"
#include "api/AsyncSleep.h"
#include "api/BriefLLMClient.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace wendril {

// The one-shot client over the Anthropic Messages API, without streaming:
// the brief's and the learning loop's JSON answers (`completeJSON`, bound to
// the schema with the structured-output setting), and a general call with
// tools. A 429 is waited on (2, 8, 32 seconds) and sent again; nothing else
// is retried here. The key is sent only in the request's header.
class EvalAnthropicClient final : public BriefLLMClient {
public:
    class EvalError : public std::runtime_error {
    public:
        enum class Kind { httpError, decodingError, noContent };

        static EvalError httpError(qint64 statusCode, const QString& body);
        static EvalError decodingError(const QString& underlying, const QString& rawBody);
        static EvalError noContent();

        Kind kind() const { return kind_; }
        qint64 statusCode() const { return statusCode_; }
        const QString& body() const { return body_; }  // httpError: the body; decodingError: the raw body
        QString description() const { return QString::fromUtf8(what()); }

    private:
        EvalError(Kind kind, const QString& description, qint64 statusCode, QString body);
        Kind kind_;
        qint64 statusCode_ = 0;
        QString body_;
    };

    struct Settings {
        // The provider's API host; tests point it at a local server.
        QUrl baseURL = AnthropicAPI::Settings{}.baseURL;
        // Seconds a request may go without data.
        double timeout = 60;
        // Waits between rate-limited attempts.
        Sleeper sleeper = sleepFor;
    };

    // The waits after the first, second and third 429 of one call.
    static constexpr double rateLimitWaits[3] = {2, 8, 32};

    EvalAnthropicClient(QString apiKey, QNetworkAccessManager& session);
    EvalAnthropicClient(QString apiKey, QNetworkAccessManager& session, Settings settings);

    // The Messages endpoint: the base address and "/v1/messages".
    QUrl messagesURL() const;

    QCoro::Task<PemmoResponse> complete(QString systemPrompt, QJsonArray messages,
        QJsonArray tools, QString model, qint64 maxTokens, std::optional<QJsonObject> outputConfig,
        Cancellation cancellation = {});
    QCoro::Task<PemmoResponse> complete(QString systemPrompt, QString userMessage,
        QJsonArray tools, QString model, qint64 maxTokens, Cancellation cancellation = {});

    QCoro::Task<QString> completeJSON(QString systemPrompt, QString userMessage, QString model,
        qint64 maxTokens, QJsonObject schema, Cancellation cancellation) override;

    // The reply of a 2xx body, or the EvalError it makes.
    static PemmoResponse parseReply(const QByteArray& body);

    static QByteArray requestBody(const QString& systemPrompt, const QJsonArray& messages, const QJsonArray& tools,
        const QString& model, qint64 maxTokens, const std::optional<QJsonObject>& outputConfig);

private:
    QString apiKey_;
    QNetworkAccessManager& session_;
    Settings settings_;
};

}  // namespace wendril
