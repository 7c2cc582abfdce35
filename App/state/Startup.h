#pragma once

#include "api/AnthropicAPI.h"
#include "api/WendrilAPI.h"
#include "database/DatabaseOpenFailure.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "services/DayBoundaryMonitor.h"
#include "state/AuthManager.h"
#include "integrations/IntegrationManager.h"
#include "providers/MCPServerRegistry.h"
#include "providers/ModelCatalog.h"
#include "sync/PollScheduler.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace wendril {

class Analytics;
class AppState;
class AuthManager;
class DatabaseManager;

// The start-up of a signed-in session: opens the database, builds every
// object of the session, publishes the application state at once (so the
// main view shows while the first sync runs), then wires sync, runs the
// first cycle and starts the launch work that depends on it.
class Startup : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString databasePath;
        WendrilAPI& api;
        QPointer<AuthManager> authManager;
        const Clock& clock;
        std::function<Calendar()> calendar;
        PreferenceStore& preferences;
        PollScheduler& timers = PollScheduler::mainLoop();
        // Sample data in an empty database, and no sync at all.
        bool seedMode = false;
        // Whether the program is the active one (the activity monitor asks).
        std::function<bool()> isAppFrontmost = [] { return true; };
        // The release notes shipped with the program.
        QString whatsNewPath{};
        WakeSource* wake = nullptr;
        // Replaces the assistant's connector registry (tests).
        std::function<std::unique_ptr<MCPServerRegistry>()> makeRegistry{};
        // Where the assistant's model lists are fetched from; the Claude
        // list's origin is `modelBaseURL`'s.
        ModelCatalogSettings modelCatalog{};
        // The model API's origin: every request to the model provider
        // (turns, summaries, the brief, the learning loop, the model list).
        QUrl modelBaseURL = QUrl(QString::fromLatin1(AnthropicAPI::defaultBaseURL));

        // --- Launch reporting ---
        // The process's usage analytics, started after the first sync (none:
        // no events and no crash scan).
        Analytics* analytics = nullptr;
        // Where the crash reporter writes reports and the breadcrumb of an
        // uncaught exception; the launch sends the new ones.
        QString crashReportsFolder{};
        QString crashBreadcrumbPath{};
        // Where files dropped into notes wait for their upload (empty: the
        // application's cache).
        QString noteOutboxFolder{};
    };

    static inline const QString syncedTimezoneKey = QStringLiteral("settings.syncedTimezone");

    // `publish` receives the state as soon as it is built; its receiver owns
    // it from then on.
    Startup(Options options, std::function<void(std::unique_ptr<AppState>)> publish, QObject* parent = nullptr);

    // The whole sequence; ends early when the database cannot be opened
    // (`openFailure` then holds the sentence to show) or the state is
    // dropped meanwhile.
    QCoro::Task<> run();

    // Why the database is not open: it could not be opened, or the running
    // session found it damaged (see `databaseDamaged`).
    const std::optional<QString>& openFailure() const { return openFailure_; }
    // The sentence shown when the database at `path` cannot be opened, one
    // for each cause; SQLite's own text goes to the log only.
    static QString openFailureSentence(DatabaseOpenFailure cause, const QString& path);
    // The toast of a sample-data launch whose seeding failed.
    static QString seedFailureSentence();
    // The toast of a session whose database opened for reading only (two
    // lines of a toast at most: the path is in the log).
    static QString unwritableSentence();

Q_SIGNALS:
    // A read or write of the running session found the file damaged; the
    // session must end without touching it again, and `openFailure` says so.
    void databaseDamaged();

private:
    QCoro::Task<> pushTimeZone(QString zone);
    // Waits for the check of the file opened beside it; false, with
    // `openFailure` set and this start's background reads ended, when it
    // failed.
    bool passesFileCheck(const DatabaseManager& db, const QString& path);
    bool databaseEmpty(AppState& state) const;
    // Analytics, the crash-report scan (off the main thread) and "app_opened".
    void startLaunchReporting();

    Options options_;
    std::function<void(std::unique_ptr<AppState>)> publish_;
    std::optional<QString> openFailure_;
    // Counts the runs, so a late notice of an earlier run's file is dropped.
    int runs_ = 0;
};

}  // namespace wendril
