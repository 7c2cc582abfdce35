/*
 * Accepts loopback connections, gathers bytes until a whole request is in, asks the handler for a
 * script and plays it back on the socket as timed chunks. Bytes of an incomplete request wait in
 * the socket's "pending" property between reads, so each connection keeps its own state. The head
 * goes out first, and the chunks follow from single-shot timers that share one Streamer. Signals
 * and timers drive all of it, so the server's thread must run an event loop.
 */
#include "support/FakeStreamServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace wendril::test {

namespace {

// State of one answer in progress, kept alive by the timer callback that holds it. The QPointer
// turns null once the socket is deleted, which ends the chain.
struct Streamer {
    QPointer<QTcpSocket> socket;
    QList<QByteArray> remaining;
    StreamScript script;
};

void streamNext(const std::shared_ptr<Streamer>& streamer)
{
    QTcpSocket* socket = streamer->socket;
    if (!socket)
        return;
    if (!streamer->remaining.isEmpty()) {
        const QByteArray piece = streamer->remaining.takeFirst();
        // A chunk is its size in hex, then the bytes: 7 bytes go out under "7", 4096 under "1000".
        // Pieces must not be empty, because a chunk of size 0 ends the body.
        socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        socket->flush();
        // With the socket as context, Qt drops the timer when the socket is destroyed.
        QTimer::singleShot(streamer->script.pauseMilliseconds, socket, [streamer] { streamNext(streamer); });
        return;
    }
    switch (streamer->script.ending) {
    case StreamScript::Ending::Complete:
        socket->write("0\r\n\r\n");
        socket->flush();
        break;
    case StreamScript::Ending::CloseMidStream:
        // No zero-size chunk is sent, so the client can tell that the body was cut short.
        socket->disconnectFromHost();
        break;
    case StreamScript::Ending::Hang:
        break;
    }
}

}  // namespace

StreamScript StreamScript::events(const QList<QByteArray>& payloads, int pieceSize)
{
    QByteArray whole;
    for (const QByteArray& payload : payloads)
        whole += "data: " + payload + "\n\n";
    StreamScript script;
    // The payload "{}" becomes the 10 bytes "data: {}\n\n", cut into 7 and 3. pieceSize must be
    // positive, or the loop never advances.
    for (qsizetype at = 0; at < whole.size(); at += pieceSize)
        script.pieces << whole.mid(at, pieceSize);
    return script;
}

FakeStreamServer::FakeStreamServer(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler))
{
    // Port 0 lets the system pick a free port, which baseURL() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                ++closed_;
                socket->deleteLater();
            });
        }
    });
}

FakeStreamServer::~FakeStreamServer() = default;

QUrl FakeStreamServer::baseURL() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
}

void FakeStreamServer::readFrom(QTcpSocket* socket)
{
    QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            break;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // With headEnd at 50 and a length of 10, 64 bytes are needed. Until then the buffer stays
        // whole and the head is parsed again on the next read.
        if (buffer.size() < headEnd + 4 + length)
            break;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        requests_.append(request);
        answer(socket, handler_(request));
    }
    socket->setProperty("pending", buffer);
}

void FakeStreamServer::answer(QTcpSocket* socket, const StreamScript& script)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(script.status) + " Status\r\n";
    for (const auto& [name, value] : script.headers)
        head += name + ": " + value + "\r\n";
    head += "Transfer-Encoding: chunked\r\n\r\n";
    socket->write(head);
    socket->flush();

    auto streamer = std::make_shared<Streamer>(Streamer{QPointer<QTcpSocket>(socket), script.pieces, script});
    QTimer::singleShot(script.pauseMilliseconds, socket, [streamer] { streamNext(streamer); });
}

}  // namespace wendril::test
