/*
 * Turns the strings compiled in as macros into the values the services read; an empty address
 * becomes an empty QUrl.
 */
#include "services/BuildSettings.h"

namespace wendril {

QString BuildSettings::apiBaseUrl()
{
    return QStringLiteral(WENDRIL_API_BASE_URL);
}

QUrl BuildSettings::analyticsCaptureUrl()
{
    const QString host = QStringLiteral(WENDRIL_ANALYTICS_HOST);
    // The leading slash replaces whatever path the host setting carries: "/x/" becomes
    // "/capture/".
    return host.isEmpty() ? QUrl() : QUrl(host).resolved(QUrl(QStringLiteral("/capture/")));
}

QString BuildSettings::analyticsKey()
{
    return QStringLiteral(WENDRIL_ANALYTICS_KEY);
}

QUrl BuildSettings::updateFeedUrl()
{
    const QString feed = QStringLiteral(WENDRIL_UPDATE_FEED);
    return feed.isEmpty() ? QUrl() : QUrl(feed);
}

QString BuildSettings::updatePublicKey()
{
    return QStringLiteral(WENDRIL_UPDATE_PUBLIC_KEY);
}

}  // namespace wendril
