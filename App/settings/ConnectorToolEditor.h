#pragma once

// A connector's expanded tool list: its tools split into read-only and
// write/delete groups by name, each group with one permission menu and a
// checkbox per tool. A checkbox's choice goes out as `toolPermissionChosen`,
// a group menu's as `groupPermissionChosen`; the editor writes nothing itself.

#include "settings/SettingsKit.h"

#include "models/MCPConnector.h"

#include <QComboBox>
#include <QStringList>
#include <QWidget>

#include <map>
#include <vector>

namespace wendril::settings {

class ConnectorToolEditor : public QWidget {
    Q_OBJECT

public:
    struct GroupParts {
        RoleLabel* label = nullptr;
        QComboBox* menu = nullptr;
        std::map<QString, QAbstractButton*> checkboxes;
        std::map<QString, QWidget*> infoSymbols;
    };

    ConnectorToolEditor(design::DesignContext& context, const MCPConnector& connector, const QStringList& tools,
        QWidget* parent = nullptr);

    const std::vector<GroupParts>& groups() const { return groups_; }
    RoleLabel* noToolsLabel() const { return noTools_; }

    // The tool's stored choice, else what its name suggests.
    static QString effectivePermission(const QString& toolName, const MCPConnector& connector);
    // What a group's menu shows: the value its tools share (a switched-off
    // tool counts as the default), else the default.
    static QString categoryPermissionValue(
        const MCPConnector& connector, const QStringList& toolNames, const QString& defaultPermission);

Q_SIGNALS:
    void toolPermissionChosen(const MCPConnector& connector, const QString& toolName, const QString& permission);
    void groupPermissionChosen(const MCPConnector& connector, const QStringList& toolNames, const QString& permission);

private:
    QWidget* groupSection(const QString& label, const QString& defaultPermission, const QStringList& toolNames,
        GroupParts& parts);

    design::DesignContext& context_;
    MCPConnector connector_;
    std::vector<GroupParts> groups_;
    RoleLabel* noTools_ = nullptr;
};

}  // namespace wendril::settings
