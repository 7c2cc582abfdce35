#pragma once

#include "providers/ChatEvent.h"

#include "api/Cancellation.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QUrl>

#include <atomic>
#include <memory>

namespace wendril {

struct OpenAIStreamingSettings {
    QUrl baseURL = QUrl(QStringLiteral("https://chatgpt.com"));
    double timeout = 60;  // seconds without data
    int maxRounds = 24;
};

// One assistant turn on the Codex responses backend, signed with the user's
// own Codex login (read fresh for every request, never logged or kept): the
// conversation is posted, the streamed reply read, the function calls it
// asks for run one at a time in their order and their outputs posted back,
// until the model answers without calling a tool. After 24 rounds of calls
// one last request offers no tools, as the Anthropic provider does.
//
// Made with std::make_shared; one object per turn.
class OpenAIStreamingProvider final : public AIStreamingProvider,
                                      public std::enable_shared_from_this<OpenAIStreamingProvider> {
public:
    using Settings = OpenAIStreamingSettings;

    static inline const QString responsesPath = QStringLiteral("/backend-api/codex/responses");
    static inline const QString noLoginText = QStringLiteral(
        "No Codex login found. Run `codex login` (ChatGPT subscription) to use the OpenAI provider.");

    OpenAIStreamingProvider(QString model, QString reasoningEffort, ToolExecutor toolExecutor,
        std::optional<QString> sessionId, QNetworkAccessManager& session, Settings settings = {});

    ChatEventStream stream(
        const QString& systemPrompt, const ChatMessages& messages, const QList<ToolDefinition>& tools) override;
    void cancel() override;

    // The headers the model catalog fetches the Codex list with; absent
    // without a login.
    static std::optional<QMap<QByteArray, QByteArray>> codexAuthHeaders();
    // The function tools of a request: definitions whose schema is an
    // object, with the top level of object schemas closed.
    static QJsonArray responsesTools(const QList<ToolDefinition>& tools);
    // The user's "text" message items.
    static QJsonArray inputItems(const ChatMessages& messages);

private:
    struct PendingCall {
        QString callId;
        QString name;
        QString args;
    };

    static QCoro::Task<> runTurn(std::weak_ptr<OpenAIStreamingProvider> weak, QString systemPrompt,
        ChatMessages messages, QList<ToolDefinition> tools, ChatContinuation continuation);
    QCoro::Task<> runAgenticLoop(
        QString systemPrompt, ChatMessages messages, QList<ToolDefinition> tools, ChatContinuation continuation);
    bool isCancelled() const { return cancelled_.load(); }

    QString model_;
    QString reasoningEffort_;
    ToolExecutor toolExecutor_;
    std::optional<QString> sessionId_;
    QNetworkAccessManager& session_;
    Settings settings_;
    std::atomic<bool> cancelled_{false};
    Cancellation task_;
};

}  // namespace wendril
