/*
 * Answers every request with a reply that has already failed. QNetworkAccessManager sends get,
 * post and its other calls through createRequest, so overriding that one method covers them all.
 * The RefusedReply it returns holds its error from the start and signals it later.
 */
#include "api/ClosedNetwork.h"

#include <QMetaObject>
#include <QNetworkReply>

namespace wendril {

namespace {

// A reply that never opened a connection: refused as it is made, told from
// the event loop as any reply's end is.
class RefusedReply final : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setError(QNetworkReply::ConnectionRefusedError, ClosedNetwork::refusalText);
        setFinished(true);
        // Queued because the caller can connect to the reply only once it has been returned.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Q_EMIT errorOccurred(error());
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    }

    // The reply is finished from the start, so there is nothing to stop.
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

}  // namespace

ClosedNetwork::ClosedNetwork(QObject* parent) : QNetworkAccessManager(parent) {}

bool ClosedNetwork::isClosed(const QNetworkAccessManager* network)
{
    // A null network also casts to null and counts as not closed.
    return qobject_cast<const ClosedNetwork*>(network) != nullptr;
}

QString ClosedNetwork::sentence(const QString& what)
{
    return what + QStringLiteral(" the Wendril backend, which this development run doesn't have.");
}

QNetworkReply* ClosedNetwork::createRequest(Operation operation, const QNetworkRequest& request, QIODevice*)
{
    return new RefusedReply(operation, request, this);
}

}  // namespace wendril
