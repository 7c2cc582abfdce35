/*
 * Passes a link, or a request to come to the front, from one running program to another over a
 * local socket. The sender writes a single line and hangs up; the listener turns each line into a
 * signal, an empty line meaning "raise". Both sides must use the same path, which socketPath()
 * derives from the database file.
 */
#include "shell/LinkForwarding.h"

#include "state/StateLogging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace wendril {

QString LinkForwarding::socketPath(const QString& databasePath)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // Named for the file, not the environment: two homes, displays or
    // runtime folders that meet in one folder never share a socket. A hash
    // keeps the name within the length a socket's path may have.
    const QFileInfo file(databasePath);
    // Resolves symbolic links, so two names of one file give one socket. It is empty while the
    // file does not exist, and the absolute path stands in.
    const QString canonical = file.canonicalFilePath();
    const QByteArray key = (canonical.isEmpty() ? file.absoluteFilePath() : canonical).toUtf8();
    // 24 hex digits keep 96 bits of the hash, and the whole file name comes to 38 characters.
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QDir(folder).filePath(QStringLiteral("wendril-%1.links").arg(QString::fromLatin1(digest)));
}

QString LinkForwarding::handedOverSentence(bool withLink, const QString& databasePath)
{
    return withLink ? QStringLiteral("Wendril is already running on %1: the link went to its window.\n").arg(databasePath)
                    : QStringLiteral("Wendril is already running on %1: its window came to the front.\n").arg(databasePath);
}

std::optional<QUrl> LinkForwarding::linkArgument(const QStringList& arguments)
{
    // Argument 0 is the program itself. The first link that fits is taken and later ones are
    // ignored.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments[i], QUrl::StrictMode);
        if (url.isValid() && url.scheme() == scheme)
            return url;
    }
    return std::nullopt;
}

bool LinkForwarding::forward(const QUrl& link, const QString& path, int timeoutMilliseconds)
{
    // The encoded form holds no raw line break, so a link is always one line.
    return send(link.toEncoded(), path, timeoutMilliseconds);
}

bool LinkForwarding::raiseRunning(const QString& path, int timeoutMilliseconds)
{
    return send(QByteArray(), path, timeoutMilliseconds);
}

// The timeout counts for each wait, so a call can take up to three times as long. True means that
// the line was written, not that the other side acted on it.
bool LinkForwarding::send(const QByteArray& line, const QString& path, int timeoutMilliseconds)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMilliseconds))
        return false;
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(timeoutMilliseconds))
        return false;
    socket.disconnectFromServer();
    // The socket may have closed already, and waiting on an unconnected one only brings a warning.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMilliseconds);
    return true;
}

LinkForwarding::LinkForwarding(QObject* parent) : QObject(parent) {}

bool LinkForwarding::listen(const QString& path)
{
    // Built once, so a second call after a failure does not connect the handler twice.
    if (!server_) {
        server_ = new QLocalServer(this);
        // Limits the socket to the same user; it takes effect only if set before listening.
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                    // A line may arrive in pieces; an unfinished one stays in the buffer until its
                    // line break comes.
                    while (socket->canReadLine()) {
                        const QByteArray line = socket->readLine().trimmed();
                        if (line.isEmpty()) {
                            Q_EMIT raiseRequested();
                            continue;
                        }
                        const QUrl link(QString::fromUtf8(line), QUrl::StrictMode);
                        if (link.isValid() && link.scheme() == scheme)
                            Q_EMIT linkReceived(link);
                    }
                });
            }
        });
    }
    if (server_->listen(path))
        return true;
    // A socket file without a listener is what a program that died leaves;
    // one with a listener belongs to a program still running.
    QLocalSocket probe;
    // Asked before anything is removed, since removing the file first would cut a running program
    // off from its links.
    probe.connectToServer(path);
    if (probe.waitForConnected(500)) {
        qCWarning(logAppUI) << "Another Wendril receives the links";
        return false;
    }
    QLocalServer::removeServer(path);
    if (server_->listen(path))
        return true;
    qCWarning(logAppUI).noquote() << "Links cannot be received:" << server_->errorString();
    return false;
}

}  // namespace wendril
