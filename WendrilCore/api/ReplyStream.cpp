#include "api/ReplyStream.h"

#include "api/WendrilAPI.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <coroutine>

namespace wendril {

QStringList LineBuffer::append(const QByteArray& chunk)
{
    pending_.append(chunk);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype end = pending_.indexOf('\n', start); end >= 0; end = pending_.indexOf('\n', start)) {
        QByteArray line = pending_.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << QString::fromUtf8(line);
        start = end + 1;
    }
    pending_.remove(0, start);
    return lines;
}

QStringList LineBuffer::finish()
{
    QStringList lines;
    if (!pending_.isEmpty()) {
        QByteArray line = std::exchange(pending_, {});
        if (line.endsWith('\r'))
            line.chop(1);
        lines << QString::fromUtf8(line);
    }
    return lines;
}

struct PostedReply::State {
    std::shared_ptr<detail::CallState> call = std::make_shared<detail::CallState>();
    QPointer<QNetworkReply> reply;
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    std::coroutine_handle<> waiter;
};

namespace {

// Resumes the parked reader through the event loop, never inside the
// network layer's own signal.
void wake(const std::shared_ptr<PostedReply::State>& state);

}  // namespace

PostedReply::PostedReply(QNetworkAccessManager& session, QNetworkRequest request, const QByteArray& body,
    double idleTimeout, const Cancellation& cancellation)
    : state_(std::make_shared<State>())
{
    request.setTransferTimeout(0);  // the idle timer is the time limit
    QNetworkReply* reply = session.post(request, body);
    state_->reply = reply;
    state_->call->reply = reply;
    detail::abortWhenIdle(state_->call, reply, idleTimeout);
    std::weak_ptr<State> weak = state_;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [weak] {
        if (auto state = weak.lock())
            wake(state);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [weak] {
        if (auto state = weak.lock())
            wake(state);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [weak, reply] {
        if (auto* timer = reply->findChild<QTimer*>())
            timer->stop();
        if (auto state = weak.lock()) {
            state->finished = true;
            state->error = reply->error();
            state->errorString = reply->errorString();
            wake(state);
        }
    });
    registration_ = cancellation.onCancel([weak] {
        if (auto state = weak.lock()) {
            if (state->call->abort == TransportError::Abort::None)
                state->call->abort = TransportError::Abort::ByCaller;
            if (state->reply)
                state->reply->abort();
        }
    });
}

PostedReply::~PostedReply()
{
    registration_.reset();
    if (state_->reply) {
        QNetworkReply* reply = state_->reply;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
}

namespace {

void wake(const std::shared_ptr<PostedReply::State>& state)
{
    if (!state->waiter)
        return;
    const std::coroutine_handle<> waiter = std::exchange(state->waiter, {});
    std::weak_ptr<PostedReply::State> weak = state;
    QTimer::singleShot(0, [waiter, weak] {
        // A reader whose reply object is gone was destroyed with it.
        if (weak.lock())
            waiter.resume();
    });
}

struct Activity {
    std::shared_ptr<PostedReply::State> state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) { state->waiter = awaiting; }
    void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<> PostedReply::activity()
{
    Activity activity{state_};
    co_await activity;
}

void PostedReply::throwTransport()
{
    throw TransportError::fromReply(state_->error, state_->call->abort, state_->errorString);
}

QCoro::Task<std::optional<int>> PostedReply::head()
{
    for (;;) {
        QNetworkReply* reply = state_->reply;
        const QVariant status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
        if (status.isValid() && state_->call->abort == TransportError::Abort::None)
            co_return status.toInt();
        if (state_->finished) {
            if (state_->call->abort != TransportError::Abort::None
                || (state_->error != QNetworkReply::NoError && !status.isValid()))
                throwTransport();
            co_return std::nullopt;
        }
        QCoro::Task<> next = activity();
        co_await next;
    }
}

std::optional<QByteArray> PostedReply::rawHeader(const QByteArray& name) const
{
    QNetworkReply* reply = state_->reply;
    if (!reply || !reply->hasRawHeader(name))
        return std::nullopt;
    return reply->rawHeader(name);
}

QCoro::Task<std::optional<QByteArray>> PostedReply::nextChunk()
{
    for (;;) {
        QNetworkReply* reply = state_->reply;
        if (reply && reply->bytesAvailable() > 0)
            co_return reply->readAll();
        if (state_->finished) {
            // A broken stream after a good head is still a transport failure;
            // an HTTP error status alone is not (the caller read the status).
            if (state_->call->abort != TransportError::Abort::None || TransportError::isNetworkLayer(state_->error))
                throwTransport();
            co_return std::nullopt;
        }
        QCoro::Task<> next = activity();
        co_await next;
    }
}

QCoro::Task<QByteArray> PostedReply::readAll()
{
    QByteArray body;
    for (;;) {
        QCoro::Task<std::optional<QByteArray>> next = nextChunk();
        std::optional<QByteArray> chunk = co_await next;
        if (!chunk)
            co_return body;
        body.append(*chunk);
    }
}

void PostedReply::abandon()
{
    registration_.reset();
    if (state_->reply && !state_->reply->isFinished()) {
        state_->call->abort = TransportError::Abort::ByCaller;
        state_->reply->abort();
    }
}

}  // namespace wendril
