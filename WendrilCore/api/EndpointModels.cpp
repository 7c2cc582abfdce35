#include "api/EndpointModels.h"

namespace wendril {

QString wireName(FeedbackCategory category)
{
    switch (category) {
    case FeedbackCategory::Bug:
        return QStringLiteral("bug");
    case FeedbackCategory::Idea:
        return QStringLiteral("idea");
    case FeedbackCategory::Other:
        break;
    }
    return QStringLiteral("other");
}

QMap<QString, QString> FeedbackDiagnostics::payload() const
{
    QMap<QString, QString> map{{QStringLiteral("sync_state"), syncSummary}};
    if (crashSummary)
        map.insert(QStringLiteral("last_crash"), *crashSummary);
    return map;
}

}  // namespace wendril

namespace wendril {

ShareReply ShareReply::fromJson(const QJsonValue& value)
{
    const QJsonObject reply = Wire::object(value, QString());
    const FieldInput share = Wire::member(reply, QLatin1String("share"), QString());
    share.requireValue();
    return ShareReply{Wire::decodeAt<Share>(share.json(), share.key())};
}

QJsonObject ShareReply::toJson() const
{
    return QJsonObject{{QStringLiteral("share"), Coding::toJson(share)}};
}

ShareListReply ShareListReply::fromJson(const QJsonValue& value)
{
    const QJsonObject reply = Wire::object(value, QString());
    const FieldInput list = Wire::member(reply, QLatin1String("shares"), QString());
    list.requireValue();
    if (!list.json().isArray())
        list.failExpecting("an array");
    ShareListReply decoded;
    const QJsonArray elements = list.json().toArray();
    for (const QJsonValue& element : elements) {
        try {
            decoded.shares.push_back(Wire::decodeRecord<Share>(element));
        } catch (const DecodingError&) {
            ++decoded.skipped;
        }
    }
    return decoded;
}

QJsonObject ShareListReply::toJson() const
{
    return QJsonObject{{QStringLiteral("shares"), Wire::encode(shares)}};
}

}  // namespace wendril
