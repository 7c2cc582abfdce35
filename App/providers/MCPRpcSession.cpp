/*
 * Matches JSON-RPC answers to the coroutines waiting for them. request() files a Pending under a
 * fresh id, sends the message and suspends; handle() looks the id up in pending_ when a line comes
 * in and settles the entry. Cancellation and end() settle through the same function, so whichever
 * comes first decides the outcome. The resumed request(), not the settler, removes its entry from
 * pending_. The session must be owned by a shared_ptr, since both receiver() and request() take
 * pointers from it.
 */
#include "providers/MCPRpcSession.h"

#include "providers/MCPStdioError.h"

#include "api/AwaitCall.h"

#include <QJsonDocument>
#include <QTimer>

#include <coroutine>

namespace wendril {

struct MCPRpcSession::Pending {
    bool done = false;
    QJsonValue result;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    // The first settle wins and later ones are dropped: an answer that comes after a cancellation
    // changes nothing. With no waiter yet, only the outcome is stored, and Answer::await_ready()
    // then lets request() go on without suspending.
    static void settle(const std::shared_ptr<Pending>& pending, QJsonValue result, std::exception_ptr error)
    {
        if (pending->done)
            return;
        pending->done = true;
        pending->result = std::move(result);
        pending->error = std::move(error);
        if (pending->waiter) {
            const std::coroutine_handle<> waiter = std::exchange(pending->waiter, {});
            // Resumed from the event loop, not from here: the resumed request() erases its entry
            // from pending_, which would break the loop in end() if it ran inside it.
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
        }
    }
};

namespace {

struct Answer {
    std::shared_ptr<MCPRpcSession::Pending> pending;
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> awaiting) { pending->waiter = awaiting; }
    void await_resume() const noexcept {}
};

QByteArray encode(const QJsonObject& message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

}  // namespace

MCPRpcSession::MCPRpcSession(std::shared_ptr<ProcessTransport> transport) : transport_(std::move(transport)) {}

ProcessTransport::Receiver MCPRpcSession::receiver()
{
    // Held weakly, so the transport's handlers do not keep the session alive; once it is gone they
    // do nothing.
    std::weak_ptr<MCPRpcSession> weak = weak_from_this();
    return ProcessTransport::Receiver{
        [weak](const QByteArray& line) {
            if (auto self = weak.lock())
                self->handle(line);
        },
        [weak](std::exception_ptr error) {
            if (auto self = weak.lock())
                self->end(error);
        },
    };
}

QCoro::Task<QJsonValue> MCPRpcSession::request(QString method, QJsonObject params, Cancellation cancellation)
{
    // Keeps the session alive while the coroutine is suspended, as pending_ is used again after
    // the wait.
    const std::shared_ptr<MCPRpcSession> self = shared_from_this();
    if (ended_)
        std::rethrow_exception(endedWith_ ? endedWith_ : std::make_exception_ptr(MCPStdioError::notConnected()));
    if (cancellation.isCancelled())
        throw OperationCancelled{};
    const qint64 id = nextId_++;
    auto pending = std::make_shared<Pending>();
    QJsonObject message{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id},
        {QStringLiteral("method"), method}};
    if (!params.isEmpty())
        message.insert(QStringLiteral("params"), params);
    // Filed before sending, so an answer finds its entry however early it comes. A failed send
    // takes the entry out again, as nobody will wait on it.
    pending_.emplace(id, pending);
    try {
        transport_->send(encode(message));
    } catch (...) {
        pending_.erase(id);
        throw;
    }
    // Cancelling only ends the wait here; nothing is sent to the server. Its late answer finds the
    // entry settled or already erased.
    const Cancellation::Registration registration = cancellation.onCancel(
        [pending] { Pending::settle(pending, {}, std::make_exception_ptr(OperationCancelled{})); });
    Answer answer{pending};
    co_await answer;
    self->pending_.erase(id);
    if (pending->error)
        std::rethrow_exception(pending->error);
    co_return pending->result;
}

void MCPRpcSession::notify(const QString& method, const QJsonObject& params)
{
    QJsonObject message{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("method"), method}};
    if (!params.isEmpty())
        message.insert(QStringLiteral("params"), params);
    transport_->send(encode(message));
}

QCoro::Task<> MCPRpcSession::initialize(Cancellation cancellation)
{
    const QJsonObject params{{QStringLiteral("protocolVersion"), protocolVersion},
        {QStringLiteral("capabilities"), QJsonObject()},
        {QStringLiteral("clientInfo"),
            QJsonObject{{QStringLiteral("name"), clientName}, {QStringLiteral("version"), clientVersion}}}};
    QCoro::Task<QJsonValue> exchange = request(QStringLiteral("initialize"), params, cancellation);
    const QJsonValue result = co_await exchange;
    // An answer without "result" gives an undefined value and ends here too, before the
    // initialized notification is sent.
    if (!result.isObject())
        throw MCPStdioError::invalidResponse();
    notify(QStringLiteral("notifications/initialized"));
}

void MCPRpcSession::handle(const QByteArray& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    const QJsonValue id = message.value(QStringLiteral("id"));
    // Tested before the id is looked up, because the server numbers its own requests: its request
    // 3 must not settle our request 3.
    if (message.contains(QStringLiteral("method"))) {
        if (id.isUndefined() || id.isNull())
            return;  // a notification
        QJsonObject reply{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id}};
        if (message.value(QStringLiteral("method")).toString() == QLatin1String("ping")) {
            reply.insert(QStringLiteral("result"), QJsonObject());
        } else {
            reply.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), methodNotFound},
                                                      {QStringLiteral("message"), QStringLiteral("Method not found")}});
        }
        try {
            transport_->send(encode(reply));
        } catch (...) {
            // The server is gone; its request needs no answer.
        }
        return;
    }
    if (!id.isDouble())
        return;
    // A number that is not whole, such as 3.5, becomes 0 here and matches nothing, since our ids
    // start at 1.
    const auto found = pending_.find(id.toInteger());
    if (found == pending_.end())
        return;
    const std::shared_ptr<Pending> pending = found->second;
    const QJsonValue error = message.value(QStringLiteral("error"));
    if (error.isObject()) {
        Pending::settle(pending, {},
            std::make_exception_ptr(MCPStdioError::rpcError(error.toObject().value(QStringLiteral("message")).toString())));
    } else {
        Pending::settle(pending, message.value(QStringLiteral("result")), nullptr);
    }
}

void MCPRpcSession::end(std::exception_ptr error)
{
    // Set first, so that a request made from now on throws at once instead of waiting for an
    // answer that cannot come.
    ended_ = true;
    endedWith_ = error ? error : std::make_exception_ptr(MCPStdioError::notConnected());
    for (auto& [id, pending] : pending_)
        Pending::settle(pending, {}, endedWith_);
}

}  // namespace wendril
