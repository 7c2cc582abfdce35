#pragma once

#include "api/ResponseEnvelopes.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>

#include <vector>

namespace wendril {

// The body of the bulk sync endpoints: {"records": [...]}, each record in
// its own key list's backend form (snake_case keys, dates in UTC without
// fractional seconds). Sent for memories, activity logs, assistant threads
// and their messages.
template <class T>
struct BulkSyncRequest {
    struct CodingKeys {
        static constexpr QLatin1String records{"records"};
    };

    std::vector<T> records;

    QJsonObject toJson() const { return QJsonObject{{CodingKeys::records, Wire::encode(records)}}; }

    // The app only sends this body; reading it back serves whoever receives
    // it (the test backend).
    static BulkSyncRequest fromJson(const QJsonValue& value)
    {
        const FieldInput input = Wire::member(Wire::object(value, QString()), CodingKeys::records, QString());
        input.requireValue();
        return BulkSyncRequest{Wire::decodeAt<std::vector<T>>(input.json(), input.key())};
    }
};

// The reply of the bulk sync endpoints: {"data": {"synced": n}}, the number
// of records the server took.
struct SyncResponse {
    struct TopLevelKeys {
        static constexpr QLatin1String data{"data"};
    };
    struct DataKeys {
        static constexpr QLatin1String synced{"synced"};
    };

    qint64 synced = 0;

    static SyncResponse fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    friend bool operator==(const SyncResponse&, const SyncResponse&) = default;
};

}  // namespace wendril
