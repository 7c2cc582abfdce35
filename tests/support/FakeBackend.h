#pragma once

#include "support/Printers.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpSocket;

namespace wendril::test {

// One request as the fake backend received it.
struct RecordedRequest {
    QByteArray method;
    // The path as sent, still percent-encoded ("/api/v1/tasks/a%2Fb").
    QByteArray path;
    // The query as sent, without "?"; absent when the target had no "?".
    std::optional<QByteArray> rawQuery;
    // Header fields in arrival order, names as sent.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The named field (case-insensitive); absent when missing.
    std::optional<QByteArray> header(const QByteArray& name) const;
    QJsonValue jsonBody() const;
};

// What the fake backend answers.
struct FakeResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Milliseconds to wait before answering (time-out tests).
    int delayMilliseconds = 0;

    static FakeResponse json(int status, const QJsonValue& body);
    static FakeResponse empty(int status) { return FakeResponse{status, {}, {}, 0}; }
    FakeResponse delayed(int milliseconds) const;
    FakeResponse withHeader(const QByteArray& name, const QByteArray& value) const;
};

// A real HTTP/1.1 server on 127.0.0.1 for the client's tests: it records
// every request and answers from routes that the test registers. Bodies are
// read by Content-Length; connections stay open unless the client asks to
// close. Nothing here reaches the network.
//
// Extending it: a route's handler may read and change `state()` (or anything
// the test captures), so later tests can keep server-side records in memory;
// a subclass may override answer() to serve whole families of paths.
class FakeBackend : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;

    explicit FakeBackend(QObject* parent = nullptr);
    ~FakeBackend() override;

    // The base URL to hand to the client ("http://127.0.0.1:<port>").
    QUrl baseURL() const;

    // Routes match the method and the raw path exactly; a later route for
    // the same pair replaces the earlier one.
    void route(const QByteArray& method, const QByteArray& path, const FakeResponse& response);
    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    // Answers in turn; the last one repeats.
    void routeSequence(const QByteArray& method, const QByteArray& path, QList<FakeResponse> responses);
    // Every path starting with `prefix` that has no exact route.
    void routePrefix(const QByteArray& method, const QByteArray& prefix, Handler handler);

    const QList<RecordedRequest>& requests() const { return requests_; }
    // How many requests came for this method and raw path.
    int count(const QByteArray& method, const QByteArray& path) const;
    void clearRequests() { requests_.clear(); }

    // Server-side records the routes keep between requests.
    QJsonObject& state() { return state_; }

    // An address where nothing listens (connection refused).
    static QUrl unusedAddress();

protected:
    // The answer to one request; unmatched requests get 404.
    virtual FakeResponse answer(const RecordedRequest& request);

private:
    struct Connection;

    void accept();
    void readFrom(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const FakeResponse& response, bool close);

    QTcpServer server_;
    QHash<QByteArray, Handler> routes_;
    QList<QPair<QByteArray, Handler>> prefixRoutes_;
    QList<RecordedRequest> requests_;
    QJsonObject state_;
    QHash<QTcpSocket*, Connection*> connections_;
};

}  // namespace wendril::test
