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

}  // namespace wendril::ApiPath
