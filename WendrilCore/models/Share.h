#pragma once

#include "coding/KeyList.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril {

namespace ShareCodecs {

// Missing, null or unreadable: the moment of decoding, so a link the backend
// sends without a readable creation time still arrives.
struct TimestampOrNow {
    using Value = QDateTime;
    static QDateTime read(const FieldInput& in);
    static SqlValue writeRow(const QDateTime& v) { return ValueCodec<QDateTime>::writeRow(v); }
    static std::optional<QJsonValue> writeJson(const QDateTime& v) { return ValueCodec<QDateTime>::writeJson(v); }
};

}  // namespace ShareCodecs

// A link that shares one task. The backend makes it and may give it an end;
// a revoked link keeps its row with `revokedAt` set.
//
// One key list serves its row (table "share") and the backend's share object.
// Only the four texts are required; an unreadable date never refuses a link.
struct Share {
    QString id;
    QString taskId;
    QString token;
    QString url;
    QDateTime createdAt;
    std::optional<QDateTime> expiresAt;
    std::optional<QDateTime> revokedAt;
    // When this device last wrote the row itself; the share pull leaves rows
    // touched since it began alone.
    std::optional<QDateTime> touchedAt;

    static constexpr const char* tableName = "share";
    static auto keys()
    {
        return std::make_tuple(field("id", &Share::id), field("token", &Share::token), field("url", &Share::url),
            field("task_id", &Share::taskId), field<ShareCodecs::TimestampOrNow>("created_at", &Share::createdAt),
            field<LenientTimestamp>("expires_at", &Share::expiresAt),
            field<LenientTimestamp>("revoked_at", &Share::revokedAt),
            field<LenientTimestamp>("touched_at", &Share::touchedAt));
    }

    bool isRevoked() const { return revokedAt.has_value(); }

    // Not revoked, and no end or an end after `moment`: a link ending exactly
    // at `moment` is over.
    bool isLive(const QDateTime& moment) const { return !revokedAt && (!expiresAt || *expiresAt > moment); }

    // `touchedAt` is left out: a row whose only change is that this device
    // wrote it again is the same link.
    friend bool operator==(const Share& a, const Share& b)
    {
        return a.id == b.id && a.taskId == b.taskId && a.token == b.token && a.url == b.url
            && a.createdAt == b.createdAt && a.expiresAt == b.expiresAt && a.revokedAt == b.revokedAt;
    }
};

size_t qHash(const Share& share, size_t seed = 0);

}  // namespace wendril
