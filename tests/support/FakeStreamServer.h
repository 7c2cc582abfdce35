#pragma once

#include "support/FakeBackend.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

namespace wendril::test {

// How the stream server answers one request: a head, then the body in
// pieces with a pause between them (chunked transfer encoding), then the
// end of the body, a closed connection, or nothing at all.
struct StreamScript {
    enum class Ending { Complete, CloseMidStream, Hang };

    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "text/event-stream"}};
    QList<QByteArray> pieces;
    int pauseMilliseconds = 5;
    Ending ending = Ending::Complete;

    // One "data: <json>\n\n" event per object, each cut into pieces of at
    // most `pieceSize` bytes, so lines and UTF-8 sequences cross pieces.
    static StreamScript events(const QList<QByteArray>& payloads, int pieceSize = 7);
};

// A real HTTP/1.1 server on 127.0.0.1 that streams its answers piece by
// piece, for the streaming clients' tests. Every request is recorded.
class FakeStreamServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<StreamScript(const RecordedRequest&)>;

    explicit FakeStreamServer(Handler handler, QObject* parent = nullptr);
    ~FakeStreamServer() override;

    QUrl baseURL() const;
    const QList<RecordedRequest>& requests() const { return requests_; }
    // Connections the server closed or the client dropped.
    int closedConnections() const { return closed_; }

private:
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const StreamScript& script);

    QTcpServer server_;
    Handler handler_;
    QList<RecordedRequest> requests_;
    int closed_ = 0;
};

}  // namespace wendril::test
