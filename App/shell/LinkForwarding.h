#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QLocalServer;

namespace wendril {

// One program runs per database: the first program listens on an
// owner-only local socket named for the database file it opens; a second
// "wendril <link>" with the same file hands its link over and exits, and a
// second plain "wendril" asks it to come to the front and exits, so no
// second window opens over the same database. A launch with another home
// (another database) runs a program of its own.
class LinkForwarding : public QObject {
    Q_OBJECT

public:
    static inline const QString scheme = QStringLiteral("wendrilapp");

    // The socket of the program that opens `databasePath`, in the user's
    // runtime folder.
    static QString socketPath(const QString& databasePath);
    // The first argument that is a link of the program's scheme.
    static std::optional<QUrl> linkArgument(const QStringList& arguments);
    // Hands `link` to the running program; false when none listens.
    static bool forward(const QUrl& link, const QString& path, int timeoutMilliseconds = 2000);
    // Asks the running program to show its window; false when none listens.
    static bool raiseRunning(const QString& path, int timeoutMilliseconds = 2000);
    // What a launch that handed over says on standard error, with its line end.
    static QString handedOverSentence(bool withLink, const QString& databasePath);

    explicit LinkForwarding(QObject* parent = nullptr);

    // Starts listening (replacing a socket left by a program that died);
    // false when it cannot.
    bool listen(const QString& path);

Q_SIGNALS:
    void linkReceived(const QUrl& link);
    // A second program was started without a link.
    void raiseRequested();

private:
    // One line to the listener: a link, or an empty line for a plain launch.
    static bool send(const QByteArray& line, const QString& path, int timeoutMilliseconds);

    QLocalServer* server_ = nullptr;
};

}  // namespace wendril
