/*
 * Opens the database, builds the stores and services over it, publishes the application state and
 * then starts the session's work. run() is the one path through all this: a failed open or file
 * check leaves a sentence in openFailure_ and publishes nothing. After publishing, the state
 * belongs to the receiver, so run() keeps only a weak pointer and tests it again after each await.
 * Sync, launch reporting, suggestions and the launch brief follow in that order, and a sample-data
 * launch leaves out the sync and the brief.
 */
#include "state/Startup.h"

#include "api/AwaitCall.h"
#include "api/BackendRPCClient.h"
#include "api/Endpoints.h"
#include "api/KeychainHelper.h"
#include "api/WendrilAPI.h"
#include "database/DatabaseManager.h"
#include "database/LaunchQueries.h"
#include "design/DesignPlatform.h"
#include "integrations/IntegrationManager.h"
#include "models/ClientIds.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/BriefEngine.h"
#include "pemmo/SuggestionLearningLoop.h"
#include "platform/PreferenceStore.h"
#include "providers/ModelCatalog.h"
#include "services/Analytics.h"
#include "services/CrashReporter.h"
#include "services/SeedData.h"
#include "services/WhatsNewStore.h"
#include "sql/Database.h"
#include "state/AppOpenSequence.h"
#include "state/AppState.h"
#include "state/AuthManager.h"
#include "state/DayChange.h"
#include "state/InboxSortSession.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/StateLogging.h"
#include "state/TaskActions.h"
#include "state/SessionStatus.h"
#include "stores/ContainerSuggestionStore.h"
#include "stores/FolderStore.h"
#include "stores/GoalStore.h"
#include "stores/PastItsDayStore.h"
#include "stores/ProjectStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "sync/ActivityMonitor.h"
#include "sync/ErrorDetails.h"
#include "sync/ErrorTracker.h"
#include "sync/SyncEngine.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/ToastManager.h"
#include "writes/TaskActionHistory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QThreadPool>

#include <utility>

namespace wendril {

using namespace stores;

Startup::Startup(Options options, std::function<void(std::unique_ptr<AppState>)> publish, QObject* parent)
    : QObject(parent), options_(std::move(options)), publish_(std::move(publish))
{
}

// Each sentence takes the path in a single arg call, so a percent sign inside the path is inserted
// as it stands. An unreachable file leaves the switch and gets the general sentence at the end.
QString Startup::openFailureSentence(DatabaseOpenFailure cause, const QString& path)
{
    switch (cause) {
    case DatabaseOpenFailure::Damaged:
        return QStringLiteral("The database at %1 is damaged, so Wendril couldn't open it. Nothing was changed. Put a "
                              "backup in its place or move it away, then try again.")
            .arg(path);
    case DatabaseOpenFailure::FromANewerVersion:
        return QStringLiteral("The database at %1 was last used by a newer version of Wendril, so this version can't "
                              "open it. Nothing was changed. Install the newer version, then try again.")
            .arg(path);
    case DatabaseOpenFailure::FolderInPlace:
        return QStringLiteral("Wendril couldn't open its database at %1 because a folder is in its place. Move the "
                              "folder away, then try again.")
            .arg(path);
    case DatabaseOpenFailure::DiskFull:
        return QStringLiteral("Wendril couldn't open its database at %1 because the disk is full. Free some space on "
                              "it, then try again.")
            .arg(path);
    case DatabaseOpenFailure::Unreachable:
        break;
    }
    return QStringLiteral("Wendril couldn't open its database at %1. Check that its data folder can be written, then "
                          "try again.")
        .arg(path);
}

QString Startup::unwritableSentence()
{
    return QStringLiteral("Wendril can't save changes: its database file is read-only.");
}

QString Startup::seedFailureSentence()
{
    return QStringLiteral("The sample data couldn't be added. The log says why.");
}

// Joins the check running beside the session's first reads. On false the caller must return at
// once, which destroys its database, and the reason is already in openFailure_.
bool Startup::passesFileCheck(const DatabaseManager& db, const QString& path)
{
    try {
        db.awaitFileCheck();
        return true;
    } catch (const std::exception& error) {
        qCCritical(logAppDB).noquote() << "Failed to initialize:" << error.what();
        openFailure_ = openFailureSentence(databaseOpenFailureOf(error), path);
    }
    // Reads this start began on worker threads end before its database is
    // closed, so that nothing of it still has the refused file open when the
    // start returns (the next start may find another file in its place).
    QThreadPool::globalInstance()->waitForDone();
    return false;
}

// A failed read counts as not empty, so a database problem never holds back the work that would
// otherwise wait for a first good sync.
bool Startup::databaseEmpty(AppState& state) const
{
    try {
        return state.db().dbWriter().read([](Database& db) { return LaunchQueries::holdsNoPillarsOrGoals(db); });
    } catch (const std::exception& error) {
        qCWarning(logAppDB).noquote() << "Empty-database check failed:" << error.what();
        return false;
    }
}

// May be run again after a failure; each run clears the previous sentence first. The file check is
// joined before seeding only when there is something to seed, and otherwise just before the state
// is built, so that the stores' first reads overlap with it.
QCoro::Task<> Startup::run()
{
    openFailure_.reset();
    const Options& o = options_;
    const QString path = o.databasePath;
    qCInfo(logAppDB).noquote() << "Initializing with DB at:" << path;
    // Taken before the open, so a file created by it doesn't count as an earlier run. The
    // what's-new and past-its-day stores are both built with this answer.
    const bool hasRunBefore = QFileInfo::exists(path);

    std::unique_ptr<DatabaseManager> db;
    try {
        db = DatabaseManager::open(path, o.clock.now(), o.calendar(), DatabaseManager::FileCheck::Beside);
    } catch (const std::exception& error) {
        qCCritical(logAppDB).noquote() << "Failed to initialize:" << error.what();
        openFailure_ = openFailureSentence(databaseOpenFailureOf(error), path);
        co_return;
    }
    qCInfo(logAppDB) << "DB initialized successfully";
    // A damage found later, by any store on any thread, ends the session as
    // a damaged file found at the open would have stopped it.
    // Only while this run's session is the one there is: a notice of a file
    // the check refused may arrive during the next run.
    QPointer<Startup> self = this;
    // The handler may be called on any thread, so it only logs there and queues the rest to the
    // application's thread. If run 1's file is reported damaged after run 2 has begun, 1 no longer
    // equals runs_ and the notice is dropped.
    const int thisRun = ++runs_;
    db->dbWriter().setDamageHandler([self, path, thisRun](const DatabaseError& error) {
        qCCritical(logAppDB).noquote() << "The database was found damaged while in use:" << error.what();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, thisRun] {
                if (!self || self->runs_ != thisRun)
                    return;
                self->openFailure_ = openFailureSentence(DatabaseOpenFailure::Damaged, path);
                Q_EMIT self->databaseDamaged();
            },
            Qt::QueuedConnection);
    });
    ClientIds::lowercaseStoredIds(o.preferences);

    // A file whose schema is current is checked for damage on a connection
    // of its own while the session's first reads run, with no turn of the
    // event loop until it is joined: nothing is written to it (every write
    // waits for the check), nor the session shown, before it has passed.
    std::optional<QString> seedFailure;
    // Seeding writes, when there is something to seed.
    if (o.seedMode && db->checksBeside() && SeedData::wouldSeed(db->dbWriter()) && !passesFileCheck(*db, path))
        co_return;
    if (o.seedMode) {
        // Seeding logs its own failures; a database without a task after it
        // lacks the sample data. The session opens anyway (it never waits for
        // a first pull) and says so.
        bool seeded = false;
        try {
            SeedData::seedTasksIfEmpty(db->dbWriter(), o.clock, o.calendar());
            SeedData::seedCalendarEventsIfEmpty(db->dbWriter(), o.clock, o.calendar());
            qCInfo(logAppDB) << "Seed data check complete";
            // Reached only if neither seeding call threw. An exception and a database still
            // without a task therefore end alike, with seeded false and the toast shown later.
            seeded = db->dbWriter().read([](Database& database) { return FirstPull::atLaunch(database).hadTasksAtLaunch; });
        } catch (const std::exception& error) {
            qCCritical(logAppDB).noquote() << "Seeding the sample data failed:" << error.what();
        }
        if (!seeded) {
            qCCritical(logAppDB) << "The sample data is missing: the database holds no task after seeding";
            seedFailure = seedFailureSentence();
        }
    }

    // The order matters, because later parts are handed pointers or references to earlier ones:
    // the sync engine takes the MCP client and the activity monitor, the task and project stores
    // take the undo history, and the past-its-day store reads the anchor of the Today model.
    AppState::Parts parts;
    parts.mcp = std::make_unique<MCPClient>(o.api.baseURL(), o.api.session(), WendrilAPI::defaultTokenProvider());
    parts.activityMonitor = std::make_unique<ActivityMonitor>(o.clock, o.isAppFrontmost);
    parts.syncEngine = std::make_unique<SyncEngine>(
        o.api, *db, *parts.mcp, 10, 60, parts.activityMonitor.get(), ErrorTracker::shared(), o.clock, o.calendar,
        o.timers);
    parts.undoHistory = std::make_unique<TaskActionHistory>(db->dbWriter(), o.clock, o.calendar, 50);
    // The state, once published: a completion's sound and a toast's voice
    // are the state's, which do not exist yet.
    auto reader = std::make_shared<QPointer<AppState>>();
    // Does nothing while the reader is still null, that is until the state has been built and
    // stored in it further down.
    auto playCompletion = [reader] {
        if (AppState* state = *reader; state && state->taskActions().playCompletion)
            state->taskActions().playCompletion();
    };
    parts.taskStore = std::make_unique<TaskStore>(
        *db, parts.undoHistory.get(), o.clock, o.calendar, TaskStore::Feedback{playCompletion, o.analytics});
    parts.goalStore = std::make_unique<GoalStore>(*db, o.clock);
    parts.folderStore = std::make_unique<FolderStore>(*db, o.clock);
    parts.projectStore = std::make_unique<ProjectStore>(*db, parts.undoHistory.get(), o.clock, o.analytics);
    parts.sidebarVM = std::make_unique<SidebarViewModel>(*db, o.clock, o.calendar);
    parts.todayVM = std::make_unique<TodayViewModel>(*db, o.clock, o.calendar, o.preferences);
    // Without a network manager no catalog is built, and the assistant's dependencies below get a
    // null catalog pointer.
    if (QNetworkAccessManager* network = o.api.session()) {
        ModelCatalogSettings catalog = o.modelCatalog;
        catalog.anthropicOrigin = o.modelBaseURL;
        parts.modelCatalog = std::make_unique<ModelCatalog>(*network, o.preferences, o.clock, catalog);
    }
    AISessionManager::Dependencies pemmo;
    pemmo.clock = &o.clock;
    pemmo.calendar = o.calendar;
    pemmo.preferences = &o.preferences;
    pemmo.network = o.api.session();
    pemmo.backendBaseURL = o.api.baseURL();
    pemmo.withoutBackend = !o.api.hasBackend();
    pemmo.streaming.baseURL = o.modelBaseURL;
    pemmo.summaryBaseURL = o.modelBaseURL;
    pemmo.modelCatalog = parts.modelCatalog.get();
    // Without analytics the callback stays empty. With it, the weak pointer is tested on each
    // event, since the session manager may outlive the analytics object.
    if (QPointer<Analytics> analytics = o.analytics) {
        pemmo.analytics = [analytics](const QString& event, const QJsonObject& properties) {
            if (analytics)
                analytics->track(event, properties);
        };
    }
    parts.aiSessionManager = std::make_unique<AISessionManager>(
        *db, std::move(pemmo), o.makeRegistry ? o.makeRegistry() : nullptr);
    parts.appOpenSequence = std::make_unique<AppOpenSequence>(*db);
    parts.whatsNew = std::make_unique<WhatsNewStore>(
        hasRunBefore, WhatsNewStore::bundledEntries(o.whatsNewPath), o.preferences);
    parts.pastItsDay = std::make_unique<PastItsDayStore>(
        *db, parts.todayVM->todayAnchor(), hasRunBefore, o.preferences, o.calendar);
    // A toast is read out through the main window's voice, which the state
    // holds once the window is up.
    parts.toastManager = std::make_unique<ToastManager>(ToastManager::Dependencies{o.timers, o.clock,
        [preferences = &o.preferences] { return design::MotionSetting(preferences).reducesMotion(); },
        [reader](const QString& text) {
            if (AppState* state = *reader; state && state->menus().announce)
                state->menus().announce(text);
        }});
    // Moved only after the last use of *db above. Moving the unique_ptr leaves the manager at its
    // address, so the references given to the parts stay valid.
    parts.db = std::move(db);

    AppState::Environment environment{o.api, o.clock, o.calendar, o.preferences, o.timers, o.seedMode, o.wake};
    environment.analytics = o.analytics;
    environment.noteOutboxFolder = o.noteOutboxFolder;
    environment.modelBaseURL = o.modelBaseURL;
    environment.feedbackBuild = {QCoreApplication::applicationVersion(), QCoreApplication::applicationVersion(),
        QSysInfo::prettyProductName(), o.crashReportsFolder};
    // The last point at which the start can fail. Returning here destroys the parts and the
    // database with them, and the receiver never gets a state.
    if (!passesFileCheck(*parts.db, path))
        co_return;
    auto owned = std::make_unique<AppState>(std::move(parts), std::move(environment));
    owned->setAuthManager(o.authManager);
    // Taken before ownership moves to the receiver. Publishing may destroy the state right away,
    // so the pointer is tested before anything below uses it.
    QPointer<AppState> state = owned.get();
    *reader = state;
    publish_(std::move(owned));
    if (!state)
        co_return;

    // Re-keys and refusals from the server; each holds the state weakly.
    SyncEngine& engine = state->syncEngine();
    TaskActionHistory* history = &state->undoHistory();
    QPointer<GoalStore> goals = &state->goalStore();
    // Steps in the undo history, the selection and a running inbox sort may still name the task by
    // its old id, so each of them is told of the new one.
    engine.onTaskIdRekeyed = [history, state](const QString& from, const QString& to) {
        history->remapTaskId(from, to);
        if (state) {
            state->selection().remapTaskSelection(from, to);
            state->selection().recordTaskRekey(from, to);
            if (InboxSortSession* pass = state->menus().inboxSort())
                pass->remapTaskId(from, to);
        }
    };
    engine.onGoalIdRekeyed = [history, goals](const QString& from, const QString& to) {
        if (goals)
            goals->recordRekey(from, to);
        history->remapGoalId(from, to);
    };
    auto showToast = [state](const QString& message) {
        if (state)
            state->toastManager().show(message);
    };
    engine.onIntegrationRenameRefused = showToast;
    engine.onRecurrenceRefused = showToast;
    if (seedFailure)
        state->toastManager().show(*seedFailure);
    // A file that opens for reading only would lose every edit without a
    // word until the first one fails: say it now.
    if (state->db().refusesWrites()) {
        qCWarning(logAppDB).noquote() << "The database is read-only, no change can be saved:" << path;
        state->toastManager().show(unwritableSentence());
    }

    // From here on the coroutine can be suspended, and the session may end in the meantime; that
    // is why every await is followed by a test of the state.
    auto quarantine = engine.stuckList().refreshQuarantineState(o.clock.now());
    co_await quarantine;
    if (!state)
        co_return;

    if (o.seedMode) {
        qCInfo(logAppSync) << "Seed-data mode — skipping sync";
        // Without sync no cycle drops the blank drafts of earlier runs.
        auto sweep = state->syncEngine().sweepAbandonedDrafts();
        co_await sweep;
        if (!state)
            co_return;
    } else {
        // The callbacks above are set before the first sync starts, so id changes and refusals it
        // brings are not missed.
        auto first = state->syncEngine().startSync();
        co_await first;
        if (!state)
            co_return;
        auto things = state->integrationManager().resumeThingsSync();
        co_await things;
        if (!state)
            co_return;
        const QString zone = QString::fromUtf8(o.calendar().timeZone().id());
        // If "Europe/Berlin" was stored last and the device is now in "Asia/Tokyo", the new zone
        // is pushed; on the next launch the two match and nothing is sent. The push isn't awaited,
        // so a slow server doesn't hold up the rest of the launch.
        if (o.preferences.string(syncedTimezoneKey) != zone) {
            [[maybe_unused]] auto pushing = pushTimeZone(zone);
        }
    }

    startLaunchReporting();

    // Carry-over suggestions now and after every pull that changed rows.
    state->dayChange().refreshCarrySuggestions();
    // Set after the first sync, whose rows are covered by the direct call just above.
    state->syncEngine().onPulledChanges = [state] {
        if (state)
            state->dayChange().refreshCarrySuggestions();
    };

    // The app-open situation waits for data: after a failed first pull on an
    // empty database it is decided after the first good cycle instead.
    QPointer<AppOpenSequence> sequence = &state->appOpenSequence();
    // Both conditions are needed: a failed sync over a database that already holds pillars or
    // goals is evaluated at once from the local data.
    if (state->syncEngine().failure() && databaseEmpty(*state)) {
        qCCritical(logAppSync) << "Deferring app-open sequence — initial sync failed with no folders/goals";
        state->syncEngine().onInitialSyncSuccess([state, sequence] {
            if (!state || !sequence)
                return;
            state->dayChange().refreshCarrySuggestions();
            sequence->evaluate(*state);
        });
    } else {
        state->appOpenSequence().evaluate(*state);
    }
    state->containerSuggestionStore().refreshIfNeeded(
        ContainerSuggestionStore::signature(state->sidebarVM().folders(), state->sidebarVM().unassignedProjects()));

    // A sample-data launch sends nothing, so it writes no brief either.
    if (!state || !state->session().isPemmoEnabled() || o.seedMode)
        co_return;
    // The same test as for the app-open sequence, but reached only with the assistant on.
    const bool failed = state->syncEngine().failure().has_value();
    if (failed && databaseEmpty(*state)) {
        qCInfo(logAppSync) << "Deferring launch brief — first sync failed on an empty DB";
        state->syncEngine().onInitialSyncSuccess([state] {
            // The switch is tested again because the user may have turned the assistant off before
            // the first good sync arrives.
            if (state && state->session().isPemmoEnabled()) {
                [[maybe_unused]] auto brief = state->briefEngine().generateIfNeeded(state->todayVM().todayAnchor());
            }
        });
    } else {
        [[maybe_unused]] auto brief = state->briefEngine().generateIfNeeded(state->todayVM().todayAnchor());
    }
    state->fetchAIConfig();
    [[maybe_unused]] auto learning = state->learningLoop().runIfDue(o.clock.now());
}

// Runs on the main thread after the first sync attempt, or after the draft sweep in a sample-data
// launch. Without analytics it does nothing, and a user id that can't be read is logged and left
// empty, so reporting still starts.
void Startup::startLaunchReporting()
{
    const Options& o = options_;
    Analytics* analytics = o.analytics;
    if (!analytics)
        return;
    std::optional<QString> userId;
    try {
        userId = KeychainHelper::loadUserId();
    } catch (const std::exception& error) {
        qCWarning(logAppUI).noquote() << "The signed-in user id could not be read:" << error.what();
    }
    analytics->initializeIfEnabled(userId);

    // Reading the reports is file work: it runs off the main thread, and each
    // event goes out from the main thread.
    if (!o.crashReportsFolder.isEmpty()) {
        // Read here as a plain value so that the worker needn't touch the analytics object.
        // Consent, in contrast, is looked up whenever the scan calls the check.
        const bool initialized = analytics->isInitialized();
        PreferenceStore* preferences = &o.preferences;
        QPointer<Analytics> target(analytics);
        CrashReporter::Scan scan{o.crashReportsFolder, o.crashBreadcrumbPath, o.preferences, o.clock,
            [initialized, preferences] { return initialized && AnalyticsConsent::isGranted(*preferences); },
            [target](const QString& event, const QJsonObject& properties) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [target, event, properties] {
                        // Tested when the queued call runs, so an event that arrives after the
                        // analytics object is gone is dropped.
                        if (target)
                            target->track(event, properties);
                    },
                    Qt::QueuedConnection);
            }};
        QThreadPool::globalInstance()->start([scan] {
            // Pool threads are reused, so the lowered priority has to be put back for the next
            // job. Qt doesn't accept InheritPriority in setPriority, so a thread that reports it
            // gets the normal priority instead.
            QThread* thread = QThread::currentThread();
            const QThread::Priority before = thread->priority();
            thread->setPriority(QThread::LowPriority);
            const int sent = CrashReporter::scanAndReport(scan);
            thread->setPriority(before == QThread::InheritPriority ? QThread::NormalPriority : before);
            if (sent > 0)
                qCInfo(logAppUI) << "Crash reports sent:" << sent;
        });
    }
    // Crash events are queued to the event loop, so this one is tracked before them.
    analytics->track(QStringLiteral("app_opened"));
}

// Takes the zone by value because the caller doesn't wait: the coroutine needs its own copy once
// it has been suspended.
QCoro::Task<> Startup::pushTimeZone(QString zone)
{
    try {
        auto call = awaitCall(options_.api, APIEndpoints::updateTimezone(zone), this);
        co_await call;
        // Stored only after the call has succeeded. A failure keeps the old value, so the
        // comparison at the next launch differs again and the push is repeated.
        options_.preferences.setValue(syncedTimezoneKey, zone);
        qCInfo(logAppSync).noquote() << "Synced device timezone" << zone << "to backend settings";
    } catch (...) {
        // Nobody awaits this task, so every exception has to end here, in the log.
        qCCritical(logAppSync).noquote() << "Timezone sync failed (will retry next launch):"
                                         << ErrorDetails::of(std::current_exception()).message;
    }
}

}  // namespace wendril
