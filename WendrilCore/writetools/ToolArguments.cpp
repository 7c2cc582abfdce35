#include "writetools/ToolCall.h"

namespace wendril::ToolArguments {

std::optional<QString> string(const QJsonObject& input, const QString& key)
{
    const QJsonValue value = input.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QString requiredString(const QJsonObject& input, const QString& key)
{
    return string(input, key).value_or(QString());
}

std::optional<double> number(const QJsonObject& input, const QString& key)
{
    // Only a JSON number counts: "40" and true are not numbers to a tool.
    const QJsonValue value = input.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

}  // namespace wendril::ToolArguments
