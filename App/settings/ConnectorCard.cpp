/*
 * Builds one connector's row in the constructor, from the connector and status as they are at that
 * moment. The class has no setters, so a changed state needs a new card. The header line comes
 * first, then the failure text and the tool editor where they apply. Presses leave as signals
 * carrying the captured connector or its id, and `parts_` keeps pointers to what was made, with
 * null for what this state does not show.
 */
#include "settings/ConnectorCard.h"

#include "settings/ConnectorKit.h"

#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

ConnectorCard::ConnectorCard(DesignContext& context, const MCPConnector& connector, const MCPConnectionStatus& status,
    bool expanded, const QStringList& tools, QWidget* parent)
    : QWidget(parent), context_(context)
{
    // Copied because the click handlers below capture by value and run after the constructor's
    // references may be gone.
    const QString id = connector.id;
    const QString name = connector.name;
    parts_.row = this;
    auto* layout = connectorColumn(this, 0);
    auto* header = new QWidget(this);
    auto* line = connectorLine(header, 8);
    line->setContentsMargins(0, 8, 0, 8);

    // With motion the one chevron turns a quarter while open; reduced, it
    // is swapped for the one pointing down.
    const bool turns = !context_.reducesMotion();
    parts_.chevron = new SymbolButton(expanded && !turns ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
        10, context_.roleColor(&ThemePalette::textTertiary), header);
    parts_.chevron->setFixedSize(14, 14);
    if (turns && expanded)
        parts_.chevron->setRotation(90);
    parts_.chevron->setAccessibleName(
        (expanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + name + QStringLiteral(" tool list"));
    QObject::connect(parts_.chevron, &QAbstractButton::clicked, this, [this, id] { Q_EMIT expandToggled(id); });
    line->addWidget(parts_.chevron);

    // The colour is handed over as a function that the dot calls at each paint, so it follows a
    // theme change; the status inside it is a captured copy and stays as built.
    parts_.dot = new ConnectorDot(context_, [this, status] { return statusDotColor(status); }, true, header);
    parts_.dot->setAccessibleName(statusAccessibilityLabel(status));
    line->addWidget(parts_.dot);

    // Pressing the name does the same as pressing the chevron. The stretch of 1 gives it the free
    // width, which pushes what is added later to the far end.
    auto* nameArea = new ClickArea([this, id] { Q_EMIT expandToggled(id); }, header);
    auto* nameLine = connectorLine(nameArea, 0);
    parts_.name = new RoleLabel(context_, name, DSFont::smMedium(), context_.roleColor(&ThemePalette::textPrimary), nameArea);
    nameLine->addWidget(parts_.name, 1);
    line->addWidget(nameArea, 1);

    if (status.kind() == MCPConnectionStatus::Kind::Connecting) {
        parts_.connecting = new RoleLabel(context_, QStringLiteral("Connecting\u2026"), DSFont::xsRegular(),
            context_.roleColor(&ThemePalette::textTertiary), header);
        line->addWidget(parts_.connecting);
    }
    // Adds each button to the header line as it is created, so call order is screen order: Retry
    // comes before Disconnect. `role` is a pointer to a ThemePalette member, resolved through the
    // context.
    const auto button = [&](const QString& text, auto role, const QString& accessible) {
        auto* action = new KitButton(context_, text, KitButton::Look::Plain, header);
        action->setTextFont(DSFont::xsRegular());
        action->setTextColor(context_.roleColor(role));
        action->setAccessibleName(accessible);
        line->addWidget(action);
        return action;
    };
    // The switch decides first and the status second: a connector that is off gets Reconnect even
    // if the status passed in says failed, and one still connecting already offers Disconnect.
    if (connector.enabled) {
        if (status.kind() == MCPConnectionStatus::Kind::Failed) {
            parts_.retry = button(QStringLiteral("Retry"), &ThemePalette::accentText, QStringLiteral("Retry connecting ") + name);
            QObject::connect(parts_.retry, &QPushButton::clicked, this, [this, connector] { Q_EMIT retryRequested(connector); });
        }
        parts_.disconnect
            = button(QStringLiteral("Disconnect"), &ThemePalette::dangerText, QStringLiteral("Disconnect ") + name);
        QObject::connect(
            parts_.disconnect, &QPushButton::clicked, this, [this, connector] { Q_EMIT disconnectRequested(connector); });
    } else {
        parts_.reconnect = button(QStringLiteral("Reconnect"), &ThemePalette::accentText, QStringLiteral("Reconnect ") + name);
        QObject::connect(
            parts_.reconnect, &QPushButton::clicked, this, [this, connector] { Q_EMIT reconnectRequested(connector); });
    }
    layout->addWidget(header);

    // Depends on the status carrying a message, not on the switch. The `line` declared here hides
    // the header's one inside this block.
    if (const std::optional<QString> reason = status.errorMessage()) {
        // At most two lines, cut at the end; the whole reason is its help.
        auto* indented = new QWidget(this);
        auto* line = connectorLine(indented, 0);
        line->setContentsMargins(20, 0, 0, 8);
        parts_.failure = new ElidedLabel(QStringLiteral("Connection failed: ") + *reason, DSFont::xsRegular(),
            context_.roleColor(&ThemePalette::dangerText), indented);
        parts_.failure->setMaxLines(2);
        parts_.failure->setGrowsWithItsLines();
        parts_.failure->setToolTip(*reason);
        line->addWidget(parts_.failure, 1);
        layout->addWidget(indented);
    }

    // The editor's signals are connected straight to the card's signals of the same names.
    // `groups()` can be copied at once because the editor fills it in its constructor; the copy
    // holds pointers to widgets that belong to the editor.
    if (expanded) {
        auto* editor = new ConnectorToolEditor(context_, connector, tools, this);
        QObject::connect(editor, &ConnectorToolEditor::toolPermissionChosen, this, &ConnectorCard::toolPermissionChosen);
        QObject::connect(editor, &ConnectorToolEditor::groupPermissionChosen, this, &ConnectorCard::groupPermissionChosen);
        parts_.groups = editor->groups();
        parts_.noTools = editor->noToolsLabel();
        parts_.tools = editor;
        layout->addWidget(editor);
    }
}

QColor ConnectorCard::statusDotColor(const MCPConnectionStatus& status) const
{
    const auto& palette = context_.palette();
    switch (status.kind()) {
    case MCPConnectionStatus::Kind::Connecting: return context_.color(palette.accentWarning);
    case MCPConnectionStatus::Kind::Connected: return context_.color(palette.accentSuccess);
    case MCPConnectionStatus::Kind::Disconnected: return context_.color(palette.textTertiary);
    case MCPConnectionStatus::Kind::Failed: return context_.color(palette.accentDanger);
    }
    return context_.color(palette.textTertiary);
}

QString ConnectorCard::statusAccessibilityLabel(const MCPConnectionStatus& status)
{
    switch (status.kind()) {
    case MCPConnectionStatus::Kind::Connecting: return QStringLiteral("Connecting");
    case MCPConnectionStatus::Kind::Connected: return QStringLiteral("Connected");
    case MCPConnectionStatus::Kind::Disconnected: return QStringLiteral("Disconnected");
    case MCPConnectionStatus::Kind::Failed:
        // With a message such as "timeout" this reads "Connection failed: timeout"; without one
        // the prefix stands alone.
        return QStringLiteral("Connection failed: ") + status.errorMessage().value_or(QString());
    }
    return {};
}

}  // namespace wendril::settings
