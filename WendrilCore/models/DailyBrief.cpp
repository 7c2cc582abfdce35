#include "models/DailyBrief.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace wendril {

namespace BriefStatuses {

QString rawValue(BriefStatus status)
{
    switch (status) {
    case BriefStatus::Generated: return QStringLiteral("generated");
    case BriefStatus::SkippedEmpty: return QStringLiteral("skipped_empty");
    case BriefStatus::Failed: return QStringLiteral("failed");
    }
    return {};
}

std::optional<BriefStatus> fromRawValue(const QString& raw)
{
    for (BriefStatus status : allCases) {
        if (rawValue(status) == raw)
            return status;
    }
    return std::nullopt;
}

}  // namespace BriefStatuses

BriefStatus ValueCodec<BriefStatus>::read(const FieldInput& in)
{
    const QString raw = Kinds::text(in);
    if (std::optional<BriefStatus> status = BriefStatuses::fromRawValue(raw))
        return *status;
    in.fail(QStringLiteral("unknown brief status \"%1\"").arg(raw));
}

QString BriefContent::encodedJSON() const
{
    // QJsonObject keeps its keys sorted, and so writes them.
    return QString::fromUtf8(QJsonDocument(object_).toJson(QJsonDocument::Compact));
}

BriefContent BriefContent::parse(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(QString(), QStringLiteral("the brief is not valid JSON: %1").arg(error.errorString()));
    if (!document.isObject())
        throw DecodingError(QString(), QStringLiteral("the brief is not a JSON object"));
    return BriefContent(document.object());
}

}  // namespace wendril
