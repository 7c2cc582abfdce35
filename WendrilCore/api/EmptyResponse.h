#pragma once

#include <QJsonValue>

namespace wendril {

// The reply type of calls whose answer is not read (deletes, disconnects).
// An empty body or a 204 is never parsed; any well-formed JSON body decodes.
struct EmptyResponse {
    static EmptyResponse fromJson(const QJsonValue&) { return {}; }

    friend bool operator==(const EmptyResponse&, const EmptyResponse&) = default;
};

}  // namespace wendril
