#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <qcoro/qcorotask.h>

#include <optional>

namespace wendril {

// One GET read whole, on the event loop: the HTTP status (absent when the
// answer is not HTTP) and the body. No answer within `timeout` seconds, or
// none at all, throws TransportError.
struct WholeReply {
    std::optional<int> status;
    QByteArray body;

    bool isSuccess() const { return status && *status >= 200 && *status <= 299; }

    static QCoro::Task<WholeReply> get(QNetworkAccessManager& session, QNetworkRequest request, double timeout);
};

}  // namespace wendril
