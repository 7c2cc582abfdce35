#include "HttpWebSearch.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace wendril {

namespace {

// The failures of a look-up stopped on this side.
QString timeoutFailure(std::chrono::milliseconds timeout)
{
    return QStringLiteral("The search service did not answer within %1 seconds.").arg(timeout.count() / 1000.0);
}

QString tooLargeFailure(qint64 maximumBytes)
{
    return QStringLiteral("The search service's answer is larger than %1.")
        .arg(QLocale::c().formattedDataSize(maximumBytes, 0, QLocale::DataSizeTraditionalFormat));
}

QString redirectFailure(const QUrl& target)
{
    return QStringLiteral("The search service redirected to another address: %1")
        .arg(HttpWebSearch::shownAddress(target));
}

bool sameHost(const QUrl& a, const QUrl& b)
{
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port() == b.port();
}

}  // namespace

HttpWebSearch::HttpWebSearch(QString baseAddress, WebSearchLimits limits)
    : baseAddress_(std::move(baseAddress)), limits_(limits)
{
}

QString HttpWebSearch::configuredBaseAddress()
{
    const QString configured = qEnvironmentVariable("WENDRIL_WEB_SEARCH_URL");
    return configured.isEmpty() ? WebSearchRequest::defaultBaseAddress : configured;
}

bool HttpWebSearch::allowsAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QString HttpWebSearch::shownAddress(const QUrl& url)
{
    if (url.host().isEmpty())
        return {};
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

WebSearch::Result HttpWebSearch::search(const QString& query)
{
    // The configured address may carry a user, a password or a key: answers
    // name only where it points.
    const QUrl url(WebSearchRequest::url(baseAddress_, query), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        const QString shown = shownAddress(QUrl(baseAddress_));
        return {std::nullopt, shown.isEmpty() ? QStringLiteral("Invalid search address.")
                                              : QStringLiteral("Invalid search address: %1").arg(shown)};
    }
    if (!allowsAddress(url))
        return {std::nullopt, QStringLiteral("The search address must use https: %1").arg(shownAddress(url))};

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = network_.get(request);
    // The handlers below capture locals: they end with this scope, not with
    // the reply's deferred deletion.
    QObject scope;
    std::optional<QString> stopped;
    const auto stop = [&](const QString& why) {
        if (!stopped)
            stopped = why;
        reply->abort();
    };

    // A redirect stays on the service's host, and never drops to plain http
    // where https was asked for.
    QObject::connect(reply, &QNetworkReply::redirected, &scope, [&](const QUrl& target) {
        const QUrl resolved = reply->url().resolved(target);
        const bool downgrade = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            && resolved.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
        if (sameHost(resolved, url) && !downgrade && allowsAddress(resolved))
            Q_EMIT reply->redirectAllowed();
        else
            stop(redirectFailure(resolved));
    });
    // The body is taken as it comes, through a small buffer, and the look-up
    // stops once it passes the cap: an endless answer is never kept whole.
    reply->setReadBufferSize(64 * 1024);
    QByteArray body;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &scope, [&] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limits_.maximumBytes)
            stop(tooLargeFailure(limits_.maximumBytes));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &scope, [&] {
        body += reply->read(limits_.maximumBytes + 1 - body.size());
        if (body.size() > limits_.maximumBytes)
            stop(tooLargeFailure(limits_.maximumBytes));
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &scope, [&] { stop(timeoutFailure(limits_.timeout)); });

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        deadline.start(limits_.timeout);
        loop.exec();
    }
    deadline.stop();
    reply->deleteLater();

    if (stopped)
        return {std::nullopt, *stopped};
    // The status code is not looked at: a service's error page simply holds
    // no abstract.
    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        return {std::nullopt, reply->errorString()};
    body += reply->read(limits_.maximumBytes + 1 - body.size());
    if (body.size() > limits_.maximumBytes)
        return {std::nullopt, tooLargeFailure(limits_.maximumBytes)};
    return {WebSearchRequest::abstract(body), std::nullopt};
}

}  // namespace wendril
