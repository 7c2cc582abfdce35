#pragma once

#include <QNetworkAccessManager>
#include <QString>

namespace wendril {

// The network of a run that has no backend (the development run with the
// sample data). Every request made through it, by the REST client, the
// model clients or anything else handed the same network, fails at once
// from the event loop and nothing leaves the process. A feature that needs
// the backend asks `isClosed` first and says so in the run's one sentence.
class ClosedNetwork final : public QNetworkAccessManager {
    Q_OBJECT

public:
    // The error text of every refused request.
    static inline const QString refusalText = QStringLiteral("This development run has no backend: nothing was sent.");

    explicit ClosedNetwork(QObject* parent = nullptr);

    static bool isClosed(const QNetworkAccessManager* network);
    // "<what> the Wendril backend, which this development run doesn't
    // have.": `what` carries its verb ("Feedback needs", "Attachments need").
    static QString sentence(const QString& what);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override;
};

}  // namespace wendril
