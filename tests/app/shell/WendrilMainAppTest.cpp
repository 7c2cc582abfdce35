#include "shell/WendrilMainApp.h"

#include "api/KeychainHelper.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"
#include "shell/QuitCoordinator.h"
#include "shell/ShellViews.h"
#include "window/InitialSyncView.h"
#include "window/LoginView.h"
#include "window/MainView.h"
#include "state/AppState.h"
#include "state/AuthManager.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

class WendrilMainAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeychainHelper::setStore(keychain);
        backend.serveEverything();
        backend.route("GET", "/api/v1/users/auth/user-1/tok-1",
            FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"id", "user-1"}}}})
                .withHeader("Authorization", "Bearer s-1"));
    }
    void TearDown() override
    {
        app.reset();
        KeychainHelper::setStore(nullptr);
    }

    void makeApp(const QString& databasePath)
    {
        WendrilMainApp::Options options{databasePath, backend.baseURL(), preferences, clock,
            [] { return Calendar(QTimeZone::utc()); }};
        options.terminate = [this] { ++terminations; };
        app = std::make_unique<WendrilMainApp>(std::move(options));
        app->show();
    }
    QWidget* currentPage() const
    {
        return qobject_cast<QStackedWidget*>(app->mainWindow().centralWidget())->currentWidget();
    }
    QString databasePath() const { return folder.filePath(QStringLiteral("wendril.sqlite3")); }

    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    MemoryPreferenceStore preferences;
    FixedClock clock{utc(2026, 3, 10, 9, 0, 0)};
    TemporaryFolder folder;
    FakeBackend backend;
    std::unique_ptr<WendrilMainApp> app;
    int terminations = 0;
};

TEST_F(WendrilMainAppTest, SignInOpensTheSessionAndSignOutDropsIt)
{
    makeApp(databasePath());
    EXPECT_TRUE(qobject_cast<LoginView*>(currentPage()));
    EXPECT_FALSE(app->appState());

    app->handleLink(QUrl(QStringLiteral("wendrilapp:///auth/user-1/tok-1")));
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr; }, 10000));
    EXPECT_TRUE(qobject_cast<MainView*>(currentPage()));
    EXPECT_EQ(app->quitCoordinator().appState(), app->appState());
    app->showSettings();
    EXPECT_TRUE(app->settingsWindow().isVisible());

    app->authManager().logout();
    EXPECT_FALSE(app->appState());
    EXPECT_FALSE(app->quitCoordinator().appState());
    EXPECT_TRUE(qobject_cast<LoginView*>(currentPage()));
    EXPECT_FALSE(app->settingsWindow().isVisible());
}

TEST_F(WendrilMainAppTest, AnUnopenableDatabaseShowsWhyAndTryAgainOpensIt)
{
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    const QString blocked = folder.filePath(QStringLiteral("data"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    makeApp(blocked + QStringLiteral("/wendril.sqlite3"));
    ASSERT_TRUE(processEventsUntil([&] { return !app->isStarting(); }, 10000));
    EXPECT_FALSE(app->appState());
    InitialSyncView& view = app->initialSyncView();
    EXPECT_EQ(currentPage(), &view);
    EXPECT_TRUE(view.messageLabel()->text().startsWith(QStringLiteral("Wendril couldn't open its database")));
    EXPECT_TRUE(view.tryAgainButton()->isVisibleTo(&app->mainWindow()));

    ASSERT_TRUE(QFile::remove(blocked));
    ASSERT_TRUE(QDir().mkpath(blocked));
    view.tryAgainButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr; }, 10000));
    EXPECT_TRUE(qobject_cast<MainView*>(currentPage()));
}

TEST_F(WendrilMainAppTest, IntegrationLinksRefreshSessionsAndNeverSignIn)
{
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    makeApp(databasePath());
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr && !app->isStarting(); }, 10000));
    backend.clearRequests();
    for (const char* link : {"wendrilapp:///integrations/refetch", "wendrilapp://integrations/refetch/more",
             "wendrilapp:///auth/user-1/tok-1"})
        app->handleLink(QUrl(QString::fromLatin1(link)));
    processEventsUntil([&] { return backend.count("GET", "/api/v1/integrations/sessions") == 2; });
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(backend.count("GET", "/api/v1/integrations/sessions"), 2);
    EXPECT_EQ(backend.count("GET", "/api/v1/users/auth/user-1/tok-1"), 0);
}

TEST_F(WendrilMainAppTest, ClosingTheMainWindowQuits)
{
    makeApp(databasePath());
    app->mainWindow().close();
    EXPECT_TRUE(app->mainWindow().isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return terminations == 1; }));
}

}  // namespace
}  // namespace wendril::test
