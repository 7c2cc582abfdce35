#pragma once

#include "coding/KeyList.h"
#include "models/MCPPermissions.h"
#include "platform/Keychain.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace wendril {

// A Model Context Protocol server the user set up for the assistant. The
// record stays on this device: its key list serves the row (table
// "mcp_connector") only. Arguments, environment and tool permissions are kept
// as the JSON text the connector settings wrote; text of the wrong shape
// never fails the record, its readers below treat it as empty. A connector is
// identified by `id`; it has no equality of its own.
struct MCPConnector {
    static inline const QString stdioTransport = QStringLiteral("stdio");  // a subprocess; the only kind connected
    static inline const QString sseTransport = QStringLiteral("sse");      // a custom connector given by URL

    QString id;
    QString name;
    QString transport;
    std::optional<QString> command;  // the program of a "stdio" connector
    std::optional<QString> args;     // JSON array of strings
    std::optional<QString> url;      // the server of an "sse" connector
    // JSON object of variable names to values; secret values are
    // `MCPConnectorSecrets::placeholder` and live in the keychain.
    std::optional<QString> envVars;
    bool isPrebuilt = false;  // added from the built-in catalog
    bool enabled = false;
    std::optional<QString> toolPermissions;  // JSON object of tool names to permission texts
    QDateTime createdAt;
    QDateTime updatedAt;

    static constexpr const char* tableName = "mcp_connector";
    static auto keys()
    {
        return std::make_tuple(field("id", &MCPConnector::id), field("name", &MCPConnector::name),
            field("transport", &MCPConnector::transport), field("command", &MCPConnector::command),
            field("args", &MCPConnector::args), field("url", &MCPConnector::url),
            field("env_vars", &MCPConnector::envVars), field("is_prebuilt", &MCPConnector::isPrebuilt),
            field("enabled", &MCPConnector::enabled), field("tool_permissions", &MCPConnector::toolPermissions),
            field("created_at", &MCPConnector::createdAt), field("updated_at", &MCPConnector::updatedAt));
    }

    // The program's arguments in order; none unless `args` is a JSON array
    // of strings.
    QStringList arguments() const;
    // The variables as stored, placeholders included; none unless `envVars`
    // is a JSON object of strings.
    QMap<QString, QString> environmentVariables() const;
    // The user's stored choice for the tool; absent when there is none or it
    // is not one of the three permission texts.
    std::optional<MCPPermissions::Permission> storedPermission(const QString& toolName) const;
    // The stored choice, else the default by the tool's name.
    MCPPermissions::Permission permission(const QString& toolName) const;
};

// How the connector settings write the JSON fields.
namespace MCPConnectorRules {

// The `args` of a custom connector's argument line: the pieces between
// spaces, empty ones dropped; absent when no piece remains.
std::optional<QString> argsFromLine(const QString& line);

// `toolPermissions` with the tool's member set to `permission` and every
// other member kept; text that is not a JSON object counts as empty.
QString withToolPermission(const std::optional<QString>& toolPermissions, const QString& toolName,
    MCPPermissions::Permission permission);

}  // namespace MCPConnectorRules

// Connector secrets never reach the database: the row holds the placeholder
// and the value lives in the keychain under the variable's own account.
namespace MCPConnectorSecrets {

inline const QString placeholder = QStringLiteral("__keychain__");

// "mcp_env_" + connector id + "_" + variable name.
QString account(const QString& connectorId, const QString& variableName);

// Saves the value of every variable with a non-empty name in the keychain
// and returns the `envVars` text that stands for them (absent when there is
// none); a later variable of the same name wins. A refused save throws
// KeychainError and nothing is returned, so the row keeps its old text.
std::optional<QString> storeEnvironment(KeychainStore& keychain, const QString& connectorId,
    const QList<std::pair<QString, QString>>& variables);

// The environment the program starts with: each placeholder replaced by its
// keychain item (the empty text when the item is missing), every other value
// as stored.
QMap<QString, QString> resolvedEnvironment(const KeychainStore& keychain, const MCPConnector& connector);

}  // namespace MCPConnectorSecrets

}  // namespace wendril
