#pragma once

#include <QNetworkReply>
#include <QString>

namespace wendril {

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

    // The one place where the network layer's errors become kinds.
    static TransportError fromReply(QNetworkReply::NetworkError error, Abort abort, const QString& errorString);

    friend bool operator==(const TransportError&, const TransportError&) = default;
};

}  // namespace wendril
