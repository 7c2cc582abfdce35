#include "settings/ConnectorsSettingsSection.h"
#include "settings/PemmoSettingsSection.h"
#include "settings/CustomConnectorForm.h"
#include "settings/SkillsSettingsSection.h"
#include "app/settings/FolderPanels.h"
#include "support/DelayBounds.h"
#include "window/SettingsSources.h"

#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"
#include "app/state/AppStateFixture.h"
#include "support/AccessibleTree.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "pemmo/AIMessageStore.h"
#include "pemmo/AISessionManager.h"
#include "sql/Database.h"
#include "state/SessionStatus.h"

#include <QAccessible>
#include <QLoggingCategory>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>

namespace wendril::test {
namespace {

using settings::PemmoSettingsSection;

// Every message logged while it lives, whatever its category.
class AllLogLines {
public:
    AllLogLines()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("wendril.*.debug=true"));
        lines_ = &collected_;
        previous_ = qInstallMessageHandler(&AllLogLines::handle);
    }
    ~AllLogLines()
    {
        qInstallMessageHandler(previous_);
        lines_ = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    const QStringList& lines() const { return collected_; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (lines_)
            lines_->append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
        if (previous_)
            previous_(type, context, message);
    }
    static inline QStringList* lines_ = nullptr;
    static inline QtMessageHandler previous_ = nullptr;
    QStringList collected_;
};

// The assistant's section over a published state, with a home folder of
// its own (the Codex login, the knowledge folder and the skill folders are
// found there) and the folder panel answered by the test.
class PemmoSettingsTest : public AppStateFixture {
protected:
    void SetUp() override
    {
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        AppStateFixture::SetUp();
        environment.chooseFolder = [this](QWidget*, const QString& message, const QString&) {
            folderMessages.append(message);
            return chosenFolder;
        };
    }
    void TearDown() override
    {
        section.reset();
        AppStateFixture::TearDown();
        qputenv("HOME", savedHome);
    }

    PemmoSettingsSection& open()
    {
        section = std::make_unique<PemmoSettingsSection>(design.context, window::pemmoSettingsSources(*state), environment);
        section->resize(560, 900);
        section->show();
        design::test::spin(20);
        return *section;
    }
    void close()
    {
        section->hide();
        section.reset();
    }
    void writeCodexLogin(const QByteArray& json)
    {
        QDir(home.path()).mkpath(QStringLiteral(".codex"));
        QFile file(home.filePath(QStringLiteral(".codex/auth.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    QString storedInstructions() { return state->aiSessionManager().messageStore().loadCustomInstructions(); }
    // Refuses every new custom-instructions row until dropped.
    void refuseInstructionWrites(bool refuse)
    {
        state->db().dbWriter().write([refuse](Database& db) {
            db.execute(refuse ? QStringLiteral("CREATE TRIGGER refuse_memory BEFORE INSERT ON ai_memory "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              : QStringLiteral("DROP TRIGGER refuse_memory"));
        });
    }

    QTemporaryDir home;
    QByteArray savedHome;
    design::test::Design design{true};
    settings::SettingsEnvironment environment;
    QString chosenFolder;
    QStringList folderMessages;
    std::unique_ptr<PemmoSettingsSection> section;
};

TEST_F(PemmoSettingsTest, SwitchingTheAssistantOffLeavesOnlyTheMessageAndReachesTheRunningApp)
{
    open();
    EXPECT_TRUE(section->pemmoSwitch()->isChecked());
    EXPECT_EQ(section->pemmoSwitch()->accessibleName(), "Pemmo assistant");
    EXPECT_TRUE(section->instructionsEditor()->isVisible());
    EXPECT_FALSE(section->offMessage()->isVisible());

    QTest::mouseClick(section->pemmoSwitch(), Qt::LeftButton);
    EXPECT_EQ(preferences.boolean(PemmoSettingsSection::pemmoEnabledKey), false);
    EXPECT_FALSE(state->session().isPemmoEnabled());
    EXPECT_TRUE(section->offMessage()->isVisible());
    EXPECT_EQ(section->offMessage()->text(), "Pemmo is off. Turn it on for the morning brief and planning help.");
    EXPECT_FALSE(section->instructionsEditor()->isVisible());
    EXPECT_FALSE(section->powerModeSwitch()->isVisible());

    QTest::mouseClick(section->pemmoSwitch(), Qt::LeftButton);
    EXPECT_TRUE(state->session().isPemmoEnabled());
    EXPECT_TRUE(section->instructionsEditor()->isVisible());
    EXPECT_FALSE(section->offMessage()->isVisible());
}

TEST_F(PemmoSettingsTest, InstructionsAreSavedOneSecondAfterTheLastChangeAndShownAgainOnReopening)
{
    open();
    // Nothing stored yet: the default persona is seeded and the editor is empty.
    EXPECT_EQ(section->instructionsEditor()->toPlainText(), "");
    EXPECT_EQ(section->savedInstructions(), AIMessageStore::defaultPersona());
    EXPECT_EQ(section->instructionsEditor()->accessibleName(), "Custom instructions");

    section->instructionsEditor()->setFocus();
    QTest::keyClicks(section->instructionsEditor(), QStringLiteral("Be brief. "));
    design::test::spin(300);
    EXPECT_EQ(storedInstructions(), AIMessageStore::defaultPersona()) << "nothing is written while typing goes on";
    ASSERT_TRUE(processEventsUntil([&] { return storedInstructions() == "Be brief. "; }, 10000));
    EXPECT_EQ(section->savedInstructions(), "Be brief. ") << "stored untrimmed";

    close();
    open();
    EXPECT_EQ(section->instructionsEditor()->toPlainText(), "Be brief. ");

    // Emptying the editor stores the default persona again.
    section->instructionsEditor()->clear();
    ASSERT_TRUE(processEventsUntil([&] { return storedInstructions() == AIMessageStore::defaultPersona(); }, 10000));
    EXPECT_EQ(section->instructionsEditor()->toPlainText(), "");
}

TEST_F(PemmoSettingsTest, InstructionsAreSavedOneSecondAfterTheLastKeyNoSoonerNoLater)
{
    open();
    section->instructionsEditor()->setFocus();
    QTest::keyClicks(section->instructionsEditor(), QStringLiteral("Plan mornings"));
    const DelayWindow save = happensAfterAbout(1000, [&] { return storedInstructions() == "Plan mornings"; });
    EXPECT_FALSE(save.byEarly) << "saved before the second ran out";
    EXPECT_TRUE(save.byLate) << "not saved when the second ran out";
}

TEST_F(PemmoSettingsTest, ARefusedSaveKeepsTheTextAndTheOldValueAndLeavingRetries)
{
    open();
    refuseInstructionWrites(true);
    section->instructionsEditor()->setPlainText(QStringLiteral("Never after 9 pm"));
    ASSERT_TRUE(processEventsUntil([&] { return toasts().contains("Failed to save custom instructions"); }, 10000));
    EXPECT_EQ(section->instructionsEditor()->toPlainText(), "Never after 9 pm");
    EXPECT_EQ(section->savedInstructions(), AIMessageStore::defaultPersona()) << "not shown as saved";

    // Once the store takes writes again, leaving the section saves the text.
    refuseInstructionWrites(false);
    section->hide();
    EXPECT_EQ(storedInstructions(), "Never after 9 pm");
    EXPECT_EQ(section->savedInstructions(), "Never after 9 pm");
}

// Toggled through its accessible action, as a screen reader toggles it, the
// switch turns Power Mode on as a click does: stored, and its rows shown.
TEST_F(PemmoSettingsTest, PowerModeToggledByItsAccessibleActionIsStoredAndShowsItsRows)
{
    open();
    QAccessibleInterface* power = wendril::test::accessible(section->powerModeSwitch());
    ASSERT_TRUE(power && power->actionInterface());
    EXPECT_EQ(power->text(QAccessible::Name), "Power Mode");
    EXPECT_FALSE(power->state().checked);
    ASSERT_TRUE(power->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    power->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(power->state().checked);
    EXPECT_EQ(preferences.boolean(PemmoSettingsSection::powerModeKey), true);
    EXPECT_TRUE(state->session().isPowerMode());
    EXPECT_TRUE(section->powerModeRows()->isVisible());
}

TEST_F(PemmoSettingsTest, PowerModeShowsItsRowsAndTheOwnKeyGoesToTheKeychainOnly)
{
    open();
    EXPECT_FALSE(section->powerModeRows()->isVisible());
    EXPECT_EQ(section->skillsSection(), nullptr);
    QTest::mouseClick(section->powerModeSwitch(), Qt::LeftButton);
    EXPECT_EQ(preferences.boolean(PemmoSettingsSection::powerModeKey), true);
    EXPECT_TRUE(state->session().isPowerMode());
    ASSERT_TRUE(section->powerModeRows()->isVisible());
    ASSERT_NE(section->skillsSection(), nullptr);
    ASSERT_NE(section->connectorsSection(), nullptr);

    QLineEdit* field = section->apiKeyField();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(section->apiKeySaveButton()->text(), "Save");
    EXPECT_FALSE(section->apiKeySaveButton()->isEnabled());
    EXPECT_FALSE(section->apiKeyClearButton()->isVisible());
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_EQ(section->apiKeySaveButton()->text(), "Update");
    EXPECT_EQ(accessible(section->apiKeySaveButton())->text(QAccessible::Name), "Update API key");
    EXPECT_FALSE(section->apiKeySaveButton()->isEnabled());
    QTest::keyClicks(field, QStringLiteral("sk-ant-own-key "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(KeychainHelper::loadAIKey()) << "Return stores nothing";
    QTest::mouseClick(section->apiKeySaveButton(), Qt::LeftButton);
    EXPECT_EQ(KeychainHelper::loadAIKey(), "sk-ant-own-key");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(toasts().value(0), "API key saved");
    EXPECT_TRUE(section->apiKeyClearButton()->isVisible());

    // A locked keychain: the text stays for another try.
    keychain->refuseSaves(-25308);
    QTest::keyClicks(field, QStringLiteral("sk-ant-second"));
    QTest::mouseClick(section->apiKeySaveButton(), Qt::LeftButton);
    EXPECT_EQ(toasts().value(0), "Failed to save API key");
    EXPECT_EQ(field->text(), "sk-ant-second");
    EXPECT_EQ(KeychainHelper::loadAIKey(), "sk-ant-own-key");
    keychain->refuseSaves(std::nullopt);

    QTest::mouseClick(section->apiKeyClearButton(), Qt::LeftButton);
    EXPECT_FALSE(KeychainHelper::loadAIKey());
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(section->apiKeyClearButton()->isVisible());

    // Power Mode off hides the rows and drops the two sections; nothing else changes.
    QTest::mouseClick(section->powerModeSwitch(), Qt::LeftButton);
    EXPECT_FALSE(state->session().isPowerMode());
    EXPECT_FALSE(section->powerModeRows()->isVisible());
    EXPECT_EQ(section->skillsSection(), nullptr);
    EXPECT_EQ(section->connectorsSection(), nullptr);
}

TEST_F(PemmoSettingsTest, SecretsReachNoPreferenceDatabaseFileOrLogLine)
{
    AllLogLines logs;
    preferences.setValue(PemmoSettingsSection::powerModeKey, true);
    open();
    const QString key = QStringLiteral("sk-ant-TOPSECRET-0001");
    const QString secret = QStringLiteral("connector-secret-0002");
    section->apiKeyField()->setText(key);
    QTest::mouseClick(section->apiKeySaveButton(), Qt::LeftButton);

    settings::ConnectorsSettingsSection* connectors = section->connectorsSection();
    ASSERT_NE(connectors, nullptr);
    QTest::mouseClick(connectors->customForm()->toggleButton(), Qt::LeftButton);
    QTest::keyClicks(connectors->customForm()->nameField(), QStringLiteral("Vault"));
    QTest::keyClicks(connectors->customForm()->commandField(), QStringLiteral("/nonexistent/vault-server"));
    QTest::keyClicks(connectors->customForm()->envList()->rows().at(0).key, QStringLiteral("VAULT_TOKEN"));
    QTest::keyClicks(connectors->customForm()->envList()->rows().at(0).value, secret);
    EXPECT_EQ(connectors->customForm()->envList()->rows().at(0).value->echoMode(), QLineEdit::Password);
    QTest::mouseClick(connectors->customForm()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return connectors->connectors().size() == 1; }, 5000));
    const QString id = connectors->connectors().front().id;
    EXPECT_EQ(keychain->loadValue("mcp_env_" + id + "_VAULT_TOKEN"), secret);
    design::test::spin(200);

    for (const QString& name : {QStringLiteral("settings.skillSources"), PemmoSettingsSection::powerModeKey}) {
        const QString value = preferences.value(name).toString();
        EXPECT_FALSE(value.contains(key) || value.contains(secret)) << name.toStdString();
    }
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        QFile file(databasePath() + suffix);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(key.toUtf8())) << suffix.toStdString();
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << suffix.toStdString();
    }
    for (const QString& line : logs.lines()) {
        EXPECT_FALSE(line.contains(key)) << line.toStdString();
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

TEST_F(PemmoSettingsTest, TheCodexRowFollowsTheLoginFileAndTheSubscriptionSwitch)
{
    preferences.setValue(PemmoSettingsSection::powerModeKey, true);
    open();
    EXPECT_FALSE(section->codexFound());
    EXPECT_TRUE(section->codexNotConnected()->isVisible());
    EXPECT_TRUE(section->checkAgainButton()->isVisible());
    EXPECT_FALSE(section->codexSwitch()->isVisible());
    // Without a login it says what to do, and its button is read by name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(section->codexNotConnected())->text(QAccessible::Name),
        "Not connected. Sign in to Codex with your ChatGPT account, then check again.");
    EXPECT_EQ(section->codexNotConnected()->color(), design.context.color(design.context.palette().textTertiary));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(section->checkAgainButton())->text(QAccessible::Name), "Check again");

    writeCodexLogin(R"({"tokens": {"access_token": "codex-token-xyz", "account_id": "acct"}})");
    QTest::mouseClick(section->checkAgainButton(), Qt::LeftButton);
    EXPECT_TRUE(section->codexFound());
    ASSERT_TRUE(section->codexSwitch()->isVisible());
    EXPECT_FALSE(section->codexSwitch()->isChecked());
    EXPECT_EQ(section->codexStatus()->text(), "Codex login found. Turn this on and Pemmo stops using an Anthropic key.");
    EXPECT_EQ(section->codexSwitch()->accessibleName(), "Use my ChatGPT subscription for Pemmo");

    QTest::mouseClick(section->codexSwitch(), Qt::LeftButton);
    EXPECT_EQ(preferences.string(PemmoSettingsSection::providerKey), "openai");
    EXPECT_TRUE(section->codexStatus()->text().startsWith("Pemmo, the Morning Brief and the weekly review run on your subscription."));

    // The login gone while "openai" is chosen: the switch stays, in the danger colour.
    QFile::remove(home.filePath(QStringLiteral(".codex/auth.json")));
    close();
    open();
    EXPECT_TRUE(section->codexSwitch()->isChecked());
    EXPECT_EQ(section->codexStatus()->text(),
        "Codex sign-in not found. Sign in to Codex again, or turn this off to go back to Claude.");
    EXPECT_EQ(section->codexStatus()->color(), design.context.color(design.context.palette().dangerText));
    QTest::mouseClick(section->codexSwitch(), Qt::LeftButton);
    EXPECT_EQ(preferences.string(PemmoSettingsSection::providerKey), "");
    EXPECT_TRUE(section->codexNotConnected()->isVisible());

    // A login file without a token counts as none.
    writeCodexLogin(R"({"tokens": {"access_token": ""}})");
    QTest::mouseClick(section->checkAgainButton(), Qt::LeftButton);
    EXPECT_FALSE(section->codexFound());
}

// The own key's field keeps 8 above and below its line, as at its sides;
// the custom connector's Test button writes in the quieter textSecondary.
TEST_F(PemmoSettingsTest, TheKeyFieldIsInsetEightAndTheTestButtonWritesQuietly)
{
    preferences.setValue(PemmoSettingsSection::powerModeKey, true);
    open();
    QLineEdit* field = section->apiKeyField();
    ASSERT_TRUE(field->isVisible());
    const int line = int(std::ceil(QFontMetricsF(field->font()).height()));
    EXPECT_GE(field->height(), line + 8 + 8) << "a line of " << line << " in " << field->height();

    settings::ConnectorsSettingsSection* connectors = section->connectorsSection();
    ASSERT_NE(connectors, nullptr);
    QTest::mouseClick(connectors->customForm()->toggleButton(), Qt::LeftButton);
    QTest::keyClicks(connectors->customForm()->nameField(), QStringLiteral("Vault"));
    QTest::keyClicks(connectors->customForm()->commandField(), QStringLiteral("/nonexistent/vault-server"));
    QPushButton* test = connectors->customForm()->testButton();
    ASSERT_TRUE(processEventsUntil([&] { return test->isVisible() && test->isEnabled(); }));
    for (design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        design.context.setScheme(scheme);
        const ThemePalette& palette = design.context.palette();
        const QImage drawn = test->grab().toImage();
        EXPECT_EQ(drawnIn(drawn, drawn.rect().adjusted(4, 4, -4, -4),
                      {design.context.color(palette.textSecondary), design.context.color(palette.textPrimary)}),
            0)
            << "0 textSecondary, 1 textPrimary";
    }
}

TEST_F(PemmoSettingsTest, TheKnowledgeFolderPanelConfirmsWithSelect)
{
    preferences.setValue(PemmoSettingsSection::powerModeKey, true);
    environment.chooseFolder = settings::SettingsEnvironment::standard().chooseFolder;
    open();
    EXPECT_EQ(folderPanelConfirm([&] { QTest::mouseClick(section->changeFolderButton(), Qt::LeftButton); }), "Select");
    EXPECT_EQ(section->knowledgeFolderLabel()->text(), "~/Documents/Wendril/Knowledge");
}

TEST_F(PemmoSettingsTest, TheKnowledgeFolderIsShownUnderTheHomeFolderAndChosenThroughThePanel)
{
    preferences.setValue(PemmoSettingsSection::powerModeKey, true);
    open();
    EXPECT_EQ(section->knowledgeFolderLabel()->text(), "~/Documents/Wendril/Knowledge");
    EXPECT_EQ(section->changeFolderButton()->text(), QStringLiteral("Change\u2026"));

    chosenFolder = home.filePath(QStringLiteral("Notes/Pemmo"));
    QTest::mouseClick(section->changeFolderButton(), Qt::LeftButton);
    EXPECT_EQ(folderMessages.value(0), "Select a folder for Pemmo's knowledge files");
    EXPECT_EQ(preferences.string(PemmoSettingsSection::knowledgeFolderKey), chosenFolder) << "stored absolute";
    EXPECT_EQ(section->knowledgeFolderLabel()->text(), "~/Notes/Pemmo");
    EXPECT_EQ(state->aiSessionManager().toolExecutor().knowledgeFolder(), chosenFolder);

    chosenFolder.clear();
    QTest::mouseClick(section->changeFolderButton(), Qt::LeftButton);
    EXPECT_EQ(section->knowledgeFolderLabel()->text(), "~/Notes/Pemmo") << "a cancelled panel changes nothing";

    preferences.setValue(PemmoSettingsSection::knowledgeFolderKey, QStringLiteral("/srv/shared/knowledge"));
    EXPECT_EQ(section->knowledgeFolderDisplayPath(), "/srv/shared/knowledge");
    preferences.setValue(PemmoSettingsSection::knowledgeFolderKey, QStringLiteral("~/K"));
    EXPECT_EQ(section->knowledgeFolderDisplayPath(), "~/K");
}

// Power Mode turned on with Space: Tab goes through the skills and the
// connectors where they are drawn, before whatever the window shows after
// the section (here a "Website" button), not after it.
TEST_F(PemmoSettingsTest, PowerModesBlocksTakeTabWhereTheyAreDrawn)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* shown = new PemmoSettingsSection(design.context, window::pemmoSettingsSources(*state), environment, &host);
    column->addWidget(shown);
    auto* website = new QPushButton(QStringLiteral("Website"), &host);
    website->setFocusPolicy(Qt::TabFocus);
    column->addWidget(website);
    host.resize(560, 1400);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    shown->powerModeSwitch()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(host.windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->skillsSection() && shown->connectorsSection(); }, 2000));
    design::test::spin(20);
    QList<QWidget*> blocks;
    for (QWidget* inside : host.findChildren<QWidget*>())
        if ((inside->focusPolicy() & Qt::TabFocus) && inside->isVisibleTo(&host) && inside->isEnabled()
            && (shown->skillsSection()->isAncestorOf(inside) || shown->connectorsSection()->isAncestorOf(inside)))
            blocks << inside;
    ASSERT_FALSE(blocks.isEmpty());
    QList<QWidget*> visited;
    for (int step = 0; step < 200 && QApplication::focusWidget() != website; ++step) {
        QTest::keyClick(host.windowHandle(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    ASSERT_EQ(QApplication::focusWidget(), website) << "Tab never reached the button after the section";
    for (QWidget* block : blocks)
        EXPECT_TRUE(visited.contains(block)) << block->metaObject()->className() << " "
                                             << block->accessibleName().toStdString()
                                             << " comes after the window's last stop";
}

}  // namespace
}  // namespace wendril::test
