#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace wendril {

// Turns one streamed Messages API reply, fed line by line, into what the
// chat shows while it arrives and what the next request needs once it ends:
// the content blocks exactly as the model produced them (every key kept, so
// they go back unchanged), the completed tool calls and the stop reason.
// One assembler per request; it does no I/O and never fails: malformed input
// is skipped or replaced by a default.
class StreamedTurnAssembler {
public:
    struct ToolCall {
        QString id;
        QString name;
        QJsonObject input;
        friend bool operator==(const ToolCall&, const ToolCall&) = default;
    };

    struct StreamError {
        QString type;
        QString message;
        friend bool operator==(const StreamError&, const StreamError&) = default;
    };

    // What the chat shows, in the order it must show it.
    struct Output {
        enum class Kind { Text, Thinking, ToolDetected, TextBlockStarted };
        Kind kind = Kind::Text;
        QString text;  // the piece of text or thinking, or the tool's name

        static Output textPiece(const QString& t) { return {Kind::Text, t}; }
        static Output thinking(const QString& t) { return {Kind::Thinking, t}; }
        static Output toolDetected(const QString& name) { return {Kind::ToolDetected, name}; }
        static Output textBlockStarted() { return {Kind::TextBlockStarted, {}}; }
        friend bool operator==(const Output&, const Output&) = default;
    };

    enum class Step { RunTools, Resume, Finish };

    // How often one request may be continued after a "pause_turn" stop.
    static constexpr qint64 maxResumes = 5;

    // The event of one "data: " line, when its payload is a JSON object.
    static std::optional<QJsonObject> event(const QString& sseLine);

    std::vector<Output> consume(const QJsonObject& event);

    // The reply's content in block order, without text blocks that carry
    // neither text nor citations.
    QJsonArray contentBlocks() const;
    const std::vector<ToolCall>& toolCalls() const { return toolCalls_; }
    const std::optional<QString>& stopReason() const { return stopReason_; }
    const std::optional<StreamError>& streamError() const { return streamError_; }

    static Step nextStep(const std::optional<QString>& stopReason, bool hasToolCalls, qint64 resumesSoFar);

    // The history, the assistant's content and one user message of
    // tool results ({"type": "tool_result", "tool_use_id", "content"}).
    static QJsonArray followUpMessages(
        const QJsonArray& history, const QJsonArray& assistantContent, const QJsonArray& toolResults);
    // The history and the paused assistant content, to continue the turn.
    static QJsonArray resumeMessages(const QJsonArray& history, const QJsonArray& pausedContent);

private:
    std::optional<QString> stopReason_;
    std::optional<StreamError> streamError_;
    std::vector<ToolCall> toolCalls_;
    std::map<qint64, QJsonObject> blocks_;
    std::map<qint64, QString> inputJSON_;
};

}  // namespace wendril
