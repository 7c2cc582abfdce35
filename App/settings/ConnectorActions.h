#pragma once

// What the connectors block does to a connector outside its widgets: the
// running registry's status and tools for it, the probe at each
// appearance, retry, reconnect and disconnect with their toasts, and the
// writes of its row.

#include "models/MCPConnector.h"
#include "models/MCPPermissions.h"

#include <QStringList>

#include <functional>

namespace wendril {
class AISessionManager;
class Clock;
class Database;
class DatabaseManager;
class ToastManager;
class MCPServerRegistry;
}

namespace wendril::settings {

class ConnectorActions {
public:
    ConnectorActions(AISessionManager& sessions, DatabaseManager& db, ToastManager& toasts, const Clock& clock);

    ToastManager& toasts() const { return toasts_; }
    const Clock& clock() const { return clock_; }

    // None until the assistant's session has one.
    MCPServerRegistry* registry() const;
    MCPConnectionStatus liveStatus(const MCPConnector& connector) const;
    // The tools the connector's running server owns now, sorted.
    QStringList parsedTools(const MCPConnector& connector) const;
    // Asks every running server whether it still answers.
    void probe();

    // Connects through the registry; a toast tells how it went.
    void retry(const MCPConnector& connector);
    // Switches the connector on again, then connects it.
    void reconnect(const MCPConnector& connector);
    // Switches the connector off (the row stays) and stops its server.
    void disconnect(const MCPConnector& connector);
    // Connects a connector just stored, or says the session is not ready.
    void connectAdded(const MCPConnector& connector);
    void updateToolPermission(const MCPConnector& connector, const QString& toolName, const QString& permission);
    void updateCategoryPermission(const MCPConnector& connector, const QStringList& toolNames, const QString& permission);

    // One write of the connector row; false (logged as `operation`) on failure.
    bool write(const std::function<void(Database&)>& body, const char* operation);

private:
    // Sets each named tool's stored choice inside one write; a failure is
    // logged as `operation`.
    void storeToolPermissions(
        const MCPConnector& connector, const QStringList& toolNames, const QString& permission, const char* operation);

    AISessionManager& sessions_;
    DatabaseManager& db_;
    ToastManager& toasts_;
    const Clock& clock_;
};

}  // namespace wendril::settings
