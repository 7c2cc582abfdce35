#include "settings/ConnectorsSettingsSection.h"

#include "pemmo/AISessionManager.h"
#include "pemmo/AIToolExecutor.h"
#include "providers/MCPServerRegistry.h"

#include "api/KeychainHelper.h"
#include "assistant/AssistantRows.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"
#include "models/MCPConnector.h"
#include "models/MCPPermissions.h"
#include "platform/Clock.h"
#include "platform/Keychain.h"
#include "providers/MCPStdioClient.h"
#include "reviews/WeekReview.h"
#include "sql/Database.h"
#include "sql/DatabaseError.h"
#include "viewlogic/ToastManager.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

namespace {

Q_LOGGING_CATEGORY(logConnectorsDB, "wendril.app.DB.settings")

const QString allowText = QStringLiteral("allow");
const QString approvalText = QStringLiteral("approval");
const QString denyText = QStringLiteral("deny");

QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* lineOf(QWidget* widget, int spacing)
{
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A 7-point circle: filled with the status colour, or only outlined.
class Dot : public QWidget {
public:
    Dot(DesignContext& context, ColorFn color, bool filled, QWidget* parent)
        : QWidget(parent), color_(std::move(color)), filled_(filled)
    {
        setFixedSize(7, 7);
        QObject::connect(&context, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (filled_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color_());
            painter.drawEllipse(rect());
        } else {
            painter.setPen(QPen(color_(), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

private:
    ColorFn color_;
    bool filled_;
};

// A drawn radio mark or checkbox with an optional text after it.
class MarkButton : public QAbstractButton {
public:
    enum class Mark { Radio, Check };
    MarkButton(DesignContext& context, Mark mark, const QString& text, QWidget* parent)
        : QAbstractButton(parent), context_(context), mark_(mark)
    {
        setText(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(DSFont::smRegular());
        QObject::connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override
    {
        const int textWidth = text().isEmpty() ? 0 : 4 + QFontMetrics(font()).horizontalAdvance(text());
        return {12 + textWidth, std::max(16, QFontMetrics(font()).height())};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& palette = context_.palette();
        const QColor accent = context_.color(palette.accentPrimary);
        const QColor off = context_.color(palette.textTertiary);
        const QRectF box(0.5, (height() - 12) / 2.0 + 0.5, 11, 11);
        if (!isEnabled())
            painter.setOpacity(0.5);
        if (mark_ == Mark::Radio) {
            painter.setPen(QPen(isChecked() ? accent : off, 1.2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(box);
            if (isChecked()) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(accent);
                painter.drawEllipse(box.adjusted(2.5, 2.5, -2.5, -2.5));
            }
        } else if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawRoundedRect(box, 2.5, 2.5);
            painter.setPen(QPen(context_.color(palette.textOnAccent), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF points[] = {box.topLeft() + QPointF(2.6, 5.6), box.topLeft() + QPointF(4.6, 7.8),
                box.topLeft() + QPointF(8.6, 3.2)};
            painter.drawPolyline(points, 3);
        } else {
            painter.setPen(QPen(off, 1.2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 2.5, 2.5);
        }
        if (!text().isEmpty()) {
            painter.setPen(context_.color(palette.textPrimary));
            painter.setFont(font());
            painter.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        }
    }

private:
    DesignContext& context_;
    Mark mark_;
};

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject storedChoices(const MCPConnector& connector)
{
    if (!connector.toolPermissions)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(connector.toolPermissions->toUtf8());
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {};
    }
    return object;
}

// Spaces and tabs off both ends; line breaks stay.
QString trimmedSpaces(const QString& text)
{
    const auto blank = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// An argument as a reader can tell it apart: quoted when it holds blanks or
// quotes, or is empty.
QString shownArgument(const QString& argument)
{
    bool plain = !argument.isEmpty();
    for (QChar c : argument)
        plain = plain && !c.isSpace() && c != QLatin1Char('"') && c != QLatin1Char('\'') && c != QLatin1Char('\\');
    if (plain)
        return argument;
    QString escaped = argument;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MCPRegistryError& refused) {
        return refused.description();
    } catch (...) {
        return MCPStdioClient::describe(error);
    }
}

}  // namespace

ConnectorsSettingsSection::ConnectorsSettingsSection(DesignContext& context, AISessionManager& sessions,
    DatabaseManager& db, ToastManager& toasts, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , sessions_(sessions)
    , db_(db)
    , toasts_(toasts)
    , clock_(clock)
{
    setAccessibleName(QStringLiteral("Connectors"));
    renderTimer_.setSingleShot(true);
    renderTimer_.setInterval(0);
    QObject::connect(&renderTimer_, &QTimer::timeout, this, &ConnectorsSettingsSection::render);

    auto* layout = column(this, 16);
    auto* heading = new QWidget(this);
    auto* headingColumn = column(heading, 4);
    headingColumn->addWidget(new RoleLabel(
        context, QStringLiteral("Connectors"), DSFont::mdSemibold(), context.roleColor(&ThemePalette::textPrimary), heading));
    headingColumn->addWidget(new RoleLabel(context, QStringLiteral("Connect external tools to Pemmo."),
        DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary), heading));
    layout->addWidget(heading);

    groups_ = new QWidget(this);
    groupsLayout_ = column(groups_, 16);
    layout->addWidget(groups_);
    available_ = new QWidget(this);
    availableLayout_ = column(available_, 4);
    layout->addWidget(available_);

    customButton_ = new KitButton(context, QString(), KitButton::Look::Plain, this);
    layout->addWidget(customButton_, 0, Qt::AlignLeft);
    QObject::connect(customButton_, &QPushButton::clicked, this, &ConnectorsSettingsSection::toggleCustomForm);
    form_ = buildCustomForm();
    layout->addWidget(form_);

    if (MCPServerRegistry* registry = this->registry()) {
        QObject::connect(registry, &MCPServerRegistry::connectionStatusChanged, this, &ConnectorsSettingsSection::scheduleRender);
        QObject::connect(registry, &MCPServerRegistry::clientsChanged, this, &ConnectorsSettingsSection::scheduleRender);
        QObject::connect(
            registry, &MCPServerRegistry::cachedToolDefinitionsChanged, this, &ConnectorsSettingsSection::scheduleRender);
    }
    refreshCustomForm();
    render();
}

// --- State -------------------------------------------------------------------

MCPServerRegistry* ConnectorsSettingsSection::registry() const
{
    return sessions_.toolExecutor().mcpRegistry;
}

MCPConnectionStatus ConnectorsSettingsSection::liveStatus(const MCPConnector& connector) const
{
    MCPServerRegistry* registry = this->registry();
    if (!registry)
        return MCPConnectionStatus::disconnected();
    return registry->connectionStatus().value(connector.id, MCPConnectionStatus::disconnected());
}

QColor ConnectorsSettingsSection::statusDotColor(const MCPConnectionStatus& status) const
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

QString ConnectorsSettingsSection::statusAccessibilityLabel(const MCPConnectionStatus& status)
{
    switch (status.kind()) {
    case MCPConnectionStatus::Kind::Connecting: return QStringLiteral("Connecting");
    case MCPConnectionStatus::Kind::Connected: return QStringLiteral("Connected");
    case MCPConnectionStatus::Kind::Disconnected: return QStringLiteral("Disconnected");
    case MCPConnectionStatus::Kind::Failed:
        return QStringLiteral("Connection failed: ") + status.errorMessage().value_or(QString());
    }
    return {};
}

QStringList ConnectorsSettingsSection::parsedTools(const MCPConnector& connector) const
{
    MCPServerRegistry* registry = this->registry();
    if (!registry)
        return {};
    QStringList names = registry->toolNames(connector.id);
    names.sort();
    return names;
}

QString ConnectorsSettingsSection::effectivePermission(const QString& toolName, const MCPConnector& connector)
{
    const QJsonObject choices = storedChoices(connector);
    if (choices.contains(toolName))
        return choices.value(toolName).toString();
    return MCPPermissions::rawValue(MCPPermissions::classify(toolName));
}

QString ConnectorsSettingsSection::categoryPermissionValue(
    const MCPConnector& connector, const QStringList& toolNames, const QString& defaultPermission)
{
    const QJsonObject choices = storedChoices(connector);
    std::optional<QString> shared;
    for (const QString& name : toolNames) {
        QString value = choices.contains(name) ? choices.value(name).toString() : defaultPermission;
        if (value == denyText)
            value = defaultPermission;
        if (shared && *shared != value)
            return defaultPermission;
        shared = value;
    }
    return shared.value_or(defaultPermission);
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
    return found == rows_.end() ? nullptr : &found->second;
}

const ConnectorsSettingsSection::AvailableRowParts* ConnectorsSettingsSection::availableRow(const QString& id) const
{
    const auto found = availableRows_.find(id);
    return found == availableRows_.end() ? nullptr : &found->second;
}

bool ConnectorsSettingsSection::writeConnector(const std::function<void(Database&)>& body, const char* operation)
{
    try {
        db_.dbWriter().write(body);
        return true;
    } catch (const std::exception& error) {
        qCCritical(logConnectorsDB).noquote()
            << QStringLiteral("ConnectorsSettings: %1 error:").arg(QLatin1String(operation)) << error.what();
        return false;
    }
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
    auto probe = [](QPointer<MCPServerRegistry> registry) -> QCoro::Task<> {
        if (!registry)
            co_return;
        auto probing = registry->probeLiveness();
        co_await probing;
    };
    [[maybe_unused]] auto started = probe(registry());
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
        if (connector.enabled && liveStatus(connector).isConnected())
            connectedIds_ << connector.id;
        else
            notConnectedIds_ << connector.id;
    }
    if (!connectedIds_.isEmpty())
        groupsLayout_->addWidget(connectorGroup(QStringLiteral("Connected"), connectedIds_, groups_));
    if (!notConnectedIds_.isEmpty())
        groupsLayout_->addWidget(connectorGroup(QStringLiteral("Not connected"), notConnectedIds_, groups_));
    groups_->setVisible(!connectors_.empty());
    renderAvailable();
    Q_EMIT rendered();
}

QWidget* ConnectorsSettingsSection::connectorGroup(const QString& title, const QStringList& ids, QWidget* parent)
{
    auto* group = new QWidget(parent);
    group->setAccessibleName(title);
    auto* layout = column(group, 4);
    auto* label = new RoleLabel(context_, title, DSFont::xsRegular(), context_.roleColor(&ThemePalette::textTertiary), group);
    label->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(label);
    for (const QString& id : ids) {
        if (const std::optional<MCPConnector> connector = findConnector(id))
            layout->addWidget(connectorRow(*connector, rows_[id], group));
    }
    return group;
}

QWidget* ConnectorsSettingsSection::connectorRow(const MCPConnector& connector, ConnectorRowParts& parts, QWidget* parent)
{
    const MCPConnectionStatus status = liveStatus(connector);
    const bool expanded = expandedConnectorIds_.contains(connector.id);
    const QString id = connector.id;
    const QString name = connector.name;

    auto* widget = new QWidget(parent);
    parts.row = widget;
    auto* layout = column(widget, 0);
    auto* header = new QWidget(widget);
    auto* line = lineOf(header, 8);
    line->setContentsMargins(0, 8, 0, 8);

    parts.chevron = new SymbolButton(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 10,
        context_.roleColor(&ThemePalette::textTertiary), header);
    parts.chevron->setFixedSize(14, 14);
    parts.chevron->setAccessibleName(
        (expanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + name + QStringLiteral(" tool list"));
    QObject::connect(parts.chevron, &QAbstractButton::clicked, this, [this, id] { toggleExpand(id); });
    line->addWidget(parts.chevron);

    parts.dot = new Dot(context_, [this, status] { return statusDotColor(status); }, true, header);
    parts.dot->setAccessibleName(statusAccessibilityLabel(status));
    line->addWidget(parts.dot);

    auto* nameArea = new ClickArea([this, id] { toggleExpand(id); }, header);
    auto* nameLine = lineOf(nameArea, 0);
    parts.name = new RoleLabel(context_, name, DSFont::smMedium(), context_.roleColor(&ThemePalette::textPrimary), nameArea);
    nameLine->addWidget(parts.name, 1);
    line->addWidget(nameArea, 1);

    if (status.kind() == MCPConnectionStatus::Kind::Connecting) {
        parts.connecting = new RoleLabel(context_, QStringLiteral("Connecting\u2026"), DSFont::xsRegular(),
            context_.roleColor(&ThemePalette::textTertiary), header);
        line->addWidget(parts.connecting);
    }
    const auto button = [&](const QString& text, auto role, const QString& accessible) {
        auto* action = new KitButton(context_, text, KitButton::Look::Plain, header);
        action->setTextFont(DSFont::xsRegular());
        action->setTextColor(context_.roleColor(role));
        action->setAccessibleName(accessible);
        line->addWidget(action);
        return action;
    };
    if (connector.enabled) {
        if (status.kind() == MCPConnectionStatus::Kind::Failed) {
            parts.retry = button(QStringLiteral("Retry"), &ThemePalette::accentText, QStringLiteral("Retry connecting ") + name);
            QObject::connect(parts.retry, &QPushButton::clicked, this, [this, connector] { retryConnector(connector); });
        }
        parts.disconnect
            = button(QStringLiteral("Disconnect"), &ThemePalette::dangerText, QStringLiteral("Disconnect ") + name);
        QObject::connect(parts.disconnect, &QPushButton::clicked, this, [this, connector] { requestDisconnect(connector); });
    } else {
        parts.reconnect = button(QStringLiteral("Reconnect"), &ThemePalette::accentText, QStringLiteral("Reconnect ") + name);
        QObject::connect(parts.reconnect, &QPushButton::clicked, this, [this, connector] { reconnectConnector(connector); });
    }
    layout->addWidget(header);

    if (const std::optional<QString> reason = status.errorMessage()) {
        parts.failure = new RoleLabel(context_, QStringLiteral("Connection failed: ") + *reason, DSFont::xsRegular(),
            context_.roleColor(&ThemePalette::dangerText), widget);
        parts.failure->setWordWrap(true);
        parts.failure->setToolTip(*reason);
        parts.failure->setContentsMargins(20, 0, 0, 8);
        layout->addWidget(parts.failure);
    }

    if (expanded) {
        const QStringList tools = parsedTools(connector);
        QStringList readOnly;
        QStringList writing;
        for (const QString& tool : tools) {
            if (MCPPermissions::classify(tool) == MCPPermissions::Permission::Allow)
                readOnly << tool;
            else
                writing << tool;
        }
        if (!readOnly.isEmpty()) {
            parts.groups.emplace_back();
            layout->addWidget(toolGroupSection(connector,
                QStringLiteral("Read-only tools (%1)").arg(readOnly.size()), allowText, readOnly, parts.groups.back(), widget));
        }
        if (!writing.isEmpty()) {
            parts.groups.emplace_back();
            layout->addWidget(toolGroupSection(connector,
                QStringLiteral("Write/delete tools (%1)").arg(writing.size()), approvalText, writing, parts.groups.back(), widget));
        }
        if (tools.isEmpty()) {
            parts.noTools = new RoleLabel(context_, QStringLiteral("No tools discovered yet."), DSFont::xsRegular(),
                context_.roleColor(&ThemePalette::textTertiary), widget);
            parts.noTools->setContentsMargins(20, 8, 0, 8);
            layout->addWidget(parts.noTools);
        }
    }
    return widget;
}

QWidget* ConnectorsSettingsSection::toolGroupSection(const MCPConnector& connector, const QString& label,
    const QString& defaultPermission, const QStringList& toolNames, ToolGroupParts& parts, QWidget* parent)
{
    auto* group = new QWidget(parent);
    auto* layout = column(group, 0);
    auto* header = new QWidget(group);
    auto* line = lineOf(header, 8);
    line->setContentsMargins(20, 4, 0, 4);
    parts.label = new RoleLabel(context_, label, DSFont::xsSemibold(), context_.roleColor(&ThemePalette::textSecondary), header);
    line->addWidget(parts.label, 1);
    parts.menu = new QComboBox(header);
    parts.menu->addItem(QStringLiteral("Always allow"), allowText);
    parts.menu->addItem(QStringLiteral("Needs approval"), approvalText);
    parts.menu->setFont(DSFont::xsRegular());
    parts.menu->setAccessibleName(QStringLiteral("Permission level for ") + label);
    stylePopUp(context_, parts.menu);
    const int shown = parts.menu->findData(categoryPermissionValue(connector, toolNames, defaultPermission));
    parts.menu->setCurrentIndex(shown >= 0 ? shown : parts.menu->findData(defaultPermission));
    QObject::connect(parts.menu, &QComboBox::activated, this, [this, connector, toolNames, menu = parts.menu](int index) {
        updateCategoryPermission(connector, toolNames, menu->itemData(index).toString());
    });
    line->addWidget(parts.menu);
    layout->addWidget(header);

    for (const QString& tool : toolNames) {
        const bool on = effectivePermission(tool, connector) != denyText;
        auto* toolLine = new QWidget(group);
        auto* toolLayout = lineOf(toolLine, 8);
        toolLayout->setContentsMargins(20, 4, 0, 4);
        auto* box = new MarkButton(context_, MarkButton::Mark::Check, QString(), toolLine);
        box->setChecked(on);
        box->setAccessibleName(tool + (on ? QStringLiteral(" enabled") : QStringLiteral(" disabled")));
        QObject::connect(box, &QAbstractButton::clicked, this, [this, connector, tool, on, defaultPermission] {
            updateToolPermission(connector, tool, on ? denyText : defaultPermission);
        });
        toolLayout->addWidget(box);
        parts.checkboxes[tool] = box;
        toolLayout->addWidget(new RoleLabel(context_, tool, DSFont::smRegular(),
                                  context_.roleColor(on ? &ThemePalette::textPrimary : &ThemePalette::textTertiary), toolLine),
            1);
        layout->addWidget(toolLine);
    }
    return group;
}

// --- Row actions --------------------------------------------------------------

void ConnectorsSettingsSection::toggleExpand(const QString& id)
{
    if (!expandedConnectorIds_.remove(id))
        expandedConnectorIds_.insert(id);
    render();
}

void ConnectorsSettingsSection::retryConnector(const MCPConnector& connector)
{
    MCPServerRegistry* registry = this->registry();
    if (!registry)
        return;
    auto run = [](QPointer<MCPServerRegistry> registry, ToastManager* toasts, MCPConnector connector) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            auto connecting = registry->connectSingle(connector);
            co_await connecting;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            toasts->show(QStringLiteral("Failed to connect %1: %2").arg(connector.name, errorText(failure)));
        else
            toasts->show(connector.name + QStringLiteral(" connected"));
    };
    [[maybe_unused]] auto started = run(registry, &toasts_, connector);
}

void ConnectorsSettingsSection::reconnectConnector(const MCPConnector& connector)
{
    MCPConnector updated = connector;
    updated.enabled = true;
    updated.updatedAt = clock_.now();
    if (!writeConnector([&](Database& db) { AssistantRows::updateConnector(db, updated); }, "reconnect connector")) {
        toasts_.show(QStringLiteral("Failed to reconnect ") + connector.name);
        return;
    }
    MCPServerRegistry* registry = this->registry();
    if (!registry) {
        toasts_.show(QStringLiteral("Failed to connect %1: AI session not ready").arg(connector.name));
        return;
    }
    retryConnector(updated);
}

void ConnectorsSettingsSection::requestDisconnect(const MCPConnector& connector)
{
    if (dialog_)
        dialog_->close();
    disconnectTarget_ = connector;
    auto* dialog = new QMessageBox(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = QStringLiteral("Disconnect %1?").arg(connector.name);
    dialog->setWindowTitle(title);
    dialog->setText(title);
    dialog->setInformativeText(QStringLiteral("Pemmo will no longer have access to this connector's tools."));
    QPushButton* confirm = dialog->addButton(QStringLiteral("Disconnect"), QMessageBox::DestructiveRole);
    dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    dialog_ = dialog;
    // The box closes (and forgets the target) before this runs: the
    // connector confirmed is the one it was opened for.
    QObject::connect(confirm, &QPushButton::clicked, this, [this, connector] {
        disconnectTarget_.reset();
        disconnectConnector(connector);
    });
    // Any other way out forgets the target.
    QObject::connect(dialog, &QDialog::finished, this, [this] { disconnectTarget_.reset(); });
    dialog->open();
}

void ConnectorsSettingsSection::disconnectConnector(const MCPConnector& connector)
{
    MCPConnector updated = connector;
    updated.enabled = false;
    updated.updatedAt = clock_.now();
    if (!writeConnector([&](Database& db) { AssistantRows::updateConnector(db, updated); }, "disconnect connector")) {
        toasts_.show(QStringLiteral("Failed to disconnect ") + connector.name);
        return;
    }
    auto run = [](QPointer<MCPServerRegistry> registry, ToastManager* toasts, QString id, QString name) -> QCoro::Task<> {
        if (registry) {
            auto disconnecting = registry->disconnectSingle(id);
            co_await disconnecting;
        }
        toasts->show(name + QStringLiteral(" disconnected"));
    };
    [[maybe_unused]] auto started = run(registry(), &toasts_, connector.id, connector.name);
}

void ConnectorsSettingsSection::updateToolPermission(
    const MCPConnector& connector, const QString& toolName, const QString& permission)
{
    updateCategoryPermission(connector, {toolName}, permission);
}

void ConnectorsSettingsSection::updateCategoryPermission(
    const MCPConnector& connector, const QStringList& toolNames, const QString& permission)
{
    const std::optional<MCPPermissions::Permission> chosen = MCPPermissions::fromRawValue(permission);
    if (!chosen)
        return;
    const QDateTime now = clock_.now();
    const char* operation = toolNames.size() == 1 ? "update tool permission" : "update category permission";
    // Applied to the stored row inside the write, so quick changes in a row
    // each take effect.
    writeConnector(
        [&](Database& db) {
            std::optional<MCPConnector> stored = AssistantRows::connector(db, connector.id);
            if (!stored)
                throw DatabaseError(1, QStringLiteral("no connector with id ") + connector.id);
            // Unreadable choices start again from none.
            std::optional<QString> text = stored->toolPermissions;
            if (text && storedChoices(*stored).isEmpty())
                text.reset();
            for (const QString& tool : toolNames)
                text = MCPConnectorRules::withToolPermission(text, tool, *chosen);
            stored->toolPermissions = text;
            stored->updatedAt = now;
            AssistantRows::updateConnector(db, *stored);
        },
        operation);
}

// --- Catalog ------------------------------------------------------------------

void ConnectorsSettingsSection::renderAvailable()
{
    QSet<QString> configured;
    for (const MCPConnector& connector : connectors_)
        configured.insert(connector.id);
    QList<CatalogConnector> entries;
    QStringList ids;
    for (const CatalogConnector& entry : catalog_) {
        if (!configured.contains(entry.id)) {
            entries << entry;
            ids << entry.id;
        }
    }
    QStringList open = pendingEnvValues_.keys() + pendingArgValues_.keys();
    open.removeDuplicates();
    open.sort();
    const QString signature = ids.join(QLatin1Char('\n')) + QStringLiteral("|") + open.join(QLatin1Char('\n'));
    if (signature == availableSignature_ && !availableRows_.empty() == !ids.isEmpty())
        return;
    availableSignature_ = signature;
    availableIds_ = ids;
    availableRows_.clear();
    while (QLayoutItem* item = availableLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    available_->setVisible(!entries.isEmpty());
    if (entries.isEmpty())
        return;
    auto* title = new RoleLabel(
        context_, QStringLiteral("Available"), DSFont::xsRegular(), context_.roleColor(&ThemePalette::textTertiary), available_);
    title->setContentsMargins(0, 0, 0, 4);
    availableLayout_->addWidget(title);
    for (const CatalogConnector& entry : entries)
        availableLayout_->addWidget(availableRowView(entry, availableRows_[entry.id], available_));
}

QWidget* ConnectorsSettingsSection::availableRowView(const CatalogConnector& entry, AvailableRowParts& parts, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    parts.row = widget;
    auto* layout = column(widget, 0);
    auto* header = new QWidget(widget);
    auto* line = lineOf(header, 8);
    line->setContentsMargins(0, 8, 0, 8);
    const bool available = entry.isAvailable();
    const QString icon = Symbols::exists(entry.icon) ? entry.icon : QStringLiteral("link");
    auto* symbol = new SymbolView(icon, 12, context_.roleColor(&ThemePalette::textTertiary), header);
    symbol->setFixedSize(16, 16);
    line->addWidget(symbol);
    line->addWidget(new Dot(context_, context_.roleColor(&ThemePalette::borderDefault), false, header));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new RoleLabel(context_, entry.name, DSFont::smMedium(), context_.roleColor(&ThemePalette::textPrimary), header));
    auto* description = new ElidedLabel(entry.description, DSFont::xsRegular(), context_.roleColor(&ThemePalette::textTertiary), header);
    texts->addWidget(description);
    line->addLayout(texts, 1);
    if (!available) {
        parts.comingSoon = new RoleLabel(
            context_, QStringLiteral("Coming soon"), DSFont::xsRegular(), context_.roleColor(&ThemePalette::textTertiary), header);
        parts.comingSoon->setAccessibleName(entry.name + QStringLiteral(" coming soon"));
        parts.comingSoon->setStyleSheet(parts.comingSoon->styleSheet()
            + QStringLiteral("border: 1px solid %1; border-radius: 4px; padding: 3px 8px;")
                  .arg(cssRgba(context_.color(context_.palette().borderDefault))));
        line->addWidget(parts.comingSoon);
        auto* dim = new QGraphicsOpacityEffect(header);
        dim->setOpacity(0.6);
        header->setGraphicsEffect(dim);
    } else {
        parts.add = new KitButton(context_, QStringLiteral("Add"), KitButton::Look::AccentOutline, header);
        parts.add->setTextFont(DSFont::xsRegular());
        parts.add->setAccessibleName(QStringLiteral("Add %1 connector").arg(entry.name));
        QObject::connect(parts.add, &QPushButton::clicked, this, [this, entry] { handleAdd(entry); });
        line->addWidget(parts.add);
    }
    layout->addWidget(header);

    if (!pendingEnvValues_.contains(entry.id) && !pendingArgValues_.contains(entry.id))
        return widget;
    auto* form = new QWidget(widget);
    auto* formColumn = column(form, 8);
    formColumn->setContentsMargins(20, 0, 0, 8);
    const auto field = [&](const QString& key, bool secret) {
        auto* fieldLine = new QHBoxLayout;
        fieldLine->setSpacing(8);
        auto* label = new RoleLabel(context_, key, DSFont::xsMedium(), context_.roleColor(&ThemePalette::textSecondary), form);
        label->setFixedWidth(160);
        fieldLine->addWidget(label);
        auto* edit = new QLineEdit(form);
        styleField(context_, edit, false);
        edit->setFont(DSFont::smRegular());
        edit->setPlaceholderText(QStringLiteral("Enter value"));
        edit->setAccessibleName(key + QStringLiteral(" value"));
        if (secret)
            edit->setEchoMode(QLineEdit::Password);
        const auto& values = secret ? pendingEnvValues_ : pendingArgValues_;
        edit->setText(values.value(entry.id).value(key));
        QObject::connect(edit, &QLineEdit::textEdited, this, [this, entry, key, secret](const QString& text) {
            (secret ? pendingEnvValues_ : pendingArgValues_)[entry.id].insert(key, text);
            refreshConnectButton(entry);
        });
        fieldLine->addWidget(edit, 1);
        formColumn->addLayout(fieldLine);
        return edit;
    };
    for (const QString& key : entry.argKeys.value_or(QStringList()))
        parts.argFields[key] = field(key, false);
    for (const QString& key : entry.envKeys.value_or(QStringList()))
        parts.envFields[key] = field(key, true);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    parts.connect = new KitButton(context_, QStringLiteral("Connect"), KitButton::Look::Filled, form);
    parts.connect->setAccessibleName(QStringLiteral("Connect ") + entry.name);
    QObject::connect(parts.connect, &QPushButton::clicked, this, [this, entry] { saveConfiguredConnector(entry); });
    buttons->addWidget(parts.connect);
    parts.cancel = new KitButton(context_, QStringLiteral("Cancel"), KitButton::Look::Plain, form);
    parts.cancel->setTextColor(context_.roleColor(&ThemePalette::textSecondary));
    QObject::connect(parts.cancel, &QPushButton::clicked, this, [this, id = entry.id] {
        pendingEnvValues_.remove(id);
        pendingArgValues_.remove(id);
        renderAvailable();
    });
    buttons->addWidget(parts.cancel);
    buttons->addStretch(1);
    formColumn->addLayout(buttons);
    layout->addWidget(form);
    parts.connect->setEnabled(isConfigComplete(entry));
    return widget;
}

void ConnectorsSettingsSection::refreshConnectButton(const CatalogConnector& entry)
{
    const auto found = availableRows_.find(entry.id);
    if (found != availableRows_.end() && found->second.connect)
        found->second.connect->setEnabled(isConfigComplete(entry));
}

void ConnectorsSettingsSection::handleAdd(const CatalogConnector& entry)
{
    if (!entry.isAvailable())
        return;
    if (!entry.requiresConfiguration()) {
        connectCatalogConnector(entry, {}, {});
        return;
    }
    QMap<QString, QString> env;
    for (const QString& key : entry.envKeys.value_or(QStringList()))
        env.insert(key, QString());
    QMap<QString, QString> args;
    for (const QString& key : entry.argKeys.value_or(QStringList()))
        args.insert(key, QString());
    pendingEnvValues_.insert(entry.id, env);
    pendingArgValues_.insert(entry.id, args);
    // Reopening empties what was typed: draw the form afresh.
    availableSignature_.clear();
    renderAvailable();
}

bool ConnectorsSettingsSection::isConfigComplete(const CatalogConnector& entry) const
{
    const QMap<QString, QString> env = pendingEnvValues_.value(entry.id);
    const QMap<QString, QString> args = pendingArgValues_.value(entry.id);
    for (const QString& key : entry.envKeys.value_or(QStringList())) {
        if (trimmedSpaces(env.value(key)).isEmpty())
            return false;
    }
    for (const QString& key : entry.argKeys.value_or(QStringList())) {
        if (trimmedSpaces(args.value(key)).isEmpty())
            return false;
    }
    return true;
}

void ConnectorsSettingsSection::saveConfiguredConnector(const CatalogConnector& entry)
{
    if (!isConfigComplete(entry))
        return;
    QStringList argValues;
    for (const QString& key : entry.argKeys.value_or(QStringList()))
        argValues << trimmedSpaces(pendingArgValues_.value(entry.id).value(key));
    QStringList envValues;
    for (const QString& key : entry.envKeys.value_or(QStringList()))
        envValues << pendingEnvValues_.value(entry.id).value(key);
    pendingEnvValues_.remove(entry.id);
    pendingArgValues_.remove(entry.id);
    renderAvailable();
    connectCatalogConnector(entry, argValues, envValues);
}

void ConnectorsSettingsSection::connectCatalogConnector(
    const CatalogConnector& entry, const QStringList& argValues, const QStringList& envValues)
{
    if (!entry.command)
        return;
    MCPConnector connector;
    try {
        connector = entry.connectorRow(argValues, envValues, clock_.now(), *KeychainHelper::store());
    } catch (const KeychainError& error) {
        qCCritical(logConnectorsDB).noquote() << "ConnectorsSettings: keychain error:" << error.what();
        toasts_.show(QStringLiteral("Failed to add ") + entry.name);
        return;
    }
    if (!writeConnector([&](Database& db) { AssistantRows::insertConnector(db, connector); }, "insert connector")) {
        toasts_.show(QStringLiteral("Failed to add ") + entry.name);
        return;
    }
    if (!registry()) {
        toasts_.show(QStringLiteral("Failed to connect %1: AI session not ready").arg(entry.name));
        return;
    }
    retryConnector(connector);
}

// --- The custom connector form -------------------------------------------------

QWidget* ConnectorsSettingsSection::buildCustomForm()
{
    auto* card = new FilledBox(context_, context_.roleColor(&ThemePalette::bgTertiary), 6, this);
    card->setAccessibleName(QStringLiteral("Custom connector"));
    auto* layout = column(card, 12);
    layout->setContentsMargins(12, 12, 12, 12);
    const auto blockLabel = [&](const QString& text, QWidget* parent) {
        return new RoleLabel(context_, text, DSFont::xsMedium(), context_.roleColor(&ThemePalette::textSecondary), parent);
    };
    const auto textField = [&](const QString& placeholder, const QString& accessible, QWidget* parent) {
        auto* field = new QLineEdit(parent);
        styleField(context_, field, false);
        field->setFont(DSFont::smRegular());
        field->setPlaceholderText(placeholder);
        field->setAccessibleName(accessible);
        return field;
    };

    auto* nameBlock = new QWidget(card);
    auto* nameColumn = column(nameBlock, 4);
    nameColumn->addWidget(blockLabel(QStringLiteral("Name"), nameBlock));
    nameField_ = textField(QStringLiteral("e.g. My MCP Server"), QStringLiteral("Connector name"), nameBlock);
    nameColumn->addWidget(nameField_);
    layout->addWidget(nameBlock);
    QObject::connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        customName_ = text;
        refreshCustomForm();
    });

    auto* transportBlock = new QWidget(card);
    auto* transportColumn = column(transportBlock, 8);
    transportColumn->addWidget(blockLabel(QStringLiteral("Transport"), transportBlock));
    auto* options = new QHBoxLayout;
    options->setSpacing(16);
    stdioOption_ = new MarkButton(context_, MarkButton::Mark::Radio, QStringLiteral("Command (stdio)"), transportBlock);
    stdioOption_->setAccessibleName(QStringLiteral("Command (stdio)"));
    QObject::connect(stdioOption_, &QAbstractButton::clicked, this, [this] { setTransport(MCPConnector::stdioTransport); });
    options->addWidget(stdioOption_);
    urlOption_ = new MarkButton(context_, MarkButton::Mark::Radio, QStringLiteral("URL (coming soon)"), transportBlock);
    urlOption_->setAccessibleName(QStringLiteral("URL (coming soon)"));
    urlOption_->setEnabled(false);
    options->addWidget(urlOption_);
    options->addStretch(1);
    transportColumn->addLayout(options);
    layout->addWidget(transportBlock);

    auto* commandBlock = new QWidget(card);
    auto* commandColumn = column(commandBlock, 4);
    commandLabel_ = blockLabel(QStringLiteral("Command"), commandBlock);
    commandColumn->addWidget(commandLabel_);
    // The program alone: its arguments go in the next field.
    commandField_ = textField(QStringLiteral("e.g. npx"), QStringLiteral("Command"), commandBlock);
    commandColumn->addWidget(commandField_);
    layout->addWidget(commandBlock);
    QObject::connect(commandField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        customCommand_ = text;
        refreshCustomForm();
    });

    argsBlock_ = new QWidget(card);
    auto* argsColumn = column(argsBlock_, 4);
    argsColumn->addWidget(blockLabel(QStringLiteral("Arguments (optional, space-separated)"), argsBlock_));
    argsField_ = textField(QStringLiteral("e.g. -y my-mcp-server --port 3000"), QStringLiteral("Arguments"), argsBlock_);
    argsColumn->addWidget(argsField_);
    preview_ = new RoleLabel(context_, QString(), DSFont::xsRegular(), context_.roleColor(&ThemePalette::textTertiary), argsBlock_);
    preview_->setWordWrap(true);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview_->setAccessibleName(QStringLiteral("Program and arguments"));
    argsColumn->addWidget(preview_);
    layout->addWidget(argsBlock_);
    QObject::connect(argsField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        customArgs_ = text;
        refreshCustomForm();
    });

    auto* envBlock = new QWidget(card);
    auto* envColumn = column(envBlock, 8);
    envColumn->addWidget(blockLabel(QStringLiteral("Environment Variables"), envBlock));
    envList_ = new QWidget(envBlock);
    envLayout_ = column(envList_, 8);
    envColumn->addWidget(envList_);
    addVariable_ = new KitButton(context_, QStringLiteral("+ Add variable"), KitButton::Look::Plain, envBlock);
    addVariable_->setTextFont(DSFont::xsRegular());
    envColumn->addWidget(addVariable_, 0, Qt::AlignLeft);
    QObject::connect(addVariable_, &QPushButton::clicked, this, &ConnectorsSettingsSection::addEnvPair);
    layout->addWidget(envBlock);

    resultLabel_ = new RoleLabel(context_, QString(), DSFont::xsRegular(), context_.roleColor(&ThemePalette::successText), card);
    resultLabel_->setWordWrap(true);
    resultLabel_->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(resultLabel_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    testSpinner_ = new Spinner(context_, context_.roleColor(&ThemePalette::textSecondary), card);
    buttons->addWidget(testSpinner_);
    testButton_ = new KitButton(context_, QStringLiteral("Test Connection"), KitButton::Look::Bordered, card);
    testButton_->setAccessibleName(QStringLiteral("Test connection for custom connector"));
    QObject::connect(testButton_, &QPushButton::clicked, this, &ConnectorsSettingsSection::testCustomConnection);
    buttons->addWidget(testButton_);
    saveButton_ = new KitButton(context_, QStringLiteral("Save"), KitButton::Look::Filled, card);
    saveButton_->setAccessibleName(QStringLiteral("Save custom connector"));
    QObject::connect(saveButton_, &QPushButton::clicked, this, &ConnectorsSettingsSection::saveCustomConnector);
    buttons->addWidget(saveButton_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    renderEnvRows();
    return card;
}

void ConnectorsSettingsSection::renderEnvRows()
{
    envRowParts_.clear();
    while (QLayoutItem* item = envLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const EnvPair& pair : customEnvPairs_) {
        auto* line = new QWidget(envList_);
        auto* layout = lineOf(line, 8);
        EnvRowParts parts;
        parts.key = new QLineEdit(pair.key, line);
        parts.value = new QLineEdit(pair.value, line);
        parts.value->setEchoMode(QLineEdit::Password);
        for (QLineEdit* field : {parts.key, parts.value}) {
            styleField(context_, field, false);
            field->setFont(DSFont::smRegular());
        }
        parts.key->setPlaceholderText(QStringLiteral("KEY"));
        parts.key->setAccessibleName(QStringLiteral("Environment variable name"));
        parts.value->setPlaceholderText(QStringLiteral("value"));
        parts.value->setAccessibleName(QStringLiteral("Environment variable value"));
        const QUuid id = pair.id;
        const auto edit = [this, id](bool isKey, const QString& text) {
            for (EnvPair& stored : customEnvPairs_) {
                if (stored.id == id)
                    (isKey ? stored.key : stored.value) = text;
            }
        };
        QObject::connect(parts.key, &QLineEdit::textEdited, this, [edit](const QString& text) { edit(true, text); });
        QObject::connect(parts.value, &QLineEdit::textEdited, this, [edit](const QString& text) { edit(false, text); });
        layout->addWidget(parts.key, 1);
        layout->addWidget(
            new RoleLabel(context_, QStringLiteral("="), DSFont::smRegular(), context_.roleColor(&ThemePalette::textTertiary), line));
        layout->addWidget(parts.value, 1);
        envLayout_->addWidget(line);
        envRowParts_.push_back(parts);
    }
}

void ConnectorsSettingsSection::addEnvPair()
{
    customEnvPairs_.push_back(EnvPair{});
    renderEnvRows();
}

void ConnectorsSettingsSection::toggleCustomForm()
{
    isCustomFormExpanded_ = !isCustomFormExpanded_;
    if (!isCustomFormExpanded_)
        resetCustomForm();
    refreshCustomForm();
}

void ConnectorsSettingsSection::resetCustomForm()
{
    ++formGeneration_;
    customName_.clear();
    customTransport_ = MCPConnector::stdioTransport;
    customCommand_.clear();
    customArgs_.clear();
    customEnvPairs_ = {EnvPair{}};
    testResult_.reset();
    isTestingConnection_ = false;
    nameField_->clear();
    commandField_->clear();
    argsField_->clear();
    renderEnvRows();
    refreshCustomForm();
}

void ConnectorsSettingsSection::setTransport(const QString& transport)
{
    customTransport_ = transport;
    refreshCustomForm();
}

QStringList ConnectorsSettingsSection::customArguments() const
{
    return customArgs_.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void ConnectorsSettingsSection::refreshCustomForm()
{
    customButton_->setText(isCustomFormExpanded_ ? QStringLiteral("\u2212  Cancel") : QStringLiteral("+  Add Custom Connector"));
    customButton_->setAccessibleName(
        isCustomFormExpanded_ ? QStringLiteral("Cancel custom connector") : QStringLiteral("Add custom connector"));
    form_->setVisible(isCustomFormExpanded_);
    const bool stdio = customTransport_ == MCPConnector::stdioTransport;
    stdioOption_->setChecked(stdio);
    urlOption_->setChecked(!stdio);
    commandLabel_->setText(stdio ? QStringLiteral("Command") : QStringLiteral("URL"));
    commandField_->setPlaceholderText(stdio ? QStringLiteral("e.g. npx") : QStringLiteral("https://..."));
    commandField_->setAccessibleName(stdio ? QStringLiteral("Command") : QStringLiteral("MCP server URL"));
    argsBlock_->setVisible(stdio);

    // What Test and Save start: the program itself, never a shell line.
    if (customCommand_.isEmpty()) {
        preview_->setText(QString());
        preview_->hide();
    } else {
        QStringList shown{shownArgument(customCommand_)};
        for (const QString& argument : customArguments())
            shown << shownArgument(argument);
        preview_->setText(QStringLiteral("Runs: ") + shown.join(QLatin1Char(' ')));
        preview_->show();
    }

    const bool filled = !customName_.isEmpty() && !customCommand_.isEmpty();
    testButton_->setEnabled(filled && !isTestingConnection_);
    testButton_->setText(isTestingConnection_ ? QStringLiteral("Testing...") : QStringLiteral("Test Connection"));
    testSpinner_->setVisible(isTestingConnection_);
    saveButton_->setEnabled(filled);
    if (testResult_) {
        resultLabel_->setText(*testResult_);
        resultLabel_->setColor(context_.roleColor(
            testResult_->startsWith(QLatin1String("Error")) ? &ThemePalette::dangerText : &ThemePalette::successText));
        resultLabel_->show();
    } else {
        resultLabel_->clear();
        resultLabel_->hide();
    }
}

std::optional<QString> ConnectorsSettingsSection::buildEnvJSON() const
{
    QJsonObject object;
    for (const EnvPair& pair : customEnvPairs_) {
        if (!pair.key.isEmpty())
            object.insert(pair.key, pair.value);
    }
    if (object.isEmpty())
        return std::nullopt;
    return compact(object);
}

std::optional<QString> ConnectorsSettingsSection::buildEnvJSONWithKeychain(const QString& connectorId) const
{
    QList<std::pair<QString, QString>> variables;
    for (const EnvPair& pair : customEnvPairs_) {
        if (!pair.key.isEmpty())
            variables.append({pair.key, pair.value});
    }
    return MCPConnectorSecrets::storeEnvironment(*KeychainHelper::store(), connectorId, variables);
}

MCPConnector ConnectorsSettingsSection::customConnector(const QString& id, const std::optional<QString>& environment) const
{
    MCPConnector connector;
    connector.id = id;
    connector.name = customName_;
    connector.transport = customTransport_;
    const bool stdio = customTransport_ == MCPConnector::stdioTransport;
    if (stdio)
        connector.command = customCommand_;
    else if (customTransport_ == MCPConnector::sseTransport)
        connector.url = customCommand_;
    connector.args = MCPConnectorRules::argsFromLine(customArgs_);
    connector.envVars = environment;
    connector.isPrebuilt = false;
    connector.enabled = true;
    connector.createdAt = clock_.now();
    connector.updatedAt = connector.createdAt;
    return connector;
}

void ConnectorsSettingsSection::testCustomConnection()
{
    if (customName_.isEmpty() || customCommand_.isEmpty() || isTestingConnection_)
        return;
    isTestingConnection_ = true;
    testResult_.reset();
    refreshCustomForm();
    const MCPConnector connector
        = customConnector(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), buildEnvJSON());
    auto run = [](QPointer<ConnectorsSettingsSection> self, MCPConnector connector, MCPStdioClient::Deadlines deadlines,
                   int generation) -> QCoro::Task<> {
        // A client of this test only, never handed to the registry.
        auto client = std::make_shared<MCPStdioClient>(connector, nullptr, deadlines);
        std::exception_ptr failure;
        std::size_t count = 0;
        try {
            auto connecting = client->connect();
            co_await connecting;
            auto listing = client->listTools();
            const std::vector<MCPDiscoveredTool> tools = co_await listing;
            count = tools.size();
        } catch (...) {
            failure = std::current_exception();
        }
        auto stopping = client->disconnect();
        co_await stopping;
        // A test that ends after the form was reset is dropped.
        if (!self || self->formGeneration_ != generation)
            co_return;
        self->testResult_ = failure
            ? QStringLiteral("Error: ") + MCPStdioClient::describe(failure)
            : QStringLiteral("%1 tool%2 found").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
        self->isTestingConnection_ = false;
        self->refreshCustomForm();
        Q_EMIT self->testFinished();
    };
    [[maybe_unused]] auto started = run(this, connector, testDeadlines_, formGeneration_);
}

void ConnectorsSettingsSection::saveCustomConnector()
{
    if (customName_.isEmpty() || customCommand_.isEmpty())
        return;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    std::optional<QString> environment;
    try {
        environment = buildEnvJSONWithKeychain(id);
    } catch (const KeychainError& error) {
        qCCritical(logConnectorsDB).noquote() << "ConnectorsSettings: keychain error:" << error.what();
        toasts_.show(QStringLiteral("Failed to save connector"));
        return;
    }
    const MCPConnector connector = customConnector(id, environment);
    if (!writeConnector([&](Database& db) { AssistantRows::insertConnector(db, connector); }, "insert custom connector")) {
        toasts_.show(QStringLiteral("Failed to save connector"));
        return;
    }
    isCustomFormExpanded_ = false;
    resetCustomForm();
    if (!registry()) {
        toasts_.show(QStringLiteral("Failed to connect %1: AI session not ready").arg(connector.name));
        return;
    }
    retryConnector(connector);
}

}  // namespace wendril::settings
