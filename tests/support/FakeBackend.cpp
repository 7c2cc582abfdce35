#include "FakeBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace wendril::test {

namespace {

QByteArray routeKey(const QByteArray& method, const QByteArray& path)
{
    return method + ' ' + path;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}  // namespace

// Bytes received on one connection and whether an answer is still pending
// (requests on one connection are answered in order).
struct FakeBackend::Connection {
    QByteArray buffer;
    bool busy = false;
};

std::optional<QByteArray> RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [field, value] : headers) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QJsonValue RecordedRequest::jsonBody() const
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

FakeResponse FakeResponse::json(int status, const QJsonValue& body)
{
    const QByteArray bytes = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    return FakeResponse{status, {{"Content-Type", "application/json"}}, bytes, 0};
}

FakeResponse FakeResponse::delayed(int milliseconds) const
{
    FakeResponse copy = *this;
    copy.delayMilliseconds = milliseconds;
    return copy;
}

FakeResponse FakeResponse::withHeader(const QByteArray& name, const QByteArray& value) const
{
    FakeResponse copy = *this;
    copy.headers.append({name, value});
    return copy;
}

FakeBackend::FakeBackend(QObject* parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &FakeBackend::accept);
    if (!server_.listen(QHostAddress::LocalHost, 0))
        qFatal("FakeBackend could not listen on 127.0.0.1");
}

FakeBackend::~FakeBackend()
{
    server_.close();
    for (QTcpSocket* socket : connections_.keys()) {
        socket->disconnect(this);
        socket->abort();
        delete connections_.value(socket);
    }
}

QUrl FakeBackend::baseURL() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
}

void FakeBackend::route(const QByteArray& method, const QByteArray& path, const FakeResponse& response)
{
    route(method, path, [response](const RecordedRequest&) { return response; });
}

void FakeBackend::route(const QByteArray& method, const QByteArray& path, Handler handler)
{
    routes_.insert(routeKey(method, path), std::move(handler));
}

void FakeBackend::routeSequence(const QByteArray& method, const QByteArray& path, QList<FakeResponse> responses)
{
    auto next = std::make_shared<qsizetype>(0);
    route(method, path, [responses = std::move(responses), next](const RecordedRequest&) {
        const FakeResponse& response = responses.at(qMin(*next, responses.size() - 1));
        ++*next;
        return response;
    });
}

void FakeBackend::routePrefix(const QByteArray& method, const QByteArray& prefix, Handler handler)
{
    prefixRoutes_.append({routeKey(method, prefix), std::move(handler)});
}

int FakeBackend::count(const QByteArray& method, const QByteArray& path) const
{
    return int(std::count_if(requests_.cbegin(), requests_.cend(),
        [&](const RecordedRequest& request) { return request.method == method && request.path == path; }));
}

QUrl FakeBackend::unusedAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

FakeResponse FakeBackend::answer(const RecordedRequest& request)
{
    const QByteArray key = routeKey(request.method, request.path);
    if (const auto found = routes_.constFind(key); found != routes_.cend())
        return (*found)(request);
    for (const auto& [prefix, handler] : prefixRoutes_) {
        if (key.startsWith(prefix))
            return handler(request);
    }
    return FakeResponse::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("no route")}});
}

void FakeBackend::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connections_.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            delete connections_.take(socket);
            socket->deleteLater();
        });
    }
}

void FakeBackend::readFrom(QTcpSocket* socket)
{
    Connection* connection = connections_.value(socket);
    if (!connection)
        return;
    connection->buffer += socket->readAll();
    while (!connection->busy) {
        const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        RecordedRequest request;
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const qsizetype questionMark = target.indexOf('?');
        request.path = questionMark < 0 ? target : target.left(questionMark);
        if (questionMark >= 0)
            request.rawQuery = target.mid(questionMark + 1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            if (line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
                contentLength = line.mid(colon + 1).trimmed().toLongLong();
        }
        const qsizetype bodyStart = headerEnd + 4;
        if (connection->buffer.size() < bodyStart + contentLength)
            return;
        request.body = connection->buffer.mid(bodyStart, contentLength);
        connection->buffer.remove(0, bodyStart + contentLength);

        requests_.append(request);
        const bool close = request.header("Connection").value_or(QByteArray()).compare("close", Qt::CaseInsensitive) == 0;
        const FakeResponse response = answer(request);
        if (response.delayMilliseconds <= 0) {
            respond(socket, response, close);
            if (close)
                return;
            continue;
        }
        connection->busy = true;
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(response.delayMilliseconds, this, [this, guarded, response, close] {
            if (!guarded || !connections_.contains(guarded.data()))
                return;
            connections_.value(guarded.data())->busy = false;
            respond(guarded.data(), response, close);
            if (!close)
                readFrom(guarded.data());
        });
    }
}

void FakeBackend::respond(QTcpSocket* socket, const FakeResponse& response, bool close)
{
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        bytes += name + ": " + value + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    bytes += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    bytes += "\r\n" + response.body;
    socket->write(bytes);
    if (close)
        socket->disconnectFromHost();
}

}  // namespace wendril::test
