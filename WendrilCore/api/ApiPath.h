#pragma once

#include <QString>
#include <QUrl>

namespace wendril::ApiPath {

// One path segment built from outside text (an id, a token): every byte
// outside the unreserved set is percent-encoded, and the dot segments "." and
// ".." are sent as the escaped text "%2E" (they would otherwise be resolved),
// so no value can add segments, climb the path or start a query or fragment.
// "/api/v1/tasks/" + segment(id).
QString segment(const QString& value);

// The base address with an already encoded path appended ("/v1/messages"):
// the base's own path is kept without its trailing slashes, and a path
// without a leading slash gets one.
QUrl appending(const QUrl& baseURL, const QString& encodedPath);

}  // namespace wendril::ApiPath
