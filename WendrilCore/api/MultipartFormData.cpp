#include "api/MultipartFormData.h"

namespace wendril {

namespace {

const QByteArray lineEnd = QByteArrayLiteral("\r\n");

QByteArray escaped(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('"'), QLatin1String("%22"))
        .replace(QLatin1Char('\r'), QLatin1String("%0D"))
        .replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return result.toUtf8();
}

bool holdsControlCharacter(const QString& text)
{
    // C0 controls, DEL and the C1 controls.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

}  // namespace

std::optional<QString> MultipartFormData::addFile(
    const QString& field, const QString& fileName, const QString& mimeType, const QByteArray& data)
{
    if (holdsControlCharacter(fileName))
        return controlCharacterInFileName;
    if (holdsControlCharacter(mimeType))
        return controlCharacterInMimeType;
    QByteArray part;
    part += "--" + boundary.toUtf8() + lineEnd;
    part += "Content-Disposition: form-data; name=\"" + escaped(field) + "\"; filename=\"" + escaped(fileName) + '"'
        + lineEnd;
    part += "Content-Type: " + mimeType.toUtf8() + lineEnd;
    part += lineEnd;
    part += data + lineEnd;
    parts.append(part);
    return std::nullopt;
}

QByteArray MultipartFormData::body() const
{
    QByteArray result;
    for (const QByteArray& part : parts)
        result += part;
    result += "--" + boundary.toUtf8() + "--" + lineEnd;
    return result;
}

}  // namespace wendril
