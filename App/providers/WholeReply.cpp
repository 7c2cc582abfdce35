#include "providers/WholeReply.h"

#include "api/TransportError.h"

#include <QNetworkReply>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace wendril {

namespace {

struct Finished {
    QNetworkReply* reply;
    bool await_ready() const noexcept { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // The resume is queued on the reply: a reply its manager deleted in the
        // meantime (the session ended) leaves the request suspended for good
        // instead of resuming it onto freed memory.
        QObject::connect(reply, &QNetworkReply::finished, reply,
            [reply = reply, awaiting] { QTimer::singleShot(0, reply, [awaiting] { awaiting.resume(); }); },
            Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<WholeReply> WholeReply::get(QNetworkAccessManager& session, QNetworkRequest request, double timeout)
{
    request.setTransferTimeout(int(timeout * 1000));
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        session.get(request), [](QNetworkReply* r) { r->deleteLater(); });
    Finished finished{reply.get()};
    co_await finished;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() && reply->error() != QNetworkReply::NoError) {
        const TransportError::Abort abort = reply->error() == QNetworkReply::OperationCanceledError
            ? TransportError::Abort::ByTimeout
            : TransportError::Abort::None;
        throw TransportError::fromReply(reply->error(), abort, reply->errorString());
    }
    co_return WholeReply{status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt, reply->readAll()};
}

}  // namespace wendril
