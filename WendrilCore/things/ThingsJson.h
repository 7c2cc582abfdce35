#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace wendril::ThingsJson {

// Readers of the bridge's JSON objects. The required ones throw
// DecodingError naming the key when it is missing or of another type; the
// optional ones read absent and null as none and throw on another type.
QString requiredText(const QJsonObject& object, const char* key);
qint64 requiredInteger(const QJsonObject& object, const char* key);
double requiredNumber(const QJsonObject& object, const char* key);
QJsonObject requiredObject(const QJsonObject& object, const char* key);
QStringList requiredTexts(const QJsonObject& object, const char* key);
QJsonArray requiredArray(const QJsonObject& object, const char* key);

std::optional<QString> optionalText(const QJsonObject& object, const char* key);
std::optional<qint64> optionalInteger(const QJsonObject& object, const char* key);
std::optional<double> optionalNumber(const QJsonObject& object, const char* key);
std::optional<bool> optionalBoolean(const QJsonObject& object, const char* key);
std::optional<QStringList> optionalTexts(const QJsonObject& object, const char* key);

// An array of texts; throws DecodingError under `key` for anything else.
QStringList texts(const QJsonValue& value, const char* key);
QJsonArray array(const QStringList& texts);

// A value as a JSON object; throws DecodingError under `key` otherwise.
QJsonObject object(const QJsonValue& value, const char* key);

}  // namespace wendril::ThingsJson
