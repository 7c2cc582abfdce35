/*
 * Turns feedback and share data into the texts shown to the user and the JSON exchanged with the
 * backend. wireName gives the backend's spelling of a category and displayName the user's. The
 * share replies decode through the Wire helpers, strictly for a single share and record by record
 * for a list.
 */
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

QString FeedbackCategories::displayName(FeedbackCategory category)
{
    switch (category) {
    case FeedbackCategory::Bug:
        return QStringLiteral("Bug");
    case FeedbackCategory::Idea:
        return QStringLiteral("Idea");
    case FeedbackCategory::Other:
        break;
    }
    return QStringLiteral("Other");
}

std::optional<FeedbackCategory> FeedbackCategories::fromRawValue(const QString& raw)
{
    for (const FeedbackCategory category : allCases) {
        // Comparing with wireName keeps both directions in step; the match is exact, so "Bug"
        // finds nothing.
        if (wireName(category) == raw)
            return category;
    }
    return std::nullopt;
}

std::vector<FeedbackDiagnostics::Line> FeedbackDiagnostics::displayLines() const
{
    return {{QStringLiteral("App version"), appVersion + QStringLiteral(" (") + build + u')'},
        {QStringLiteral("System"), osVersion}, {QStringLiteral("Sync"), syncSummary},
        {QStringLiteral("Last crash"), crashSummary.value_or(QStringLiteral("None found"))}};
}

QString FeedbackDiagnostics::syncSummaryLine(
    const std::optional<QDateTime>& lastSyncDate, const std::optional<QString>& syncError, const QDateTime& now)
{
    // A current error hides the last successful sync, however recent.
    if (syncError && !syncError->isEmpty())
        return QStringLiteral("Failing: ") + *syncError;
    if (!lastSyncDate)
        return QStringLiteral("No sync yet this session");
    // 3725 seconds make 62 minutes, shown as "1h 2m". A last sync later than now, as after a clock
    // change, comes out zero or negative and reads as under a minute ago.
    const qint64 minutes = lastSyncDate->secsTo(now) / 60;  // toward zero
    if (minutes <= 0)
        return QStringLiteral("OK \u2014 synced under a minute ago");
    if (minutes < 60)
        return QStringLiteral("OK \u2014 synced %1m ago").arg(minutes);
    return QStringLiteral("OK \u2014 synced %1h %2m ago").arg(minutes / 60).arg(minutes % 60);
}

QMap<QString, QString> FeedbackDiagnostics::payload() const
{
    QMap<QString, QString> map{{QStringLiteral("sync_state"), syncSummary}};
    // Without a crash the key is left out, while displayLines says "None found".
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
    // toArray() turns anything but an array into an empty one, so without this check a malformed
    // reply would look like a list with no shares.
    if (!list.json().isArray())
        list.failExpecting("an array");
    ShareListReply decoded;
    const QJsonArray elements = list.json().toArray();
    for (const QJsonValue& element : elements) {
        // One bad record costs only itself: three elements with one malformed give two shares and
        // skipped 1.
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
    // The skipped count is not written, so it doesn't survive a round trip.
    return QJsonObject{{QStringLiteral("shares"), Wire::encode(shares)}};
}

}  // namespace wendril
