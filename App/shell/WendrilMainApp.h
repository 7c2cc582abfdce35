#pragma once

#include "api/WendrilAPI.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "design/DesignContext.h"
#include "state/SessionServices.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QStackedWidget;

namespace wendril {

class AppState;
class AuthManager;
class InitialSyncView;
class LoginView;
class QuitCoordinator;
class Startup;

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
        QString whatsNewPath{};
        // Ends the program once the quit is done.
        std::function<void()> terminate{};
        // Replaces the assistant's connector registry (tests).
        std::function<std::unique_ptr<MCPServerRegistry>()> makeRegistry{};
    };

    explicit WendrilMainApp(Options options, QObject* parent = nullptr);
    ~WendrilMainApp() override;

    AuthManager& authManager() const { return *authManager_; }
    WendrilAPI& api() const { return *api_; }
    AppState* appState() const { return appState_.get(); }
    QuitCoordinator& quitCoordinator() const { return *quit_; }
    MainWindow& mainWindow() const { return *mainWindow_; }
    design::DesignContext& designContext() const { return *design_; }
    QWidget& settingsWindow() const { return *settingsWindow_; }
    InitialSyncView& initialSyncView() const { return *initialSync_; }
    bool isStarting() const { return starting_; }

    // Shows the main window (and runs the start-up when signed in).
    void show();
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
    void setAppState(std::unique_ptr<AppState> state);
    void updateSettings();
    void storeSeedCredentials();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Options options_;
    std::unique_ptr<QNetworkAccessManager> session_;
    std::unique_ptr<WendrilAPI> api_;
    std::unique_ptr<AuthManager> authManager_;
    std::unique_ptr<QuitCoordinator> quit_;
    std::unique_ptr<design::ThemeStore> themes_;
    std::unique_ptr<design::DesignContext> design_;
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
};

}  // namespace wendril
