#include "shell/WendrilMainApp.h"

#include "api/KeychainHelper.h"
#include "chat/InputArea.h"
#include "chrome/Banners.h"
#include "daypage/DayHeaderView.h"
#include "daypage/DayToolbarView.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "detail/DetailPanelView.h"
#include "detail/DetailTitleField.h"
#include "design/DesignContext.h"
#include "design/DesignPlatform.h"
#include "goalviews/GoalReviewSheet.h"
#include "goalviews/GoalRowView.h"
#include "goalviews/GoalsPanelView.h"
#include "coding/Records.h"
#include "sql/Database.h"
#include "models/ThingsWriteBack.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"
#include "shell/QuitCoordinator.h"
#include "settings/AccountSettingsSection.h"
#include "settings/IntegrationCardView.h"
#include "settings/IntegrationsSettingsSection.h"
#include "feedback/FeedbackSheet.h"
#include "settings/GeneralSection.h"
#include "settings/PemmoSettingsSection.h"
#include "settings/SettingsView.h"
#include "lists/InboxView.h"
#include "lists/LazyTaskList.h"
#include "rows/TaskRowView.h"
#include "rows/TodayTaskRow.h"
#include "state/InboxSortSession.h"
#include "sidebar/ToolbarView.h"
#include "sidebar/SidebarView.h"
#include "window/MainContentRouter.h"
#include "window/InitialSyncView.h"
#include "window/LoginView.h"
#include "window/MainView.h"
#include "window/PanelCard.h"
#include "state/AppState.h"
#include "stores/PastItsDayStore.h"
#include "stores/TaskStore.h"
#include "state/AuthManager.h"
#include "state/Startup.h"
#include "support/DelayBounds.h"
#include "support/FakeBackend.h"
#include "support/SpoiledFiles.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include "services/WhatsNewStore.h"
#include "viewlogic/WhatsNew.h"
#include "database/DatabaseManager.h"
#include "integrations/IntegrationManager.h"
#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "pemmo/AISessionManager.h"
#include "planning/PastItsDay.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/Keychain.h"
#include "state/MenuCommands.h"
#include "state/Reviews.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/ToastManager.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QMenuBar>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QHash>
#include <QWindow>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

#include <dlfcn.h>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace wendril::test {
namespace {

// The browser an integration's sign-in opens, for http and https addresses
// while it lives: the pages asked for.
class CapturedBrowser : public QObject {
    Q_OBJECT

public:
    CapturedBrowser()
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~CapturedBrowser() override
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// A keychain that answers only once opened (or after a while), as the
// system's does while it asks the user for a new keyring's password.
class GatedKeychain final : public KeychainStore {
public:
    explicit GatedKeychain(std::shared_ptr<KeychainStore> inner) : inner_(std::move(inner)) {}
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void saveValue(const QString& value, const QString& account) override
    {
        wait();
        inner_->saveValue(value, account);
    }
    std::optional<QString> loadValue(const QString& account) const override
    {
        wait();
        return inner_->loadValue(account);
    }
    void deleteValue(const QString& account) override
    {
        wait();
        inner_->deleteValue(account);
    }

private:
    void wait() const
    {
        std::unique_lock lock(mutex_);
        opened_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; });
    }
    std::shared_ptr<KeychainStore> inner_;
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    bool open_ = false;
};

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

    // Builds the program and, unless told not to, shows its window at once,
    // as the program's start does.
    void makeApp(const QString& databasePath, bool showNow = true)
    {
        WendrilMainApp::Options options{databasePath, backend.baseURL(), preferences, clock,
            [] { return Calendar(QTimeZone::utc()); }};
        options.terminate = [this] { ++terminations; };
        options.seedMode = seedMode;
        options.whatsNewPath = whatsNewPath;
        options.makeUpdateFramework = makeUpdateFramework;
        options.isNetworkUsable = isNetworkUsable;
        options.modelCatalog.codexOrigin = backend.baseURL();
        options.modelBaseURL = backend.baseURL();
        app = std::make_unique<WendrilMainApp>(std::move(options));
        if (showNow)
            app->show();
    }
    // A signed-in session over the sample data (no sync), its window in front.
    bool openSampleSession()
    {
        seedMode = true;
        KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
        makeApp(databasePath());
        if (!processEventsUntil([&] { return app->appState() != nullptr && !app->isStarting(); }, 10000))
            return false;
        app->mainWindow().activateWindow();
        return QTest::qWaitForWindowActive(&app->mainWindow());
    }
    QWidget* currentPage() const
    {
        return qobject_cast<QStackedWidget*>(app->mainWindow().centralWidget())->currentWidget();
    }
    QString databasePath() const { return folder.filePath(QStringLiteral("wendril.sqlite3")); }
    // A key as the display delivers it: to the window with the keyboard (an
    // open list's own while it is open).
    static void pressOnTheDisplay(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* popup = QApplication::activePopupWidget();
        QWindow* to = popup ? popup->windowHandle() : QGuiApplication::focusWindow();
        ASSERT_TRUE(to) << "the keyboard is nowhere";
        QTest::keyClick(to, key, modifiers);
    }
    // A click as a hand's pointer makes it on an X display: the server moves
    // its pointer to `at` in `widget` and presses and lets go of its first
    // button (the XTest extension), so the window manager and the toolkit
    // see all they see of a real click. False where the display offers no
    // way to (the libraries missing).
    static bool clickOnTheDisplay(QWidget* widget, QPoint at)
    {
        using Opener = void* (*)(const char*);
        using Motion = int (*)(void*, int, int, int, unsigned long);
        using Button = int (*)(void*, unsigned int, int, unsigned long);
        using Simple = int (*)(void*);
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst)
            return false;
        auto open = reinterpret_cast<Opener>(dlsym(x11, "XOpenDisplay"));
        auto flush = reinterpret_cast<Simple>(dlsym(x11, "XFlush"));
        auto close = reinterpret_cast<Simple>(dlsym(x11, "XCloseDisplay"));
        auto move = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
        auto press = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
        void* display = open && flush && close && move && press ? open(nullptr) : nullptr;
        if (!display)
            return false;
        const QPoint global = widget->mapToGlobal(at);
        move(display, -1, global.x(), global.y(), 0);
        flush(display);
        // The pointer's arrival is the toolkit's before the press.
        processEventsUntil([&] { return widget->underMouse(); }, 2000);
        press(display, 1, 1, 0);
        press(display, 1, 0, 0);
        flush(display);
        close(display);
        return true;
    }
    // A key as the widget with the keyboard gets it, else the window in front.
    static void pressOnTheFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_TRUE(to) << "no window has the keyboard";
        QTest::keyClick(to, key, modifiers);
    }
    // What has the keyboard, for a failure's message.
    static std::string focusName()
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? (QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->accessibleName()).toStdString()
                     : std::string("nothing");
    }
    bool taskExists(const QString& id) const
    {
        return app->appState()->db().dbWriter().read(
            [&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id).has_value(); });
    }

    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    MemoryPreferenceStore preferences;
    FixedClock clock{utc(2026, 3, 10, 9, 0, 0)};
    TemporaryFolder folder;
    FakeBackend backend;
    std::unique_ptr<WendrilMainApp> app;
    int terminations = 0;
    bool seedMode = false;
    QString whatsNewPath;
    std::function<std::unique_ptr<UpdateFramework>()> makeUpdateFramework;
    std::function<bool()> isNetworkUsable = [] { return true; };
};

// A keychain that answers before the window shows: the session is opened
// and its window built while still hidden, and the window's first show
// shows it whole, with the page and the sidebar the user left, each page a
// click away, the keyboard in it.
TEST_F(WendrilMainAppTest, AWindowThatAlreadyHoldsItsSessionShowsWholeTheFirstTime)
{
    struct Case {
        const char* name;
        const char* selection;  // stored; empty: none
        bool sidebarVisible;
    };
    const Case cases[] = {
        {"as a first launch leaves it", "", true},
        {"the Planner", "planner", true},
        {"the Inbox without the sidebar", "inbox", false},
    };
    seedMode = true;
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();
        if (*c.selection)
            preferences.setValue(QStringLiteral("sidebar.selection"), QString::fromUtf8(c.selection));
        else
            preferences.remove(QStringLiteral("sidebar.selection"));
        preferences.setValue(QStringLiteral("sidebar.visible"), c.sidebarVisible);
        makeApp(databasePath(), /*showNow=*/false);
        ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr && !app->isStarting(); }, 10000));
        auto* view = qobject_cast<MainView*>(currentPage());
        ASSERT_TRUE(view) << "the session's window is built before it shows";
        ASSERT_FALSE(app->mainWindow().isVisible());
        app->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
        EXPECT_EQ(currentPage(), view);
        EXPECT_TRUE(view->isVisible());
        ASSERT_TRUE(view->router() && view->router()->page());
        EXPECT_TRUE(view->router()->page()->isVisible());
        AppState& state = *app->appState();
        if (*c.selection) {
            EXPECT_EQ(state.sidebar().sidebarSelection().rawValue(), QString::fromUtf8(c.selection));
        }
        EXPECT_EQ(state.sidebar().isSidebarVisible(), c.sidebarVisible);
        EXPECT_TRUE(processEventsUntil([&] { return bool(view->sidebarView()) == c.sidebarVisible; }));
        if (c.sidebarVisible) {
            EXPECT_TRUE(view->sidebarView()->isVisible());
        }
        EXPECT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == &app->mainWindow(); }));
        // Every page shows in the window shown that way.
        for (const SidebarPage page : {SidebarPage::Inbox, SidebarPage::Planner, SidebarPage::All, SidebarPage::Upcoming,
                 SidebarPage::Logbook, SidebarPage::Today}) {
            state.sidebar().selectSidebarItem(SidebarSelection(page));
            EXPECT_TRUE(processEventsUntil([&] { return view->router()->page() && view->router()->page()->isVisible(); }))
                << int(page);
        }
    }
}

TEST_F(WendrilMainAppTest, SignInOpensTheSessionAndSignOutDropsIt)
{
    makeApp(databasePath());
    ASSERT_TRUE(processEventsUntil([&] { return !app->isOpeningKeychain(); }));
    EXPECT_TRUE(qobject_cast<LoginView*>(currentPage()));
    EXPECT_FALSE(app->appState());
    // The two windows as they first open: titled "Wendril", 1280 by 800, and
    // "Settings", 560 by 680.
    EXPECT_EQ(app->mainWindow().windowTitle(), "Wendril");
    EXPECT_EQ(app->mainWindow().size(), QSize(1280, 800));
    EXPECT_EQ(app->settingsWindow().windowTitle(), "Settings");
    EXPECT_EQ(app->settingsWindow().size(), QSize(560, 680));
    // Signed out there is no session for the settings window to show.
    app->showSettings();
    EXPECT_FALSE(app->settingsWindow().isVisible()) << "settings before a session";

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

// The program's preferences back the Things write-back contract from its
// start: the version stored there is in force, the bridge's record of a sync
// reply's number lands there (where wendril-mcp reads it), and nothing of
// the program stays in the contract after it ends.
// The development run with the sample data has no backend: with the
// recording server behind both the backend's and the model's address, it
// receives nothing while Settings, every integration card, feedback, the
// log-out and the sign-in after it are used as a person uses them, and each
// of them says at once that it needs the backend.
TEST_F(WendrilMainAppTest, ASampleDataRunSendsNothingAnywhereAndEachFeatureSaysItNeedsTheBackend)
{
    CapturedBrowser browser;
    ASSERT_TRUE(openSampleSession());
    const auto sent = [&] {
        QStringList lines;
        for (const RecordedRequest& request : backend.requests())
            lines << QString::fromLatin1(request.method + ' ' + request.path);
        return lines.join(QStringLiteral(", ")).toStdString();
    };
    // Two edited tasks wait unsent, as they do after any edit of this run.
    app->appState()->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("UPDATE task SET is_dirty = 1 WHERE rowid IN (SELECT rowid FROM task LIMIT 2)"));
    });

    pressOnTheDisplay(Qt::Key_Comma, Qt::ControlModifier);
    QWidget& settingsWindow = app->settingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settingsWindow));
    auto* page = settingsWindow.findChild<settings::SettingsView*>();
    ASSERT_TRUE(page);
    for (const char* section : {"general", "pillarsGoals", "integrations", "pemmo", "account"}) {
        QTest::mouseClick(page->sidebar()->row(QString::fromLatin1(section)), Qt::LeftButton);
        ASSERT_EQ(page->selectedSection(), QString::fromLatin1(section));
        QCoreApplication::processEvents();
    }

    // Every card: those that can connect say why they cannot, in a line that
    // fits (the whole sentence above the cards and in the line's help), and
    // no page opens.
    const QString integrations = "Integrations need the Wendril backend, which this development run doesn't have.";
    QTest::mouseClick(page->sidebar()->row(QStringLiteral("integrations")), Qt::LeftButton);
    for (const settings::IntegrationCardInfo& info : settings::integrationCards()) {
        SCOPED_TRACE(info.provider.toStdString());
        settings::IntegrationCardView* card = page->integrationsSection()->card(info.provider);
        ASSERT_TRUE(card);
        QTest::mouseClick(card->cardButton(), Qt::LeftButton);
        if (!card->cardButton()->isEnabled())
            continue;
        ASSERT_TRUE(processEventsUntil([&] { return card->slotLine()->toolTip() == integrations; }, 10000))
            << card->slotText().toStdString();
        EXPECT_TRUE(card->slotText().contains(QStringLiteral("backend"))) << card->slotText().toStdString();
        EXPECT_FALSE(card->slotLine()->isTruncated()) << card->slotLine()->shownLines().join(" / ").toStdString();
        EXPECT_FALSE(card->isLoading());
    }
    EXPECT_TRUE(browser.opened.isEmpty()) << browser.opened.value(0).toString().toStdString();

    // Feedback says so, and the text stays where it was typed.
    QTest::mouseClick(page->sidebar()->row(QStringLiteral("account")), Qt::LeftButton);
    QTest::mouseClick(page->aboutSection()->feedbackRow(), Qt::LeftButton);
    feedback::FeedbackSheet* sheet = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (sheet = page->aboutSection()->feedbackSheet()) && sheet->isVisible(); }));
    QTest::keyClicks(sheet->editor(), QStringLiteral("The week view is lovely"));
    QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !sheet->isSending() && sheet->errorLine()->isVisible(); }, 10000));
    EXPECT_EQ(sheet->errorLine()->text(), "Feedback needs the Wendril backend, which this development run doesn't have.");
    EXPECT_EQ(sheet->editor()->toPlainText(), "The week view is lovely");
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !page->aboutSection()->feedbackSheet() || !sheet->isVisible(); }));

    // The log-out question promises no sending this run cannot do.
    QTest::mouseClick(page->accountSection()->logOutButton(), Qt::LeftButton);
    QMessageBox* question = page->accountSection()->logoutDialog();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->informativeText(), "You have 2 unsynced changes. They stay on this computer; this development run has no "
                                "backend to send them to. Log out anyway?");
    EXPECT_FALSE(question->informativeText().contains("are sent when you log in"));
    QAbstractButton* logOut = nullptr;
    for (QAbstractButton* button : question->buttons())
        if (button->text() == "Log Out Anyway")
            logOut = button;
    ASSERT_TRUE(logOut);
    QTest::mouseClick(logOut, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() == nullptr; }, 10000));

    // The sign-in screen says so at once, and blames no address.
    auto* login = qobject_cast<LoginView*>(currentPage());
    ASSERT_TRUE(login);
    QTest::keyClicks(login->emailField(), QStringLiteral("dev@example.com"));
    QTest::mouseClick(login->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return login->errorLabel()->isVisible(); }, 10000));
    EXPECT_EQ(login->errorLabel()->text(), "Signing in needs the Wendril backend, which this development run doesn't have.");
    EXPECT_FALSE(login->isCheckEmailStepShown());

    processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(backend.requests().isEmpty()) << sent();
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(WendrilMainAppTest, TheThingsWriteBackVersionLivesInTheProgramsPreferences)
{
    const QString key = QString::fromLatin1(ThingsWriteBack::versionPreferenceKey);
    preferences.setValue(key, QVariant::fromValue(qint64(2)));
    makeApp(databasePath());
    EXPECT_EQ(ThingsWriteBack::backendVersion(), 2);
    EXPECT_TRUE(ThingsWriteBack::todosEnabled());

    ThingsBackendContract::shared().record(3);
    EXPECT_EQ(preferences.value(key), QVariant::fromValue(qint64(3)));
    EXPECT_EQ(ThingsWriteBack::backendVersion(), 3);
    ThingsBackendContract::shared().reset();
    EXPECT_FALSE(preferences.value(key).isValid());

    ThingsBackendContract::shared().record(4);
    app.reset();
    EXPECT_EQ(ThingsWriteBack::backendVersion(), 0);
    ThingsBackendContract::shared().record(5);
    EXPECT_EQ(preferences.value(key), QVariant::fromValue(qint64(4)));
}

TEST_F(WendrilMainAppTest, AnUnopenableDatabaseShowsWhyAndTryAgainOpensIt)
{
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    const QString blocked = folder.filePath(QStringLiteral("data"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    makeApp(blocked + QStringLiteral("/wendril.sqlite3"));
    ASSERT_TRUE(processEventsUntil([&] { return !app->isOpeningKeychain() && !app->isStarting(); }, 10000));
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

// The disk spoils the file under a running window: the next read that meets
// it ends the session, and the window says what the open would have said.
TEST_F(WendrilMainAppTest, ADatabaseDamagedWhileOpenShowsWhyAndTryAgainOpensItAnew)
{
    ASSERT_TRUE(openSampleSession());
    QWidget& window = app->mainWindow();

    // Everything written so far in the file itself, then every page but the
    // first (the header, which would tell a replaced file) overwritten.
    ASSERT_TRUE(processEventsUntil([&] {
        return app->appState()->db().dbWriter().writeWithoutTransaction([](Database& db) {
            return db.fetchOne(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))->get<int>(0) == 0;
        });
    }));
    {
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 2 * 4096);
        file.seek(4096);
        file.write(QByteArray(file.size() - 4096, '\xa5'));
    }
    const QByteArray damaged = fileBytes(databasePath());

    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);  // Inbox: its page reads its tasks
    InitialSyncView& view = app->initialSyncView();
    ASSERT_TRUE(processEventsUntil([&] { return currentPage() == &view && view.tryAgainButton()->isVisibleTo(&window); }));
    EXPECT_FALSE(app->appState());
    EXPECT_EQ(view.messageLabel()->text(), Startup::openFailureSentence(DatabaseOpenFailure::Damaged, databasePath()));
    EXPECT_TRUE(view.messageLabel()->text().contains(databasePath()));
    EXPECT_FALSE(view.messageLabel()->text().contains(QStringLiteral("malformed")));
    EXPECT_TRUE(fileBytes(databasePath()) == damaged) << "the damaged file is left as it was found";

    // Put away, the file makes room for a new one.
    ASSERT_TRUE(QFile::rename(databasePath(), databasePath() + QStringLiteral(".damaged")));
    for (const char* companion : {"-wal", "-shm"})
        QFile::remove(databasePath() + QLatin1String(companion));
    QTest::mouseClick(view.tryAgainButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr && !app->isStarting(); }, 10000));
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

// A browser sign-in of an integration ends on the program's link: while
// signed in, the handler hands it to the integration manager, whose sign-in
// then ends connected.
TEST_F(WendrilMainAppTest, AnIntegrationsSignInCallbackLinkReachesTheIntegrationManager)
{
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    makeApp(databasePath());
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr && !app->isStarting(); }, 10000));
    CapturedBrowser browser;
    IntegrationManager& manager = app->appState()->integrationManager();
    QCoro::Task<> connecting = manager.connect(QStringLiteral("todoist"));
    ASSERT_TRUE(processEventsUntil([&] { return !browser.opened.isEmpty(); }, 10000));
    ASSERT_TRUE(manager.isConnecting(QStringLiteral("todoist")));
    const QJsonObject todoist{{"id", "t1"}, {"provider", "todoist"}, {"status", "connected"}};
    backend.route("GET", "/api/v1/integrations/sessions",
        FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"list", QJsonArray{todoist}}, {"has_more", false}}}}));

    app->handleLink(QUrl(QStringLiteral("wendrilapp://integrations/todoist/callback?code=abc")));
    EXPECT_TRUE(processEventsUntil([&] { return !manager.isConnecting(QStringLiteral("todoist")); }, 10000));
    EXPECT_TRUE(manager.isConnected(QStringLiteral("todoist")));
    EXPECT_FALSE(manager.error(QStringLiteral("todoist")));
}

// Only the refetch link stays out of the sign-in: any other "integrations"
// link is the sign-in manager's to read.
TEST_F(WendrilMainAppTest, IntegrationLinksOtherThanRefetchGoToTheSignIn)
{
    makeApp(databasePath());
    ASSERT_TRUE(processEventsUntil([&] { return !app->isOpeningKeychain(); }));
    for (const char* link : {"wendrilapp:///integrations?userId=user-1&token=tok-1",
             "wendrilapp://integrations/done?userId=user-1&token=tok-1"}) {
        SCOPED_TRACE(link);
        ASSERT_FALSE(app->authManager().isAuthenticated());
        backend.clearRequests();
        app->handleLink(QUrl(QString::fromLatin1(link)));
        ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr && !app->isStarting(); }, 10000));
        EXPECT_EQ(backend.count("GET", "/api/v1/users/auth/user-1/tok-1"), 1);
        app->authManager().logout();
    }
}

TEST_F(WendrilMainAppTest, TheWindowComesUpAtOnceWhileTheKeychainWaitsForItsPassword)
{
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    auto gate = std::make_shared<GatedKeychain>(keychain);
    KeychainHelper::setStore(gate);
    QElapsedTimer elapsed;
    elapsed.start();
    makeApp(databasePath());
    EXPECT_LT(elapsed.elapsed(), 1000) << "the launch never waits for the keychain";
    EXPECT_TRUE(app->mainWindow().isVisible());
    EXPECT_EQ(currentPage(), &app->initialSyncView());
    EXPECT_TRUE(app->isOpeningKeychain());

    // After the hidden second the wait says what it waits for.
    ASSERT_TRUE(processEventsUntil([&] { return app->initialSyncView().isRevealed(); }, 10000));
    EXPECT_EQ(app->initialSyncView().messageLabel()->text(), InitialSyncView::keychainText());
    EXPECT_FALSE(app->appState());

    gate->open();
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr; }, 10000));
    EXPECT_TRUE(qobject_cast<MainView*>(currentPage()));
    EXPECT_FALSE(app->isOpeningKeychain());
}

TEST_F(WendrilMainAppTest, EscapeAndCtrlWCloseTheSettingsWindow)
{
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    makeApp(databasePath());
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr && !app->isStarting(); }, 10000));
    QWidget& settings = app->settingsWindow();
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
             std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        app->showSettings();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &settings;
        QTest::keyClick(focus, key, modifiers);
        EXPECT_TRUE(processEventsUntil([&] { return !settings.isVisible(); }, 10000)) << "key " << int(key);
    }
    EXPECT_TRUE(app->mainWindow().isVisible()) << "only the settings window closes";
}

// Escape closes the innermost thing open: an open list in Settings first,
// then the window. A window that closes hands the keyboard back to the main
// window, so that the next chord works there at once, also on a desktop
// without a window manager to pick a window; Settings hands it back to the
// widget that had it when it opened, whether Escape or the window's close
// button closed it.
TEST_F(WendrilMainAppTest, EscapeClosesTheInnermostThingAndTheKeysGoBackToTheMainWindow)
{
    // Where the keyboard goes is the X server's to say; the offscreen
    // platform hands it round by itself.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on a real X server without a window manager (SecondaryWindowsUnderXvfb)";
    ASSERT_TRUE(openSampleSession());
    AppState& state = *app->appState();
    QWidget& window = app->mainWindow();
    auto* view = static_cast<MainView*>(currentPage());
    const auto ctrl1GoesToTheInbox = [&] {
        state.sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
        EXPECT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }))
            << "the keyboard did not go back to the main window";
        pressOnTheDisplay(Qt::Key_1, Qt::ControlModifier);
        EXPECT_TRUE(state.sidebar().sidebarSelection().isPage(SidebarPage::Inbox));
    };

    QWidget& settings = app->settingsWindow();
    // The keyboard on a task's row in the list, where Escape in the panel
    // leaves it; then Settings opened with its chord, and while it is open
    // a write changes the row's task (Today keeps the row and gives it the
    // new task).
    const auto focusedRow = [] { return qobject_cast<rows::TaskRowView*>(QApplication::focusWidget()); };
    const QString task = state.selection().visibleTaskIds().value(0);
    ASSERT_FALSE(task.isEmpty());
    const auto openSettingsFromTheRow = [&] {
        state.selection().selectTask(task);
        wendril::detail::DetailPanelView* panel = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            panel = view->panelCard() ? qobject_cast<wendril::detail::DetailPanelView*>(view->panelCard()->contentView()) : nullptr;
            return panel && panel->titleField() && panel->titleField()->isVisible();
        }));
        QTest::mouseClick(panel->titleField()->viewport(), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == panel->titleField(); }));
        pressOnTheDisplay(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return focusedRow() && focusedRow()->task().id == task; })) << focusName();
        const QPointer<QWidget> row = focusedRow();
        pressOnTheDisplay(Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        state.db().dbWriter().write(
            [&](Database& db) { db.execute(QStringLiteral("UPDATE task SET title = title || '!' WHERE id = ?"), {task}); });
        ASSERT_TRUE(processEventsUntil([&] {
            const auto* shown = qobject_cast<rows::TaskRowView*>(row.data());
            return shown && shown->task().title.endsWith(u'!');
        })) << "the row shows the written title";
    };
    const auto theKeyboardIsBackOnTheRow = [&] {
        EXPECT_TRUE(processEventsUntil([&] { return focusedRow() && focusedRow()->task().id == task; }))
            << "the keyboard is on " << focusName();
    };
    // Closed as the window manager's close button closes it.
    openSettingsFromTheRow();
    settings.windowHandle()->close();
    ASSERT_TRUE(processEventsUntil([&] { return !settings.isVisible(); }));
    theKeyboardIsBackOnTheRow();

    openSettingsFromTheRow();
    QComboBox* list = nullptr;
    for (QComboBox* candidate : settings.findChildren<QComboBox*>())
        if (!list && candidate->isVisible())
            list = candidate;
    ASSERT_TRUE(list);
    QTest::mouseClick(list, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return list->view()->isVisible(); }));
    pressOnTheDisplay(Qt::Key_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return !list->view()->isVisible(); }));
    EXPECT_TRUE(settings.isVisible()) << "Escape closed the list, not the window";
    pressOnTheDisplay(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !settings.isVisible(); }));
    theKeyboardIsBackOnTheRow();
    ctrl1GoesToTheInbox();

    // Settings loses the keyboard to its own Save As dialog; closed with
    // Escape, the dialog leaves the keys with Settings, and Settings, closed
    // with Escape too, still hands them back.
    state.sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
    ASSERT_TRUE(processEventsUntil([&] { return state.selection().visibleTaskIds().contains(task); }));
    openSettingsFromTheRow();
    auto* settingsView = qobject_cast<settings::SettingsView*>(&settings);
    if (!settingsView)
        settingsView = settings.findChild<settings::SettingsView*>();
    ASSERT_TRUE(settingsView);
    QAbstractButton* exportButton = settingsView->accountSection()->exportButton();
    settingsView->page()->ensureWidgetVisible(exportButton);
    ASSERT_TRUE(processEventsUntil([&] { return exportButton->isVisible() && !exportButton->visibleRegion().isEmpty(); }));
    bool dialogClosed = false;
    QTimer escapeTheDialog;
    QObject::connect(&escapeTheDialog, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialogClosed && dialog && dialog != &settings && QGuiApplication::focusWindow() == dialog->windowHandle()) {
            dialogClosed = true;
            pressOnTheDisplay(Qt::Key_Escape);
        }
    });
    escapeTheDialog.start(20);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return dialogClosed && !QApplication::activeModalWidget(); }))
        << "the Save As dialog did not take the keyboard";
    escapeTheDialog.stop();
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == settings.windowHandle(); }))
        << "the keyboard did not go back to Settings";
    pressOnTheDisplay(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !settings.isVisible(); }));
    theKeyboardIsBackOnTheRow();
    ctrl1GoesToTheInbox();

    // The goal review, a sheet over the window, closed with its button.
    state.reviews().startGoalReview();
    ASSERT_TRUE(processEventsUntil([&] { return view->goalReviewSheet() && view->goalReviewSheet()->isVisible(); }));
    auto* review = qobject_cast<goals::GoalReviewSheet*>(view->goalReviewSheet());
    ASSERT_TRUE(review);
    ASSERT_TRUE(QTest::qWaitForWindowActive(review));
    QTest::mouseClick(review->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !view->goalReviewSheet() || !view->goalReviewSheet()->isVisible(); }));
    ctrl1GoesToTheInbox();
}

// Right after launch no window may have the keyboard yet (the window system
// hands it over later, or another program keeps it): the menu bar is still
// the main window's, and its Task menu opened with the pointer offers the
// assistant's items from the first time.
TEST_F(WendrilMainAppTest, TheTaskMenuOffersTheAssistantFromTheFirstOpeningAfterLaunch)
{
    seedMode = true;
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    makeApp(databasePath());
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr && !app->isStarting(); }, 10000));
    ASSERT_TRUE(app->appState()->session().isPemmoEnabled());
    QApplication::setActiveWindow(nullptr);
    ASSERT_FALSE(QApplication::activeWindow());

    QMenuBar* bar = app->mainWindow().menuBar();
    QMenu* task = app->menus().menu(QStringLiteral("Task"));
    ASSERT_TRUE(task);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(task->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return task->isVisible(); }, 2000));
    QAction* toggle = app->menus().action(QStringLiteral("togglePemmo"));
    EXPECT_TRUE(app->menus().action(QStringLiteral("showRitual"))->isEnabled());
    ASSERT_TRUE(toggle->isEnabled());
    QTest::mouseClick(task, Qt::LeftButton, {}, task->actionGeometry(toggle).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->appState()->sidebar().isPemmoOpen(); }, 2000))
        << "chosen, it opens the assistant";
}

// A menu of the menu bar opened with a click and closed with Escape gives
// the keyboard back to the task's row it was on, for the keys and for the
// accessibility tree alike: the menu bar keeps no focus of its own.
TEST_F(WendrilMainAppTest, AMenuClosedWithEscapeGivesTheFocusBackToWhereItWas)
{
    // The menu bar's own keyboard mode is the X server's focus to keep.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on a real X server without a window manager (SecondaryWindowsUnderXvfb)";
    ASSERT_TRUE(openSampleSession());
    AppState& state = *app->appState();
    auto& window = app->mainWindow();
    const QString task = state.selection().visibleTaskIds().value(0);
    ASSERT_FALSE(task.isEmpty());
    const auto rowOf = [&]() -> rows::TaskRowView* {
        for (rows::TaskRowView* row : window.findChildren<rows::TaskRowView*>())
            if (row->isVisible() && row->task().id == task)
                return row;
        return nullptr;
    };
    // The keyboard on the task's row, once the page's first rebuilds are over.
    QPointer<rows::TaskRowView> row;
    for (int attempt = 0; attempt < 10; ++attempt) {
        ASSERT_TRUE(processEventsUntil([&] { return (row = rowOf()) != nullptr; }));
        row->setFocus(Qt::TabFocusReason);
        if (!processEventsUntil([&] { return row.isNull(); }, 500))
            break;
    }
    ASSERT_TRUE(row && QApplication::focusWidget() == row);

    QMenuBar* bar = window.menuBar();
    QMenu* menu = app->menus().menu(QStringLiteral("Task"));
    ASSERT_TRUE(menu);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !menu->isVisible(); }));
    const auto focusedRow = [] { return qobject_cast<rows::TaskRowView*>(QApplication::focusWidget()); };
    EXPECT_TRUE(processEventsUntil([&] { return focusedRow() && focusedRow()->task().id == task; }))
        << "the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    QAccessibleInterface* barRead = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(barRead);
    EXPECT_FALSE(barRead->state().focused) << "the screen reader hears the menu bar focused";
    // Down goes on from the row with the keyboard, as before the menu.
    state.selection().selectTask(task);
    const QStringList shown = state.selection().visibleTaskIds();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Down);
    EXPECT_EQ(state.selection().selectedTaskId(), shown.value(shown.indexOf(task) + 1));
    EXPECT_FALSE(barRead->state().focused);

    // A menu closed by a click outside it keeps no place: opened later
    // with nothing focused, Escape gives the keyboard to no row of before.
    const QPoint title = bar->actionGeometry(menu->menuAction()).center();
    ASSERT_TRUE(focusedRow());
    QTest::mouseClick(bar, Qt::LeftButton, {}, title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(menu->width() + 40, menu->height() / 2));
    ASSERT_TRUE(processEventsUntil([&] { return !menu->isVisible(); }));
    ASSERT_TRUE(focusedRow());
    focusedRow()->clearFocus();
    ASSERT_FALSE(QApplication::focusWidget());
    QTest::mouseClick(bar, Qt::LeftButton, {}, title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !menu->isVisible() && QApplication::focusWidget() != bar; }));
    // The window's own rule may then give the page's current row the
    // keyboard; wherever it is, it is drawn.
    EXPECT_TRUE(!focusedRow() || focusedRow()->isRinged()) << "a row holds the keyboard with no ring";
}

TEST_F(WendrilMainAppTest, ClosingTheMainWindowQuits)
{
    makeApp(databasePath());
    app->mainWindow().close();
    EXPECT_TRUE(app->mainWindow().isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return terminations == 1; }));
}

// Ctrl+N on Today, then Ctrl+Q: the untouched draft goes with the quit, and
// one an earlier run left on its day goes as the next run starts, also
// without sync.
// On a display without a window manager the new main window takes the
// keyboard by itself: a chord works before any click.
TEST_F(WendrilMainAppTest, TheNewMainWindowTakesTheKeyboardAtLaunch)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on a real X server without a window manager (SecondaryWindowsUnderXvfb)";
    seedMode = true;
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    makeApp(databasePath());
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr && !app->isStarting(); }, 10000));
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == app->mainWindow().windowHandle(); }, 5000))
        << "the keyboard is nowhere until a click";
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(app->appState()->sidebar().sidebarSelection().isPage(SidebarPage::Inbox));
}

// A keyboard user exports from Settings: Space on the export button opens
// the real Save As, the file's name is typed there and Return saves; once
// the file is written the keyboard is back in Settings on the export button,
// where a screen reader reads it, not on the control after it that held the
// keyboard while the button was off.
TEST_F(WendrilMainAppTest, AfterTheExportsSaveAsTheKeyboardIsBackOnTheExportButton)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on a real X server without a window manager (SecondaryWindowsUnderXvfb)";
    ASSERT_TRUE(openSampleSession());
    QWidget& settings = app->settingsWindow();
    app->showSettings();
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == settings.windowHandle(); }));
    auto* settingsView = settings.findChild<settings::SettingsView*>();
    ASSERT_TRUE(settingsView);
    QAbstractButton* exportButton = settingsView->accountSection()->exportButton();
    settingsView->page()->ensureWidgetVisible(exportButton);
    ASSERT_TRUE(processEventsUntil([&] { return exportButton->isVisible() && !exportButton->visibleRegion().isEmpty(); }));
    exportButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == exportButton; }));

    const QString path = folder.filePath(QStringLiteral("by-keys.json"));
    bool saved = false;
    QTimer typeTheName;
    QObject::connect(&typeTheName, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (saved || !dialog || QGuiApplication::focusWindow() != dialog->windowHandle())
            return;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name || QApplication::focusWidget() != name)
            return;
        saved = true;
        name->selectAll();
        for (const QChar letter : path)
            QTest::keyClick(QGuiApplication::focusWindow(), letter.toLatin1());
        pressOnTheDisplay(Qt::Key_Return);
    });
    typeTheName.start(20);
    pressOnTheDisplay(Qt::Key_Space);
    ASSERT_TRUE(processEventsUntil([&] { return saved && !QApplication::activeModalWidget(); }))
        << "the Save As did not take the keyboard";
    typeTheName.stop();
    settings::AccountSettingsSection* account = settingsView->accountSection();
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(path) && !account->isExporting(); }, 10000));
    EXPECT_TRUE(processEventsUntil([&] {
        return QGuiApplication::focusWindow() == settings.windowHandle() && QApplication::focusWidget() == exportButton;
    })) << "the keyboard is on "
        << (QApplication::focusWidget() ? qUtf8Printable(QApplication::focusWidget()->accessibleName()) : "nothing");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(exportButton)->state().focused);
    settings.close();
}

// Whatever closes, a panel or a window, gives the keyboard back to the
// widget that had it before it opened, or to the page when none had it;
// never to the first control the window finds (the sidebar's Search, the
// toolbar's assistant button), which a following Space would press.
TEST_F(WendrilMainAppTest, ClosingAPanelOrAWindowGivesTheKeyboardBackToWhereItWas)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on a real X server without a window manager (SecondaryWindowsUnderXvfb)";
    ASSERT_TRUE(openSampleSession());
    AppState& state = *app->appState();
    QWidget& window = app->mainWindow();
    auto* view = static_cast<MainView*>(currentPage());
    const auto backOn = [&](const std::function<bool(QWidget*)>& expected) {
        return processEventsUntil([&] {
            return QGuiApplication::focusWindow() == window.windowHandle() && expected(QApplication::focusWidget());
        });
    };
    const QString task = state.selection().visibleTaskIds().value(0);
    ASSERT_FALSE(task.isEmpty());
    const auto onTheRow = [&](QWidget* focus) {
        auto* row = qobject_cast<rows::TaskRowView*>(focus);
        return row && row->task().id == task;
    };
    // The page, or its current row with its ring drawn: what the page
    // holds the keyboard with.
    const auto onThePage = [&](QWidget* focus) {
        auto* row = qobject_cast<rows::TaskRowView*>(focus);
        return focus && (focus == view->router()->page() || (row && row->isRinged() && view->router()->page()->isAncestorOf(row)));
    };
    // The keyboard on the task's row, once the page's first rebuilds are over.
    const auto focusTheRow = [&] {
        for (int attempt = 0; attempt < 10; ++attempt) {
            QPointer<rows::TaskRowView> row;
            ASSERT_TRUE(processEventsUntil([&] {
                for (rows::TaskRowView* candidate : window.findChildren<rows::TaskRowView*>())
                    if (candidate->isVisible() && candidate->task().id == task)
                        row = candidate;
                return !row.isNull();
            }));
            row->setFocus(Qt::TabFocusReason);
            if (!processEventsUntil([&] { return row.isNull(); }, 500))
                break;
        }
        ASSERT_TRUE(onTheRow(QApplication::focusWidget())) << focusName();
    };
    const auto focusNothing = [&] {
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        ASSERT_FALSE(QApplication::focusWidget());
    };

    // The goals panel, opened and closed from the keyboard.
    for (const bool fromTheRow : {true, false}) {
        if (fromTheRow)
            focusTheRow();
        else
            focusNothing();
        pressOnTheDisplay(Qt::Key_0, Qt::ControlModifier);
        ASSERT_TRUE(processEventsUntil([&] {
            return state.sidebar().isGoalsVisible() && view->panelCard() && view->panelCard()->contentView()
                && view->panelCard()->contentView()->isVisible();
        }));
        // However the panel holds the keyboard, it holds it now.
        if (!view->panelCard()->isAncestorOf(QApplication::focusWidget()))
            QTest::mouseClick(view->panelCard()->contentView(), Qt::LeftButton, {}, QPoint(40, 60));
        pressOnTheDisplay(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return !state.sidebar().isGoalsVisible(); }));
        EXPECT_TRUE(backOn(fromTheRow ? std::function<bool(QWidget*)>(onTheRow) : onThePage))
            << "after the goals panel the keyboard is on " << focusName();
    }

    // Settings, closed with Escape and by the window's close button, opened
    // with nothing focused.
    QWidget& settings = app->settingsWindow();
    for (const bool byEscape : {true, false}) {
        focusNothing();
        pressOnTheDisplay(Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        if (byEscape)
            pressOnTheDisplay(Qt::Key_Escape);
        else
            settings.windowHandle()->close();
        ASSERT_TRUE(processEventsUntil([&] { return !settings.isVisible(); }));
        EXPECT_TRUE(backOn(onThePage)) << "after Settings the keyboard is on " << focusName();
    }

    // The goal review, a sheet over the window, opened from the row and
    // closed with its button.
    focusTheRow();
    state.reviews().startGoalReview();
    ASSERT_TRUE(processEventsUntil([&] { return view->goalReviewSheet() && view->goalReviewSheet()->isVisible(); }));
    auto* review = qobject_cast<goals::GoalReviewSheet*>(view->goalReviewSheet());
    ASSERT_TRUE(review);
    ASSERT_TRUE(QTest::qWaitForWindowActive(review));
    QTest::mouseClick(review->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !view->goalReviewSheet() || !view->goalReviewSheet()->isVisible(); }));
    EXPECT_TRUE(backOn(onTheRow)) << "after the goal review the keyboard is on " << focusName();
}

// A click on a task's row while the assistant's message field has the
// keyboard: the row takes the selection and the keyboard, as a click on a
// row does, and keeps it; never the toolbar's assistant button, which a
// following Space would press.
TEST_F(WendrilMainAppTest, AClickOnARowWhileTheAssistantsFieldHasTheKeyboardGivesTheRowTheKeyboard)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on a real X server with a window manager (SecondaryWindowsUnderOpenbox)";
    ASSERT_TRUE(openSampleSession());
    AppState& state = *app->appState();
    QWidget& window = app->mainWindow();
    auto* view = static_cast<MainView*>(currentPage());
    const struct {
        const char* name;
        SidebarPage page;
        bool byClicks;  // the panel opened with its toolbar button, the field clicked
    } cases[] = {{"Today, by the chord", SidebarPage::Today, false}, {"Today, by clicks", SidebarPage::Today, true},
        {"Inbox, by the chord", SidebarPage::Inbox, false}, {"Inbox, by clicks", SidebarPage::Inbox, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.selection().deselectTask();
        state.sidebar().setPemmoOpen(false);
        state.sidebar().selectSidebarItem(SidebarSelection(c.page));
        ASSERT_TRUE(processEventsUntil([&] {
            return !state.sidebar().isPemmoOpen() && state.selection().visibleTaskIds().size() >= 2;
        }));
        chat::ComposerEdit* field = nullptr;
        const auto fieldShown = [&] {
            field = window.findChild<chat::ComposerEdit*>();
            return field && field->isVisible();
        };
        if (c.byClicks) {
            QWidget* sparkle = nullptr;
            for (QWidget* shown : window.findChildren<sidebar::PemmoSparkleButton*>())
                if (shown->isVisible())
                    sparkle = shown;
            ASSERT_TRUE(sparkle) << "no assistant button shows";
            ASSERT_TRUE(clickOnTheDisplay(sparkle, sparkle->rect().center()));
            ASSERT_TRUE(processEventsUntil(fieldShown));
            ASSERT_TRUE(clickOnTheDisplay(field, field->rect().center()));
        } else {
            pressOnTheDisplay(Qt::Key_T, Qt::ControlModifier);
        }
        ASSERT_TRUE(processEventsUntil([&] { return fieldShown() && field->hasFocus(); }))
            << "the assistant's field never took the keyboard; it is on " << focusName();
        QTest::keyClicks(field, QStringLiteral("Plan"));
        const QString task = state.selection().visibleTaskIds().value(1);
        rows::TaskRowView* row = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            for (rows::TaskRowView* shown : view->router()->page()->findChildren<rows::TaskRowView*>())
                if (shown->isVisible() && shown->task().id == task)
                    row = shown;
            return row != nullptr;
        }));
        // Clicked as a hand clicks, at the row's title.
        ASSERT_TRUE(clickOnTheDisplay(row, row->titleRect().center().toPoint()));
        const auto onTheRow = [&] {
            auto* focus = qobject_cast<rows::TaskRowView*>(QApplication::focusWidget());
            return state.selection().selectedTaskId() == task && focus && focus->isVisible() && focus->task().id == task
                && QGuiApplication::focusWindow() == window.windowHandle();
        };
        EXPECT_TRUE(processEventsUntil(onTheRow)) << "after the click the keyboard is on " << focusName();
        // And stays there once the panel has turned to the task's thread.
        EXPECT_FALSE(processEventsUntil([&] { return !onTheRow(); }, 1500)) << "then the keyboard went on to " << focusName();
    }
}

// An alert of the main window, closed by any of its buttons or by Escape,
// hands the keyboard back to the window it came from, on a desktop without
// a window manager too: to the goal's row it was opened from, or, when the
// goal went with the alert's answer, to a named control of the window; never
// the root window, where the next chord would do nothing.
TEST_F(WendrilMainAppTest, AClosedAlertHandsTheKeyboardBackToTheWindowItCameFrom)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on a real X server without a window manager (SecondaryWindowsUnderXvfb)";
    ASSERT_TRUE(openSampleSession());
    AppState& state = *app->appState();
    QWidget& window = app->mainWindow();
    const auto readName = [](QWidget* widget) {
        QAccessibleInterface* read = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return read ? read->text(QAccessible::Name) : QString();
    };
    enum class Closing { Escape, ClickCancel, TabToDeleteAndSpace };
    const struct {
        const char* name;
        Closing closing;
        bool deletes;
    } cases[] = {
        {"Escape", Closing::Escape, false},
        {"a click on Cancel", Closing::ClickCancel, false},
        {"Tab to Delete and Space", Closing::TabToDeleteAndSpace, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        state.sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Today));
        ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
        // The page that came takes the keyboard, from the goals panel too,
        // once it shows; the user goes to a goal after that.
        processEventsUntil([&] { return qobject_cast<rows::TaskRowView*>(QApplication::focusWidget()) != nullptr; }, 2000);
        if (!state.sidebar().isGoalsVisible())
            pressOnTheDisplay(Qt::Key_0, Qt::ControlModifier);
        goals::GoalRowView* row = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            auto* panel = window.findChild<goals::GoalsPanelView*>();
            row = nullptr;
            if (panel && panel->isVisible())
                for (goals::GoalRowView* candidate : panel->findChildren<goals::GoalRowView*>())
                    if (!row && candidate->isVisible())
                        row = candidate;
            return row != nullptr;
        }, 5000));
        QPointer<goals::GoalRowView> held = row;
        const QString goal = row->goal().id;
        row->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(processEventsUntil([&] { return held && QApplication::focusWidget() == held; })) << focusName();
        // The Menu key, as the X platform delivers it.
        const QPoint at = row->rect().center();
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, row->mapToGlobal(at));
        QApplication::sendEvent(row, &menuKey);
        QMenu* menu = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }));
        for (int step = 0; step < 20 && !(menu->activeAction() && menu->activeAction()->text() == QStringLiteral("Delete…")); ++step)
            pressOnTheDisplay(Qt::Key_Up);
        ASSERT_TRUE(menu->activeAction() && menu->activeAction()->text() == QStringLiteral("Delete…"));
        pressOnTheDisplay(Qt::Key_Return);
        QMessageBox* alert = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return alert && QGuiApplication::focusWindow() == alert->windowHandle();
        })) << "the alert did not take the keyboard";
        ASSERT_EQ(alert->text(), QStringLiteral("Delete Goal?"));
        QAbstractButton* cancel = nullptr;
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == QStringLiteral("Cancel"))
                cancel = button;
        ASSERT_TRUE(cancel);
        switch (test.closing) {
        case Closing::Escape: pressOnTheDisplay(Qt::Key_Escape); break;
        case Closing::ClickCancel: QTest::mouseClick(cancel, Qt::LeftButton); break;
        case Closing::TabToDeleteAndSpace:
            for (int step = 0; step < 4 && !(QApplication::focusWidget() && QApplication::focusWidget()->property("text") == QStringLiteral("Delete")); ++step)
                pressOnTheDisplay(Qt::Key_Tab);
            ASSERT_EQ(readName(QApplication::focusWidget()), QStringLiteral("Delete"));
            pressOnTheDisplay(Qt::Key_Space);
            break;
        }
        ASSERT_TRUE(processEventsUntil([&] { return !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(processEventsUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return QGuiApplication::focusWindow() == window.windowHandle() && focus && focus->window() == &window
                && !readName(focus).isEmpty();
        }, 5000)) << "the X focus is on " << (QGuiApplication::focusWindow() ? "a window" : "no window (the root)")
                  << "; the keyboard is on " << focusName();
        if (!test.deletes) {
            const auto* back = qobject_cast<goals::GoalRowView*>(QApplication::focusWidget());
            EXPECT_TRUE(back && back->goal().id == goal) << "the keyboard is on " << focusName();
        }
        // The next chord works at once.
        pressOnTheDisplay(Qt::Key_1, Qt::ControlModifier);
        EXPECT_TRUE(processEventsUntil([&] { return state.sidebar().sidebarSelection().isPage(SidebarPage::Inbox); }));
    }
}

// The program's start reads the desktop's reduce-motion setting for its
// views and for its toasts, as the desktop changes it.
TEST_F(WendrilMainAppTest, TheDesktopsReduceMotionReachesTheViewsAndTheToasts)
{
    const QByteArray forced = qgetenv(design::MotionSetting::environmentVariable);
    qunsetenv(design::MotionSetting::environmentVariable);
    design::PortalSettings* portal = design::PortalSettings::session();
    ASSERT_TRUE(portal);
    const QString group = QStringLiteral("org.freedesktop.appearance");
    const QString key = QStringLiteral("reduced-motion");
    const auto restore = qScopeGuard([&] {
        portal->settingChanged(group, key, QVariant(0u));
        if (!forced.isNull())
            qputenv(design::MotionSetting::environmentVariable, forced);
    });
    ASSERT_TRUE(openSampleSession());
    ToastManager& toasts = app->appState()->toastManager();
    QSignalSpy changes(&toasts, &ToastManager::toastsChanged);
    for (const bool reduced : {true, false, true}) {
        portal->settingChanged(group, key, QVariant(reduced ? 1u : 0u));
        EXPECT_EQ(app->designContext().reducesMotion(), reduced);
        toasts.show(QStringLiteral("Saved"));
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_EQ(changes.takeLast().at(0).toBool(), !reduced) << "a toast animates while the desktop reduces motion";
    }
}

// The sorting card holds the keyboard, so that a screen reader follows it:
// named by the task in front, when it comes and after a title edit closed
// with Escape.
TEST_F(WendrilMainAppTest, TheSortCardHoldsTheKeyboardNamedByItsTask)
{
    ASSERT_TRUE(openSampleSession());
    AppState& state = *app->appState();
    pressOnTheFocus(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(processEventsUntil([&] { return state.menus().inboxSort() && state.menus().inboxSort()->currentTask(); }));
    const auto readOut = [] {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* read = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
        return read ? read->text(QAccessible::Name) : QString();
    };
    const auto theCardIsRead = [&] {
        const WendrilTask task = *state.menus().inboxSort()->currentTask();
        const QString name = QStringLiteral("Sorting the Inbox: ") + (task.title.isEmpty() ? QStringLiteral("Untitled") : task.title);
        return processEventsUntil([&] { return readOut() == name; });
    };
    EXPECT_TRUE(theCardIsRead()) << "the screen reader hears " << readOut().toStdString();
    pressOnTheFocus(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
    pressOnTheFocus(Qt::Key_Escape);
    EXPECT_TRUE(theCardIsRead()) << "after Escape the screen reader hears " << readOut().toStdString();
    ASSERT_TRUE(state.menus().inboxSort()) << "Escape closed the edit, not the pass";
    pressOnTheFocus(Qt::Key_Right);
    EXPECT_TRUE(theCardIsRead()) << "on the next task the screen reader hears " << readOut().toStdString();
}

TEST_F(WendrilMainAppTest, ABlankDraftNeverOutlivesTheRun)
{
    ASSERT_TRUE(openSampleSession());
    QWidget& window = app->mainWindow();
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return app->appState()->selection().selectedTaskId().has_value(); }));
    const QString draft = *app->appState()->selection().selectedTaskId();
    ASSERT_TRUE(taskExists(draft));
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return terminations == 1; }));
    EXPECT_FALSE(taskExists(draft)) << "quit discards the draft as leaving its row does";

    // A blank draft an earlier run left on today, made an hour before now.
    app->appState()->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO task (id, title, planned_at, pinned_type, is_new, is_dirty, created_at) "
                                  "VALUES ('left', '', '2026-03-10 00:00:00.000', 0, 1, 1, '2026-03-10 08:00:00.000')"));
    });
    app.reset();
    makeApp(databasePath());
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr && !app->isStarting(); }, 10000));
    EXPECT_FALSE(taskExists(QStringLiteral("left")));
}

// Ctrl+1, Ctrl+Shift+1, O, T, Ctrl+Z, each key sent where the display sends
// it: the list under the sort card is the Inbox as it was before the pass,
// less the task answered and the card's own, row for row and title for
// title, and it stays so.
TEST_F(WendrilMainAppTest, TheListUnderTheSortCardFollowsThePassAfterAnUndo)
{
    ASSERT_TRUE(openSampleSession());
    AppState& state = *app->appState();
    pressOnTheFocus(Qt::Key_1, Qt::ControlModifier);
    auto* view = static_cast<MainView*>(currentPage());
    lists::InboxView* inbox = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        inbox = qobject_cast<lists::InboxView*>(view->router()->page());
        return inbox && inbox->groups().toTriage.size() >= 3;
    }));
    const QStringList before = inbox->list()->outline();
    QHash<QString, QString> titles;
    for (const WendrilTask& task : inbox->groups().toTriage)
        titles.insert(task.id, task.title);
    // The task rows the list shows, top to bottom, by their shown titles.
    const auto shownTitles = [&] {
        std::vector<rows::TaskRowView*> shown;
        for (QWidget* widget : inbox->list()->liveWidgets())
            if (auto* row = qobject_cast<rows::TaskRowView*>(widget); row && row->isVisible())
                shown.push_back(row);
        std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        QStringList texts;
        for (rows::TaskRowView* row : shown)
            texts << row->displayTitle();
        return texts;
    };

    pressOnTheFocus(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    // The card takes the keys once it is on screen.
    ASSERT_TRUE(processEventsUntil(
        [&] { return state.menus().inboxSort() && inbox->sortCard() && inbox->sortCard()->isVisible(); }));
    const auto card = [&] {
        InboxSortSession* pass = state.menus().inboxSort();
        return pass ? pass->currentTask().value_or(WendrilTask()).id : QString();
    };
    // Each answer, at a person's pace: the page hears of the Inbox without
    // the task before the next key.
    const auto inInbox = [&](const QString& id) {
        const std::vector<WendrilTask>& tasks = inbox->groups().toTriage;
        return std::any_of(tasks.begin(), tasks.end(), [&](const WendrilTask& task) { return task.id == id; });
    };
    const QString someday = card();
    ASSERT_FALSE(someday.isEmpty());
    pressOnTheFocus(Qt::Key_O);
    ASSERT_TRUE(processEventsUntil([&] { return card() != someday && !inInbox(someday); })) << "O answered Someday";
    const QString today = card();
    pressOnTheFocus(Qt::Key_T);
    ASSERT_TRUE(processEventsUntil([&] { return card() != today && !inInbox(today); })) << "T answered Today";
    pressOnTheFocus(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return card() == today && inInbox(today); }))
        << "Ctrl+Z took the Today answer back";

    QStringList expected = before;
    expected.removeAll(someday);
    expected.removeAll(today);
    QStringList expectedTitles;
    for (const QString& line : expected)
        if (titles.contains(line))
            expectedTitles << rows::TaskRowText::displayTitle(titles.value(line));
    EXPECT_TRUE(processEventsUntil([&] { return inbox->list()->outline() == expected; }))
        << inbox->list()->outline().join(QLatin1Char(',')).toStdString();
    // And it stays so once everything the undo set going has run.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(inbox->list()->outline(), expected);
    EXPECT_EQ(shownTitles(), expectedTitles);
    // Under a real X server, the screen as it shows the card after the undo,
    // light and dark.
    if (const QString shots = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR");
        !shots.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            app->setAppearance(scheme);
            QTest::qWait(100);
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QDir(shots).filePath(QStringLiteral("program-inbox-sort-after-undo-%1.png").arg(scheme)));
        }
    }
}

TEST_F(WendrilMainAppTest, TheAppearancePreferenceForcesASchemeInBothWindows)
{
    struct Case {
        std::optional<QString> stored;
        std::optional<design::ColorScheme> forced;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("auto"), std::nullopt},
        {QStringLiteral("sepia"), std::nullopt},
        {QStringLiteral("light"), design::ColorScheme::Light},
        {QStringLiteral("dark"), design::ColorScheme::Dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(unset)")).toStdString());
        EXPECT_EQ(WendrilMainApp::resolvedColorScheme(c.stored), c.forced);
        if (c.stored)
            preferences.setValue(WendrilMainApp::appearanceKey, *c.stored);
        else
            preferences.remove(WendrilMainApp::appearanceKey);
        app.reset();
        makeApp(databasePath());
        for (QWidget* window : {static_cast<QWidget*>(&app->mainWindow()), &app->settingsWindow()}) {
            if (c.forced) {
                EXPECT_EQ(design::ColorSchemes::fromPalette(window->palette()), *c.forced);
            } else {
                EXPECT_FALSE(window->testAttribute(Qt::WA_SetPalette));
                EXPECT_EQ(window->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
            }
        }
    }
    // Changing it takes effect at once.
    app->setAppearance(QStringLiteral("light"));
    EXPECT_EQ(preferences.string(WendrilMainApp::appearanceKey), QStringLiteral("light"));
    EXPECT_EQ(design::ColorSchemes::fromPalette(app->settingsWindow().palette()), design::ColorScheme::Light);
    app->setAppearance(QStringLiteral("auto"));
    EXPECT_FALSE(app->mainWindow().testAttribute(Qt::WA_SetPalette));
}

// With Appearance on Auto the program follows the desktop's settings portal
// as it changes, both windows and the menu bar's menus; with no preference
// from the portal, the scheme of the platform's palette; a forced scheme
// stays whatever the desktop says.
TEST_F(WendrilMainAppTest, OnAutoTheSchemeFollowsTheDesktopAsItChanges)
{
    design::PortalSettings* portal = design::PortalSettings::session();
    ASSERT_TRUE(portal);
    const QString group = QStringLiteral("org.freedesktop.appearance");
    const QString key = QStringLiteral("color-scheme");
    const auto restore = qScopeGuard([&] { portal->settingChanged(group, key, QVariant(0u)); });
    preferences.setValue(WendrilMainApp::appearanceKey, QStringLiteral("auto"));
    app.reset();
    makeApp(databasePath());
    QMenu* menu = app->mainWindow().menuBar()->actions().constFirst()->menu();
    ASSERT_TRUE(menu);
    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "the desktop says dark" : "the desktop says light");
        portal->settingChanged(group, key, QVariant(dark ? 1u : 2u));
        const design::ColorScheme scheme = dark ? design::ColorScheme::Dark : design::ColorScheme::Light;
        EXPECT_EQ(app->designContext().scheme(), scheme);
        for (QWidget* window : {static_cast<QWidget*>(&app->mainWindow()), &app->settingsWindow(), static_cast<QWidget*>(menu)})
            EXPECT_EQ(design::ColorSchemes::fromPalette(window->palette()), scheme) << window->metaObject()->className();
    }
    portal->settingChanged(group, key, QVariant(0u));
    EXPECT_EQ(app->designContext().scheme(), design::ColorSchemes::fromPalette(design::ColorSchemes::platformPalette()));

    app->setAppearance(QStringLiteral("light"));
    portal->settingChanged(group, key, QVariant(1u));
    EXPECT_EQ(app->designContext().scheme(), design::ColorScheme::Light) << "a forced scheme followed the desktop";
}

TEST_F(WendrilMainAppTest, SmallWindowsAreHiddenHalfASecondAfterLaunch)
{
    struct Case {
        QSize size;
        bool hidden;
    };
    const std::vector<Case> cases = {
        {{560, 400}, true}, {{600, 600}, true}, {{601, 300}, false}, {{300, 40}, false}, {{200, 601}, false}};
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const Case& c : cases) {
        windows.push_back(std::make_unique<QWidget>());
        windows.back()->resize(c.size);
        windows.back()->show();
    }
    makeApp(databasePath());
    for (const auto& window : windows)
        EXPECT_TRUE(window->isVisible());
    // A sheet opened over the window before the half second is up is the
    // user's, not a leftover of the launch.
    QDialog sheet(&app->mainWindow());
    sheet.resize(560, 400);
    sheet.open();
    processEventsUntil([&] { return !windows.front()->isVisible(); }, 10000);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::to_string(cases[i].size.width()) + "x" + std::to_string(cases[i].size.height()));
        EXPECT_EQ(windows[i]->isVisible(), !cases[i].hidden);
    }
    EXPECT_TRUE(app->mainWindow().isVisible());
    EXPECT_TRUE(sheet.isVisible());
}

// The leftovers of the launch go half a second after it, not sooner and not
// twice as late.
TEST_F(WendrilMainAppTest, ALeftoverWindowGoesHalfASecondAfterLaunchNoSoonerNoLater)
{
    QWidget leftover;
    leftover.resize(560, 400);
    leftover.show();
    makeApp(databasePath());
    const DelayWindow hidden = happensAfterAbout(500, [&] { return !leftover.isVisible(); });
    EXPECT_FALSE(hidden.byEarly) << "hidden before half a second";
    EXPECT_TRUE(hidden.byLate) << "still shown well after half a second";
}

// The messages of the interface's log category while it lives.
class InterfaceLogLines {
public:
    InterfaceLogLines()
    {
        lines_ = &collected_;
        previous_ = qInstallMessageHandler(&InterfaceLogLines::handle);
    }
    ~InterfaceLogLines()
    {
        seen_ = nullptr;
        qInstallMessageHandler(previous_);
        lines_ = nullptr;
    }
    QStringList matching(const QRegularExpression& pattern) const { return collected_.filter(pattern); }
    // Runs as each line is logged, before the program goes on.
    void onEachLine(std::function<void(const QString&)> seen) { seen_ = std::move(seen); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (lines_ && context.category == QByteArrayView("wendril.app.UI")) {
            lines_->append(message);
            if (seen_)
                seen_(message);
        }
        if (previous_)
            previous_(type, context, message);
    }
    static inline QStringList* lines_ = nullptr;
    static inline QtMessageHandler previous_ = nullptr;
    static inline std::function<void(const QString&)> seen_;
    QStringList collected_;
};

TEST_F(WendrilMainAppTest, TheFirstFrameOfTheMainViewIsLoggedOnceWithTheProcessAge)
{
    InterfaceLogLines log;
    const QRegularExpression firstFrame(QStringLiteral("^First frame after (\\d+) ms$"));
    makeApp(databasePath());
    QWidget& window = app->mainWindow();
    processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(log.matching(firstFrame).isEmpty()) << "the sign-in screen is not the main view";

    app->handleLink(QUrl(QStringLiteral("wendrilapp:///auth/user-1/tok-1")));
    ASSERT_TRUE(processEventsUntil([&] { return !log.matching(firstFrame).isEmpty(); }, 10000));
    auto* mainView = qobject_cast<MainView*>(currentPage());
    ASSERT_TRUE(mainView);
    EXPECT_TRUE(mainView->router()->page()->isVisible());
    // The age of this test process: it started before the test did, and
    // not a day ago (a time since boot or since 1970 would be).
    const qint64 logged = firstFrame.match(log.matching(firstFrame).front()).captured(1).toLongLong();
    EXPECT_GE(logged, 100);
    EXPECT_LT(logged, 24 * 3600 * 1000);

    // Later frames log nothing more.
    window.resize(window.size() + QSize(40, 40));
    window.repaint();
    mainView->router()->page()->repaint();
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(log.matching(firstFrame).size(), 1);
}

// Counts the paints of task rows anywhere in the program while it lives.
class TaskRowPaints final : public QObject {
public:
    TaskRowPaints() { qApp->installEventFilter(this); }
    ~TaskRowPaints() override { qApp->removeEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<rows::TaskRowView*>(watched))
            ++count_;
        return false;
    }

private:
    int count_ = 0;
};

// The logged frame is the one in which the day's rows reach the screen, not
// an earlier one of the page's header over a list still empty.
TEST_F(WendrilMainAppTest, TheFirstFrameIsLoggedOnceTheDaysRowsArePainted)
{
    TaskRowPaints paints;
    InterfaceLogLines log;
    const QRegularExpression firstFrame(QStringLiteral("^First frame after (\\d+) ms$"));
    std::optional<int> rowsPaintedBefore;
    log.onEachLine([&](const QString& line) {
        if (firstFrame.match(line).hasMatch())
            rowsPaintedBefore = paints.count();
    });
    seedMode = true;
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    makeApp(databasePath());
    ASSERT_TRUE(processEventsUntil([&] { return rowsPaintedBefore.has_value(); }, 10000));
    auto* mainView = qobject_cast<MainView*>(currentPage());
    ASSERT_TRUE(mainView);
    ASSERT_FALSE(mainView->router()->page()->findChildren<rows::TaskRowView*>().isEmpty())
        << "the sample day has rows";
    EXPECT_GT(*rowsPaintedBefore, 0);
    ASSERT_TRUE(app->appState());
    EXPECT_FALSE(app->appState()->pastItsDay().keepsList()) << "the first screen reads only the list's counts";
}

// An update framework that answers a user's check as told.
class FakeUpdates final : public UpdateFramework {
public:
    enum class Answer { NoUpdate, Error };

    bool start(QString*) override { return true; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    bool canCheckForUpdates() const override { return canCheck; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return lastCheck; }
    void checkForUpdatesInBackground() override
    {
        ++backgroundChecks;
        lastCheck = clock ? std::optional(clock->now()) : std::nullopt;
    }
    void checkForUpdates() override
    {
        ++userChecks;
        driver()->userInitiatedCheckStarted();
        if (answer == Answer::NoUpdate)
            driver()->noUpdateFound(QStringLiteral("newest"));
        else
            driver()->updaterError(QStringLiteral("feed unreachable"));
    }
    void allowChecks()
    {
        canCheck = true;
        Q_EMIT canCheckForUpdatesChanged();
    }
    void installOnQuit() override { ++quitInstalls; }
    // An update was fetched in the background; installing it counts.
    void downloaded(int* installs)
    {
        driver()->updateDownloadedInBackground({QStringLiteral("1.8.0"), QStringLiteral("1.8")}, [installs] { ++*installs; });
    }

    const Clock* clock = nullptr;
    std::optional<QDateTime> lastCheck;
    bool canCheck = false;
    Answer answer = Answer::NoUpdate;
    int backgroundChecks = 0;
    int userChecks = 0;
    int quitInstalls = 0;
};

// A downloaded update that the user never installed goes in at the quit,
// before the program ends.
TEST_F(WendrilMainAppTest, QuittingInstallsAnUpdateDownloadedInTheBackground)
{
    FakeUpdates* updates = nullptr;
    makeUpdateFramework = [&] {
        auto made = std::make_unique<FakeUpdates>();
        updates = made.get();
        return made;
    };
    makeApp(databasePath());
    ASSERT_TRUE(updates);
    int installs = 0;
    updates->downloaded(&installs);
    ASSERT_TRUE(processEventsUntil([&] { return app->appUpdater().updateReady(); }));
    EXPECT_EQ(updates->quitInstalls, 0);

    app->mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app->mainWindow()));
    QTest::keyClick(&app->mainWindow(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return terminations == 1; }));
    EXPECT_EQ(updates->quitInstalls, 1);
    EXPECT_EQ(installs, 0);
}

TEST_F(WendrilMainAppTest, CheckForUpdatesAnswersInAnAlertThatClearsOnDismissal)
{
    FakeUpdates* updates = nullptr;
    makeUpdateFramework = [&] {
        auto made = std::make_unique<FakeUpdates>();
        made->clock = &clock;
        updates = made.get();
        return made;
    };
    makeApp(databasePath());
    ASSERT_TRUE(updates);
    QAction* command = app->checkForUpdatesAction();
    EXPECT_EQ(command->text(), QStringLiteral("Check for Updates…"));
    EXPECT_FALSE(command->isEnabled());
    command->trigger();
    EXPECT_EQ(updates->userChecks, 0);

    // Checks become possible: a silent check runs and the command enables;
    // coming to the front within 540 seconds of it checks no more.
    updates->allowChecks();
    ASSERT_TRUE(processEventsUntil([&] { return command->isEnabled(); }));
    app->appUpdater().applicationBecameActive();
    EXPECT_EQ(updates->backgroundChecks, 1);

    struct Case {
        FakeUpdates::Answer answer;
        QString title;
        QString detail;
    };
    const std::vector<Case> cases = {
        {FakeUpdates::Answer::NoUpdate, UpdateNotice::upToDate, QString()},
        {FakeUpdates::Answer::Error, UpdateNotice::checkFailed, UpdateNotice::checkFailedDetail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        updates->answer = c.answer;
        command->trigger();
        ASSERT_TRUE(processEventsUntil([&] { return app->updateAlert() && app->updateAlert()->isVisible(); }));
        QMessageBox* alert = app->updateAlert();
        EXPECT_EQ(alert->text(), c.title);
        EXPECT_EQ(alert->informativeText(), c.detail);
        ASSERT_EQ(alert->buttons().size(), 1);
        EXPECT_EQ(alert->buttons().front()->text(), QStringLiteral("OK"));
        alert->buttons().front()->click();
        ASSERT_TRUE(processEventsUntil([&] { return !alert->isVisible(); }));
        EXPECT_FALSE(app->appUpdater().checkAnswer());
    }
}

TEST_F(WendrilMainAppTest, TheSessionsWindowOffersAFetchedUpdateAndStartsFromTheNetworkAsItIs)
{
    FakeUpdates* updates = nullptr;
    makeUpdateFramework = [&] {
        auto made = std::make_unique<FakeUpdates>();
        updates = made.get();
        return made;
    };
    isNetworkUsable = [] { return false; };
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    makeApp(databasePath());
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr; }, 10000));
    EXPECT_TRUE(app->appState()->session().isOffline()) << "a launch without a network starts offline";
    auto* view = qobject_cast<MainView*>(currentPage());
    ASSERT_TRUE(view);
    ASSERT_TRUE(updates);
    EXPECT_FALSE(view->updateReadyBanner()->isVisibleTo(view));

    int installs = 0;
    updates->downloaded(&installs);
    ASSERT_TRUE(processEventsUntil([&] { return view->updateReadyBanner()->isVisibleTo(view); }));
    EXPECT_TRUE(view->isSystemBannerShowing());
    EXPECT_FALSE(view->whatsNewBanner()->isVisibleTo(view)) << "a waiting update comes before What's New";
    EXPECT_FALSE(view->pastItsDayBanner()->isVisibleTo(view));
    // The strip comes down from the top edge before its button is there to press.
    ASSERT_TRUE(processEventsUntil([&] { return view->updateReadyBanner()->reveal() == 1.0; }));
    QTest::mouseClick(view->updateReadyBanner()->updateButton(), Qt::LeftButton);
    EXPECT_EQ(installs, 1);
}

TEST_F(WendrilMainAppTest, TheProgramShipsItsReleaseNotesAndAnUpdatedUserIsToldOfThem)
{
    const std::vector<WhatsNewEntry> notes = WhatsNewStore::bundledEntries(WendrilMainApp::bundledWhatsNew);
    ASSERT_FALSE(notes.empty());
    for (const WhatsNewEntry& entry : notes) {
        EXPECT_FALSE(entry.heading().isEmpty());
        EXPECT_FALSE(entry.sections().empty());
        EXPECT_EQ(entry.id().size(), 16);
    }

    // The database was there before this launch and no notes were seen yet:
    // an update, so the banner shows.
    { DatabaseManager existing(databasePath(), std::nullopt); }
    whatsNewPath = WendrilMainApp::bundledWhatsNew;
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    makeApp(databasePath());
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr && !app->isStarting(); }, 10000));
    EXPECT_EQ(app->appState()->whatsNew().entries(), notes);
    EXPECT_TRUE(app->appState()->whatsNew().hasUnseen());
    auto* view = qobject_cast<MainView*>(currentPage());
    ASSERT_TRUE(view);
    EXPECT_TRUE(processEventsUntil([&] { return view->whatsNewBanner()->isVisibleTo(view); }));
}

TEST_F(WendrilMainAppTest, TheSettingsWindowShowsOutsideChangesAndForgetsUnsavedInputWhenClosed)
{
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    makeApp(databasePath());
    ASSERT_TRUE(processEventsUntil([&] { return app->appState() != nullptr; }, 10000));
    app->showSettings();
    auto* page = app->settingsWindow().findChild<settings::SettingsView*>();
    ASSERT_TRUE(page);
    QComboBox* wrapUp = page->generalSection()->dayRows()->wrapUpMenu();
    EXPECT_EQ(wrapUp->currentData().toInt(), 17);

    // The assistant sets the wrap-up hour while the window is open.
    const QString answer = runTask(app->appState()->aiSessionManager().toolExecutor().executeTool(
        QStringLiteral("set_wrap_up_time"), QJsonObject{{"hour", 20}}, std::nullopt));
    EXPECT_TRUE(answer.contains(QStringLiteral("\"hour\": 20"))) << answer.toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return wrapUp->currentData().toInt() == 20; }));

    // A key typed and not saved goes with the window.
    QTest::keyClicks(page->pemmoSection()->apiKeyField(), QStringLiteral("sk-not-saved"));
    QPointer<settings::SettingsView> shown(page);
    app->settingsWindow().close();
    ASSERT_TRUE(processEventsUntil([&] { return shown.isNull(); }));
    app->showSettings();
    auto* again = app->settingsWindow().findChild<settings::SettingsView*>();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->pemmoSection()->apiKeyField()->text().isEmpty());
    EXPECT_EQ(again->generalSection()->dayRows()->wrapUpMenu()->currentData().toInt(), 20);
}

// The main window keeps its content at least 960 by 500, asked for exactly
// that or for a point less each way.
// The sample data's homeless tasks (no "parentable_id") are in the Inbox as
// much as those filed under the Inbox pillar: every view reads and draws them
// so.
TEST_F(WendrilMainAppTest, EveryViewShowsATaskWithoutAHomeAsInTheInbox)
{
    ASSERT_TRUE(openSampleSession());
    AppState& state = *app->appState();
    ASSERT_FALSE(std::holds_alternative<WriteError>(state.taskStore().moveToSomeday(QStringLiteral("t-i1"))));
    // The views that name a row's home (the Inbox and the Planner's backlog
    // columns name none).
    for (const SidebarPage page : {SidebarPage::Today, SidebarPage::Planner, SidebarPage::Someday, SidebarPage::All}) {
        SCOPED_TRACE(SidebarPages::title(page).toStdString());
        state.sidebar().selectSidebarItem(SidebarSelection(page));
        std::vector<rows::TaskRowView*> homeless;
        ASSERT_TRUE(processEventsUntil([&] {
            homeless.clear();
            for (rows::TaskRowView* row : app->mainWindow().findChildren<rows::TaskRowView*>())
                if (row->isVisible() && !row->task().parentableId
                    && (page != SidebarPage::Planner || qobject_cast<rows::TodayTaskRow*>(row)))
                    homeless.push_back(row);
            return !homeless.empty();
        })) << "no task without a home is shown";
        for (rows::TaskRowView* row : homeless) {
            SCOPED_TRACE(row->task().title.toStdString());
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row);
            ASSERT_TRUE(read);
            EXPECT_TRUE(read->text(QAccessible::Name).endsWith(QStringLiteral(", in Inbox")))
                << read->text(QAccessible::Name).toStdString();
            EXPECT_EQ(row->secondLineText(), "Inbox");
            if (page != SidebarPage::Planner) {
                EXPECT_EQ(row->height(), rows::TaskRowText::mediumRowHeight) << "room for the line that says so";
            }
        }
    }
}

TEST_F(WendrilMainAppTest, TheMainWindowsContentStaysAtLeast960By500)
{
    makeApp(databasePath());
    auto& window = app->mainWindow();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int menuBar = window.height() - window.centralWidget()->height();
    for (const QSize asked : {QSize(960, 500), QSize(959, 499)}) {
        window.resize(asked.width(), asked.height() + menuBar);
        QApplication::processEvents();
        EXPECT_EQ(window.centralWidget()->size(), QSize(960, 500)) << asked.width() << " by " << asked.height();
    }
}

// The sign-in window and the update alert in both forced appearances, for
// looking at under a real X server (WENDRIL_SCREENSHOT_DIR names the folder).
// A picture of the window for a person to look at, when the run keeps them.
void keepPicture(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR");
    if (folder.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QDir().mkpath(folder);
    QTest::qWait(200);
    EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/%1.png").arg(name)));
}

QAbstractButton* shownButton(QWidget& window, const QString& name)
{
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->accessibleName() == name)
            return button;
    return nullptr;
}

const QStringList appearances = {QStringLiteral("light"), QStringLiteral("dark")};

// At the window's least width with the panel open, the Inbox's header still
// shows "Sort one by one" whole, and the page's title beside it.
TEST_F(WendrilMainAppTest, AtTheLeastWidthWithThePanelOpenSortOneByOneShowsItsWholeLabel)
{
    for (const QString& appearance : appearances) {
        SCOPED_TRACE(appearance.toStdString());
        preferences.setValue(WendrilMainApp::appearanceKey, appearance);
        app.reset();
        ASSERT_TRUE(openSampleSession());
        QWidget& window = app->mainWindow();
        window.resize(960, 700);
        pressOnTheFocus(Qt::Key_1, Qt::ControlModifier);
        QAbstractButton* sort = nullptr;
        ASSERT_TRUE(processEventsUntil([&] { return (sort = shownButton(window, QStringLiteral("Sort one by one"))); }));
        pressOnTheFocus(Qt::Key_N, Qt::ControlModifier);
        auto* toolbar = window.findChild<sidebar::ToolbarView*>();
        ASSERT_TRUE(toolbar);
        // The panel's column has opened: the page keeps its least width.
        ASSERT_TRUE(processEventsUntil([&] {
            return app->appState()->selection().selectedTaskId() && toolbar->width() <= 960 - 240 - 360 + 1;
        })) << toolbar->width();
        processEventsUntil([] { return false; }, 400);
        ASSERT_EQ(shownButton(window, QStringLiteral("Sort one by one")), sort);
        keepPicture(window, QStringLiteral("inbox-960-panel-open-") + appearance);
        // The stacked squares (14), the words, 4 points either side.
        const qreal words = QFontMetricsF(design::DSFont::smMedium()).horizontalAdvance(QStringLiteral("Sort one by one"));
        EXPECT_GE(sort->width(), int(std::ceil(words)) + 14 + 2 * 4) << "the words are cut";
        const QRect inBar(sort->mapTo(toolbar, QPoint()), sort->size());
        EXPECT_TRUE(toolbar->rect().contains(inBar));
        QAbstractButton* next = shownButton(window, QStringLiteral("New task"));
        ASSERT_TRUE(next);
        EXPECT_LE(inBar.right(), next->mapTo(toolbar, QPoint()).x()) << "the next button lies over it";
        auto* title = toolbar->findChild<design::ElidedLabel*>(QStringLiteral("pageTitle"));
        ASSERT_TRUE(title);
        EXPECT_FALSE(title->isTruncated());
    }
}

// The pointer resting on a Today row, Ctrl+N opens the panel over it: the
// list narrows away from the pointer, and the row's hover wash goes with it,
// before the pointer moves.
TEST_F(WendrilMainAppTest, ARowLosesItsHoverWhenThePanelOpensUnderTheRestingPointer)
{
    for (const QString& appearance : appearances) {
        SCOPED_TRACE(appearance.toStdString());
        preferences.setValue(WendrilMainApp::appearanceKey, appearance);
        app.reset();
        ASSERT_TRUE(openSampleSession());
        QWidget& window = app->mainWindow();
        window.resize(960, 700);
        pressOnTheFocus(Qt::Key_2, Qt::ControlModifier);
        const auto deck = [&]() -> rows::TaskRowView* {
            for (rows::TaskRowView* row : window.findChildren<rows::TaskRowView*>())
                if (row->isVisible() && row->task().title == QStringLiteral("Prepare investor deck"))
                    return row;
            return nullptr;
        };
        ASSERT_TRUE(processEventsUntil([&] { return deck() != nullptr; }));
        processEventsUntil([] { return false; }, 300);
        QPointer<rows::TaskRowView> row = deck();
        ASSERT_TRUE(row);
        // Near the row's trailing end: under the panel once it opens.
        const QPoint rest(row->width() - 40, row->height() / 2);
        ASSERT_GT(row->mapTo(&window, rest).x(), 960 - 360);
        QCursor::setPos(row->mapToGlobal(rest));
        QTest::mouseMove(row, rest);
        ASSERT_TRUE(processEventsUntil([&] { return row && row->isHovered() && row->hoverAmount() == 1; }));

        pressOnTheFocus(Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(processEventsUntil([&] {
            return app->appState()->selection().selectedTaskId() && row && row->width() < 960 - 240 - 360;
        }));
        ASSERT_TRUE(row) << "the row was built anew";
        EXPECT_FALSE(row->rect().contains(row->mapFromGlobal(QCursor::pos()))) << "the pointer is still over the row";
        EXPECT_TRUE(processEventsUntil([&] { return !row->isHovered() && row->hoverAmount() == 0; }))
            << "the row keeps its wash under a pointer that left it";
        keepPicture(window, QStringLiteral("today-960-panel-opened-under-pointer-") + appearance);
        QCursor::setPos(QPoint(5000, 5000));
    }
}

// The day toolbar's content stands at the top of its 48-point bar, as the
// sidebar's buttons do at the top of theirs: the day header's top is the
// top of the sidebar's row of buttons.
TEST_F(WendrilMainAppTest, TheDayHeaderStandsAtTheTopOfItsBarLikeTheSidebarButtons)
{
    for (const QString& appearance : appearances) {
        SCOPED_TRACE(appearance.toStdString());
        preferences.setValue(WendrilMainApp::appearanceKey, appearance);
        app.reset();
        ASSERT_TRUE(openSampleSession());
        QWidget& window = app->mainWindow();
        window.resize(1280, 800);
        pressOnTheFocus(Qt::Key_2, Qt::ControlModifier);
        daypage::DayHeaderView* header = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            header = nullptr;
            for (auto* toolbar : window.findChildren<daypage::DayToolbarView*>())
                if (toolbar->isVisible())
                    header = toolbar->findChild<daypage::DayHeaderView*>();
            return header && header->isVisible();
        }));
        QAbstractButton* search = shownButton(window, QStringLiteral("Search"));
        ASSERT_TRUE(search);
        processEventsUntil([] { return false; }, 300);
        keepPicture(window, QStringLiteral("today-toolbar-") + appearance);
        EXPECT_EQ(header->mapTo(&window, QPoint()).y(), search->mapTo(&window, QPoint()).y());
        auto* bar = qobject_cast<daypage::DayToolbarView*>(header->parentWidget()->parentWidget());
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->height(), 48);
    }
}

TEST_F(WendrilMainAppTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR");
    if (folder.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    FakeUpdates* updates = nullptr;
    makeUpdateFramework = [&] {
        auto made = std::make_unique<FakeUpdates>();
        made->canCheck = true;
        made->answer = FakeUpdates::Answer::Error;
        updates = made.get();
        return made;
    };
    for (const QString& appearance : {QStringLiteral("light"), QStringLiteral("dark")}) {
        preferences.setValue(WendrilMainApp::appearanceKey, appearance);
        app.reset();
        makeApp(databasePath());
        app->mainWindow().resize(960, 540);
        QTest::qWait(200);
        EXPECT_TRUE(app->mainWindow().grab().save(folder + QStringLiteral("/main-window-sign-in-%1.png").arg(appearance)));
        app->checkForUpdatesAction()->trigger();
        ASSERT_TRUE(processEventsUntil([&] { return app->updateAlert() && app->updateAlert()->isVisible(); }));
        QTest::qWait(200);
        EXPECT_TRUE(app->updateAlert()->grab().save(folder + QStringLiteral("/update-alert-%1.png").arg(appearance)));
        app->updateAlert()->buttons().front()->click();
    }
    EXPECT_TRUE(updates);
}

}  // namespace
}  // namespace wendril::test

#include "WendrilMainAppTest.moc"
