#pragma once

// The connectors block of the assistant's settings: the configured MCP
// servers, live from the database, grouped into "Connected" and "Not
// connected" by the running registry's status, each row expanding to the
// tools the server offers now with their permissions; retry, reconnect and
// disconnect (which only switches a connector off). Below them the catalog
// entries not yet added, with the inline form for their values, and the
// form for a custom stdio server that is tested through a real client
// before it is saved. Environment values go to the keychain only; the rows
// hold placeholders.

#include "settings/SettingsKit.h"

#include "providers/ConnectorCatalog.h"
#include "providers/MCPStdioClient.h"

#include "models/MCPConnector.h"
#include "models/MCPPermissions.h"
#include "sql/DatabaseWriter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace wendril {
class AISessionManager;
class Clock;
class DatabaseManager;
class ToastManager;
class MCPServerRegistry;
}

namespace wendril::design {
class Spinner;
class SymbolButton;
class SymbolView;
}

namespace wendril::settings {

// One environment row of the custom connector form.
struct EnvPair {
    QUuid id = QUuid::createUuid();
    QString key;
    QString value;
};

class ConnectorsSettingsSection : public QWidget {
    Q_OBJECT

public:
    // `sessions` holds the connectors' registry; the database keeps their
    // rows.
    ConnectorsSettingsSection(design::DesignContext& context, AISessionManager& sessions, DatabaseManager& db,
        ToastManager& toasts, const Clock& clock, QWidget* parent = nullptr);

    // What the section draws, kept for the tests and the accessibility tree.
    struct ToolGroupParts {
        RoleLabel* label = nullptr;
        QComboBox* menu = nullptr;
        std::map<QString, QAbstractButton*> checkboxes;
    };
    struct ConnectorRowParts {
        QWidget* row = nullptr;
        design::SymbolButton* chevron = nullptr;
        QWidget* dot = nullptr;
        RoleLabel* name = nullptr;
        RoleLabel* connecting = nullptr;
        KitButton* retry = nullptr;
        KitButton* disconnect = nullptr;
        KitButton* reconnect = nullptr;
        RoleLabel* failure = nullptr;
        RoleLabel* noTools = nullptr;
        std::vector<ToolGroupParts> groups;
    };
    struct AvailableRowParts {
        QWidget* row = nullptr;
        KitButton* add = nullptr;
        RoleLabel* comingSoon = nullptr;
        std::map<QString, QLineEdit*> argFields;
        std::map<QString, QLineEdit*> envFields;
        KitButton* connect = nullptr;
        KitButton* cancel = nullptr;
    };
    struct EnvRowParts {
        QLineEdit* key = nullptr;
        QLineEdit* value = nullptr;
    };

    // The connectors as last observed, in the order they were added.
    const std::vector<MCPConnector>& connectors() const { return connectors_; }
    const QList<CatalogConnector>& catalog() const { return catalog_; }
    // The catalog file read at each appearance (the bundled one by default).
    void setCatalogPath(const QString& path) { catalogPath_ = path; }
    // The deadlines of Test Connection's own client.
    void setTestDeadlines(const MCPStdioClient::Deadlines& deadlines) { testDeadlines_ = deadlines; }

    MCPServerRegistry* registry() const;
    MCPConnectionStatus liveStatus(const MCPConnector& connector) const;
    QColor statusDotColor(const MCPConnectionStatus& status) const;
    static QString statusAccessibilityLabel(const MCPConnectionStatus& status);
    // The tools the connector's running server owns now, sorted.
    QStringList parsedTools(const MCPConnector& connector) const;
    static QString effectivePermission(const QString& toolName, const MCPConnector& connector);
    static QString categoryPermissionValue(
        const MCPConnector& connector, const QStringList& toolNames, const QString& defaultPermission);

    QStringList connectedIds() const { return connectedIds_; }
    QStringList notConnectedIds() const { return notConnectedIds_; }
    QStringList availableIds() const { return availableIds_; }
    const ConnectorRowParts* row(const QString& id) const;
    const AvailableRowParts* availableRow(const QString& id) const;

    // Rows.
    void toggleExpand(const QString& id);
    void retryConnector(const MCPConnector& connector);
    void reconnectConnector(const MCPConnector& connector);
    // Asks "Disconnect <name>?" first; the dialog's Disconnect disconnects.
    void requestDisconnect(const MCPConnector& connector);
    void disconnectConnector(const MCPConnector& connector);
    QMessageBox* disconnectDialog() const { return dialog_; }
    void updateToolPermission(const MCPConnector& connector, const QString& toolName, const QString& permission);
    void updateCategoryPermission(const MCPConnector& connector, const QStringList& toolNames, const QString& permission);

    // Catalog entries.
    void handleAdd(const CatalogConnector& entry);
    bool isConfigComplete(const CatalogConnector& entry) const;
    void saveConfiguredConnector(const CatalogConnector& entry);

    // The custom connector form.
    KitButton* customConnectorButton() const { return customButton_; }
    QWidget* customConnectorForm() const { return form_; }
    bool isCustomFormExpanded() const { return isCustomFormExpanded_; }
    void toggleCustomForm();
    void resetCustomForm();
    QLineEdit* customNameField() const { return nameField_; }
    QLineEdit* customCommandField() const { return commandField_; }
    QLineEdit* customArgsField() const { return argsField_; }
    QAbstractButton* stdioOption() const { return stdioOption_; }
    QAbstractButton* urlOption() const { return urlOption_; }
    RoleLabel* commandPreview() const { return preview_; }
    const std::vector<EnvRowParts>& envRows() const { return envRowParts_; }
    KitButton* addVariableButton() const { return addVariable_; }
    KitButton* testButton() const { return testButton_; }
    KitButton* saveButton() const { return saveButton_; }
    RoleLabel* testResultLabel() const { return resultLabel_; }
    const std::optional<QString>& testResult() const { return testResult_; }
    bool isTestingConnection() const { return isTestingConnection_; }
    const std::vector<EnvPair>& customEnvPairs() const { return customEnvPairs_; }
    void addEnvPair();
    // The named variables with their values as typed (a later name wins).
    std::optional<QString> buildEnvJSON() const;
    // The same names with the values put in the keychain; throws
    // KeychainError when the keychain refuses one.
    std::optional<QString> buildEnvJSONWithKeychain(const QString& connectorId) const;
    // The program and the arguments the form describes, as Test runs them.
    QStringList customArguments() const;
    void testCustomConnection();
    void saveCustomConnector();

Q_SIGNALS:
    // The groups were drawn again.
    void rendered();
    // Test Connection ended and wrote its result.
    void testFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void appear();
    void startObservingConnectors();
    void scheduleRender();
    void render();
    void renderAvailable();
    QWidget* connectorGroup(const QString& title, const QStringList& ids, QWidget* parent);
    QWidget* connectorRow(const MCPConnector& connector, ConnectorRowParts& parts, QWidget* parent);
    QWidget* toolGroupSection(const MCPConnector& connector, const QString& label, const QString& defaultPermission,
        const QStringList& toolNames, ToolGroupParts& parts, QWidget* parent);
    QWidget* availableRowView(const CatalogConnector& entry, AvailableRowParts& parts, QWidget* parent);
    void connectCatalogConnector(const CatalogConnector& entry, const QStringList& argValues, const QStringList& envValues);
    void refreshConnectButton(const CatalogConnector& entry);
    QWidget* buildCustomForm();
    void renderEnvRows();
    void refreshCustomForm();
    void setTransport(const QString& transport);
    MCPConnector customConnector(const QString& id, const std::optional<QString>& environment) const;
    std::optional<MCPConnector> findConnector(const QString& id) const;
    // One write of the connector row; false (logged as `operation`) on failure.
    bool writeConnector(const std::function<void(Database&)>& body, const char* operation);

    design::DesignContext& context_;
    AISessionManager& sessions_;
    DatabaseManager& db_;
    ToastManager& toasts_;
    const Clock& clock_;
    QString catalogPath_ = ConnectorCatalog::resourcePath;
    MCPStdioClient::Deadlines testDeadlines_;

    std::vector<MCPConnector> connectors_;
    QList<CatalogConnector> catalog_;
    std::optional<Observation> connectorObservation_;
    QSet<QString> expandedConnectorIds_;
    std::optional<MCPConnector> disconnectTarget_;
    QPointer<QMessageBox> dialog_;
    QMap<QString, QMap<QString, QString>> pendingEnvValues_;
    QMap<QString, QMap<QString, QString>> pendingArgValues_;

    bool isCustomFormExpanded_ = false;
    QString customName_;
    QString customTransport_ = MCPConnector::stdioTransport;
    QString customCommand_;
    QString customArgs_;
    std::vector<EnvPair> customEnvPairs_{EnvPair{}};
    bool isTestingConnection_ = false;
    std::optional<QString> testResult_;
    int formGeneration_ = 0;

    QStringList connectedIds_;
    QStringList notConnectedIds_;
    QStringList availableIds_;
    QString availableSignature_;
    std::map<QString, ConnectorRowParts> rows_;
    std::map<QString, AvailableRowParts> availableRows_;
    QTimer renderTimer_;

    QWidget* groups_ = nullptr;
    QVBoxLayout* groupsLayout_ = nullptr;
    QWidget* available_ = nullptr;
    QVBoxLayout* availableLayout_ = nullptr;
    KitButton* customButton_ = nullptr;
    QWidget* form_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QAbstractButton* stdioOption_ = nullptr;
    QAbstractButton* urlOption_ = nullptr;
    RoleLabel* commandLabel_ = nullptr;
    QLineEdit* commandField_ = nullptr;
    QWidget* argsBlock_ = nullptr;
    QLineEdit* argsField_ = nullptr;
    RoleLabel* preview_ = nullptr;
    QWidget* envList_ = nullptr;
    QVBoxLayout* envLayout_ = nullptr;
    std::vector<EnvRowParts> envRowParts_;
    KitButton* addVariable_ = nullptr;
    RoleLabel* resultLabel_ = nullptr;
    KitButton* testButton_ = nullptr;
    design::Spinner* testSpinner_ = nullptr;
    KitButton* saveButton_ = nullptr;
};

}  // namespace wendril::settings
