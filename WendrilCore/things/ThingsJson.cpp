/*
 * Reads typed values out of JSON objects so that a wrong shape ends in a DecodingError naming the
 * key. Required readers go through present(), optional ones through absent(), and both check the
 * type before converting, because Qt's own conversions answer a wrong type with a default value
 * instead of an error. texts() and object() hold the checks on a whole value that the keyed
 * readers share.
 */
#include "things/ThingsJson.h"

#include "coding/DecodingError.h"

#include <cmath>

namespace wendril::ThingsJson {

namespace {

// Only an absent key counts as "missing". A null passes here and then fails the caller's type
// check, giving for instance "expected text".
QJsonValue present(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        throw DecodingError(QString::fromLatin1(key), QStringLiteral("missing"));
    return value;
}

// Never returns, so callers can convert the value right after the check without an else.
[[noreturn]] void wrongType(const char* key, const char* expected)
{
    throw DecodingError(QString::fromLatin1(key), QStringLiteral("expected %1").arg(QLatin1String(expected)));
}

bool isWholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // 3.0 passes and 3.5 does not; toInteger() would turn the latter into 0. The bound lies just
    // below 2^63, about 9.223e18, so an accepted number fits a qint64.
    return std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.2e18;
}

bool absent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

}  // namespace

QString requiredText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = present(object, key);
    if (!value.isString())
        wrongType(key, "text");
    return value.toString();
}

qint64 requiredInteger(const QJsonObject& object, const char* key)
{
    const QJsonValue value = present(object, key);
    if (!isWholeNumber(value))
        wrongType(key, "an integer");
    return value.toInteger();
}

double requiredNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = present(object, key);
    if (!value.isDouble())
        wrongType(key, "a number");
    return value.toDouble();
}

QJsonObject requiredObject(const QJsonObject& object, const char* key)
{
    // The namespace is spelled out because the parameter `object` hides the function of that name.
    return ThingsJson::object(present(object, key), key);
}

QJsonArray requiredArray(const QJsonObject& object, const char* key)
{
    const QJsonValue value = present(object, key);
    if (!value.isArray())
        wrongType(key, "an array");
    return value.toArray();
}

QStringList requiredTexts(const QJsonObject& object, const char* key)
{
    return texts(present(object, key), key);
}

std::optional<QString> optionalText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!value.isString())
        wrongType(key, "text");
    return value.toString();
}

std::optional<qint64> optionalInteger(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!isWholeNumber(value))
        wrongType(key, "an integer");
    return value.toInteger();
}

std::optional<double> optionalNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!value.isDouble())
        wrongType(key, "a number");
    return value.toDouble();
}

std::optional<bool> optionalBoolean(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!value.isBool())
        wrongType(key, "true or false");
    return value.toBool();
}

std::optional<QStringList> optionalTexts(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    // An empty array gives a list that is set but empty, which callers can tell from the none of
    // an absent key.
    return texts(value, key);
}

QStringList texts(const QJsonValue& value, const char* key)
{
    if (!value.isArray())
        wrongType(key, "an array of texts");
    QStringList result;
    for (const QJsonValue& element : value.toArray()) {
        // One element that is not text refuses the whole array, and the error names the array's
        // key, not the element's position.
        if (!element.isString())
            wrongType(key, "an array of texts");
        result.append(element.toString());
    }
    return result;
}

QJsonArray array(const QStringList& texts)
{
    return QJsonArray::fromStringList(texts);
}

QJsonObject object(const QJsonValue& value, const char* key)
{
    if (!value.isObject())
        wrongType(key, "an object");
    return value.toObject();
}

}  // namespace wendril::ThingsJson
