/*
 * Reads and writes the JSON texts a connector stores for its arguments, environment variables and
 * tool permissions, and keeps variable values in the keychain. Every read goes through parsed, and
 * unusable text comes out as an empty or absent result instead of an error. Storing an environment
 * puts each value in the keychain and a placeholder in the JSON; resolving it later swaps the
 * placeholders back, using the same account name.
 */
#include "models/MCPConnector.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace wendril {

namespace {

// The JSON value of a stored text; undefined for absent or invalid text.
QJsonValue parsed(const std::optional<QString>& text)
{
    if (!text)
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error;
    // Wrapped so that the document always parses as an array when valid.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArrayLiteral("[") + text->toUtf8() + "]", &error);
    // The size check rejects text that is valid only inside the wrapping: empty text becomes []
    // with no element, and "1,2" becomes [1,2] with two.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().at(0);
}

QString compactText(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString compactText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

QStringList MCPConnector::arguments() const
{
    const QJsonValue value = parsed(args);
    if (!value.isArray())
        return {};
    QStringList arguments;
    for (const QJsonValue& element : value.toArray()) {
        // One element that is not text discards the whole list, so ["-y", 3] gives no arguments
        // rather than a shortened command line.
        if (!element.isString())
            return {};
        arguments << element.toString();
    }
    return arguments;
}

QMap<QString, QString> MCPConnector::environmentVariables() const
{
    const QJsonValue value = parsed(envVars);
    if (!value.isObject())
        return {};
    QMap<QString, QString> variables;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // As with the arguments, a single value that is not text empties the whole result.
        if (!it.value().isString())
            return {};
        variables.insert(it.key(), it.value().toString());
    }
    return variables;
}

std::optional<MCPPermissions::Permission> MCPConnector::storedPermission(const QString& toolName) const
{
    const QJsonValue value = parsed(toolPermissions);
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue member = value.toObject().value(toolName);
    if (!member.isString())
        return std::nullopt;
    return MCPPermissions::fromRawValue(member.toString());
}

MCPPermissions::Permission MCPConnector::permission(const QString& toolName) const
{
    // A stored choice wins over the classification by tool name, which serves when the map or a
    // text entry for this tool is missing.
    return storedPermission(toolName).value_or(MCPPermissions::classify(toolName));
}

namespace MCPConnectorRules {

std::optional<QString> argsFromLine(const QString& line)
{
    // Repeated spaces leave no empty arguments: "-y  pkg" becomes ["-y","pkg"]. A line that is
    // empty or only spaces gives absent, not an empty array.
    const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return compactText(QJsonArray::fromStringList(pieces));
}

QString withToolPermission(const std::optional<QString>& toolPermissions, const QString& toolName,
    MCPPermissions::Permission permission)
{
    // Absent or unusable text turns into an empty object here, so the first permission starts a
    // new map. Entries of other tools are kept, and an earlier one for this tool is replaced.
    QJsonObject object = parsed(toolPermissions).toObject();
    object.insert(toolName, MCPPermissions::rawValue(permission));
    return compactText(object);
}

}  // namespace MCPConnectorRules

namespace MCPConnectorSecrets {

QString account(const QString& connectorId, const QString& variableName)
{
    // Saving and loading both build the name here, so changing the format would orphan values
    // already stored. Connector "c1" with variable "TOKEN" gives "mcp_env_c1_TOKEN".
    return QStringLiteral("mcp_env_") + connectorId + QLatin1Char('_') + variableName;
}

std::optional<QString> storeEnvironment(KeychainStore& keychain, const QString& connectorId,
    const QList<std::pair<QString, QString>>& variables)
{
    QJsonObject placeholders;
    for (const auto& [name, value] : variables) {
        if (name.isEmpty())
            continue;
        // The real value goes only to the keychain, and the returned JSON holds the name with the
        // placeholder. If a name occurs twice, the later save goes to the same account and one
        // JSON entry remains.
        keychain.saveValue(value, account(connectorId, name));
        placeholders.insert(name, placeholder);
    }
    if (placeholders.isEmpty())
        return std::nullopt;
    return compactText(placeholders);
}

QMap<QString, QString> resolvedEnvironment(const KeychainStore& keychain, const MCPConnector& connector)
{
    QMap<QString, QString> environment = connector.environmentVariables();
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        // Values other than the placeholder are passed on as stored. A placeholder with no value
        // loaded from the keychain becomes empty text, so the variable stays in the environment.
        if (it.value() == placeholder)
            it.value() = keychain.loadValue(account(connector.id, it.key())).value_or(QString());
    }
    return environment;
}

}  // namespace MCPConnectorSecrets

}  // namespace wendril
