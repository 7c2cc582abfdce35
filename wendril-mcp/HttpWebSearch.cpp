#include "HttpWebSearch.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace wendril {

HttpWebSearch::HttpWebSearch(QString baseAddress) : baseAddress_(std::move(baseAddress)) {}

QString HttpWebSearch::configuredBaseAddress()
{
    const QString configured = qEnvironmentVariable("WENDRIL_WEB_SEARCH_URL");
    return configured.isEmpty() ? WebSearchRequest::defaultBaseAddress : configured;
}

WebSearch::Result HttpWebSearch::search(const QString& query)
{
    const QUrl url(WebSearchRequest::url(baseAddress_, query), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return {std::nullopt, QStringLiteral("Invalid search address: %1").arg(baseAddress_)};

    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMilliseconds);
    QNetworkReply* reply = network_.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    reply->deleteLater();

    // The status code is not looked at: a service's error page simply holds
    // no abstract.
    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        return {std::nullopt, reply->errorString()};
    return {WebSearchRequest::abstract(reply->readAll()), std::nullopt};
}

}  // namespace wendril
