/*
 * Turns a list of tool names and a connector's stored choices into at most two groups of controls,
 * built in the constructor. `groupSection` takes the value for each control from
 * `categoryPermissionValue` or `effectivePermission`; the handlers send the new choice out, then
 * put the control back to the stored value. The editor works from its own copy of the connector,
 * so what it shows stays as it was when built.
 */
#include "settings/ConnectorToolEditor.h"

#include "settings/ConnectorKit.h"

#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/Surfaces.h"
#include "models/MCPPermissions.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>

namespace wendril::settings {

using namespace design;

namespace {

// These words are compared with the stored choices and sent out with the signals.
// `storeToolPermissions` drops a word that MCPPermissions::fromRawValue does not know, so the
// spelling must match there.
const QString allowText = QStringLiteral("allow");
const QString approvalText = QStringLiteral("approval");
const QString denyText = QStringLiteral("deny");
// Header and tool lines open with a 20-point blank before their 8-point gap.
constexpr int leadingInset = 20 + 8;

}  // namespace

ConnectorToolEditor::ConnectorToolEditor(
    DesignContext& context, const MCPConnector& connector, const QStringList& tools, QWidget* parent)
    : QWidget(parent), context_(context), connector_(connector)
{
    auto* layout = connectorColumn(this, 0);
    QStringList readOnly;
    QStringList writing;
    for (const QString& tool : tools) {
        // Every other class lands in the write group, whose default is approval. The incoming
        // order is kept within both groups.
        if (MCPPermissions::classify(tool) == MCPPermissions::Permission::Allow)
            readOnly << tool;
        else
            writing << tool;
    }
    if (!readOnly.isEmpty()) {
        // Added first so that `groupSection` can fill it in place. The reference from back() is
        // valid until the vector grows again, so the handlers capture the widget pointers and not
        // `parts`.
        groups_.emplace_back();
        layout->addWidget(groupSection(
            QStringLiteral("Read-only tools (%1)").arg(readOnly.size()), allowText, readOnly, groups_.back()));
    }
    if (!writing.isEmpty()) {
        groups_.emplace_back();
        layout->addWidget(groupSection(
            QStringLiteral("Write/delete tools (%1)").arg(writing.size()), approvalText, writing, groups_.back()));
    }
    if (tools.isEmpty()) {
        noTools_ = new RoleLabel(context_, QStringLiteral("No tools discovered yet."), DSFont::xsRegular(),
            context_.roleColor(&ThemePalette::textTertiary), this);
        noTools_->setContentsMargins(20, 8, 0, 8);
        layout->addWidget(noTools_);
    }
}

QString ConnectorToolEditor::effectivePermission(const QString& toolName, const MCPConnector& connector)
{
    const QJsonObject choices = storedToolChoices(connector);
    if (choices.contains(toolName))
        return choices.value(toolName).toString();
    return MCPPermissions::rawValue(MCPPermissions::classify(toolName));
}

QString ConnectorToolEditor::categoryPermissionValue(
    const MCPConnector& connector, const QStringList& toolNames, const QString& defaultPermission)
{
    const QJsonObject choices = storedToolChoices(connector);
    std::optional<QString> shared;
    for (const QString& name : toolNames) {
        QString value = choices.contains(name) ? choices.value(name).toString() : defaultPermission;
        // The menu has no entry for deny, so a switched-off tool counts as the default. With
        // default approval, stored allow and deny become allow and approval, which differ, so the
        // menu shows approval; two tools both stored as allow show allow.
        if (value == denyText)
            value = defaultPermission;
        if (shared && *shared != value)
            return defaultPermission;
        shared = value;
    }
    return shared.value_or(defaultPermission);
}

QWidget* ConnectorToolEditor::groupSection(
    const QString& label, const QString& defaultPermission, const QStringList& toolNames, GroupParts& parts)
{
    auto* group = new QWidget(this);
    auto* layout = connectorColumn(group, 0);
    auto* header = new QWidget(group);
    auto* line = connectorLine(header, 8);
    line->setContentsMargins(leadingInset, 4, 0, 4);
    parts.label = new RoleLabel(context_, label, DSFont::xsSemibold(), context_.roleColor(&ThemePalette::textSecondary), header);
    line->addWidget(parts.label, 1);
    parts.menu = new design::DropDown(context_, header);
    parts.menu->addItem(QStringLiteral("Always allow"), allowText);
    parts.menu->addItem(QStringLiteral("Needs approval"), approvalText);
    parts.menu->setFont(DSFont::xsRegular());
    parts.menu->setAccessibleName(QStringLiteral("Permission level for ") + label);
    const int shown = parts.menu->findData(categoryPermissionValue(connector_, toolNames, defaultPermission));
    // findData gives -1 for a stored word the menu does not list; the default's entry is selected
    // then.
    const int stored = shown >= 0 ? shown : parts.menu->findData(defaultPermission);
    parts.menu->setCurrentIndex(stored);
    // The controls show the stored choices: a written change comes back
    // with the redrawn row, and a failed one leaves the stored value shown.
    QObject::connect(parts.menu, &QComboBox::activated, this, [this, toolNames, stored, menu = parts.menu](int index) {
        // A receiver may redraw the row and delete this menu during the emit, so the guard is
        // tested before the menu is touched again. setCurrentIndex does not raise `activated`, so
        // the reset sends no second choice.
        const QPointer<QComboBox> guard(menu);
        // The whole group is sent, so a switched-off tool is given the chosen level too and comes
        // back on.
        Q_EMIT groupPermissionChosen(connector_, toolNames, menu->itemData(index).toString());
        if (guard)
            guard->setCurrentIndex(stored);
    });
    line->addWidget(parts.menu);
    layout->addWidget(header);

    for (const QString& tool : toolNames) {
        const bool on = effectivePermission(tool, connector_) != denyText;
        auto* toolLine = new QWidget(group);
        auto* toolLayout = connectorLine(toolLine, 8);
        toolLayout->setContentsMargins(leadingInset, 4, 0, 4);
        auto* box = new MarkButton(context_, MarkButton::Mark::Check, QString(), toolLine);
        box->setChecked(on);
        box->setAccessibleName(tool + (on ? QStringLiteral(" enabled") : QStringLiteral(" disabled")));
        QObject::connect(box, &QAbstractButton::clicked, this, [this, tool, on, defaultPermission, box] {
            const QPointer<QAbstractButton> guard(box);
            // Uses the captured `on`, as the click has already flipped the box. Switching on again
            // gives the group's default: a write tool that was allow before it was denied returns
            // as approval.
            Q_EMIT toolPermissionChosen(connector_, tool, on ? denyText : defaultPermission);
            if (guard)
                guard->setChecked(on);
        });
        toolLayout->addWidget(box);
        parts.checkboxes[tool] = box;
        toolLayout->addWidget(new RoleLabel(context_, tool, DSFont::smRegular(),
                                  context_.roleColor(on ? &ThemePalette::textPrimary : &ThemePalette::textTertiary), toolLine),
            1);
        auto* info = new SymbolView(QStringLiteral("info.circle"), 12, context_.roleColor(&ThemePalette::textTertiary), toolLine);
        info->setAccessibleName(QStringLiteral("Info for ") + tool);
        toolLayout->addWidget(info);
        parts.infoSymbols[tool] = info;
        layout->addWidget(toolLine);
    }
    return group;
}

}  // namespace wendril::settings
