#include "shell/WendrilMainApp.h"

#include "api/KeychainHelper.h"
#include "notes/NoteFileCache.h"
#include "notes/NoteFileOpener.h"
#include "platform/AppEnvironment.h"
#include "platform/MemoryKeychain.h"
#include "services/SeedData.h"
#include "shell/QuitCoordinator.h"
#include "shell/ShellViews.h"
#include "window/InitialSyncView.h"
#include "window/LoginView.h"
#include "window/MainView.h"
#include "state/AppState.h"
#include "state/AuthManager.h"
#include "state/StateLogging.h"
#include "state/Startup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace wendril {

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    Q_EMIT closeRequested();
}

WendrilMainApp::WendrilMainApp(Options options, QObject* parent) : QObject(parent), options_(std::move(options))
{
    storeSeedCredentials();

    session_ = std::make_unique<QNetworkAccessManager>();
    api_ = std::make_unique<WendrilAPI>(options_.baseURL, session_.get(), WendrilAPI::defaultTokenProvider());
    const std::optional<QString> bundle = AppEnvironments::bundleIdentifier(AppEnvironments::current());
    authManager_ = std::make_unique<AuthManager>(*api_, options_.preferences, options_.clock,
        AuthManager::Options{options_.databasePath, options_.seedMode,
            [bundle] { NoteFileCache::forApp(bundle).clearAll(); }});
    api_->setAuthDelegate(authManager_.get());
    quit_ = std::make_unique<QuitCoordinator>(options_.terminate);

    themes_ = std::make_unique<design::ThemeStore>(options_.preferences);
    design_ = std::make_unique<design::DesignContext>(*themes_, design::ColorSchemes::system(),
        design::DesignContext::Platform{[prefs = &options_.preferences] {
            return design::MotionSetting(prefs).reducesMotion();
        }});

    mainWindow_ = std::make_unique<MainWindow>();
    mainWindow_->setObjectName(QStringLiteral("main"));
    mainWindow_->setWindowTitle(QStringLiteral("Wendril"));
    mainWindow_->resize(1280, 800);
    mainWindow_->setMinimumSize(960, 500);
    pages_ = new QStackedWidget(mainWindow_.get());
    login_ = new LoginView(*authManager_, *design_, pages_);
    initialSync_ = new InitialSyncView(*design_, pages_);
    pages_->addWidget(login_);
    pages_->addWidget(initialSync_);
    mainWindow_->setCentralWidget(pages_);

    QMenu* fileMenu = mainWindow_->menuBar()->addMenu(QStringLiteral("&Wendril"));
    QAction* settings = fileMenu->addAction(QStringLiteral("Settings…"));
    settings->setShortcut(QKeySequence::Preferences);
    connect(settings, &QAction::triggered, this, &WendrilMainApp::showSettings);
    QAction* quitAction = fileMenu->addAction(QStringLiteral("Quit Wendril"));
    quitAction->setShortcut(QKeySequence::Quit);
    quitAction->setMenuRole(QAction::QuitRole);
    connect(quitAction, &QAction::triggered, quit_.get(), &QuitCoordinator::requestQuit);
    connect(mainWindow_.get(), &MainWindow::closeRequested, quit_.get(), &QuitCoordinator::requestQuit);

    settingsWindow_ = std::make_unique<QWidget>();
    settingsWindow_->setObjectName(QStringLiteral("settings"));
    settingsWindow_->setWindowTitle(QStringLiteral("Settings"));
    settingsWindow_->resize(560, 680);
    new QVBoxLayout(settingsWindow_.get());

    connect(authManager_.get(), &AuthManager::isAuthenticatedChanged, this, [this] {
        if (!authManager_->isAuthenticated())
            endSession();
        updateContent();
    });
    connect(initialSync_, &InitialSyncView::tryAgainRequested, this, &WendrilMainApp::startSession);

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && appState_)
                appState_->applicationBecameActive();
        });
    }
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this] {
            if (appState_)
                appState_->bumpMenuValidation();
        });
        app->installEventFilter(this);
    }
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                if (appState_)
                    appState_->networkPathUpdated(reachability != QNetworkInformation::Reachability::Disconnected);
            });
    }
}

WendrilMainApp::~WendrilMainApp()
{
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    delete mainView_;
    delete settingsContent_;
    quit_->setAppState(nullptr);
    appState_.reset();
}

void WendrilMainApp::storeSeedCredentials()
{
    const auto credentials = SeedData::credentialsToWrite(options_.seedMode, AppEnvironments::current(),
        KeychainHelper::loadToken().has_value(), options_.seedToken);
    if (!credentials)
        return;
    try {
        KeychainHelper::saveToken(credentials->token);
    } catch (const std::exception& error) {
        // A development machine without a running secret store still opens
        // signed in; the session then lives in this process only.
        qCWarning(logAppUI).noquote() << "No keychain took the development session (" << error.what()
                                      << "); it is kept in memory for this run";
        KeychainHelper::setStore(std::make_shared<MemoryKeychain>());
        try {
            KeychainHelper::saveToken(credentials->token);
        } catch (const std::exception&) {
        }
    }
    for (auto save : {std::pair(&KeychainHelper::saveUserId, credentials->userId),
             std::pair(&KeychainHelper::saveEmail, credentials->email)}) {
        try {
            save.first(save.second);
        } catch (const std::exception& error) {
            qCWarning(logAppUI).noquote() << "Development credentials: a keychain write failed:" << error.what();
        }
    }
}

void WendrilMainApp::show()
{
    updateContent();
    mainWindow_->show();
}

void WendrilMainApp::showSettings()
{
    updateSettings();
    if (!appState_)
        return;
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void WendrilMainApp::updateContent()
{
    if (!authManager_->isAuthenticated()) {
        pages_->setCurrentWidget(login_);
    } else if (appState_) {
        if (mainView_)
            pages_->setCurrentWidget(mainView_);
    } else {
        pages_->setCurrentWidget(initialSync_);
        if (!starting_)
            startSession();
    }
    updateSettings();
}

void WendrilMainApp::updateSettings()
{
    if (!appState_) {
        delete settingsContent_;
        settingsWindow_->hide();
        return;
    }
    if (!settingsContent_) {
        settingsContent_ = new SettingsView(*appState_, settingsWindow_.get());
        settingsWindow_->layout()->addWidget(settingsContent_);
    }
}

void WendrilMainApp::startSession()
{
    if (starting_ || appState_ || !authManager_->isAuthenticated())
        return;
    starting_ = true;
    initialSync_->restart();
    Startup::Options startupOptions{options_.databasePath, *api_, authManager_.get(), options_.clock,
        options_.calendar, options_.preferences};
    startupOptions.seedMode = options_.seedMode;
    startupOptions.isAppFrontmost = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    startupOptions.whatsNewPath = options_.whatsNewPath;
    startupOptions.makeRegistry = options_.makeRegistry;
    startup_ = std::make_unique<Startup>(
        std::move(startupOptions), [this](std::unique_ptr<AppState> state) { setAppState(std::move(state)); });
    auto run = [](WendrilMainApp* self, Startup* startup) -> QCoro::Task<> {
        QPointer<WendrilMainApp> guard(self);
        auto sequence = startup->run();
        co_await sequence;
        if (!guard)
            co_return;
        self->starting_ = false;
        if (!self->appState_)
            self->initialSync_->showFailure(startup->openFailure());
    };
    [[maybe_unused]] auto running = run(this, startup_.get());
}

void WendrilMainApp::setAppState(std::unique_ptr<AppState> state)
{
    appState_ = std::move(state);
    quit_->setAppState(appState_.get());
    if (appState_) {
        MainView::Options viewOptions;
        viewOptions.openSettings = [this](const QString&) { showSettings(); };
        auto* view = new MainView(*appState_, *design_, viewOptions, pages_);
        pages_->addWidget(view);
        mainView_ = view;
    }
    updateContent();
    Q_EMIT appStateChanged();
}

void WendrilMainApp::endSession()
{
    if (!appState_)
        return;
    appState_->syncEngine().stopSync();
    appState_->noteFileOpener().cancelAll();
    delete mainView_;
    delete settingsContent_;
    quit_->setAppState(nullptr);
    appState_.reset();
    Q_EMIT appStateChanged();
}

bool WendrilMainApp::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        if (appState_)
            appState_->activityMonitor().recordActivity();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void WendrilMainApp::handleLink(const QUrl& link)
{
    const QStringList parts = link.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList withHost = parts;
    if (!link.host().isEmpty())
        withHost.prepend(link.host());
    const bool isIntegrationLink = (parts.value(0) == QLatin1String("integrations"))
        || (withHost.value(0) == QLatin1String("integrations"));
    if (isIntegrationLink) {
        const QStringList& path = parts.value(0) == QLatin1String("integrations") ? parts : withHost;
        if (path.value(1) == QLatin1String("refetch")) {
            if (settingsWindow_->isVisible()) {
                settingsWindow_->raise();
                settingsWindow_->activateWindow();
            }
            if (appState_) {
                [[maybe_unused]] auto refresh = appState_->integrationManager().refreshSessions();
            }
        } else {
            // An integration's sign-in callback: its manager finishes it.
            qCInfo(logAppUI) << "Integration link handed to the integration manager";
            if (appState_) {
                [[maybe_unused]] auto refresh = appState_->integrationManager().refreshSessions();
            }
        }
        return;
    }
    [[maybe_unused]] auto signingIn = authManager_->handleDeepLink(link);
}

}  // namespace wendril
