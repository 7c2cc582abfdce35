#include "api/ApiCoders.h"

#include "coding/ApiDates.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace wendril::ApiCoders {

QDateTime decodeDate(const QJsonValue& value, const QString& key)
{
    // Dates travel only as strings; a number or null is shown as it came.
    const QString text = value.isString() ? value.toString() : value.toVariant().toString();
    if (!value.isString())
        throw DecodingError(key, cannotDecodeDatePrefix + text);
    const std::optional<QDateTime> moment = ApiDates::parse(text);
    if (!moment)
        throw DecodingError(key, cannotDecodeDatePrefix + text);
    return *moment;
}

QString encodeDate(const QDateTime& moment)
{
    return ApiDates::format(moment);
}

QString snakeCaseKey(const QString& name)
{
    QString result;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!c.isUpper()) {
            result.append(c);
            continue;
        }
        // A capital starts a word unless it continues a run of capitals; the
        // last capital of a run starts the next word when a lower-case
        // letter follows ("URLPath" -> "url_path").
        const bool afterLower = i > 0 && !name.at(i - 1).isUpper() && name.at(i - 1) != QLatin1Char('_');
        const bool endsRun = i > 0 && name.at(i - 1).isUpper() && i + 1 < name.size() && name.at(i + 1).isLower();
        if (afterLower || endsRun)
            result.append(QLatin1Char('_'));
        result.append(c.toLower());
    }
    return result;
}

QByteArray encodeBody(const QJsonObject& body)
{
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QJsonValue parseBody(const QByteArray& body)
{
    // Wrapped in an array so that a top-level scalar parses too.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        throw DecodingError(QString(),
            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("expected one JSON value"));
    return document.array().first();
}

}  // namespace wendril::ApiCoders
