#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QLocalServer;

namespace wendril {

// Opened links reach the one running program: the first program listens on
// an owner-only local socket, and a second "wendril <link>" hands its link
// over and exits.
class LinkForwarding : public QObject {
    Q_OBJECT

public:
    static inline const QString scheme = QStringLiteral("wendrilapp");

    // The socket of this user and environment, in the user's runtime folder.
    static QString socketPath();
    // The first argument that is a link of the program's scheme.
    static std::optional<QUrl> linkArgument(const QStringList& arguments);
    // Hands `link` to the running program; false when none listens.
    static bool forward(const QUrl& link, const QString& path = socketPath(), int timeoutMilliseconds = 2000);

    explicit LinkForwarding(QObject* parent = nullptr);

    // Starts listening (replacing a socket left by a program that died);
    // false when it cannot.
    bool listen(const QString& path = socketPath());

Q_SIGNALS:
    void linkReceived(const QUrl& link);

private:
    QLocalServer* server_ = nullptr;
};

}  // namespace wendril
