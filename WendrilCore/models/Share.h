#pragma once

#include "coding/KeyList.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril {

// A link that shares one task. The backend makes it and may give it an end;
// a revoked link keeps its row with `revokedAt` set.
//
// One key list serves its row (table "share") and the backend's share object.
struct Share {
    QString id;
    QString taskId;
    QString token;
    QString url;
    QDateTime createdAt;
    std::optional<QDateTime> expiresAt;
    std::optional<QDateTime> revokedAt;
    std::optional<QDateTime> touchedAt;

    static constexpr const char* tableName = "share";
    static auto keys()
    {
        return std::make_tuple(field("id", &Share::id), field("token", &Share::token), field("url", &Share::url),
            field("task_id", &Share::taskId), field("created_at", &Share::createdAt),
            field("expires_at", &Share::expiresAt), field("revoked_at", &Share::revokedAt),
            field("touched_at", &Share::touchedAt));
    }
    friend bool operator==(const Share&, const Share&) = default;
};

}  // namespace wendril
