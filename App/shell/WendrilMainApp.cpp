#include "shell/WendrilMainApp.h"

#include "api/ClosedNetwork.h"
#include "api/KeychainHelper.h"
#include "api/WendrilAPI.h"
#include "chrome/ChromeSources.h"
#include "commandbar/WendrilCommands.h"
#include "design/SecondaryWindow.h"
#include "design/Shortcuts.h"
#include "design/Surfaces.h"
#include "integrations/IntegrationManager.h"
#include "notes/NoteFileCache.h"
#include "notes/NoteFileOpener.h"
#include "notes/NoteFileUploads.h"
#include "planning/PastItsDay.h"
#include "models/ThingsWriteBack.h"
#include "platform/AppEnvironment.h"
#include "platform/MemoryKeychain.h"
#include "rows/TaskRowView.h"
#include "services/Analytics.h"
#include "services/BuildSettings.h"
#include "services/SeedData.h"
#include "services/SignedFeedUpdater.h"
#include "settings/SettingsView.h"
#include "shell/QuitCoordinator.h"
#include "state/AppState.h"
#include "state/AuthManager.h"
#include "state/MenuCommands.h"
#include "state/SidebarState.h"
#include "state/Startup.h"
#include "state/StateLogging.h"
#include "state/SessionStatus.h"
#include "sync/ActivityMonitor.h"
#include "sync/ErrorTracker.h"
#include "sync/SyncEngine.h"
#include "utilities/ObservedPreferences.h"
#include "viewlogic/WhatsNew.h"
#include "window/InitialSyncView.h"
#include "window/LoginView.h"
#include "window/MainContentRouter.h"
#include "window/MainView.h"
#include "window/SettingsSources.h"
#include "writes/TaskActionHistory.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <ctime>
#include <unistd.h>

namespace wendril {

namespace {

// Whether this paint of a part of the page brings the page's rows to the
// screen: a pass can paint the header over a list not yet laid out, and
// that frame is not yet the page. A page with no row in sight (an empty day,
// a window too small for the list) is whole at its first paint.
bool paintsTheRowsOf(const QWidget& page, const QWidget& painted)
{
    for (const QWidget* widget = &painted; widget && widget != &page; widget = widget->parentWidget()) {
        if (qobject_cast<const rows::TaskRowView*>(widget))
            return true;
    }
    const QList<rows::TaskRowView*> rows = page.findChildren<rows::TaskRowView*>();
    return std::none_of(rows.cbegin(), rows.cend(), [](const rows::TaskRowView* row) {
        return row->isVisible() && !row->visibleRegion().isEmpty();
    });
}

// Milliseconds since the kernel started this process: its start time in
// /proc/self/stat (clock ticks after boot) against the boot clock now. A tick
// is 10 ms, so the figure errs up to that much high. Where that cannot be read,
// the time since this library was loaded.
const QElapsedTimer libraryLoaded = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
}();
qint64 processAgeMilliseconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    timespec now{};
    if (stat.open(QIODevice::ReadOnly) && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        // The command name in parentheses may hold spaces; the start time is
        // the 20th field after it.
        const QByteArray line = stat.readAll();
        bool read = false;
        const qint64 ticks = line.mid(line.lastIndexOf(')') + 2).split(' ').value(19).toLongLong(&read);
        if (read)
            return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - ticks * 1000 / sysconf(_SC_CLK_TCK);
    }
    return libraryLoaded.elapsed();
}

}  // namespace

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    Q_EMIT closeRequested();
}

WendrilMainApp::WendrilMainApp(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , preferences_(std::make_unique<utilities::ObservedPreferences>(options_.preferences))
{
    // The program's own preferences hold the Things write-back version: the
    // bridge records each sync reply's number there, and wendril-mcp reads it
    // from the same file. The store outlives this object (see the destructor).
    ThingsBackendContract::shared().setWritablePreferences(
        std::shared_ptr<PreferenceStore>(&options_.preferences, [](PreferenceStore*) {}));
    // The one gate of a run without a backend: the REST client, the sign-in,
    // the model clients and analytics all go out through this network, and
    // in the sample-data run it sends nothing anywhere.
    session_ = options_.seedMode ? std::make_unique<ClosedNetwork>() : std::make_unique<QNetworkAccessManager>();
    api_ = std::make_unique<WendrilAPI>(options_.baseURL, session_.get(), WendrilAPI::defaultTokenProvider());
    const std::optional<QString> bundle = AppEnvironments::bundleIdentifier(AppEnvironments::current());
    authManager_ = std::make_unique<AuthManager>(*api_, *preferences_, options_.clock,
        AuthManager::Options{options_.databasePath, options_.seedMode,
            [bundle] { NoteFileCache::forApp(bundle).clearAll(); }});
    api_->setAuthDelegate(authManager_.get());
    quit_ = std::make_unique<QuitCoordinator>(options_.terminate);
    analytics_ = std::make_unique<Analytics>(
        options_.analytics, *preferences_, options_.clock, ErrorTracker::shared(), session_.get());
    appUpdater_ = std::make_unique<AppUpdater>(
        options_.makeUpdateFramework ? options_.makeUpdateFramework() : standardUpdateFramework(), options_.clock);
    updateStatus_ = std::make_unique<design::AppUpdaterStatus>(*appUpdater_);
    // An update downloaded and not installed by the banner goes in as the
    // program quits, whichever way it quits.
    connect(quit_.get(), &QuitCoordinator::finishing, this, [this] { appUpdater_->framework().installOnQuit(); });

    themes_ = std::make_unique<design::ThemeStore>(*preferences_);
    systemScheme_ = std::make_unique<design::SystemScheme>(design::PortalSettings::session());
    design_ = std::make_unique<design::DesignContext>(*themes_, systemScheme_->scheme(),
        design::DesignContext::Platform{[prefs = preferences_.get()] {
            return design::MotionSetting(prefs).reducesMotion();
        }});
    surfaces_ = std::make_unique<design::SurfaceScheme>(*design_);
    // Auto follows the desktop as it changes.
    connect(systemScheme_.get(), &design::SystemScheme::platformPaletteRead, surfaces_.get(), &design::SurfaceScheme::apply);
    connect(systemScheme_.get(), &design::SystemScheme::changed, this, &WendrilMainApp::applyAppearance);

    mainWindow_ = std::make_unique<MainWindow>();
    mainWindow_->setObjectName(QStringLiteral("main"));
    mainWindow_->setWindowTitle(QStringLiteral("Wendril"));
    mainWindow_->resize(1280, 800);
    pages_ = new QStackedWidget(mainWindow_.get());
    // The least size is the content's: the window's own follows from its
    // layout, the menu bar above the content included.
    pages_->setMinimumSize(MainView::minimumWidth, MainView::minimumHeight);
    login_ = new LoginView(*authManager_, *design_, pages_);
    initialSync_ = new InitialSyncView(*design_, pages_);
    pages_->addWidget(login_);
    pages_->addWidget(initialSync_);
    mainWindow_->setCentralWidget(pages_);

    menus_ = new commandbar::WendrilCommands(mainWindow_->menuBar(),
        {[this] { return focusedAppState(); }, [this] { showSettings(); }, [this] { quit_->requestQuit(); }},
        mainWindow_->menuBar());
    checkForUpdates_ = new QAction(QStringLiteral("Check for Updates…"), this);
    checkForUpdates_->setMenuRole(QAction::ApplicationSpecificRole);
    checkForUpdates_->setEnabled(appUpdater_->canCheckForUpdates());
    connect(checkForUpdates_, &QAction::triggered, appUpdater_.get(), &AppUpdater::checkForUpdates);
    connect(appUpdater_.get(), &AppUpdater::canCheckForUpdatesChanged, this,
        [this] { checkForUpdates_->setEnabled(appUpdater_->canCheckForUpdates()); });
    connect(appUpdater_.get(), &AppUpdater::checkAnswerChanged, this, &WendrilMainApp::showUpdateAnswer);
    menus_->addApplicationItem(checkForUpdates_);
    connect(mainWindow_.get(), &MainWindow::closeRequested, quit_.get(), &QuitCoordinator::requestQuit);
    quit_->setWindow(mainWindow_.get());

    settingsWindow_ = std::make_unique<QWidget>();
    settingsWindow_->setObjectName(QStringLiteral("settings"));
    settingsWindow_->setWindowTitle(QStringLiteral("Settings"));
    settingsWindow_->resize(560, 680);
    (new QVBoxLayout(settingsWindow_.get()))->setContentsMargins(0, 0, 0, 0);
    // The settings window closes as a dialog does, with Escape (once no list
    // or popover inside it takes the key first), and with Ctrl+W; closed,
    // it hands the keyboard back to the main window.
    design::SecondaryWindow::attach(settingsWindow_.get(), mainWindow_.get());
    auto* closing = new QShortcut(design::Shortcuts::keys(design::ShortcutId::CloseWindow), settingsWindow_.get());
    closing->setContext(Qt::WindowShortcut);
    connect(closing, &QShortcut::activated, settingsWindow_.get(), &QWidget::close);
    applyAppearance();

    connect(authManager_.get(), &AuthManager::isAuthenticatedChanged, this, [this] {
        if (!authManager_->isAuthenticated())
            endSession();
        updateContent();
    });
    connect(initialSync_, &InitialSyncView::tryAgainRequested, this, &WendrilMainApp::startSession);

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                return;
            appUpdater_->applicationBecameActive();
            if (appState_)
                appState_->session().applicationBecameActive();
        });
    }
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this] {
            if (appState_)
                appState_->menus().bumpMenuValidation();
        });
        app->installEventFilter(this);
    }
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                if (appState_)
                    appState_->session().networkPathUpdated(reachability != QNetworkInformation::Reachability::Disconnected);
            });
    }
    // The window comes up at once; what needs the keychain follows its answer.
    [[maybe_unused]] auto opening = openKeychain();
}

WendrilMainApp::~WendrilMainApp()
{
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    delete mainView_;
    delete settingsContent_;
    quit_->setAppState(nullptr);
    appState_.reset();
    ThingsBackendContract::shared().setWritablePreferences(nullptr);
}

QCoro::Task<> WendrilMainApp::openKeychain()
{
    QPointer<WendrilMainApp> self(this);
    openingKeychain_ = true;
    QFuture<bool> seeding = KeychainHelper::offThread([seedMode = options_.seedMode, seedToken = options_.seedToken] {
        storeSeedCredentials(seedMode, seedToken);
        return true;
    });
    co_await seeding;
    if (!self)
        co_return;
    auto restoring = authManager_->restoreStoredSession();
    co_await restoring;
    if (!self)
        co_return;
    openingKeychain_ = false;
    updateContent();
}

void WendrilMainApp::storeSeedCredentials(bool seedMode, const QString& seedToken)
{
    const auto credentials = SeedData::credentialsToWrite(
        seedMode, AppEnvironments::current(), KeychainHelper::loadToken().has_value(), seedToken);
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

std::unique_ptr<UpdateFramework> WendrilMainApp::standardUpdateFramework()
{
    SignedFeedUpdater::Configuration configuration;
    configuration.feedUrl = BuildSettings::updateFeedUrl();
    configuration.publicKey = BuildSettings::updatePublicKey().toLatin1();
    configuration.currentVersion = QCoreApplication::applicationVersion();
    configuration.programPath = QCoreApplication::applicationFilePath();
    configuration.downloadFolder = QDir(QFileInfo(options_.databasePath).absolutePath()).filePath(QStringLiteral("Updates"));
    // The new program starts once this one has quit the usual way.
    configuration.relaunch = [this](const QString& programPath) {
        connect(quit_.get(), &QuitCoordinator::finishing, this,
            [programPath] { QProcess::startDetached(programPath, {}); });
        quit_->requestQuit();
    };
    return std::make_unique<SignedFeedUpdater>(configuration, options_.clock, session_.get());
}

std::optional<design::ColorScheme> WendrilMainApp::resolvedColorScheme(const std::optional<QString>& appearance)
{
    if (appearance == QLatin1String("light"))
        return design::ColorScheme::Light;
    if (appearance == QLatin1String("dark"))
        return design::ColorScheme::Dark;
    return std::nullopt;
}

void WendrilMainApp::setAppearance(const QString& appearance)
{
    preferences_->setValue(appearanceKey, appearance);
    applyAppearance();
}

void WendrilMainApp::applyAppearance()
{
    // Every window, menu and popup takes the kit's colours of the scheme
    // from the design context (the application's palette is the kit's).
    const std::optional<design::ColorScheme> scheme = resolvedColorScheme(preferences_->string(appearanceKey));
    design_->setScheme(scheme.value_or(systemScheme_->scheme()));
}

void WendrilMainApp::hideSmallWindows(const QWidgetList& windows)
{
    for (QWidget* window : windows) {
        if (!window || !window->isWindow() || !window->isVisible())
            continue;
        // The window's own size: the frame the window manager adds varies.
        const QSize size = window->size();
        if (size.width() <= 600 && size.height() <= 600 && size.height() > 50)
            window->hide();
    }
}

AppState* WendrilMainApp::focusedAppState() const
{
    if (!appState_)
        return nullptr;
    // While no window of the program has the keyboard (just after launch,
    // before the window system hands it over, or with another program in
    // front), the menu bar can only be the main window's own: its menus act
    // on that window.
    QWidget* active = QApplication::activeWindow();
    if (!active)
        return mainWindow_ && mainWindow_->isVisible() ? appState_.get() : nullptr;
    // The main window or a sheet over it.
    for (QWidget* at = active; at; at = at->parentWidget())
        if (at == mainWindow_.get())
            return appState_.get();
    return nullptr;
}

void WendrilMainApp::showUpdateAnswer()
{
    const std::optional<AppUpdater::CheckAnswer> answer = appUpdater_->checkAnswer();
    if (!answer) {
        if (updateAlert_ && updateAlert_->isVisible())
            updateAlert_->close();
        return;
    }
    QString title;
    QString detail;
    switch (*answer) {
    case AppUpdater::CheckAnswer::UpToDate: title = UpdateNotice::upToDate; break;
    case AppUpdater::CheckAnswer::Failed:
        title = UpdateNotice::checkFailed;
        detail = UpdateNotice::checkFailedDetail;
        break;
    case AppUpdater::CheckAnswer::InstallFailed:
        title = UpdateNotice::installFailed;
        detail = UpdateNotice::installFailedDetail;
        break;
    }
    if (!updateAlert_) {
        auto* alert = design::askQuestion(mainWindow_.get(), {QMessageBox::Information, {}, {}});
        alert->setStandardButtons(QMessageBox::Ok);
        alert->setEscapeButton(QMessageBox::Ok);
        // Dismissing clears the answer, so the alert stays away until the
        // next check answers.
        connect(alert, &QMessageBox::finished, this, [this] {
            if (appUpdater_->checkAnswer())
                appUpdater_->clearCheckAnswer();
        });
        updateAlert_ = alert;
    }
    updateAlert_->setWindowTitle(title);
    updateAlert_->setText(title);
    updateAlert_->setInformativeText(detail);
    updateAlert_->open();
}

void WendrilMainApp::show()
{
    updateContent();
    mainWindow_->show();
    // The new window takes the keyboard: a window manager would hand it
    // over, a desktop without one leaves it nowhere until a click.
    mainWindow_->raise();
    mainWindow_->activateWindow();
    appUpdater_->checkForUpdatesInBackgroundIfDue();
    if (!launched_) {
        launched_ = true;
        // Only the windows up at launch are its leftovers: one opened since
        // (a sheet the user asked for while the launch was slow) stays.
        QList<QPointer<QWidget>> leftovers;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                leftovers << window;
        QTimer::singleShot(smallWindowDelayMilliseconds, this, [leftovers] {
            QWidgetList windows;
            for (const QPointer<QWidget>& window : leftovers)
                if (window)
                    windows << window.data();
            hideSmallWindows(windows);
        });
    }
}

void WendrilMainApp::raiseMainWindow()
{
    mainWindow_->setWindowState(mainWindow_->windowState() & ~Qt::WindowMinimized);
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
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
    if (openingKeychain_) {
        pages_->setCurrentWidget(initialSync_);
        initialSync_->showWaiting(InitialSyncView::keychainText());
    } else if (!authManager_->isAuthenticated()) {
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
        settings::SettingsEnvironment environment = settings::SettingsEnvironment::standard();
        environment.setAppearance = [this](const QString& appearance) { setAppearance(appearance); };
        environment.showMainWindow = [this] { raiseMainWindow(); };
        settings::SettingsView::Sources sources = window::settingsViewSources(*appState_);
        sources.crashBreadcrumbPath = options_.crashBreadcrumbPath;
        settingsContent_ = new settings::SettingsView(
            std::move(sources), *design_, std::move(environment), settingsWindow_.get());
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
        options_.calendar, *preferences_};
    startupOptions.seedMode = options_.seedMode;
    startupOptions.isAppFrontmost = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    startupOptions.whatsNewPath = options_.whatsNewPath;
    startupOptions.makeRegistry = options_.makeRegistry;
    startupOptions.modelCatalog = options_.modelCatalog;
    startupOptions.modelBaseURL = options_.modelBaseURL;
    startupOptions.analytics = analytics_.get();
    startupOptions.crashReportsFolder = options_.crashReportsFolder;
    startupOptions.crashBreadcrumbPath = options_.crashBreadcrumbPath;
    startup_ = std::make_unique<Startup>(
        std::move(startupOptions), [this](std::unique_ptr<AppState> state) { setAppState(std::move(state)); });
    connect(startup_.get(), &Startup::databaseDamaged, this, &WendrilMainApp::closeDamagedSession);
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
    // Signed out while the start-up still read the file: its session is not
    // wanted (dropping it ends the start-up).
    if (state && !authManager_->isAuthenticated())
        return;
    appState_ = std::move(state);
    quit_->setAppState(appState_.get());
    if (appState_) {
        MainView::Options viewOptions;
        viewOptions.updates = updateStatus_.get();
        viewOptions.openSettings = [this](const QString& section) {
            if (!section.isEmpty() && appState_)
                appState_->sidebar().setRequestedSettingsSection(section);
            showSettings();
        };
        // A request for a section from anywhere (the day's status icons) opens the window there.
        connect(&appState_.get()->sidebar(), &SidebarState::requestedSettingsSectionChanged, this, [this] {
            if (appState_ && appState_->sidebar().requestedSettingsSection())
                showSettings();
        });
        // The network as it is at launch; its changes come from the system.
        appState_->session().networkPathUpdated(isNetworkUsable());
        auto* view = new MainView(*appState_, *design_, viewOptions, pages_);
        pages_->addWidget(view);
        mainView_ = view;
    }
    updateContent();
    if (menus_)
        menus_->refresh();
    Q_EMIT appStateChanged();
}

bool WendrilMainApp::isNetworkUsable() const
{
    if (options_.isNetworkUsable)
        return options_.isNetworkUsable();
    const QNetworkInformation* network = QNetworkInformation::instance();
    return !network || network->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void WendrilMainApp::endSession()
{
    if (!appState_)
        return;
    appState_->syncEngine().stopSync();
    appState_->noteFiles().cancelAll();
    appState_->noteFileOpener().cancelAll();
    delete mainView_;
    delete settingsContent_;
    quit_->setAppState(nullptr);
    appState_.reset();
    if (menus_)
        menus_->refresh();
    Q_EMIT appStateChanged();
}

void WendrilMainApp::closeDamagedSession()
{
    endSession();
    updateSettings();
    pages_->setCurrentWidget(initialSync_);
    // While the start-up still runs, it shows the failure when it ends.
    if (!starting_)
        initialSync_->showFailure(startup_->openFailure());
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
    case QEvent::Close:
        // The settings page goes with its window, and with it whatever was
        // typed and not saved; the next opening builds it afresh.
        if (watched == settingsWindow_.get())
            QTimer::singleShot(0, this, [this] {
                if (settingsContent_ && !settingsWindow_->isVisible())
                    delete settingsContent_;
            });
        break;
    case QEvent::Paint:
        // The page paints in the pass that paints the window (a page that
        // draws nothing itself gets no paint event, its contents do); the
        // frame is on the screen once that pass has returned.
        if (!firstFramePainted_ && mainView_ && watched->isWidgetType()) {
            const QWidget* page = static_cast<MainView*>(mainView_.data())->router()->page();
            auto* painted = static_cast<QWidget*>(watched);
            if (page && (painted == page || page->isAncestorOf(painted)) && paintsTheRowsOf(*page, *painted)) {
                firstFramePainted_ = true;
                QTimer::singleShot(0, this, [] {
                    qCInfo(logAppUI).noquote() << "First frame after" << processAgeMilliseconds() << "ms";
                });
            }
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void WendrilMainApp::handleLink(const QUrl& link)
{
    // A browser sign-in of an integration ends on the program's link.
    if (appState_ && appState_->integrationManager().completeSignIn(link)) {
        if (settingsWindow_->isVisible()) {
            settingsWindow_->raise();
            settingsWindow_->activateWindow();
        }
        return;
    }
    const QStringList parts = link.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList withHost = parts;
    if (!link.host().isEmpty())
        withHost.prepend(link.host());
    const bool isIntegrationLink = (parts.value(0) == QLatin1String("integrations"))
        || (withHost.value(0) == QLatin1String("integrations"));
    const QStringList& path = parts.value(0) == QLatin1String("integrations") ? parts : withHost;
    if (isIntegrationLink && path.value(1) == QLatin1String("refetch")) {
        if (settingsWindow_->isVisible()) {
            settingsWindow_->raise();
            settingsWindow_->activateWindow();
        }
        if (appState_) {
            [[maybe_unused]] auto refresh = appState_->integrationManager().refreshSessions();
        }
        return;
    }
    // Everything else, other "integrations" links too, may be a sign-in.
    [[maybe_unused]] auto signingIn = authManager_->handleDeepLink(link);
}

}  // namespace wendril
