#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

// The contract every assistant provider meets: one turn in, one stream of
// chat events out. Everything here runs on the main thread.
namespace wendril {

// One tool offered to the model.
struct ToolDefinition {
    QString name;
    QString description;
    QString inputSchemaJSON;  // JSON text of an object schema

    friend bool operator==(const ToolDefinition&, const ToolDefinition&) = default;
};

// One event of a turn, in the order the reader must apply them.
struct ChatEvent {
    enum class Kind {
        tokenReceived,     // text: a piece of the visible reply
        thinkingReceived,  // text: a piece of visible reasoning
        toolDetected,      // name: a call was queued
        toolExecuting,     // name: the latest queued call of that name runs
        toolCompleted,     // name, input (compact JSON), result
        messageCompleted,  // text: the final reply
        error,             // text: the sentence for the user ("Cancelled" for a stop the user asked for)
        turnComplete,      // end-of-turn marker
    };

    Kind kind = Kind::tokenReceived;
    QString text;
    QString name;
    QString input;
    QString result;

    static inline const QString cancelledText = QStringLiteral("Cancelled");

    static ChatEvent token(const QString& text) { return {Kind::tokenReceived, text, {}, {}, {}}; }
    static ChatEvent thinking(const QString& text) { return {Kind::thinkingReceived, text, {}, {}, {}}; }
    static ChatEvent toolDetected(const QString& name) { return {Kind::toolDetected, {}, name, {}, {}}; }
    static ChatEvent toolExecuting(const QString& name) { return {Kind::toolExecuting, {}, name, {}, {}}; }
    static ChatEvent toolCompleted(const QString& name, const QString& input, const QString& result)
    {
        return {Kind::toolCompleted, {}, name, input, result};
    }
    static ChatEvent messageCompleted(const QString& text) { return {Kind::messageCompleted, text, {}, {}, {}}; }
    static ChatEvent error(const QString& text) { return {Kind::error, text, {}, {}, {}}; }
    static ChatEvent cancelled() { return error(cancelledText); }
    static ChatEvent turnComplete() { return {Kind::turnComplete, {}, {}, {}, {}}; }

    friend bool operator==(const ChatEvent&, const ChatEvent&) = default;
};

// A turn's messages, oldest first: "role" and "content" are read.
using ChatMessages = QList<QMap<QString, QString>>;

// Runs one tool call on the main thread and answers the text the model gets;
// failures are reported inside the text, never thrown. Arguments: the tool's
// name, its input object and the chat session's id.
using ToolExecutor
    = std::function<QCoro::Task<QString>(QString name, QJsonObject input, std::optional<QString> sessionId)>;

namespace detail {
struct ChatChannel;
}

// The producer's side of one turn's stream. Buffers without bound: a
// yield never waits for the reader. Events yielded after the reader left,
// or after finish(), go nowhere.
class ChatContinuation {
public:
    explicit ChatContinuation(std::shared_ptr<detail::ChatChannel> channel) : channel_(std::move(channel)) {}

    void yield(const ChatEvent& event) const;
    void finish() const;
    // The reader dropped the stream before it ended.
    bool isTerminated() const;

private:
    std::shared_ptr<detail::ChatChannel> channel_;
};

// The reader's side. Dropping it before the stream ended tells the producer
// through the termination handler given to `makeChatStream`.
class ChatEventStream {
public:
    explicit ChatEventStream(std::shared_ptr<detail::ChatChannel> channel) : channel_(std::move(channel)) {}
    ChatEventStream(ChatEventStream&&) noexcept = default;
    ChatEventStream& operator=(ChatEventStream&&) noexcept;
    ChatEventStream(const ChatEventStream&) = delete;
    ChatEventStream& operator=(const ChatEventStream&) = delete;
    ~ChatEventStream();

    // The next event; absent once the stream has finished and every event
    // was read.
    QCoro::Task<std::optional<ChatEvent>> next();

private:
    void terminate();
    std::shared_ptr<detail::ChatChannel> channel_;
};

struct ChatStreamPair {
    ChatEventStream stream;
    ChatContinuation continuation;
};

// A new stream. `onTermination` (may be empty) runs once when the reader
// drops the stream before it finished.
ChatStreamPair makeChatStream(std::function<void()> onTermination = {});

// One provider object runs one turn.
class AIStreamingProvider {
public:
    virtual ~AIStreamingProvider() = default;

    // Returns at once and runs the turn on the event loop. Called once.
    virtual ChatEventStream stream(
        const QString& systemPrompt, const ChatMessages& messages, const QList<ToolDefinition>& tools) = 0;
    // Asks the turn to stop; any number of times, before or during the turn.
    virtual void cancel() = 0;
};

}  // namespace wendril
