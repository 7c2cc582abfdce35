/*
 * Reads the connector catalog from JSON and turns a chosen entry into a connector row. load hands
 * the file's bytes to decode, which builds each entry through CatalogConnector::fromJson; the
 * small readers behind it throw MCPCatalogError, and decode answers that with an empty list, so
 * one bad entry empties the whole catalog. connectorRow joins fixed and typed arguments, sends
 * typed variable values to the keychain and leaves placeholders in the row.
 */
#include "providers/ConnectorCatalog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace wendril {

namespace {

QJsonValue present(const QJsonObject& object, const QString& key)
{
    // A key set to null counts as missing: a null "command" gives nullopt in optionalText, while a
    // null "id" makes requiredText throw.
    const QJsonValue value = object.value(key);
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

QString requiredText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = present(object, key);
    // An undefined value is no string either, so this one test catches both a missing key and a
    // wrong type. An empty string passes.
    if (!value.isString())
        throw MCPCatalogError(("catalog entry: \"" + key + "\" must be a string").toStdString());
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = present(object, key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        throw MCPCatalogError(("catalog entry: \"" + key + "\" must be a string").toStdString());
    return value.toString();
}

std::optional<QStringList> optionalTexts(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = present(object, key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isArray())
        throw MCPCatalogError(("catalog entry: \"" + key + "\" must be a list").toStdString());
    QStringList texts;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            throw MCPCatalogError(("catalog entry: \"" + key + "\" must hold strings").toStdString());
        texts << item.toString();
    }
    return texts;
}

QString compact(const QJsonValue& value)
{
    // QJsonDocument is built from an array or an object, so any other kind of value would come out
    // as "{}". connectorRow passes just these two.
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

}  // namespace

CatalogConnector CatalogConnector::fromJson(const QJsonObject& object)
{
    return CatalogConnector{requiredText(object, QStringLiteral("id")), requiredText(object, QStringLiteral("name")),
        requiredText(object, QStringLiteral("icon")), optionalText(object, QStringLiteral("command")),
        optionalTexts(object, QStringLiteral("args")), requiredText(object, QStringLiteral("description")),
        optionalTexts(object, QStringLiteral("env_keys")), optionalTexts(object, QStringLiteral("arg_keys")),
        optionalText(object, QStringLiteral("auth_type"))};
}

QJsonObject CatalogConnector::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("icon"), icon},
        {QStringLiteral("description"), description}};
    // An absent optional leaves no key, while an empty list is written as [], so fromJson can tell
    // the two apart when it reads the object back.
    if (command)
        object.insert(QStringLiteral("command"), *command);
    if (args)
        object.insert(QStringLiteral("args"), QJsonArray::fromStringList(*args));
    if (envKeys)
        object.insert(QStringLiteral("env_keys"), QJsonArray::fromStringList(*envKeys));
    if (argKeys)
        object.insert(QStringLiteral("arg_keys"), QJsonArray::fromStringList(*argKeys));
    if (authType)
        object.insert(QStringLiteral("auth_type"), *authType);
    return object;
}

bool CatalogConnector::requiresConfiguration() const
{
    return !envKeys.value_or(QStringList()).isEmpty() || !argKeys.value_or(QStringList()).isEmpty();
}

bool CatalogConnector::isAvailable() const
{
    // An empty optional differs from any string, so an entry without auth_type passes the first
    // test and needs only a command.
    return authType != QStringLiteral("oauth") && command.has_value();
}

MCPConnector CatalogConnector::connectorRow(
    const QStringList& argValues, const QStringList& envValues, const QDateTime& now, KeychainStore& keychain) const
{
    // With args ["-y", "pkg"] and a typed " /data " the list becomes ["-y", "pkg", "/data"]. A
    // blank value stays as an empty argument, so the ones after it keep their positions.
    QStringList arguments = args.value_or(QStringList());
    for (const QString& value : argValues)
        arguments << value.trimmed();
    QJsonObject environment;
    const QStringList names = envKeys.value_or(QStringList());
    // Names and values pair by position. value(i) gives an empty string when envValues is the
    // shorter list, where operator[] would read out of range.
    for (qsizetype i = 0; i < names.size(); ++i) {
        keychain.saveValue(envValues.value(i), MCPConnectorSecrets::account(id, names[i]));
        environment.insert(names[i], MCPConnectorSecrets::placeholder);
    }
    MCPConnector row;
    row.id = id;
    row.name = name;
    row.transport = MCPConnector::stdioTransport;
    row.command = command;
    // With no arguments the field stays unset instead of holding "[]"; the same goes for the
    // variables below.
    if (!arguments.isEmpty())
        row.args = compact(QJsonArray::fromStringList(arguments));
    if (!environment.isEmpty())
        row.envVars = compact(environment);
    row.isPrebuilt = true;
    row.enabled = true;
    row.createdAt = now;
    row.updatedAt = now;
    return row;
}

QList<CatalogConnector> ConnectorCatalog::decode(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray())
        return {};
    QList<CatalogConnector> entries;
    try {
        for (const QJsonValue& value : document.array()) {
            if (!value.isObject())
                return {};
            entries << CatalogConnector::fromJson(value.toObject());
        }
    } catch (const MCPCatalogError&) {
        return {};
    }
    return entries;
}

QList<CatalogConnector> ConnectorCatalog::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(file.readAll());
}

}  // namespace wendril
