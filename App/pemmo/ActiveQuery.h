#pragma once

#include "providers/ChatEvent.h"

#include "assistant/ActionHistory.h"
#include "assistant/PemmoTurn.h"
#include "assistant/SessionErrorState.h"
#include "models/AIMessage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace wendril {

// The phase of a running turn; there is no way back from `streaming`.
enum class ChatState { submitted, streaming };

// One tool call as the chat shows it.
struct ToolProgress {
    enum class Kind { queued, executing, completed };
    Kind kind = Kind::queued;
    QString name;
    QString result;  // completed only

    static ToolProgress queued(const QString& name) { return {Kind::queued, name, {}}; }
    static ToolProgress executing(const QString& name) { return {Kind::executing, name, {}}; }
    static ToolProgress completed(const QString& name, const QString& result) { return {Kind::completed, name, result}; }
    friend bool operator==(const ToolProgress&, const ToolProgress&) = default;
};

// The state of one running assistant turn of one chat session: what the chat
// panel shows (throttled text, thinking, tool lines), what the end of the
// turn stores (completed calls, the kept reply) and how it is stopped (the
// provider and the cancelled flag). Main thread.
class ActiveQuery : public QObject, public SessionQuery {
    Q_OBJECT

public:
    // The throttle copies the received text into `displayText` at most once
    // per `throttleMs`, only when something arrived since the last copy.
    ActiveQuery(QString sessionId, std::optional<AIMessage> requestUserMessage, int throttleMs = 50);
    ~ActiveQuery() override;

    const QString& sessionId() const { return sessionId_; }
    ChatState state() const { return state_; }
    const QString& accumulatedText() const { return accumulatedText_; }
    const QString& thinkingText() const { return thinkingText_; }
    const QList<ToolProgress>& toolProgress() const { return toolProgress_; }
    const QString& displayText() const { return displayText_; }
    const QList<PemmoActionHistory::Call>& completedCalls() const { return completedCalls_; }
    const std::optional<AIMessage>& requestUserMessage() const { return requestUserMessage_; }
    PemmoTurn& turn() { return turn_; }
    const std::optional<AIMessage>& keptReply() const { return keptReply_; }
    void setKeptReply(const AIMessage& reply) { keptReply_ = reply; }
    bool isCancelled() const { return isCancelled_; }
    bool isThrottleRunning() const { return throttle_.isActive(); }

    // Keeps the provider; one cancelled before cancels it at once.
    void attach(std::shared_ptr<AIStreamingProvider> provider);
    void appendToken(const QString& text);
    void appendThinking(const QString& text);
    void markStreaming();
    void toolDetected(const QString& name);
    void toolExecuting(const QString& name);
    void toolCompleted(const QString& name, const QString& input, const QString& result);
    // Hands out the calls not yet recorded and forgets them.
    QList<PemmoActionHistory::Call> takeCompletedCalls();

    // Stops the throttle and shows everything received.
    void stopThrottle();
    void cancel();
    void cancelReplaced() override;

Q_SIGNALS:
    void stateChanged();
    void displayTextChanged();
    void thinkingTextChanged();
    void toolProgressChanged();
    void cancelledChanged();

private:
    void flush();

    const QString sessionId_;
    ChatState state_ = ChatState::submitted;
    QString accumulatedText_;
    QString thinkingText_;
    QList<ToolProgress> toolProgress_;
    QString displayText_;
    QString textBuffer_;
    QTimer throttle_;
    QList<PemmoActionHistory::Call> completedCalls_;
    const std::optional<AIMessage> requestUserMessage_;
    PemmoTurn turn_;
    std::optional<AIMessage> keptReply_;
    std::shared_ptr<AIStreamingProvider> provider_;
    bool isCancelled_ = false;
};

}  // namespace wendril
