#pragma once

#include "api/AnthropicAPI.h"
#include "api/WendrilAPI.h"
#include "commandbar/WendrilCommands.h"
#include "design/DesignPlatform.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "design/DesignContext.h"
#include "design/Surfaces.h"
#include "services/Analytics.h"
#include "services/AppUpdater.h"
#include "integrations/IntegrationManager.h"
#include "providers/MCPServerRegistry.h"
#include "providers/ModelCatalog.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QAction;
class QNetworkAccessManager;
class QStackedWidget;

namespace wendril {

class AppState;
class AuthManager;
class InitialSyncView;
class LoginView;
class QuitCoordinator;
class Startup;

namespace design {
class AppUpdaterStatus;
}

namespace utilities {
class ObservedPreferences;
}

// The main window: it never closes by itself, a close asks for the quit.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    using QMainWindow::QMainWindow;

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// What exists before sign-in: the REST client, the sign-in manager, the two
// windows and the quit; it runs the start-up once a signed-in user has no
// session yet and drops the session at sign-out.
class WendrilMainApp : public QObject {
    Q_OBJECT

public:
    // The release notes built into the program.
    inline static const QString bundledWhatsNew = QStringLiteral(":/WhatsNew.md");

    struct Options {
        QString databasePath;
        QUrl baseURL;
        PreferenceStore& preferences;
        const Clock& clock = Clock::system();
        std::function<Calendar()> calendar = [] { return Calendar::current(); };
        // "--seed-data" in a development run.
        bool seedMode = false;
        // The development token of a seeded launch (WENDRIL_SEED_TOKEN).
        QString seedToken{};
        // The release notes: the program passes `bundledWhatsNew`; empty
        // (tests) means none.
        QString whatsNewPath{};
        // Ends the program once the quit is done.
        std::function<void()> terminate{};
        // Replaces the assistant's connector registry (tests).
        std::function<std::unique_ptr<MCPServerRegistry>()> makeRegistry{};
        // Where the assistant's model lists are fetched from (tests: a local server).
        ModelCatalogSettings modelCatalog{};
        // The model API's origin (Config::modelBaseURL).
        QUrl modelBaseURL = QUrl(QString::fromLatin1(AnthropicAPI::defaultBaseURL));

        // --- Launch services ---
        // Usage analytics as the build and launch allow (off without a key).
        Analytics::Configuration analytics{};
        // Where crash reports and the uncaught-exception breadcrumb go.
        QString crashReportsFolder{};
        QString crashBreadcrumbPath{};
        // The update framework (the signed feed of the build when unset).
        std::function<std::unique_ptr<UpdateFramework>()> makeUpdateFramework{};
        // Whether the network is usable now (the system's network
        // information when unset); read when a session starts.
        std::function<bool()> isNetworkUsable{};
    };

    // The "appearance" preference: "light" or "dark" force that scheme,
    // anything else (unset included) follows the system.
    static inline const QString appearanceKey = QStringLiteral("appearance");
    static std::optional<design::ColorScheme> resolvedColorScheme(const std::optional<QString>& appearance);
    // Hides the small windows among them (at most 600 by 600 and taller
    // than 50, without the window manager's frame): what the launch leaves
    // over.
    static void hideSmallWindows(const QWidgetList& windows);
    // How long after launch the small windows up at launch are hidden.
    static constexpr int smallWindowDelayMilliseconds = 500;

    explicit WendrilMainApp(Options options, QObject* parent = nullptr);
    ~WendrilMainApp() override;

    AuthManager& authManager() const { return *authManager_; }
    WendrilAPI& api() const { return *api_; }
    AppState* appState() const { return appState_.get(); }
    QuitCoordinator& quitCoordinator() const { return *quit_; }
    Analytics& analytics() const { return *analytics_; }
    AppUpdater& appUpdater() const { return *appUpdater_; }
    // "Check for Updates…", enabled while a check may start.
    QAction* checkForUpdatesAction() const { return checkForUpdates_; }
    // The answer of a user's update check (shown while there is one); none
    // before the first answer.
    QMessageBox* updateAlert() const { return updateAlert_; }
    // Stores the appearance and applies it to both windows.
    void setAppearance(const QString& appearance);
    MainWindow& mainWindow() const { return *mainWindow_; }
    commandbar::WendrilCommands& menus() const { return *menus_; }
    // The state the menus act on: the session's while the main window (or a
    // sheet over it) is in front.
    AppState* focusedAppState() const;
    design::DesignContext& designContext() const { return *design_; }
    QWidget& settingsWindow() const { return *settingsWindow_; }
    InitialSyncView& initialSyncView() const { return *initialSync_; }
    bool isStarting() const { return starting_; }
    // The launch's keychain calls are under way (the development session
    // stored, the stored session read); the window shows that it waits.
    bool isOpeningKeychain() const { return openingKeychain_; }

    // Shows the main window (and runs the start-up when signed in).
    void show();
    // Brings the main window to the front, unminimized (a second launch).
    void raiseMainWindow();
    void showSettings();
    // An opened link: the integrations' links go to the integration manager,
    // every other one to sign-in.
    void handleLink(const QUrl& link);

Q_SIGNALS:
    void appStateChanged();

private:
    void updateContent();
    void startSession();
    void endSession();
    // The running session found its database damaged: it ends, and the
    // window shows why with "Try Again", as a failed opening does.
    void closeDamagedSession();
    void setAppState(std::unique_ptr<AppState> state);
    void updateSettings();
    // Off the window's thread: the keychain may first ask for its password.
    static void storeSeedCredentials(bool seedMode, const QString& seedToken);
    QCoro::Task<> openKeychain();
    void applyAppearance();
    void showUpdateAnswer();
    bool isNetworkUsable() const;
    std::unique_ptr<UpdateFramework> standardUpdateFramework();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Options options_;
    // The given store, as every object of the program shares it.
    std::unique_ptr<utilities::ObservedPreferences> preferences_;
    std::unique_ptr<QNetworkAccessManager> session_;
    std::unique_ptr<WendrilAPI> api_;
    std::unique_ptr<AuthManager> authManager_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<AppUpdater> appUpdater_;
    // What the main window's update banner reads.
    std::unique_ptr<design::AppUpdaterStatus> updateStatus_;
    QAction* checkForUpdates_ = nullptr;
    QPointer<commandbar::WendrilCommands> menus_;
    QPointer<QMessageBox> updateAlert_;
    bool launched_ = false;
    std::unique_ptr<QuitCoordinator> quit_;
    std::unique_ptr<design::ThemeStore> themes_;
    std::unique_ptr<design::DesignContext> design_;
    // Menus, drop-down lists, calendars, tooltips and questions in its scheme.
    std::unique_ptr<design::SurfaceScheme> surfaces_;
    // The desktop's scheme, which Auto follows.
    std::unique_ptr<design::SystemScheme> systemScheme_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<QWidget> settingsWindow_;
    QStackedWidget* pages_ = nullptr;
    LoginView* login_ = nullptr;
    InitialSyncView* initialSync_ = nullptr;
    QPointer<QWidget> mainView_;
    QPointer<QWidget> settingsContent_;
    std::unique_ptr<Startup> startup_;
    std::unique_ptr<AppState> appState_;
    bool starting_ = false;
    bool openingKeychain_ = false;
    // "First frame after N ms" is logged once, when the main view's page first reaches the screen with
    // the rows it shows.
    bool firstFramePainted_ = false;
};

}  // namespace wendril
