/*
 * Builds the key paths and shape checks that the envelope templates share. Each failure is raised
 * through a FieldInput carrying the path, so errors found at different depths are keyed alike.
 */
#include "api/ResponseEnvelopes.h"

namespace wendril::Wire {

QString joinPath(const QString& outer, const QString& inner)
{
    if (outer.isEmpty())
        return inner;
    if (inner.isEmpty())
        return outer;
    // An index attaches without a dot.
    if (inner.startsWith(QLatin1Char('[')))
        return outer + inner;
    return outer + QLatin1Char('.') + inner;
}

void failExpecting(const QJsonValue& value, const QString& path, const char* expected)
{
    FieldInput::ofJsonValue(value, path).failExpecting(expected);
}

QJsonObject object(const QJsonValue& value, const QString& path)
{
    if (!value.isObject())
        failExpecting(value, path, "an object");
    return value.toObject();
}

FieldInput member(const QJsonObject& object, QLatin1String key, const QString& path)
{
    // A missing key reads as an undefined value, which the input calls missing.
    return FieldInput::ofJsonValue(object.value(key), joinPath(path, key));
}

QJsonObject requiredObject(const QJsonObject& object, QLatin1String key, const QString& path)
{
    const FieldInput input = member(object, key, path);
    input.requireValue();
    // requireValue() has to come first, so that absence is dealt with before type. The qualifier
    // is needed because the parameter `object` hides the function.
    return Wire::object(input.json(), input.key());
}

}  // namespace wendril::Wire
