#pragma once

// The "Available" group: the catalog entries not yet added, each with Add
// (or Coming soon), and for an entry that needs values the inline form
// whose Connect waits for every one. Added entries are stored (secrets in
// the keychain) and connected through the section's actions.

#include "settings/SettingsKit.h"

#include "providers/ConnectorCatalog.h"

#include "models/MCPConnector.h"

#include <QLineEdit>
#include <QMap>
#include <QSet>
#include <QWidget>

#include <map>
#include <vector>

class QVBoxLayout;

namespace wendril::settings {

class ConnectorActions;

class CatalogConnectorList : public QWidget {
    Q_OBJECT

public:
    struct RowParts {
        QWidget* row = nullptr;
        KitButton* add = nullptr;
        RoleLabel* comingSoon = nullptr;
        std::map<QString, QLineEdit*> argFields;
        std::map<QString, QLineEdit*> envFields;
        KitButton* connect = nullptr;
        KitButton* cancel = nullptr;
    };

    CatalogConnectorList(design::DesignContext& context, ConnectorActions& actions, QWidget* parent = nullptr);

    // Draws the entries of `catalog` none of `configured` has taken; an
    // unchanged list keeps its rows and what is typed in them.
    void showEntries(const QList<CatalogConnector>& catalog, const std::vector<MCPConnector>& configured);

    QStringList availableIds() const { return availableIds_; }
    const RowParts* availableRow(const QString& id) const;

    void handleAdd(const CatalogConnector& entry);
    bool isConfigComplete(const CatalogConnector& entry) const;
    void saveConfiguredConnector(const CatalogConnector& entry);

private:
    void render();
    QWidget* rowView(const CatalogConnector& entry, RowParts& parts);
    void refreshConnectButton(const CatalogConnector& entry);
    void connectEntry(const CatalogConnector& entry, const QStringList& argValues, const QStringList& envValues);

    design::DesignContext& context_;
    ConnectorActions& actions_;
    QList<CatalogConnector> catalog_;
    QSet<QString> configured_;
    QMap<QString, QMap<QString, QString>> pendingEnvValues_;
    QMap<QString, QMap<QString, QString>> pendingArgValues_;
    QStringList availableIds_;
    QString signature_;
    std::map<QString, RowParts> rows_;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace wendril::settings
