#pragma once

#include "providers/ChatEvent.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;

namespace wendril {

struct CLIStreamingSettings {
    // The planner's MCP server beside the application; absent runs the
    // agent with text only.
    std::optional<QString> mcpServerPath = defaultServerPath();
    QString temporaryFolder = defaultTemporaryFolder();
    QString model = QStringLiteral("claude-sonnet-4-6");

    static std::optional<QString> defaultServerPath();
    static QString defaultTemporaryFolder();
};

// A turn answered by the command-line agent run as a child process: the
// planner reaches it through wendril-mcp, named in a temporary MCP
// configuration, and the agent's newline-delimited JSON becomes chat events.
// Nothing selects this provider yet; it meets the same contract as the
// others, except that dropping the stream does not stop the turn and
// cancel() stops the agent itself (the turn then ends with the exit error).
// Made with std::make_shared. Main thread.
class CLIStreamingProvider final : public AIStreamingProvider,
                                   public std::enable_shared_from_this<CLIStreamingProvider> {
public:
    using Settings = CLIStreamingSettings;

    struct Prepared {
        QString systemPrompt;  // with the earlier conversation appended
        QString prompt;        // the last message's text
    };

    CLIStreamingProvider(QString claudeBinaryPath, QString dbPath, Settings settings = {});
    ~CLIStreamingProvider() override;

    ChatEventStream stream(
        const QString& systemPrompt, const ChatMessages& messages, const QList<ToolDefinition>& tools) override;
    void cancel() override;

    static Prepared prepare(const QString& systemPrompt, const ChatMessages& messages);
    QStringList arguments(const std::optional<QString>& configPath, const Prepared& prepared) const;
    // One output line read against the turn's text so far (updated in place).
    static std::optional<ChatEvent> parseNDJSONLine(const QString& line, QString& accumulated);

private:
    struct Turn;
    void startTurn(const Prepared& prepared, const ChatContinuation& continuation);

    QString claudeBinaryPath_;
    QString dbPath_;
    Settings settings_;
    QProcess* process_ = nullptr;  // the running agent of the current turn
};

}  // namespace wendril
