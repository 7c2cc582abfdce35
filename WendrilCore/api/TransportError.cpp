/*
 * Sorts Qt's network errors into the few kinds that callers tell apart, and picks the description
 * that goes with them. An abort started by this client outranks whatever error Qt reports for it.
 */
#include "api/TransportError.h"

namespace wendril {

namespace {

TransportError::Kind kindOf(QNetworkReply::NetworkError error, TransportError::Abort abort)
{
    // Checked before the error code, because our own abort also surfaces as
    // OperationCanceledError: a time-out would otherwise come out as Cancelled.
    if (abort == TransportError::Abort::ByTimeout)
        return TransportError::Kind::TimedOut;
    if (abort == TransportError::Abort::ByCaller)
        return TransportError::Kind::Cancelled;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return TransportError::Kind::Offline;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return TransportError::Kind::TimedOut;
    case QNetworkReply::OperationCanceledError:
        return TransportError::Kind::Cancelled;
    case QNetworkReply::RemoteHostClosedError:
        return TransportError::Kind::ConnectionLost;
    default:
        // Everything unlisted lands here, for example SslHandshakeFailedError, even though
        // isNetworkLayer() counts that one as a connection error.
        return TransportError::Kind::Server;
    }
}

}  // namespace

TransportError TransportError::fromReply(QNetworkReply::NetworkError error, Abort abort, const QString& errorString)
{
    const Kind kind = kindOf(error, abort);
    // Our own abort reads "Operation canceled" in the network layer's words.
    QString description = errorString;
    if (abort == Abort::ByTimeout)
        description = QStringLiteral("The request timed out.");
    else if (abort == Abort::ByCaller)
        description = QStringLiteral("The request was cancelled.");
    // Without an abort of ours, errorString is passed on unchanged, so the caller must already
    // have removed the request's path and query.
    return TransportError{kind, description};
}

}  // namespace wendril
