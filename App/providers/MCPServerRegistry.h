#pragma once

#include "providers/ChatEvent.h"
#include "providers/MCPStdioClient.h"

#include "assistant/ToolGate.h"
#include "models/MCPConnector.h"
#include "models/MCPPermissions.h"
#include "sync/ErrorTracker.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace wendril {

// Why connectSingle refused a row before starting anything.
class MCPRegistryError : public std::runtime_error {
public:
    static MCPRegistryError connectorDisabled(const QString& name);
    static MCPRegistryError unsupportedTransport(const QString& name, const QString& transport);
    QString description() const { return QString::fromUtf8(what()); }

private:
    using std::runtime_error::runtime_error;
};

// The live connections to the user's connectors: one client per connector,
// which connector answers each tool name (never a built-in one, and the
// first claimer keeps a name), the connector tools offered to the model, a
// status per connector for the settings, and the routing of one tool call
// under the connector's permission. Main thread.
class MCPServerRegistry : public QObject {
    Q_OBJECT
public:
    using Deadlines = MCPStdioClient::Deadlines;

    explicit MCPServerRegistry(
        Deadlines deadlines = {}, ErrorTracker* tracker = nullptr, QObject* parent = nullptr);
    ~MCPServerRegistry() override;

    const std::map<QString, std::shared_ptr<MCPStdioClient>>& clients() const { return clients_; }
    const QMap<QString, MCPConnectionStatus>& connectionStatus() const { return connectionStatus_; }
    const QList<ToolDefinition>& cachedToolDefinitions() const { return cachedToolDefinitions_; }

    // Connects the enabled "stdio" rows one after another (others are passed
    // over), then rebuilds the tool list. Never throws.
    QCoro::Task<> connectAll(QList<MCPConnector> connectors);
    // Throws MCPRegistryError before anything starts, or the connect's error.
    QCoro::Task<> connectSingle(MCPConnector connector);
    QCoro::Task<> disconnectSingle(QString connectorId);
    // Stops every server at the same time and forgets them all. Virtual so
    // that the quit can be tested against servers that never stop.
    virtual QCoro::Task<> disconnectAll();
    // Pings every connected server at once; those that do not answer fail.
    QCoro::Task<> probeLiveness();
    // A connector whose saved row does not read: failed, and never started.
    void markUnreadable(const QString& connectorId);

    bool hasTool(const QString& name) const { return toolOwnership_.contains(name); }
    QStringList toolNames(const QString& connectorId) const;

    // Runs one connector tool call and answers the text for the model: the
    // server's result, or a compact {"code", "error"} object. A call of an
    // "approval" tool goes through only when the model says the user
    // confirmed and the user did answer the ask (`requests`); otherwise the
    // ask is recorded. Never throws.
    QCoro::Task<QString> dispatch(
        QString name, QJsonObject input, PemmoToolGate::ConfirmationRequests& requests);

    static QString errorJSON(const QString& message, const QString& code);

    static inline const QString unreadableText
        = QStringLiteral("Its saved settings can't be read \u2014 disconnect it and add it again as a custom connector");
    static inline const QString exitedText
        = QStringLiteral("Server exited unexpectedly \u2014 use Retry to reconnect");

Q_SIGNALS:
    void clientsChanged();
    void connectionStatusChanged();
    void cachedToolDefinitionsChanged();

private:
    class ConnectChain;
    QCoro::Task<> establishConnection(MCPConnector connector);
    QCoro::Task<> establishUnchained(MCPConnector connector);
    void rebuildToolDefinitions();
    void handleUnexpectedServerExit(const QString& connectorId, qint64 generation);
    MCPPermissions::Permission resolvePermission(const QString& toolName, const QString& connectorId) const;
    void setStatus(const QString& connectorId, const MCPConnectionStatus& status);
    void removeStatus(const QString& connectorId);
    void dropOwnership(const QString& connectorId);
    ErrorTracker& tracker() const;

    Deadlines deadlines_;
    ErrorTracker* tracker_;
    std::map<QString, std::shared_ptr<MCPStdioClient>> clients_;
    QMap<QString, MCPConnectionStatus> connectionStatus_;
    QMap<QString, QString> toolOwnership_;
    QList<ToolDefinition> cachedToolDefinitions_;
    QMap<QString, qint64> connectionGeneration_;
    QMap<QString, MCPConnector> connectorConfigs_;
    std::map<QString, std::shared_ptr<ConnectChain>> chains_;
};

}  // namespace wendril
