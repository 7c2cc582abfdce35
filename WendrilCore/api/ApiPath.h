#pragma once

#include <QString>

namespace wendril::ApiPath {

// One path segment built from outside text (an id, a token): every byte
// outside the unreserved set is percent-encoded, and the dot segments "." and
// ".." are sent as the escaped text "%2E" (they would otherwise be resolved),
// so no value can add segments, climb the path or start a query or fragment.
// "/api/v1/tasks/" + segment(id).
QString segment(const QString& value);

}  // namespace wendril::ApiPath
