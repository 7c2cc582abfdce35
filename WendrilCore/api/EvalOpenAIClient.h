#pragma once

#include "api/BriefLLMClient.h"
#include "api/TransportError.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace wendril {

// The one-shot client over the Codex backend's responses endpoint, signed in
// with the user's Codex command-line login ("~/.codex/auth.json", read fresh
// for every call, never written, logged or kept). The endpoint only streams:
// each call reads the server-sent events to their end and assembles one
// answer. `completeJSON` writes the schema into the instructions and strips a
// Markdown fence from the answer.
//
// Every failure is an EvalError of this client, network failures included,
// so that what the user reads names this provider.
class EvalOpenAIClient final : public BriefLLMClient {
public:
    struct CodexAuth {
        QString accessToken;  // never empty
        QString accountId;    // empty when the login has none
    };

    class EvalError : public std::runtime_error {
    public:
        enum class Kind { http, noAuth, network };

        static EvalError http(qint64 status);
        static EvalError noAuth();
        static EvalError network(const TransportError& error, const QString& host);

        Kind kind() const { return kind_; }
        qint64 status() const { return status_; }
        const std::optional<TransportError>& transport() const { return transport_; }
        QString description() const { return QString::fromUtf8(what()); }

    private:
        EvalError(Kind kind, const QString& description, qint64 status, std::optional<TransportError> transport);
        Kind kind_;
        qint64 status_ = 0;
        std::optional<TransportError> transport_;
    };

    struct Settings {
        // The Codex backend's host; tests point it at a local server.
        QUrl baseURL = QUrl(QStringLiteral("https://chatgpt.com"));
        // Seconds the stream may go without data.
        double timeout = 60;
    };

    static inline const QString responsesPath = QStringLiteral("/backend-api/codex/responses");
    static inline const QString schemaInstruction = QStringLiteral(
        "Respond with ONLY a JSON object conforming to this JSON Schema \u2014 no prose, no markdown fences:");

    EvalOpenAIClient(QString model, QString effort, QNetworkAccessManager& session);
    EvalOpenAIClient(QString model, QString effort, QNetworkAccessManager& session, Settings settings);

    const QString& model() const { return model_; }
    const QString& effort() const { return effort_; }
    QUrl responsesURL() const;

    // The login under the user's home folder ($HOME), or absent.
    static std::optional<CodexAuth> loadCodexAuth();
    static bool hasCodexAuth() { return loadCodexAuth().has_value(); }
    // The headers every streamed Responses request carries under the login,
    // with a fresh session id each time.
    static void signCodexRequest(QNetworkRequest& request, const CodexAuth& auth);

    // `maxTokens` is accepted and not sent.
    QCoro::Task<PemmoResponse> complete(QString systemPrompt, QString userMessage,
        QJsonArray tools, std::optional<QString> model, qint64 maxTokens, Cancellation cancellation = {});

    // The model and token arguments are ignored: the client's model is used.
    QCoro::Task<QString> completeJSON(QString systemPrompt, QString userMessage, QString model,
        qint64 maxTokens, QJsonObject schema, Cancellation cancellation) override;

    static QJsonObject sanitize(const QJsonObject& schema);
    static QString finalMessageText(const QJsonObject& event);
    static QString stripJSONFences(const QString& text);

    // The request bodies, as sent.
    QJsonObject completeBody(const QString& systemPrompt, const QString& userMessage, const QJsonArray& tools,
        const std::optional<QString>& model) const;
    QJsonObject completeJSONBody(const QString& systemPrompt, const QString& userMessage, const QJsonObject& schema) const;

private:
    struct Streamed {
        QString text;
        std::vector<PemmoResponse::ToolCall> toolCalls;
    };
    QCoro::Task<Streamed> send(QJsonObject body, bool collectTools, Cancellation cancellation);

    QString model_;
    QString effort_;
    QNetworkAccessManager& session_;
    Settings settings_;
};

}  // namespace wendril
