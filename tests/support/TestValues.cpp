/*
 * Builds the JSON objects and UTC moments that tests use as input and expectation.
 */
#include "support/TestValues.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril::test {

QJsonObject object(const char* json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    // EXPECT does not stop the test: the function goes on and returns an empty object.
    EXPECT_TRUE(document.isObject()) << json;
    return document.object();
}

QJsonObject object(const QString& json)
{
    return object(json.toUtf8().constData());
}

// Changes apply to top-level members only, replacing nested objects whole. {"a":1,"b":2} with
// {"a":"<missing>","b":null} gives {"b":null}.
QJsonObject merged(QJsonObject base, const char* changes)
{
    const QJsonObject extra = object(changes);
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (it.value() == QJsonValue(QStringLiteral("<missing>")))
            base.remove(it.key());
        else
            base.insert(it.key(), it.value());
    }
    return base;
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond), QTimeZone::utc());
}

}  // namespace wendril::test
