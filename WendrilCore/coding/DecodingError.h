#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <stdexcept>

namespace wendril {

// A record could not be read from a row or a JSON object: the key that broke
// its rule and why.
class DecodingError : public std::runtime_error {
public:
    DecodingError(const QString& key, const QString& reason)
        : std::runtime_error(QStringLiteral("%1: %2").arg(key.isEmpty() ? QStringLiteral("value") : key, reason).toStdString()),
          key_(key), reason_(reason)
    {
    }

    const QString& key() const { return key_; }
    const QString& reason() const { return reason_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    QString key_;
    QString reason_;
};

// The JSON object a model or a file wrote as text; throws DecodingError for
// text that is not JSON or holds no object.
inline QJsonObject parseJsonObject(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(QString(),
            QStringLiteral("the text is not valid JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        throw DecodingError(QString(), QStringLiteral("expected a JSON object"));
    return document.object();
}

}  // namespace wendril
