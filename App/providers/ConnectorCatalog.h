#pragma once

#include "models/MCPConnector.h"
#include "platform/Keychain.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace wendril {

// One ready-made connector of the catalog the application carries.
struct CatalogConnector {
    QString id;
    QString name;
    QString icon;  // a symbol's name
    std::optional<QString> command;
    std::optional<QStringList> args;
    QString description;
    std::optional<QStringList> envKeys;  // variables the user gives values for
    std::optional<QStringList> argKeys;  // labels of arguments that follow `args`
    std::optional<QString> authType;     // "oauth": not available yet

    // Throws MCPCatalogError for a missing required key or a wrong type.
    static CatalogConnector fromJson(const QJsonObject& object);
    QJsonObject toJson() const;

    bool requiresConfiguration() const;
    // Listed as "Coming soon": an "oauth" entry, or one without a command.
    bool isAvailable() const;

    // The connector row an added entry becomes, after each variable's value
    // (as typed) was saved in the keychain under its connector account.
    // `argValues` follow `argKeys`, `envValues` follow `envKeys`.
    MCPConnector connectorRow(const QStringList& argValues, const QStringList& envValues, const QDateTime& now,
        KeychainStore& keychain) const;

    friend bool operator==(const CatalogConnector&, const CatalogConnector&) = default;
};

class MCPCatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace ConnectorCatalog {

inline const QString resourcePath = QStringLiteral(":/connector-catalog.json");

// Every entry, or none at all when the data is not a list of valid entries.
QList<CatalogConnector> decode(const QByteArray& data);
// The catalog the application carries; empty when it is missing or broken.
QList<CatalogConnector> load(const QString& path = resourcePath);

}  // namespace ConnectorCatalog

}  // namespace wendril
