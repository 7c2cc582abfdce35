#include "api/ApiPath.h"

#include <QUrl>

namespace wendril::ApiPath {

QString segment(const QString& value)
{
    // The URL layer decodes "%2E" back to "." and then resolves dot
    // segments, so "." and ".." cannot travel as themselves: they go as the
    // escaped text "%2E", which names no record and stays in its place.
    if (value == QLatin1String(".") || value == QLatin1String(".."))
        return QString::fromLatin1(QUrl::toPercentEncoding(QString(value).replace(QLatin1Char('.'), QLatin1String("%2E"))));
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QUrl appending(const QUrl& baseURL, const QString& encodedPath)
{
    QUrl url = baseURL;
    QString basePath = url.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    const QString path = encodedPath.startsWith(QLatin1Char('/')) ? encodedPath : QLatin1Char('/') + encodedPath;
    url.setPath(basePath + path, QUrl::TolerantMode);
    return url;
}

}  // namespace wendril::ApiPath
