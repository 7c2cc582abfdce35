// A web search service on 127.0.0.1 that misbehaves on purpose, for the
// server's look-up tests. Prints "port <n>" when listening, then
// "request <target>" for every request it reads.
//
//   answer            every request: 200 with an abstract
//   silent            reads requests and never answers
//   endless           200 without a length, then bytes until the client leaves
//   redirect <url>    "/?…" answers 302 to <url> ("{port}" in it stands for
//                     this service's port); any other target gets the
//                     abstract "Moved abstract"
//   sized <n> length|close
//                     200 with the abstract "Sized abstract" in a body of
//                     exactly <n> bytes, with its length or until it closes
//   status <code>     that status with an HTML page for a body
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

QByteArray abstractAnswer(const QByteArray& abstract)
{
    const QByteArray body = "{\"AbstractText\":\"" + abstract + "\"}";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
}

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    QByteArray location = arguments.value(2).toUtf8();
    const qsizetype size = arguments.value(2).toLongLong();
    const QString framing = arguments.value(3);
    const int status = arguments.value(2).toInt();
    if (mode != QLatin1String("answer") && mode != QLatin1String("silent") && mode != QLatin1String("endless")
        && !(mode == QLatin1String("redirect") && !location.isEmpty())
        && !(mode == QLatin1String("sized") && size > 0
            && (framing == QLatin1String("length") || framing == QLatin1String("close")))
        && !(mode == QLatin1String("status") && status >= 100 && status <= 599)) {
        std::fputs("Usage: wendril-test-search-service answer|silent|endless|redirect <url>|sized <n> length|close"
                   "|status <code>\n",
            stderr);
        return 1;
    }

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 2;
    const QByteArray port = QByteArray::number(server.serverPort());
    location.replace("{port}", port);
    say("port " + port);

    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto pending = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, pending, mode, location, size, framing, status] {
                // Requests are GETs without a body: a blank line ends each.
                *pending += socket->readAll();
                qsizetype end;
                while ((end = pending->indexOf("\r\n\r\n")) >= 0) {
                    const QByteArray head = pending->left(end);
                    pending->remove(0, end + 4);
                    const QByteArray target = head.left(head.indexOf("\r\n")).split(' ').value(1);
                    say("request " + target);
                    if (mode == QLatin1String("answer")) {
                        socket->write(abstractAnswer("Fake abstract"));
                    } else if (mode == QLatin1String("endless")) {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
                        const auto more = [socket] {
                            if (socket->bytesToWrite() < 1024 * 1024)
                                socket->write(QByteArray(256 * 1024, ' '));
                        };
                        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
                        more();
                    } else if (mode == QLatin1String("sized")) {
                        QByteArray body = "{\"AbstractText\":\"Sized abstract\"}";
                        body += QByteArray(std::max<qsizetype>(0, size - body.size()), ' ');
                        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                        if (framing == QLatin1String("length"))
                            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
                        else
                            head += "Connection: close\r\n\r\n";
                        socket->write(head + body);
                        if (framing == QLatin1String("close"))
                            socket->disconnectFromHost();
                    } else if (mode == QLatin1String("status")) {
                        const QByteArray body = "<html><body>Something went wrong</body></html>";
                        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Failed\r\nContent-Type: text/html\r\n"
                            "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    } else if (mode == QLatin1String("redirect")) {
                        if (target.startsWith("/?"))
                            socket->write("HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n");
                        else
                            socket->write(abstractAnswer("Moved abstract"));
                    }
                }
            });
        }
    });
    return application.exec();
}
