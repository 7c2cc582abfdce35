#include "settings/CustomConnectorForm.h"

#include "settings/ConnectorActions.h"
#include "settings/ConnectorKit.h"

#include "assistant/AssistantRows.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "platform/Clock.h"
#include "platform/Keychain.h"
#include "sql/Database.h"
#include "viewlogic/ToastManager.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

CustomConnectorForm::CustomConnectorForm(DesignContext& context, ConnectorActions& actions, QWidget* parent)
    : QWidget(parent), context_(context), actions_(actions)
{
    auto* layout = connectorColumn(this, 16);
    // 4 points above the add button.
    layout->setContentsMargins(0, 4, 0, 0);
    const ColorFn accent = context.roleColor(&ThemePalette::accentText);
    toggleButton_ = new RowButton(context, QString(), DSFont::smRegular(), accent, QStringLiteral("plus"), 12, accent, this);
    toggleButton_->setSymbolLeading(true, 8);
    toggleButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(toggleButton_, 0, Qt::AlignLeft | Qt::AlignTop);
    QObject::connect(toggleButton_, &QAbstractButton::clicked, this, &CustomConnectorForm::toggle);
    card_ = buildCard();
    layout->addWidget(card_);
    cardGlide_ = new Motion::Glide(this, context_, 0, DSAnimation::normalAnimation, [this](double shown) {
        applyCardShown(shown);
    });
    refresh();
}

double CustomConnectorForm::cardShown() const
{
    return cardGlide_->value();
}

bool CustomConnectorForm::isCardMoving() const
{
    return cardGlide_->isRunning();
}

void CustomConnectorForm::applyCardShown(double shown)
{
    // The card comes down from the top edge as it fades in and goes back
    // up as it fades out; at rest it is drawn plainly.
    if (shown >= 1) {
        card_->setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<Motion::ShiftFadeEffect*>(card_->graphicsEffect());
        if (!effect) {
            effect = new Motion::ShiftFadeEffect(card_);
            card_->setGraphicsEffect(effect);
        }
        effect->setOpacity(shown);
        effect->setOffset(QPointF(0, -(1 - shown) * card_->height()));
    }
    if (shown <= 0 && !isExpanded_) {
        card_->setGraphicsEffect(nullptr);
        card_->hide();
    }
}

QWidget* CustomConnectorForm::buildCard()
{
    auto* card = new FilledBox(context_, context_.roleColor(&ThemePalette::bgTertiary), 6, this);
    card->setAccessibleName(QStringLiteral("Custom connector"));
    auto* layout = connectorColumn(card, 12);
    layout->setContentsMargins(12, 12, 12, 12);
    const auto blockLabel = [&](const QString& text, QWidget* parent) {
        return new RoleLabel(context_, text, DSFont::xsMedium(), context_.roleColor(&ThemePalette::textSecondary), parent);
    };
    const auto textField = [&](const QString& placeholder, const QString& accessible, QWidget* parent) {
        auto* field = new QLineEdit(parent);
        styleRoundedField(context_, field);
        field->setPlaceholderText(placeholder);
        field->setAccessibleName(accessible);
        return field;
    };

    auto* nameBlock = new QWidget(card);
    auto* nameColumn = connectorColumn(nameBlock, 4);
    nameColumn->addWidget(blockLabel(QStringLiteral("Name"), nameBlock));
    nameField_ = textField(QStringLiteral("e.g. My MCP Server"), QStringLiteral("Connector name"), nameBlock);
    nameColumn->addWidget(nameField_);
    layout->addWidget(nameBlock);
    QObject::connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        name_ = text;
        refresh();
    });

    auto* transportBlock = new QWidget(card);
    auto* transportColumn = connectorColumn(transportBlock, 8);
    transportColumn->addWidget(blockLabel(QStringLiteral("Transport"), transportBlock));
    auto* options = new QHBoxLayout;
    options->setSpacing(16);
    stdioOption_ = new MarkButton(context_, MarkButton::Mark::Radio, QStringLiteral("Command (stdio)"), transportBlock);
    stdioOption_->setAccessibleName(QStringLiteral("Command (stdio)"));
    QObject::connect(stdioOption_, &QAbstractButton::clicked, this, [this] { setTransport(MCPConnector::stdioTransport); });
    options->addWidget(stdioOption_);
    urlOption_ = new MarkButton(context_, MarkButton::Mark::Radio, QStringLiteral("URL (coming soon)"), transportBlock);
    urlOption_->setAccessibleName(QStringLiteral("URL (coming soon)"));
    // Not offered yet: the address it would take is kept as a connector's url.
    urlOption_->setEnabled(false);
    QObject::connect(urlOption_, &QAbstractButton::clicked, this, [this] { setTransport(MCPConnector::sseTransport); });
    options->addWidget(urlOption_);
    options->addStretch(1);
    transportColumn->addLayout(options);
    layout->addWidget(transportBlock);

    auto* commandBlock = new QWidget(card);
    auto* commandColumn = connectorColumn(commandBlock, 4);
    commandLabel_ = blockLabel(QStringLiteral("Command"), commandBlock);
    commandColumn->addWidget(commandLabel_);
    // The program alone: its arguments go in the next field.
    commandField_ = textField(QStringLiteral("e.g. npx"), QStringLiteral("Command"), commandBlock);
    commandColumn->addWidget(commandField_);
    layout->addWidget(commandBlock);
    QObject::connect(commandField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        command_ = text;
        refresh();
    });

    argsBlock_ = new QWidget(card);
    auto* argsColumn = connectorColumn(argsBlock_, 4);
    argsColumn->addWidget(blockLabel(QStringLiteral("Arguments (optional, space-separated)"), argsBlock_));
    argsField_ = textField(QStringLiteral("e.g. -y my-mcp-server --port 3000"), QStringLiteral("Arguments"), argsBlock_);
    argsColumn->addWidget(argsField_);
    layout->addWidget(argsBlock_);
    QObject::connect(argsField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        args_ = text;
        refresh();
    });

    envList_ = new EnvVariableList(context_, card);
    layout->addWidget(envList_);

    resultLabel_ = new RoleLabel(context_, QString(), DSFont::xsRegular(), context_.roleColor(&ThemePalette::successText), card);
    resultLabel_->setWordWrap(true);
    resultLabel_->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(resultLabel_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    testButton_ = new KitButton(context_, QStringLiteral("Test Connection"), KitButton::Look::Bordered, card);
    testButton_->setTextColor(context_.roleColor(&ThemePalette::textSecondary));
    // The spinner runs inside the button, before its "Testing...".
    testSpinner_ = new Spinner(context_, context_.roleColor(&ThemePalette::textSecondary), testButton_);
    testSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    testButton_->setAccessibleName(QStringLiteral("Test connection for custom connector"));
    QObject::connect(testButton_, &QPushButton::clicked, this, &CustomConnectorForm::testConnection);
    buttons->addWidget(testButton_);
    saveButton_ = new KitButton(context_, QStringLiteral("Save"), KitButton::Look::Filled, card);
    saveButton_->setAccessibleName(QStringLiteral("Save custom connector"));
    QObject::connect(saveButton_, &QPushButton::clicked, this, &CustomConnectorForm::save);
    buttons->addWidget(saveButton_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return card;
}

void CustomConnectorForm::toggle()
{
    isExpanded_ = !isExpanded_;
    if (!isExpanded_)
        reset();
    refresh();
    // Opening shows the card at once under its slide; closing keeps it
    // until it has gone.
    if (isExpanded_)
        applyCardShown(cardGlide_->value());
    cardGlide_->to(isExpanded_ ? 1 : 0);
}

void CustomConnectorForm::reset()
{
    ++generation_;
    name_.clear();
    transport_ = MCPConnector::stdioTransport;
    command_.clear();
    args_.clear();
    testResult_.reset();
    isTestingConnection_ = false;
    nameField_->clear();
    commandField_->clear();
    argsField_->clear();
    envList_->reset();
    refresh();
}

void CustomConnectorForm::setTransport(const QString& transport)
{
    transport_ = transport;
    refresh();
}

QStringList CustomConnectorForm::arguments() const
{
    return args_.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void CustomConnectorForm::refresh()
{
    toggleButton_->setText(isExpanded_ ? QStringLiteral("Cancel") : QStringLiteral("Add Custom Connector"));
    toggleButton_->setSymbol(isExpanded_ ? QStringLiteral("minus") : QStringLiteral("plus"));
    toggleButton_->updateGeometry();
    toggleButton_->setAccessibleName(
        isExpanded_ ? QStringLiteral("Cancel custom connector") : QStringLiteral("Add custom connector"));
    if (isExpanded_)
        card_->show();
    else if (!cardGlide_->isRunning() && cardGlide_->value() <= 0)
        card_->hide();
    const bool stdio = transport_ == MCPConnector::stdioTransport;
    stdioOption_->setChecked(stdio);
    urlOption_->setChecked(!stdio);
    commandLabel_->setText(stdio ? QStringLiteral("Command") : QStringLiteral("URL"));
    commandField_->setPlaceholderText(stdio ? QStringLiteral("e.g. npx") : QStringLiteral("https://..."));
    commandField_->setAccessibleName(stdio ? QStringLiteral("Command") : QStringLiteral("MCP server URL"));
    argsBlock_->setVisible(stdio);

    const bool filled = !name_.isEmpty() && !command_.isEmpty();
    testButton_->setEnabled(filled && !isTestingConnection_);
    testButton_->setText(isTestingConnection_ ? QStringLiteral("Testing...") : QStringLiteral("Test Connection"));
    testSpinner_->setVisible(isTestingConnection_);
    testButton_->setLeadingRoom(isTestingConnection_ ? testSpinner_->sizeHint().width() + 4 : 0);
    const QSize spinner = testSpinner_->sizeHint();
    testSpinner_->setGeometry(testButton_->contentInset(), (testButton_->height() - spinner.height()) / 2,
        spinner.width(), spinner.height());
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

MCPConnector CustomConnectorForm::draftConnector(const QString& id, const std::optional<QString>& environment) const
{
    MCPConnector connector;
    connector.id = id;
    connector.name = name_;
    connector.transport = transport_;
    const bool stdio = transport_ == MCPConnector::stdioTransport;
    if (stdio)
        connector.command = command_;
    else if (transport_ == MCPConnector::sseTransport)
        connector.url = command_;
    connector.args = MCPConnectorRules::argsFromLine(args_);
    connector.envVars = environment;
    connector.isPrebuilt = false;
    connector.enabled = true;
    connector.createdAt = actions_.clock().now();
    connector.updatedAt = connector.createdAt;
    return connector;
}

void CustomConnectorForm::testConnection()
{
    if (name_.isEmpty() || command_.isEmpty() || isTestingConnection_)
        return;
    isTestingConnection_ = true;
    testResult_.reset();
    refresh();
    const MCPConnector connector
        = draftConnector(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), envList_->buildJSON());
    auto run = [](QPointer<CustomConnectorForm> self, MCPConnector connector, MCPStdioClient::Deadlines deadlines,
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
        if (!self || self->generation_ != generation)
            co_return;
        self->testResult_ = failure
            ? QStringLiteral("Error: ") + MCPStdioClient::describe(failure)
            : QStringLiteral("%1 tool%2 found").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
        self->isTestingConnection_ = false;
        self->refresh();
        Q_EMIT self->testFinished();
    };
    [[maybe_unused]] auto started = run(this, connector, testDeadlines_, generation_);
}

void CustomConnectorForm::save()
{
    if (name_.isEmpty() || command_.isEmpty())
        return;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    std::optional<QString> environment;
    try {
        environment = envList_->buildJSONWithKeychain(id);
    } catch (const KeychainError& error) {
        qCCritical(logConnectorsDB).noquote() << "ConnectorsSettings: keychain error:" << error.what();
        actions_.toasts().show(QStringLiteral("Failed to save connector"));
        return;
    }
    const MCPConnector connector = draftConnector(id, environment);
    if (!actions_.write([&](Database& db) { AssistantRows::insertConnector(db, connector); }, "insert custom connector")) {
        actions_.toasts().show(QStringLiteral("Failed to save connector"));
        return;
    }
    isExpanded_ = false;
    cardGlide_->jumpTo(0);
    reset();
    actions_.connectAdded(connector);
}

}  // namespace wendril::settings
