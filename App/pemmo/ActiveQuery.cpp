/*
 * Gathers what arrives during one assistant turn and announces it through signals. Reply text
 * waits for a timer before it is shown, while thinking text and tool changes are announced at
 * once. Tool lines go from queued to executing to completed, matched by name. Stopping shows the
 * remaining text and cancels the provider, even one attached later.
 */
#include "pemmo/ActiveQuery.h"

namespace wendril {

ActiveQuery::ActiveQuery(QString sessionId, std::optional<AIMessage> requestUserMessage, int throttleMs)
    : sessionId_(std::move(sessionId)), requestUserMessage_(std::move(requestUserMessage))
{
    throttle_.setInterval(throttleMs);
    throttle_.setTimerType(Qt::PreciseTimer);
    connect(&throttle_, &QTimer::timeout, this, &ActiveQuery::flush);
    throttle_.start();
}

ActiveQuery::~ActiveQuery() = default;

void ActiveQuery::attach(std::shared_ptr<AIStreamingProvider> provider)
{
    provider_ = std::move(provider);
    if (isCancelled_ && provider_)
        provider_->cancel();
}

void ActiveQuery::markStreaming()
{
    if (state_ == ChatState::streaming)
        return;
    state_ = ChatState::streaming;
    Q_EMIT stateChanged();
}

void ActiveQuery::appendToken(const QString& text)
{
    accumulatedText_ += text;
    textBuffer_ += text;
}

void ActiveQuery::appendThinking(const QString& text)
{
    thinkingText_ += text;
    Q_EMIT thinkingTextChanged();
}

void ActiveQuery::toolDetected(const QString& name)
{
    toolProgress_.append(ToolProgress::queued(name));
    Q_EMIT toolProgressChanged();
}

void ActiveQuery::toolExecuting(const QString& name)
{
    // Searches from the newest line, so of two queued calls with one name the later is marked
    // first. A name with no queued line changes nothing.
    for (qsizetype i = toolProgress_.size() - 1; i >= 0; --i) {
        if (toolProgress_[i].kind == ToolProgress::Kind::queued && toolProgress_[i].name == name) {
            toolProgress_[i] = ToolProgress::executing(name);
            Q_EMIT toolProgressChanged();
            return;
        }
    }
}

void ActiveQuery::toolCompleted(const QString& name, const QString& input, const QString& result)
{
    // Stored before the search, so the call is kept even when no executing line matches it.
    completedCalls_.append(PemmoActionHistory::Call{name, input, result});
    for (qsizetype i = toolProgress_.size() - 1; i >= 0; --i) {
        if (toolProgress_[i].kind == ToolProgress::Kind::executing && toolProgress_[i].name == name) {
            toolProgress_[i] = ToolProgress::completed(name, result);
            Q_EMIT toolProgressChanged();
            return;
        }
    }
}

QList<PemmoActionHistory::Call> ActiveQuery::takeCompletedCalls()
{
    return std::exchange(completedCalls_, {});
}

void ActiveQuery::flush()
{
    if (textBuffer_.isEmpty())
        return;
    // Copies the whole text; the buffer only tells that something new arrived. With "Hel" shown
    // and "lo" buffered, the display becomes "Hello".
    displayText_ = accumulatedText_;
    textBuffer_.clear();
    Q_EMIT displayTextChanged();
}

void ActiveQuery::stopThrottle()
{
    throttle_.stop();
    flush();
}

void ActiveQuery::cancel()
{
    if (!isCancelled_) {
        isCancelled_ = true;
        Q_EMIT cancelledChanged();
    }
    stopThrottle();
    if (provider_)
        provider_->cancel();
}

void ActiveQuery::cancelReplaced()
{
    // The turn must hear of this first, because cancel() emits signals whose slots may look at it.
    turn_.replaced();
    cancel();
}

}  // namespace wendril
