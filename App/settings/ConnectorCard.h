#pragma once

// One configured connector in the Connected or Not connected group: the
// chevron, the status dot and the name, the row's actions for its state
// (Retry after a failure, Disconnect while on, Reconnect while off), the
// failure text, and when expanded its tool editor. The card changes
// nothing itself: each press goes out as a signal.

#include "settings/ConnectorToolEditor.h"
#include "settings/SettingsKit.h"

#include "models/MCPConnector.h"
#include "models/MCPPermissions.h"

#include <QWidget>

#include <vector>

namespace wendril::design {
class ElidedLabel;
class SymbolButton;
}

namespace wendril::settings {

class ConnectorCard : public QWidget {
    Q_OBJECT

public:
    // What the card draws, kept for the tests and the accessibility tree.
    struct Parts {
        QWidget* row = nullptr;
        design::SymbolButton* chevron = nullptr;
        QWidget* dot = nullptr;
        RoleLabel* name = nullptr;
        RoleLabel* connecting = nullptr;
        KitButton* retry = nullptr;
        KitButton* disconnect = nullptr;
        KitButton* reconnect = nullptr;
        design::ElidedLabel* failure = nullptr;
        RoleLabel* noTools = nullptr;
        std::vector<ConnectorToolEditor::GroupParts> groups;
        // The expanded card's tool block.
        QWidget* tools = nullptr;
    };

    // `tools` are the server's tools now, read only for an expanded card.
    ConnectorCard(design::DesignContext& context, const MCPConnector& connector, const MCPConnectionStatus& status,
        bool expanded, const QStringList& tools, QWidget* parent = nullptr);

    const Parts& parts() const { return parts_; }

    QColor statusDotColor(const MCPConnectionStatus& status) const;
    static QString statusAccessibilityLabel(const MCPConnectionStatus& status);

Q_SIGNALS:
    void expandToggled(const QString& id);
    void retryRequested(const MCPConnector& connector);
    void disconnectRequested(const MCPConnector& connector);
    void reconnectRequested(const MCPConnector& connector);
    void toolPermissionChosen(const MCPConnector& connector, const QString& toolName, const QString& permission);
    void groupPermissionChosen(const MCPConnector& connector, const QStringList& toolNames, const QString& permission);

private:
    design::DesignContext& context_;
    Parts parts_;
};

}  // namespace wendril::settings
