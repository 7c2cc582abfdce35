#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace wendril::test {

// A JSON object from its text; a text that is no object fails the test.
QJsonObject object(const char* json);
QJsonObject object(const QString& json);

// `base` with the members of `changes` put in; a member whose value is the
// text "<missing>" is taken out instead.
QJsonObject merged(QJsonObject base, const char* changes);

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

}  // namespace wendril::test
