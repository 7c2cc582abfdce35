#pragma once

#include "providers/ChatEvent.h"

#include "api/AnthropicAPI.h"
#include "api/AsyncSleep.h"
#include "api/Cancellation.h"
#include "api/ErrorClassifier.h"
#include "assistant/StreamedTurnAssembler.h"
#include "platform/Clock.h"
#include "viewlogic/StreamTextJoiner.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSet>
#include <QUrl>

#include <atomic>
#include <memory>
#include <vector>

namespace wendril {

// What goes to the Messages API beside the body, in one place: the request
// headers and the two tools that run at the provider's side.
namespace AnthropicWire {

inline const QString messagesPath = QStringLiteral("/v1/messages");
inline const QByteArray apiVersion = QByteArrayLiteral("2023-06-01");
inline constexpr int maxTokens = 16000;

// Exactly these three; no beta header.
QList<QPair<QByteArray, QByteArray>> headers(const QString& apiKey);

// Web search, then code execution (which carries the tool list's cache mark).
QJsonArray serverTools(const QString& model);

}  // namespace AnthropicWire

struct HTTPStreamingSettings {
    QUrl baseURL = QUrl(QString::fromLatin1(AnthropicAPI::defaultBaseURL));
    double timeout = 120;  // seconds without data
    Sleeper sleeper = sleepFor;
    ErrorClassifier::RandomSource random = ErrorClassifier::systemRandom();
    const Clock* clock = &Clock::system();
    int maxRounds = 24;
};

// One assistant turn against the Anthropic Messages API, streamed: each
// request's reply becomes chat events as it arrives, the model's tool calls
// run through the executor between requests (read-only ones together), a
// paused reply is resumed, a failed request is retried while nothing of it
// was shown, and after 24 rounds of tools one last request forbids them.
//
// Made with std::make_shared; one object per turn.
class HTTPStreamingProvider final : public AIStreamingProvider,
                                    public std::enable_shared_from_this<HTTPStreamingProvider> {
public:
    struct Config {
        QString apiKey;
        ToolExecutor toolExecutor;
        std::optional<QString> userId;
        QSet<QString> mcpSafeTools;  // connector tools that may run together
        std::optional<QString> sessionId;
        QString model;
        std::optional<QString> effort;
        PemmoKeyMode keyMode = PemmoKeyMode::managed;
    };

    using Settings = HTTPStreamingSettings;

    using ToolCall = StreamedTurnAssembler::ToolCall;

    // The outcome of one request.
    struct TurnResult {
        enum class Kind { endTurn, toolUse, paused, failure, cancelled };
        Kind kind = Kind::cancelled;
        QString text;           // endTurn, paused
        QJsonArray content;     // toolUse, paused
        std::vector<ToolCall> calls;  // toolUse
        ClassifiedError error;  // failure
    };

    // Set once the request yielded a visible event; a retry needs it unset.
    struct OutputWitness {
        bool didYield = false;
    };

    HTTPStreamingProvider(Config config, QNetworkAccessManager& session, Settings settings = {});
    ~HTTPStreamingProvider() override;

    ChatEventStream stream(
        const QString& systemPrompt, const ChatMessages& messages, const QList<ToolDefinition>& tools) override;
    void cancel() override;

    static inline const QString tooManyIterationsText
        = QStringLiteral("Too many tool iterations. Please simplify your request.");
    static inline const QString somethingWentWrongText = QStringLiteral("Something went wrong. Try again.");

    // The trimmed reply, or "Response interrupted." when nothing is left.
    static TurnResult finalResult(const QString& text);

    // The tool entries of a turn: definitions whose schema is a JSON object.
    static QJsonArray toolEntries(const QList<ToolDefinition>& tools);

    // The JSON body of one request.
    QJsonObject requestBody(const QString& systemPrompt, const QJsonArray& messages, const QJsonArray& tools,
        bool toolChoiceNone) const;

private:
    static QCoro::Task<> runTurn(std::weak_ptr<HTTPStreamingProvider> weak, QString systemPrompt,
        ChatMessages messages, QList<ToolDefinition> tools, ChatContinuation continuation);
    QCoro::Task<> runAgenticLoop(
        QString systemPrompt, ChatMessages messages, QList<ToolDefinition> tools, ChatContinuation continuation);
    QCoro::Task<TurnResult> streamSingleTurn(QString systemPrompt, QJsonArray messages, QJsonArray tools,
        bool toolChoiceNone, ChatContinuation continuation, OutputWitness* witness, StreamTextJoiner* joiner);
    QCoro::Task<QJsonArray> runTools(std::vector<ToolCall> calls, ChatContinuation continuation);
    bool isCancelled() const { return cancelled_.load(); }

    Config config_;
    QNetworkAccessManager& session_;
    Settings settings_;
    std::atomic<bool> cancelled_{false};
    Cancellation task_;  // fired when the reader drops the stream
};

}  // namespace wendril
