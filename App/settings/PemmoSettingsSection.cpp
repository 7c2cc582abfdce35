#include "settings/PemmoSettingsSection.h"

#include "design/AccessibilityActions.h"
#include "settings/ConnectorsSettingsSection.h"
#include "settings/SkillsSettingsSection.h"
#include "state/SessionStatus.h"

#include "pemmo/AISessionManager.h"
#include "providers/AIAnthropicClient.h"

#include "api/EvalOpenAIClient.h"
#include "api/KeychainHelper.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/RoleColours.h"
#include "design/TabOrder.h"
#include "pemmo/AIMessageStore.h"
#include "platform/Keychain.h"
#include "platform/PreferenceStore.h"
#include "viewlogic/ToastManager.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextDocument>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

namespace {

Q_LOGGING_CATEGORY(logSettingsAuth, "wendril.app.Auth.settings")

QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A switch with its label before it, the label also taking clicks.
QWidget* switchRow(DesignContext& context, const QString& text, const QFont& font, ToggleSwitch*& toggle, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* label = new RoleLabel(context, text, font, context.roleColor(&ThemePalette::textPrimary), row);
    line->addWidget(label, 1);
    toggle = new ToggleSwitch(context, row);
    toggle->setAccessibleName(text);
    label->setBuddy(toggle);
    line->addWidget(toggle);
    return row;
}

}  // namespace

PemmoSettingsSection::PemmoSettingsSection(
    DesignContext& context, Sources sources, SettingsEnvironment environment, QWidget* parent)
    : QWidget(parent), context_(context), sources_(sources), environment_(std::move(environment))
{
    codexFound_ = EvalOpenAIClient::hasCodexAuth();
    keyStored_ = KeychainHelper::loadAIKey().has_value();
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(saveDelayMilliseconds);
    QObject::connect(&saveTimer_, &QTimer::timeout, this, &PemmoSettingsSection::saveInstructions);

    auto* layout = column(this, 16);
    layout->addWidget(new RoleLabel(
        context, QStringLiteral("Pemmo"), DSFont::mdSemibold(), context.roleColor(&ThemePalette::textPrimary), this));
    layout->addWidget(switchRow(context, QStringLiteral("Pemmo assistant"), DSFont::baseRegular(), pemmoSwitch_, this));
    QObject::connect(pemmoSwitch_, &QAbstractButton::clicked, this, &PemmoSettingsSection::setPemmoEnabled);

    onBlock_ = new QWidget(this);
    auto* onColumn = column(onBlock_, 16);
    onColumn->addWidget(buildInstructions());
    onColumn->addWidget(buildPowerModeBlock());
    layout->addWidget(onBlock_);

    offMessage_ = new RoleLabel(
        context, offMessageText, DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary), this);
    offMessage_->setWordWrap(true);
    layout->addWidget(offMessage_);

    // Another writer of the two switches (the main window, the model picker).
    QObject::connect(&sources_.session, &SessionStatus::isPowerModeChanged, this, [this] {
        if (sources_.session.isPowerMode() != powerMode())
            setPowerMode(sources_.session.isPowerMode());
    });
    QObject::connect(&sources_.session, &SessionStatus::isPemmoEnabledChanged, this, [this] {
        if (sources_.session.isPemmoEnabled() != pemmoEnabled())
            setPemmoEnabled(sources_.session.isPemmoEnabled());
    });
    // The same choices written elsewhere show here at once.
    followPreferences(this, sources_.preferences, {pemmoEnabledKey, powerModeKey, knowledgeFolderKey, providerKey},
        [this] {
            showPemmoState();
            refreshCodexRow();
        });
    showPemmoState();
}

SkillsSettingsSection* PemmoSettingsSection::skillsSection() const
{
    return skills_.data();
}

ConnectorsSettingsSection* PemmoSettingsSection::connectorsSection() const
{
    return connectors_.data();
}

bool PemmoSettingsSection::pemmoEnabled() const
{
    return sources_.preferences.boolean(pemmoEnabledKey).value_or(true);
}

bool PemmoSettingsSection::powerMode() const
{
    return sources_.preferences.boolean(powerModeKey).value_or(false);
}

QWidget* PemmoSettingsSection::buildInstructions()
{
    auto* block = new QWidget(this);
    auto* layout = column(block, 8);
    layout->addWidget(new RoleLabel(context_, QStringLiteral("Custom instructions"), DSFont::baseSemibold(),
        context_.roleColor(&ThemePalette::textPrimary), block));
    auto* box = new FilledBox(context_, context_.roleColor(&ThemePalette::bgInput), 6, block);
    box->setStroke(context_.roleColor(&ThemePalette::borderSubtle));
    auto* boxLayout = column(box, 0);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    editor_ = new QPlainTextEdit(box);
    editor_->setAccessibleName(QStringLiteral("Custom instructions"));
    editor_->setPlaceholderText(
        QStringLiteral("Tell Pemmo how you like to work. For example: Be brief. Never suggest tasks after 9 pm."));
    editor_->setFont(DSFont::baseRegular());
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setMinimumHeight(120);
    editor_->setTabChangesFocus(true);
    design::styleWidget(editor_, context_, QStringLiteral("QPlainTextEdit { color: {textPrimary}; background: transparent; padding: 4px; }"));
    design::colourWidget(editor_, context_, {{QPalette::PlaceholderText, &ThemePalette::textTertiary}});
    editor_->viewport()->setAutoFillBackground(false);
    boxLayout->addWidget(editor_);
    layout->addWidget(box);
    QObject::connect(editor_, &QPlainTextEdit::textChanged, this, &PemmoSettingsSection::instructionsEdited);
    return block;
}

QWidget* PemmoSettingsSection::buildPowerModeBlock()
{
    auto* block = new QWidget(this);
    powerColumn_ = column(block, 16);
    auto* header = new QWidget(block);
    auto* headerColumn = column(header, 4);
    headerColumn->addWidget(switchRow(context_, QStringLiteral("Power Mode"), DSFont::baseSemibold(), powerSwitch_, header));
    auto* note = new RoleLabel(context_, QStringLiteral("Turns on your own API key, Knowledge Folder, Skills and Connectors."),
        DSFont::smRegular(), context_.roleColor(&ThemePalette::textTertiary), header);
    note->setWordWrap(true);
    headerColumn->addWidget(note);
    powerColumn_->addWidget(header);
    QObject::connect(powerSwitch_, &QAbstractButton::clicked, this, &PemmoSettingsSection::setPowerMode);

    powerRows_ = new QWidget(block);
    auto* rows = column(powerRows_, 16);
    rows->addWidget(buildKeyRow());
    rows->addWidget(buildCodexRow());
    rows->addWidget(buildFolderRow());
    powerColumn_->addWidget(powerRows_);
    return block;
}

QWidget* PemmoSettingsSection::buildKeyRow()
{
    auto* row = new QWidget(this);
    auto* layout = column(row, 8);
    layout->addWidget(new RoleLabel(context_, QStringLiteral("API Key"), DSFont::baseSemibold(),
        context_.roleColor(&ThemePalette::textPrimary), row));
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    keyField_ = new QLineEdit(row);
    keyField_->setEchoMode(QLineEdit::Password);
    keyField_->setPlaceholderText(QStringLiteral("sk-ant-..."));
    keyField_->setAccessibleName(QStringLiteral("API key"));
    styleField(context_, keyField_, true, 8);
    keyField_->setFont(DSFont::monoSm());
    line->addWidget(keyField_, 1);
    keySave_ = new KitButton(context_, QStringLiteral("Save"), KitButton::Look::Filled, row);
    keySave_->setAccessibleName(QStringLiteral("Save API key"));
    line->addWidget(keySave_);
    keyClear_ = new KitButton(context_, QStringLiteral("Clear"), KitButton::Look::Bordered, row);
    keyClear_->setAccessibleName(QStringLiteral("Clear API key"));
    line->addWidget(keyClear_);
    layout->addLayout(line);
    QObject::connect(keyField_, &QLineEdit::textChanged, this, &PemmoSettingsSection::refreshKeyRow);
    QObject::connect(keySave_, &QPushButton::clicked, this, &PemmoSettingsSection::saveCustomAIKey);
    QObject::connect(keyClear_, &QPushButton::clicked, this, &PemmoSettingsSection::clearCustomAIKey);
    refreshKeyRow();
    return row;
}

QWidget* PemmoSettingsSection::buildCodexRow()
{
    auto* row = new QWidget(this);
    auto* layout = column(row, 8);
    layout->addWidget(new RoleLabel(
        context_, QStringLiteral("Codex"), DSFont::baseSemibold(), context_.roleColor(&ThemePalette::textPrimary), row));

    codexFoundRow_ = new QWidget(row);
    auto* found = column(codexFoundRow_, 8);
    found->addWidget(switchRow(context_, QStringLiteral("Use my ChatGPT subscription for Pemmo"), DSFont::baseRegular(),
        codexSwitch_, codexFoundRow_));
    codexStatus_ = new RoleLabel(
        context_, QString(), DSFont::smRegular(), context_.roleColor(&ThemePalette::textTertiary), codexFoundRow_);
    codexStatus_->setWordWrap(true);
    found->addWidget(codexStatus_);
    layout->addWidget(codexFoundRow_);
    QObject::connect(codexSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        sources_.preferences.setValue(providerKey, on ? subscriptionProvider : QString());
        refreshCodexRow();
    });

    codexMissingRow_ = new QWidget(row);
    auto* missing = column(codexMissingRow_, 8);
    codexMissing_ = new RoleLabel(context_,
        QStringLiteral("Not connected. Sign in to Codex with your ChatGPT account, then check again."), DSFont::smRegular(),
        context_.roleColor(&ThemePalette::textTertiary), codexMissingRow_);
    codexMissing_->setWordWrap(true);
    missing->addWidget(codexMissing_);
    checkAgain_ = new KitButton(context_, QStringLiteral("Check again"), KitButton::Look::Bordered, codexMissingRow_);
    missing->addWidget(checkAgain_, 0, Qt::AlignLeft);
    layout->addWidget(codexMissingRow_);
    QObject::connect(checkAgain_, &QPushButton::clicked, this, &PemmoSettingsSection::checkCodexAgain);
    refreshCodexRow();
    return row;
}

QWidget* PemmoSettingsSection::buildFolderRow()
{
    auto* row = new QWidget(this);
    auto* layout = column(row, 8);
    layout->addWidget(new RoleLabel(context_, QStringLiteral("Knowledge Folder"), DSFont::baseSemibold(),
        context_.roleColor(&ThemePalette::textPrimary), row));
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    folderLabel_ = new ElidedLabel(
        knowledgeFolderDisplayPath(), DSFont::smRegular(), context_.roleColor(&ThemePalette::textTertiary), row);
    folderLabel_->setElideMode(Qt::ElideMiddle);
    folderLabel_->setHelpWhenTruncated(true);
    QObject::connect(&context_, &DesignContext::appearanceChanged, folderLabel_, qOverload<>(&QWidget::update));
    line->addWidget(folderLabel_, 1);
    changeFolder_ = new KitButton(context_, QStringLiteral("Change\u2026"), KitButton::Look::Bordered, row);
    changeFolder_->setAccessibleName(QStringLiteral("Change knowledge folder"));
    line->addWidget(changeFolder_);
    layout->addLayout(line);
    QObject::connect(changeFolder_, &QPushButton::clicked, this, &PemmoSettingsSection::selectKnowledgeFolder);
    return row;
}

void PemmoSettingsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        appear();
}

void PemmoSettingsSection::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        editor_->document()->clearUndoRedoStacks();
    // Leaving writes a change still waiting, or one that failed before.
    if (!event->spontaneous() && !loadingInstructions_ && instructionsToStore() != savedInstructions_) {
        saveTimer_.stop();
        saveInstructions();
    }
}

void PemmoSettingsSection::appear()
{
    AISessionManager& manager = sources_.aiSessionManager;
    const QString stored = manager.messageStore().loadCustomInstructions();
    savedInstructions_ = stored;
    loadingInstructions_ = true;
    const QString shown = stored == AIMessageStore::defaultPersona() ? QString() : stored;
    if (editor_->toPlainText() != shown)
        editor_->setPlainText(shown);
    loadingInstructions_ = false;
    saveTimer_.stop();

    sources_.session.setPowerMode(powerMode());
    codexFound_ = EvalOpenAIClient::hasCodexAuth();
    keyStored_ = KeychainHelper::loadAIKey().has_value();
    showPemmoState();

    auto fetch = [](AISessionManager* manager) -> QCoro::Task<> {
        auto fetching = manager->anthropicClient().fetchAIConfig(10);
        co_await fetching;
    };
    [[maybe_unused]] auto started = fetch(&manager);
}

void PemmoSettingsSection::setPemmoEnabled(bool on)
{
    sources_.preferences.setValue(pemmoEnabledKey, on);
    // The running assistant starts or stops at once.
    sources_.session.setPemmoEnabled(on);
    showPemmoState();
}

void PemmoSettingsSection::setPowerMode(bool on)
{
    sources_.preferences.setValue(powerModeKey, on);
    sources_.session.setPowerMode(on);
    showPowerModeRows();
}

void PemmoSettingsSection::showPemmoState()
{
    const bool on = pemmoEnabled();
    pemmoSwitch_->setChecked(on);
    onBlock_->setVisible(on);
    offMessage_->setVisible(!on);
    showPowerModeRows();
}

void PemmoSettingsSection::showPowerModeRows()
{
    const bool on = powerMode() && pemmoEnabled();
    powerSwitch_->setChecked(powerMode());
    powerRows_->setVisible(on);
    if (on) {
        refreshKeyRow();
        refreshCodexRow();
        folderLabel_->setText(knowledgeFolderDisplayPath());
    }
    // The skills and connectors sections live only while they are shown.
    if (on && !skills_) {
        skills_ =
            new SkillsSettingsSection(context_, sources_.preferences, sources_.aiSessionManager, environment_, this);
        connectors_ = new ConnectorsSettingsSection(
            context_, sources_.aiSessionManager, sources_.db, sources_.toastManager, sources_.clock, this);
        powerColumn_->addWidget(skills_);
        powerColumn_->addWidget(connectors_);
    } else if (!on && skills_) {
        delete skills_.data();
        delete connectors_.data();
    }
}

bool PemmoSettingsSection::focusNextPrevChild(bool next)
{
    // Built after the window's other controls, they would come after its
    // last stop.
    followLayoutOrder(this);
    return QWidget::focusNextPrevChild(next);
}

QString PemmoSettingsSection::instructionsToStore() const
{
    const QString text = editor_->toPlainText();
    return text.trimmed().isEmpty() ? AIMessageStore::defaultPersona() : text;
}

void PemmoSettingsSection::instructionsEdited()
{
    saveTimer_.stop();
    if (loadingInstructions_ || instructionsToStore() == savedInstructions_)
        return;
    saveTimer_.start();
}

void PemmoSettingsSection::saveInstructions()
{
    const QString text = instructionsToStore();
    if (text == savedInstructions_)
        return;
    if (!sources_.aiSessionManager.messageStore().replaceCustomInstructions(text)) {
        // Not saved: the editor keeps the text and the next change or
        // leaving the section tries again.
        sources_.toastManager.show(saveFailedText);
        return;
    }
    savedInstructions_ = text;
}

void PemmoSettingsSection::refreshKeyRow()
{
    const QString typed = keyField_->text();
    keySave_->setText(typed.isEmpty() ? QStringLiteral("Save") : QStringLiteral("Update"));
    keySave_->setAccessibleName(keySave_->text() + QStringLiteral(" API key"));
    keySave_->setEnabled(!typed.trimmed().isEmpty());
    keyClear_->setVisible(keyStored_);
}

void PemmoSettingsSection::saveCustomAIKey()
{
    const QString key = keyField_->text().trimmed();
    if (key.isEmpty())
        return;
    try {
        KeychainHelper::saveAIKey(key);
    } catch (const KeychainError& error) {
        qCCritical(logSettingsAuth).noquote() << "Settings: failed to save AI key:" << error.what();
        keyStored_ = KeychainHelper::loadAIKey().has_value();
        refreshKeyRow();
        sources_.toastManager.show(QStringLiteral("Failed to save API key"));
        return;
    }
    keyStored_ = KeychainHelper::loadAIKey().has_value();
    keyField_->clear();
    refreshKeyRow();
    sources_.toastManager.show(QStringLiteral("API key saved"));
}

void PemmoSettingsSection::clearCustomAIKey()
{
    KeychainHelper::deleteAIKey();
    keyStored_ = KeychainHelper::loadAIKey().has_value();
    keyField_->clear();
    refreshKeyRow();
}

void PemmoSettingsSection::checkCodexAgain()
{
    codexFound_ = EvalOpenAIClient::hasCodexAuth();
    refreshCodexRow();
}

void PemmoSettingsSection::refreshCodexRow()
{
    const bool subscription = sources_.preferences.string(providerKey).value_or(QString()) == subscriptionProvider;
    const bool showSwitch = codexFound_ || subscription;
    codexFoundRow_->setVisible(showSwitch);
    codexMissingRow_->setVisible(!showSwitch);
    codexSwitch_->setChecked(subscription);
    if (codexFound_ && subscription) {
        codexStatus_->setText(QStringLiteral("Pemmo, the Morning Brief and the weekly review run on your subscription. "
                                             "Pick the model in Pemmo's message box."));
        codexStatus_->setColor(context_.roleColor(&ThemePalette::textTertiary));
    } else if (codexFound_) {
        codexStatus_->setText(
            QStringLiteral("Codex login found. Turn this on and Pemmo stops using an Anthropic key."));
        codexStatus_->setColor(context_.roleColor(&ThemePalette::textTertiary));
    } else {
        codexStatus_->setText(QStringLiteral(
            "Codex sign-in not found. Sign in to Codex again, or turn this off to go back to Claude."));
        codexStatus_->setColor(context_.roleColor(&ThemePalette::dangerText));
    }
}

QString PemmoSettingsSection::knowledgeFolderDisplayPath() const
{
    const QString home = QDir::homePath();
    QString path = sources_.preferences.string(knowledgeFolderKey).value_or(QString());
    if (path.isEmpty())
        path = home + QStringLiteral("/Documents/Wendril/Knowledge");
    else if (path.startsWith(QLatin1Char('~')))
        path = home + path.mid(1);
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    return path.replace(home, QStringLiteral("~"));
}

void PemmoSettingsSection::selectKnowledgeFolder()
{
    if (!environment_.chooseFolder)
        return;
    const QString chosen = environment_.chooseFolder(
        window(), QStringLiteral("Select a folder for Pemmo's knowledge files"), QStringLiteral("Select"));
    if (chosen.isEmpty())
        return;
    QString path = QDir::cleanPath(chosen);
    sources_.preferences.setValue(knowledgeFolderKey, path);
    folderLabel_->setText(knowledgeFolderDisplayPath());
}

}  // namespace wendril::settings
