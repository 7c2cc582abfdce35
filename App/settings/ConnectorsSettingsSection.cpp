#include "settings/ConnectorsSettingsSection.h"

#include "settings/ConnectorKit.h"

#include "providers/MCPServerRegistry.h"

#include "assistant/AssistantRows.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/Surfaces.h"
#include "sql/Database.h"
#include "sql/DatabaseError.h"

#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

ConnectorsSettingsSection::ConnectorsSettingsSection(DesignContext& context, AISessionManager& sessions,
    DatabaseManager& db, ToastManager& toasts, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , db_(db)
    , actions_(sessions, db, toasts, clock)
{
    setAccessibleName(QStringLiteral("Connectors"));
    renderTimer_.setSingleShot(true);
    renderTimer_.setInterval(0);
    QObject::connect(&renderTimer_, &QTimer::timeout, this, &ConnectorsSettingsSection::render);

    auto* layout = connectorColumn(this, 16);
    auto* heading = new QWidget(this);
    auto* headingColumn = connectorColumn(heading, 4);
    headingColumn->addWidget(new RoleLabel(
        context, QStringLiteral("Connectors"), DSFont::mdSemibold(), context.roleColor(&ThemePalette::textPrimary), heading));
    headingColumn->addWidget(new RoleLabel(context, QStringLiteral("Connect external tools to Pemmo."),
        DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary), heading));
    layout->addWidget(heading);

    groups_ = new QWidget(this);
    groupsLayout_ = connectorColumn(groups_, 16);
    layout->addWidget(groups_);
    catalogList_ = new CatalogConnectorList(context, actions_, this);
    layout->addWidget(catalogList_);
    customForm_ = new CustomConnectorForm(context, actions_, this);
    layout->addWidget(customForm_);

    if (MCPServerRegistry* registry = actions_.registry()) {
        QObject::connect(registry, &MCPServerRegistry::connectionStatusChanged, this, &ConnectorsSettingsSection::scheduleRender);
        QObject::connect(registry, &MCPServerRegistry::clientsChanged, this, &ConnectorsSettingsSection::scheduleRender);
        QObject::connect(
            registry, &MCPServerRegistry::cachedToolDefinitionsChanged, this, &ConnectorsSettingsSection::scheduleRender);
    }
    render();
}

std::optional<MCPConnector> ConnectorsSettingsSection::findConnector(const QString& id) const
{
    for (const MCPConnector& connector : connectors_) {
        if (connector.id == id)
            return connector;
    }
    return std::nullopt;
}

const ConnectorsSettingsSection::ConnectorRowParts* ConnectorsSettingsSection::row(const QString& id) const
{
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : &found->second->parts();
}

// --- Appearance and observation ---------------------------------------------

void ConnectorsSettingsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        appear();
}

void ConnectorsSettingsSection::appear()
{
    catalog_ = ConnectorCatalog::load(catalogPath_);
    startObservingConnectors();
    actions_.probe();
    scheduleRender();
}

void ConnectorsSettingsSection::startObservingConnectors()
{
    QPointer<ConnectorsSettingsSection> self(this);
    connectorObservation_ = db_.dbWriter().observe<std::vector<MCPConnector>>(
        [](Database& db) { return AssistantRows::allConnectors(db); },
        [self](const std::vector<MCPConnector>& connectors) {
            // Taken on a later turn, never inside the delivery.
            QTimer::singleShot(0, self, [self, connectors] {
                if (!self)
                    return;
                self->connectors_ = connectors;
                self->render();
            });
        },
        [](const DatabaseError& error) {
            qCCritical(logConnectorsDB).noquote() << "ConnectorsSettings: observation error:" << error.what();
        },
        this);
}

void ConnectorsSettingsSection::scheduleRender()
{
    renderTimer_.start();
}

// --- Layout ------------------------------------------------------------------

void ConnectorsSettingsSection::render()
{
    renderTimer_.stop();
    rows_.clear();
    while (QLayoutItem* item = groupsLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    connectedIds_.clear();
    notConnectedIds_.clear();
    for (const MCPConnector& connector : connectors_) {
        if (connector.enabled && actions_.liveStatus(connector).isConnected())
            connectedIds_ << connector.id;
        else
            notConnectedIds_ << connector.id;
    }
    if (!connectedIds_.isEmpty())
        groupsLayout_->addWidget(connectorGroup(QStringLiteral("Connected"), connectedIds_, groups_));
    if (!notConnectedIds_.isEmpty())
        groupsLayout_->addWidget(connectorGroup(QStringLiteral("Not connected"), notConnectedIds_, groups_));
    groups_->setVisible(!connectors_.empty());
    catalogList_->showEntries(catalog_, connectors_);
    Q_EMIT rendered();
}

QWidget* ConnectorsSettingsSection::connectorGroup(const QString& title, const QStringList& ids, QWidget* parent)
{
    auto* group = new QWidget(parent);
    group->setAccessibleName(title);
    auto* layout = connectorColumn(group, 4);
    auto* label = new RoleLabel(context_, title, DSFont::xsRegular(), context_.roleColor(&ThemePalette::textTertiary), group);
    label->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(label);
    for (const QString& id : ids) {
        const std::optional<MCPConnector> connector = findConnector(id);
        if (!connector)
            continue;
        const bool expanded = expandedConnectorIds_.contains(id);
        auto* card = new ConnectorCard(context_, *connector, actions_.liveStatus(*connector), expanded,
            expanded ? actions_.parsedTools(*connector) : QStringList(), group);
        QObject::connect(card, &ConnectorCard::expandToggled, this, &ConnectorsSettingsSection::toggleExpand);
        QObject::connect(card, &ConnectorCard::retryRequested, this, [this](const MCPConnector& c) { actions_.retry(c); });
        QObject::connect(card, &ConnectorCard::reconnectRequested, this, [this](const MCPConnector& c) { actions_.reconnect(c); });
        QObject::connect(card, &ConnectorCard::disconnectRequested, this, &ConnectorsSettingsSection::requestDisconnect);
        QObject::connect(card, &ConnectorCard::toolPermissionChosen, this,
            [this](const MCPConnector& c, const QString& tool, const QString& permission) {
                actions_.updateToolPermission(c, tool, permission);
            });
        QObject::connect(card, &ConnectorCard::groupPermissionChosen, this,
            [this](const MCPConnector& c, const QStringList& tools, const QString& permission) {
                actions_.updateCategoryPermission(c, tools, permission);
            });
        rows_[id] = card;
        layout->addWidget(card);
    }
    return group;
}

// --- Row actions --------------------------------------------------------------

void ConnectorsSettingsSection::toggleExpand(const QString& id)
{
    // The row's tool block moves in or out through its top edge.
    const DisclosureMotion running = toggleDisclosure(this, context_,
        [this, id]() -> QWidget* {
            const ConnectorRowParts* parts = row(id);
            return parts ? parts->tools : nullptr;
        },
        [this, id]() -> SymbolButton* {
            const ConnectorRowParts* parts = row(id);
            return parts ? parts->chevron : nullptr;
        },
        [this, id] {
            if (!expandedConnectorIds_.remove(id))
                expandedConnectorIds_.insert(id);
            render();
            return expandedConnectorIds_.contains(id);
        });
    expandFade_ = running.crossfade;
    chevronTurn_ = running.chevronTurn;
}

void ConnectorsSettingsSection::requestDisconnect(const MCPConnector& connector)
{
    if (dialog_)
        dialog_->close();
    disconnectTarget_ = connector;
    auto* dialog = design::askQuestion(window(), {QMessageBox::NoIcon, QStringLiteral("Disconnect %1?").arg(connector.name),
        QStringLiteral("Pemmo will no longer have access to this connector's tools.")});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* confirm = dialog->addButton(QStringLiteral("Disconnect"), QMessageBox::DestructiveRole);
    dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    dialog_ = dialog;
    // The box closes (and forgets the target) before this runs: the
    // connector confirmed is the one it was opened for.
    QObject::connect(confirm, &QPushButton::clicked, this, [this, connector] {
        disconnectTarget_.reset();
        actions_.disconnect(connector);
    });
    // Any other way out forgets the target.
    QObject::connect(dialog, &QDialog::finished, this, [this] { disconnectTarget_.reset(); });
    dialog->open();
}

}  // namespace wendril::settings
