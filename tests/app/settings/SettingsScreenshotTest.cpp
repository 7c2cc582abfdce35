#include "settings/SettingsView.h"

#include "settings/ConnectorsSettingsSection.h"
#include "settings/IntegrationsSettingsSection.h"
#include "window/SettingsSources.h"

#include "app/design/DesignFakes.h"
#include "app/state/AppStateFixture.h"
#include "assistant/AssistantRows.h"
#include "database/DatabaseManager.h"
#include "integrations/IntegrationManager.h"
#include "models/MCPConnector.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/AIToolExecutor.h"
#include "providers/MCPServerRegistry.h"
#include "sql/Database.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace wendril::test {
namespace {

// The settings window's General and Integrations sections on a real X
// server, light and dark (the run sets WENDRIL_SCREENSHOT_DIR); the pictures
// stay in the build folder for a person to look at.
class SettingsScreenshots : public AppStateFixture, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    void SetUp() override
    {
        makeRegistry = [] { return std::make_unique<MCPServerRegistry>(); };
        AppStateFixture::SetUp();
    }
    void TearDown() override
    {
        if (MCPServerRegistry* registry = state->aiSessionManager().toolExecutor().mcpRegistry)
            runTask(registry->disconnectAll());
        AppStateFixture::TearDown();
    }
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    QString suffix() const { return GetParam() == design::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"); }
};

QJsonObject session(const QString& id, const QString& provider, const QString& status, const QString& email = {})
{
    QJsonObject object{{"id", id}, {"provider", provider}, {"status", status}};
    if (!email.isEmpty())
        object.insert("integration_email", email);
    return object;
}

TEST_P(SettingsScreenshots, GeneralAndIntegrations)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    QJsonObject work = session("g1", "google_calendar", "connected", "ann@example.com");
    work.insert("integration_calendars",
        QJsonArray{QJsonObject{{"id", "w"}, {"summary", "Work"}, {"selected", true}, {"background_color", "#4285f4"}, {"primary", true}},
            QJsonObject{{"id", "h"}, {"summary", "Family"}, {"selected", false}, {"background_color", "33b679"}}});
    const QJsonArray sessions{session("t", "todoist", "connected"), session("l", "linear", "expired"), work,
        session("g2", "google_calendar", "expired", "ann.old@example.com")};
    backend.route("GET", "/api/v1/integrations/sessions", [sessions](const RecordedRequest&) {
        return FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"list", sessions}, {"has_more", false}}}});
    });
    design::test::Design design(true, GetParam());
    settings::SettingsEnvironment environment;
    environment.appVersion = QStringLiteral("0.1.0 (1)");
    settings::SettingsView view(window::settingsViewSources(*state), design.context, environment);
    view.resize(720, 680);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(processEventsUntil([&] { return state->integrationManager().sessions().size() == 4; }, 5000));
    QTest::qWait(200);
    QDir().mkpath(shotFolder());
    ASSERT_TRUE(view.grab().toImage().save(shotFolder() + QStringLiteral("/settings-general-%1.png").arg(suffix())));
    // The page's background behind the sections.
    const QImage general = view.grab().toImage();
    EXPECT_EQ(general.pixelColor(settings::SettingsSidebarView::width + 8, view.height() / 2).rgb(),
        design.context.color(design.context.palette().bgSecondary).rgb());

    view.scrollToSection(QStringLiteral("integrations"));
    QTest::qWait(300);
    ASSERT_TRUE(view.grab().toImage().save(shotFolder() + QStringLiteral("/settings-integrations-%1.png").arg(suffix())));
    // Ann's calendars open: "(primary)" after the title, the switches at the end.
    for (settings::GoogleCalendarAccountRow* row : view.findChildren<settings::GoogleCalendarAccountRow*>())
        if (row->accountName() == QStringLiteral("ann@example.com") && !row->isExpanded())
            QTest::mouseClick(row->expandButton(), Qt::LeftButton);
    QTest::qWait(300);
    ASSERT_TRUE(view.grab().toImage().save(shotFolder() + QStringLiteral("/settings-calendars-%1.png").arg(suffix())));

    view.scrollToSection(QStringLiteral("pillarsGoals"));
    QTest::qWait(300);
    ASSERT_TRUE(view.grab().toImage().save(shotFolder() + QStringLiteral("/settings-pillars-goals-%1.png").arg(suffix())));
    view.scrollToSection(QStringLiteral("account"));
    QTest::qWait(300);
    ASSERT_TRUE(view.grab().toImage().save(shotFolder() + QStringLiteral("/settings-account-%1.png").arg(suffix())));
}

TEST_P(SettingsScreenshots, PemmoInPowerModeWithAConnectorExpanded)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    preferences.setValue(QStringLiteral("settings.powerMode"), true);
    preferences.setValue(QStringLiteral("settings.lastSection"), QStringLiteral("pemmo"));
    MCPConnector notes;
    notes.id = QStringLiteral("notes-server");
    notes.name = QStringLiteral("Notes Server");
    notes.transport = MCPConnector::stdioTransport;
    notes.command = QStringLiteral(WENDRIL_NODE);
    notes.args = QString::fromUtf8(
        QJsonDocument(QJsonArray{QStringLiteral(WENDRIL_SETTINGS_FAKES "/three-tool-server.mjs")}).toJson(QJsonDocument::Compact));
    notes.enabled = true;
    notes.toolPermissions = QStringLiteral(R"({"fetch_page":"deny"})");
    notes.createdAt = clock.now();
    notes.updatedAt = clock.now();
    MCPConnector offline = notes;
    offline.id = QStringLiteral("offline");
    offline.name = QStringLiteral("Old Tracker");
    offline.enabled = false;
    state->db().dbWriter().write([&](Database& db) {
        AssistantRows::insertConnector(db, notes);
        AssistantRows::insertConnector(db, offline);
    });
    runTask(state->aiSessionManager().toolExecutor().mcpRegistry->connectSingle(notes));

    design::test::Design design(true, GetParam());
    settings::SettingsEnvironment environment;
    environment.appVersion = QStringLiteral("0.1.0 (1)");
    settings::SettingsView view(window::settingsViewSources(*state), design.context, environment);
    view.resize(720, 1500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    settings::ConnectorsSettingsSection* connectors = view.pemmoSection()->connectorsSection();
    ASSERT_TRUE(connectors);
    ASSERT_TRUE(processEventsUntil([&] { return connectors->connectedIds().size() == 1; }, 5000));
    connectors->toggleExpand(QStringLiteral("notes-server"));
    QTest::qWait(200);
    view.scrollToSection(QStringLiteral("pemmo"));
    QTest::qWait(300);
    QDir().mkpath(shotFolder());
    ASSERT_TRUE(view.grab().toImage().save(shotFolder() + QStringLiteral("/settings-pemmo-%1.png").arg(suffix())));
    view.page()->verticalScrollBar()->setValue(view.page()->verticalScrollBar()->maximum());
    QTest::mouseClick(connectors->customForm()->toggleButton(), Qt::LeftButton);
    QTest::keyClicks(connectors->customForm()->nameField(), QStringLiteral("Notes"));
    QTest::keyClicks(connectors->customForm()->commandField(), QStringLiteral("npx"));
    QTest::keyClicks(connectors->customForm()->argsField(), QStringLiteral("-y @acme/notes-mcp --port 3000"));
    QTest::qWait(300);
    view.page()->verticalScrollBar()->setValue(view.page()->verticalScrollBar()->maximum());
    QTest::qWait(100);
    ASSERT_TRUE(view.grab().toImage().save(shotFolder() + QStringLiteral("/settings-connectors-%1.png").arg(suffix())));
}

INSTANTIATE_TEST_SUITE_P(Appearances, SettingsScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

}  // namespace
}  // namespace wendril::test
