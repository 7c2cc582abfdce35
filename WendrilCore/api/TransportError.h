#pragma once

#include <QNetworkReply>
#include <QString>

namespace wendril {

// The URL-loading error codes that reports, the offline rule and the model
// requests' classification speak of; a transport failure maps onto them with
// `TransportError::urlErrorCode`.
namespace UrlErrorCode {
inline constexpr qint64 cancelled = -999;
inline constexpr qint64 timedOut = -1001;
inline constexpr qint64 cannotFindHost = -1003;
inline constexpr qint64 cannotConnectToHost = -1004;
inline constexpr qint64 networkConnectionLost = -1005;
inline constexpr qint64 dnsLookupFailed = -1006;
inline constexpr qint64 notConnectedToInternet = -1009;
inline constexpr qint64 badServerResponse = -1011;
inline constexpr qint64 internationalRoamingOff = -1018;
inline constexpr qint64 callIsActive = -1019;
inline constexpr qint64 dataNotAllowed = -1020;
}  // namespace UrlErrorCode

// A call that got no HTTP reply at all. The kinds are the distinctions the
// sync engine's failure handling needs; the description is for people and
// never holds the request's path or query (they can carry a token).
struct TransportError {
    enum class Kind {
        Offline,    // no connection: refused, host not found, network down
        TimedOut,   // nothing moved for the call's time-out
        Cancelled,  // the caller cancelled the call
        Server,     // the reply was not valid HTTP, or another failure on the way
        ConnectionLost,  // the connection closed before the whole reply came
    };

    Kind kind = Kind::Server;
    QString description;

    // Why this client aborted a reply itself, if it did.
    enum class Abort { None, ByCaller, ByTimeout };

    // True for an error of the connection itself (refused, closed, timed
    // out, …), as opposed to an HTTP status or a proxy or protocol error.
    static bool isNetworkLayer(QNetworkReply::NetworkError error)
    {
        return error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
    }

    // The URL-loading code that stands for this failure.
    qint64 urlErrorCode() const
    {
        switch (kind) {
        case Kind::Offline: return UrlErrorCode::notConnectedToInternet;
        case Kind::TimedOut: return UrlErrorCode::timedOut;
        case Kind::Cancelled: return UrlErrorCode::cancelled;
        case Kind::ConnectionLost: return UrlErrorCode::networkConnectionLost;
        case Kind::Server: break;
        }
        return UrlErrorCode::badServerResponse;
    }

    // The one place where the network layer's errors become kinds.
    static TransportError fromReply(QNetworkReply::NetworkError error, Abort abort, const QString& errorString);

    friend bool operator==(const TransportError&, const TransportError&) = default;
};

}  // namespace wendril
