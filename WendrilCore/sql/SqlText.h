#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

namespace wendril::SqlText {

// "?, ?, ?": one placeholder per value of an IN list, so the values travel
// as bound arguments.
QString placeholders(qsizetype count);

// Texts as one JSON array, bound as a single argument of
// "IN (SELECT value FROM json_each(?))": a list of any length is one value,
// so the statement text never changes and stays cached.
template <class Texts>
QString jsonArray(const Texts& texts)
{
    QJsonArray array;
    for (const QString& text : texts)
        array.append(text);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

}  // namespace wendril::SqlText
