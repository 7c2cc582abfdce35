#pragma once

// The connectors block of the assistant's settings: the configured MCP
// servers, live from the database, grouped into "Connected" and "Not
// connected" by the running registry's status, each a card expanding to
// the tools the server offers now with their permissions; retry, reconnect
// and disconnect (which only switches a connector off). Below them the
// catalog entries not yet added, with the inline form for their values,
// and the form for a custom stdio server that is tested through a real
// client before it is saved. Environment values go to the keychain only;
// the rows hold placeholders.

#include "settings/CatalogConnectorList.h"
#include "settings/ConnectorActions.h"
#include "settings/ConnectorCard.h"
#include "settings/CustomConnectorForm.h"
#include "settings/SettingsKit.h"

#include "providers/ConnectorCatalog.h"

#include "models/MCPConnector.h"
#include "models/MCPPermissions.h"
#include "sql/DatabaseWriter.h"

#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace wendril {
class AISessionManager;
class Clock;
class DatabaseManager;
class ToastManager;
}

namespace wendril::settings {

class ConnectorsSettingsSection : public QWidget {
    Q_OBJECT

public:
    // `sessions` holds the connectors' registry; the database keeps their
    // rows.
    ConnectorsSettingsSection(design::DesignContext& context, AISessionManager& sessions, DatabaseManager& db,
        ToastManager& toasts, const Clock& clock, QWidget* parent = nullptr);

    // What the section draws, kept for the tests and the accessibility tree.
    using ToolGroupParts = ConnectorToolEditor::GroupParts;
    using ConnectorRowParts = ConnectorCard::Parts;
    using AvailableRowParts = CatalogConnectorList::RowParts;

    // The connectors as last observed, in the order they were added.
    const std::vector<MCPConnector>& connectors() const { return connectors_; }
    const QList<CatalogConnector>& catalog() const { return catalog_; }
    // The catalog file read at each appearance (the bundled one by default).
    void setCatalogPath(const QString& path) { catalogPath_ = path; }

    // The registry calls and row writes every part shares.
    ConnectorActions& actions() { return actions_; }
    // The catalog entries not yet added.
    CatalogConnectorList* catalogList() const { return catalogList_; }
    // Add Custom Connector and its form.
    CustomConnectorForm* customForm() const { return customForm_; }

    QStringList connectedIds() const { return connectedIds_; }
    QStringList notConnectedIds() const { return notConnectedIds_; }
    const ConnectorRowParts* row(const QString& id) const;
    // The old picture fading over a row that opened or folded; null once
    // gone, or with motion reduced.
    QWidget* expandCrossfade() const { return expandFade_; }
    // The opened or folded row's chevron turning.
    QVariantAnimation* chevronTurn() const { return chevronTurn_; }

    void toggleExpand(const QString& id);
    // Asks "Disconnect <name>?" first; the dialog's Disconnect disconnects.
    void requestDisconnect(const MCPConnector& connector);
    QMessageBox* disconnectDialog() const { return dialog_; }

Q_SIGNALS:
    // The groups were drawn again.
    void rendered();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void appear();
    void startObservingConnectors();
    void scheduleRender();
    void render();
    QWidget* connectorGroup(const QString& title, const QStringList& ids, QWidget* parent);
    std::optional<MCPConnector> findConnector(const QString& id) const;

    design::DesignContext& context_;
    DatabaseManager& db_;
    ConnectorActions actions_;
    QString catalogPath_ = ConnectorCatalog::resourcePath;

    std::vector<MCPConnector> connectors_;
    QList<CatalogConnector> catalog_;
    std::optional<Observation> connectorObservation_;
    QSet<QString> expandedConnectorIds_;
    QPointer<QWidget> expandFade_;
    QPointer<QVariantAnimation> chevronTurn_;
    std::optional<MCPConnector> disconnectTarget_;
    QPointer<QMessageBox> dialog_;

    QStringList connectedIds_;
    QStringList notConnectedIds_;
    std::map<QString, ConnectorCard*> rows_;
    QTimer renderTimer_;

    QWidget* groups_ = nullptr;
    QVBoxLayout* groupsLayout_ = nullptr;
    CatalogConnectorList* catalogList_ = nullptr;
    CustomConnectorForm* customForm_ = nullptr;
};

}  // namespace wendril::settings
