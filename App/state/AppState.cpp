/*
 * Builds a signed-in session in dependency order, connects its pieces through callbacks and takes
 * those connections apart again at the end. The constructor goes from stores to services, then to
 * the session flags, then to the parts that hold references to all of these. Callbacks are wired
 * after that, and the day monitor starts once everything it can reach exists. Many callbacks hold
 * a QPointer to the state, while the destructor empties the hooks itself, because such a pointer
 * is still set while the members are being released.
 */
#include "state/AppState.h"

#include "assistant/ActiveRitual.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/BriefEngine.h"
#include "pemmo/BriefGatherer.h"
#include "pemmo/ChipContextStore.h"
#include "pemmo/PemmoAppHooks.h"
#include "pemmo/SuggestionLearningLoop.h"
#include "api/BackendRPCClient.h"
#include "api/WendrilAPI.h"
#include "database/DatabaseManager.h"
#include "database/FollowUpQueries.h"
#include "goals/GoalIdRedirects.h"
#include "models/IntegrationProvider.h"
#include "planning/TodayHeader.h"
#include "reviews/WeekReview.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "services/DayBoundaryMonitor.h"
#include "services/FeedbackSubmitter.h"
#include "services/WhatsNewStore.h"
#include "state/AppOpenSequence.h"
#include "state/AuthManager.h"
#include "integrations/IntegrationManager.h"
#include "pemmo/AIToolExecutor.h"
#include "providers/MCPServerRegistry.h"
#include "providers/ModelCatalog.h"
#include "stores/GoalStore.h"
#include "state/MenuRules.h"
#include "state/NewTaskPlace.h"
#include "state/SidebarSelection.h"
#include "stores/ContainerSuggestionStore.h"
#include "stores/FolderStore.h"
#include "stores/GoalReviewStore.h"
#include "stores/FollowUpStore.h"
#include "stores/PastItsDayStore.h"
#include "sync/ShareRules.h"
#include "stores/ProjectStore.h"
#include "stores/RecurrenceStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/SuggestionStore.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "stores/WeeklyReviewViewModel.h"
#include "sync/ActivityMonitor.h"
#include "sync/PollScheduler.h"
#include "sync/SyncEngine.h"
#include "services/Analytics.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/FocusGoals.h"
#include "viewlogic/PanelRules.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/TaskMenuAvailability.h"
#include "viewlogic/WaitingList.h"
#include "viewlogic/ToastManager.h"
#include "writes/TaskActionHistory.h"
#include "writes/TaskMoves.h"
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include "state/DayChange.h"
#include "state/DaySettling.h"
#include "state/Drops.h"
#include "state/MenuCommands.h"
#include "state/PemmoHooks.h"
#include "state/Reviews.h"
#include "state/SelectionState.h"
#include "state/SessionStatus.h"
#include "state/SidebarState.h"
#include "state/TaskActions.h"

#include "diagnostics/Logging.h"
#include "notes/CommentFiles.h"
#include "notes/NoteFileCache.h"
#include "notes/NoteFileOpener.h"
#include "notes/NoteFileUploads.h"
#include "planning/TodayHeader.h"
#include "platform/AppEnvironment.h"
#include "services/AppUtilities.h"
#include "state/AuthManager.h"
#include "stores/StoreSupport.h"
#include "sync/TaskSharing.h"
#include "utilities/HapticFeedback.h"
#include "viewlogic/UISoundSetting.h"
#include "models/TaskHome.h"
#include "models/TaskSuggestion.h"
#include "providers/AIAnthropicClient.h"
#include "providers/ProcessTransport.h"
#include "sql/Database.h"
#include "sync/PullStage.h"
#include "things/ThingsBridge.h"
#include "things/ThingsModel.h"

#include <QThreadPool>

namespace wendril {

using namespace stores;

AppState::Parts::Parts() = default;
AppState::Parts::Parts(Parts&&) noexcept = default;
AppState::Parts& AppState::Parts::operator=(Parts&&) noexcept = default;
AppState::Parts::~Parts() = default;

// The database, sync engine, stores, undo history, toast manager, session manager and what's-new
// store named here are dereferenced without a check, so they must be present in the parts. The
// model catalog may be null, and the open sequence is filled in below. Members are assigned in the
// order their users need them, which differs from their declaration order; release follows the
// declaration order in reverse.
AppState::AppState(Parts parts, Environment environment, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), environment_(std::move(environment))
{
    // Taken from the member, because the parameter was moved from in the initializer list and its
    // pointers are null by now.
    DatabaseManager& db = *parts_.db;
    // These parts hold nothing but a reference to the state until they are
    // called; the ones that take their stores by reference are built below,
    // once the stores and services exist.
    menus_ = std::make_unique<MenuCommands>(*this);
    dayChange_ = std::make_unique<DayChange>(*this);
    reviews_ = std::make_unique<Reviews>(*this);
    pemmo_ = std::make_unique<PemmoHooks>(*this);

    // Read before the stores and services below are built, so it shows the database as it stood
    // ahead of them. SessionStatus receives it further down.
    const FirstPull firstPull = SessionStatus::readFirstPull(db);

    const QDateTime today = parts_.todayVM->todayAnchor();
    recurrenceStore_ = std::make_unique<RecurrenceStore>(db, RecurrenceStore::syncNowOf(*parts_.syncEngine),
        *parts_.toastManager, environment_.clock, environment_.calendar);
    // The calendar goes in as the function that supplies it, not as a Calendar taken now, so the
    // receiver can ask again later.
    suggestionStore_ =
        std::make_unique<SuggestionStore>(db, *parts_.taskStore, environment_.clock, environment_.calendar);
    containerSuggestionStore_ = std::make_unique<ContainerSuggestionStore>(db);
    followUpStore_ = std::make_unique<FollowUpStore>(db, today, environment_.clock, environment_.calendar);
    // The accessor dereferences this pointer unchecked, so it has to be filled by the end of
    // construction.
    if (!parts_.appOpenSequence)
        parts_.appOpenSequence = std::make_unique<AppOpenSequence>(db);

    const std::optional<QString> bundle = AppEnvironments::bundleIdentifier(AppEnvironments::current());
    noteFileOpener_ = std::make_unique<NoteFileOpener>(
        environment_.api, NoteFileCache::forApp(bundle), NoteFileOpener::downloadSession());
    commentFiles_ = std::make_unique<CommentFiles>(environment_.api);
    // Must come before the drops are built, which take a reference to the task sharing made here.
    buildLaunchServices();

    // --- Integrations ---
    IntegrationManager::Options integrations;
    // Looks the pointer up at each call, so a client handed in later through setAnalytics is the
    // one used.
    integrations.analytics = [this] { return environment_.analytics; };
    // The bridge shares the state's preference store, which outlives it.
    integrations.thingsDefaults = std::shared_ptr<PreferenceStore>(std::shared_ptr<void>(), &environment_.preferences);
    integrations.clock = &environment_.clock;
    integrationManager_ = std::make_unique<IntegrationManager>(environment_.api, std::move(integrations));
    // Despite the field's name it receives the PemmoHooks object built above, not this state.
    parts_.aiSessionManager->appState = pemmo_.get();
    // Must come before the session status, which takes the brief engine by reference.
    buildPemmoServices();
    // The assistant's starting flag comes from the preferences here; the callback below is
    // attached afterwards and so has no part in setting it.
    session_ = std::make_unique<SessionStatus>(*parts_.syncEngine, *integrationManager_, *briefEngine_, firstPull,
        environment_.seedMode, PemmoAvailability::isEnabled(environment_.preferences));
    // Switching on fetches the configuration, asks for a brief for today's anchor, connects the
    // connectors and runs the learning loop if it is due. Switching off closes the panel, puts its
    // mode back to "detail" and disconnects the connectors. Observation of capture ghosts follows
    // the flag both ways. The off branch uses the sidebar, which is built further down, so no
    // switch may arrive before then.
    session_->onPemmoSwitched = [this](bool enabled) {
        suggestionStore_->observeCaptureGhosts(enabled);
        if (enabled) {
            fetchAIConfig();
            [[maybe_unused]] auto brief = briefEngine_->generateIfNeeded(parts_.todayVM->todayAnchor());
            parts_.aiSessionManager->skillsAndConnectors().connectMCPConnectorsIfNeeded();
            [[maybe_unused]] auto learning = learningLoop_->runIfDue(environment_.clock.now());
        } else {
            sidebar().setPemmoOpen(false);
            sidebar().setPanelModeRaw(QStringLiteral("detail"));
            parts_.aiSessionManager->skillsAndConnectors().disconnectMCPConnectors();
        }
    };

    // The parts that take what they use by reference, once all of it exists;
    // the selection is built over the sidebar, which reaches it when called.
    sidebar_ = std::make_unique<SidebarState>(SidebarState::Sources{[this] { return environment_.analytics; },
        environment_.calendar, db, parts_.undoHistory.get(), environment_.preferences,
        [this]() -> SelectionState& { return *selection_; }, *session_, *parts_.todayVM});
    // Until this assignment the sidebar's selection callback would dereference a null pointer, so
    // nothing may call it between the two statements.
    selection_ = std::make_unique<SelectionState>(db, *sidebar_);
    // The settling reads the settled days and decides Day One.
    settling_ = std::make_unique<DaySettling>(
        DaySettling::Sources{*briefEngine_, environment_.calendar, environment_.clock, *parts_.pastItsDay,
            environment_.preferences, *parts_.toastManager, *parts_.todayVM, *parts_.undoHistory},
        parts_.whatsNew->hasRunBefore());
    // Takes the selection, settling and sidebar by reference, so it has to follow all three.
    taskActions_ = std::make_unique<TaskActions>(TaskActions::Sources{environment_.calendar, environment_.clock, db,
        *followUpStore_, *selection_, *settling_, *sidebar_, *parts_.taskStore, *parts_.toastManager, *parts_.todayVM,
        *parts_.undoHistory});
    // Comes after the task actions for the same reason, as it holds a reference to them.
    drops_ = std::make_unique<Drops>(Drops::Sources{environment_.calendar, environment_.clock, db, *parts_.goalStore,
        *selection_, *sharing_, *sidebar_, *taskActions_, *parts_.taskStore, *parts_.toastManager,
        *parts_.undoHistory});

    // The sound preference is read at each completion, so a change to it applies from the next one
    // on.
    taskActions().playCompletion = [this] {
        utilities::HapticFeedback::playCompletion(
            UISoundSetting::isEnabled(environment_.preferences.value(UISoundSetting::key), QVariant()));
    };

    // Needs the session flags, since it ends by reading whether the assistant is enabled.
    wireCallbacks();
    // The menus and reviews were created first but are told to observe only now, when the stores
    // and parts they can reach through the state exist.
    menus().observeMenuValidation();
    reviews().watchHistoryStart();
    DaySettling::normalizeLifecycleStateIfNeeded(environment_.preferences, environment_.clock.now(), environment_.calendar());

    // Turns null once the QObject base is destroyed, which makes a late callback do nothing.
    QPointer<AppState> weak(this);
    dayBoundaryMonitor_ = std::make_unique<DayBoundaryMonitor>(
        environment_.clock, environment_.calendar, [weak] {
            if (weak)
                weak->dayChange().dayDidChange();
        });
    // Started after the parts are built, because a day change goes straight to dayChange(). The
    // wake source may be null.
    dayBoundaryMonitor_->start(environment_.wake);
    // A morning that counts as planned without the ritual is recorded as done.
    suggestionStore_->onImplicitMorningCompletion = [weak](const QString& dayString) {
        // The day string names the morning being recorded, while the clock gives the moment of
        // recording; the two need not fall on the same day.
        if (weak)
            weak->parts_.aiSessionManager->rituals().recordRitualCompletion(
                RitualCompletionKind::MorningPlanning, dayString, weak->clock().now());
    };
}

// The QPointer guards do not cover this stage: they turn null only in the QObject destructor,
// which runs after this body and after the members are released. The hooks are therefore emptied
// by hand. The last step blocks the calling thread until the whole global thread pool is idle,
// including jobs that other code queued there.
AppState::~AppState()
{
    // Nothing the session started may call back into a half-released state.
    if (parts_.syncEngine) {
        // Sync is told to stop first, and then its three hooks are cleared.
        parts_.syncEngine->stopSync();
        parts_.syncEngine->onPulledChanges = {};
        parts_.syncEngine->onTaskIdRekeyed = {};
        parts_.syncEngine->onGoalIdRekeyed = {};
    }
    if (parts_.taskStore) {
        // These are the four hooks set in wireCallbacks; one added there needs clearing here too.
        parts_.taskStore->writes().onPlaced = {};
        parts_.taskStore->writes().onEnded = {};
        parts_.taskStore->writes().onTitledWaiting = {};
        parts_.taskStore->writes().onFailed = {};
    }
    if (parts_.toastManager)
        parts_.toastManager->willRunAction = {};
    // Background reads of the stores hold the database; they finish before
    // it is released.
    QThreadPool::globalInstance()->waitForDone();
}

// Connects the task writes, toasts and tool executor to the parts that react to them. It
// dereferences the stores and the session, so it can run only once the constructor has built them.
// Each lambda checks its weak pointer before touching the state.
void AppState::wireCallbacks()
{
    QPointer<AppState> weak(this);
    parts_.taskStore->writes().onEnded = [weak](const QString& taskId) {
        if (weak)
            weak->selection().moveSelection({taskId});
    };
    parts_.taskStore->writes().onPlaced = [weak](const QStringList& taskIds) {
        if (!weak)
            return;
        // Both steps get the same batch of ids: the armed goal is linked first, then the carry
        // suggestions are resolved.
        weak->drops().linkArmedGoal(taskIds);
        weak->suggestionStore_->resolveCarries(taskIds);
    };
    parts_.taskStore->writes().onTitledWaiting = [weak](const QString& taskId, bool wasWaiting) {
        if (weak)
            weak->taskActions().announceWaitingQuiet(taskId, wasWaiting);
    };
    // Whichever view started a task write, its database failure is told
    // here.
    parts_.taskStore->writes().onFailed = [weak](const WriteError& error) {
        if (weak)
            weak->toastManager().show(error.reason());
    };
    // A toast's action (an Undo) leaves the Inbox sort it would undercut.
    parts_.toastManager->willRunAction = [weak] {
        if (weak)
            weak->menus().stopInboxSort();
    };
    // The executor gets plain pointers to stores it does not own. In Parts these stores are
    // declared before the session manager, so they are released after it.
    AIToolExecutor& executor = parts_.aiSessionManager->toolExecutor();
    executor.taskStoreRef = parts_.taskStore.get();
    executor.folderStoreRef = parts_.folderStore.get();
    executor.projectStoreRef = parts_.projectStore.get();
    executor.goalStoreRef = parts_.goalStore.get();
    // The clock and preferences are passed by address and belong to the program around the state,
    // so they must outlive the executor's use of them.
    executor.setEnvironment(
        {&environment_.clock, environment_.calendar, &environment_.preferences, {}, environment_.analytics});
    // Applies the starting value, since onPemmoSwitched reports only later switches.
    suggestionStore_->observeCaptureGhosts(session_->isPemmoEnabled());
}

// The state does not own the manager. The member is a QPointer, so this returns null once the
// manager has been deleted elsewhere.
AuthManager* AppState::authManager() const
{
    return authManager_;
}

// Null is accepted and clears the manager. Starting from none, setting A, then A again, then null
// emits the signal twice. Deleting the manager also empties the pointer, but without a signal.
void AppState::setAuthManager(AuthManager* manager)
{
    if (authManager_ == manager)
        return;
    authManager_ = manager;
    Q_EMIT authManagerChanged();
}

}  // namespace wendril
