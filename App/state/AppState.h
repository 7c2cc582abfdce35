#pragma once

#include "pemmo/AISessionManager.h"
#include "pemmo/BriefEngine.h"
#include "pemmo/BriefGatherer.h"
#include "pemmo/ChipContextStore.h"
#include "pemmo/PemmoAppHooks.h"
#include "pemmo/SuggestionLearningLoop.h"

#include "api/BackendRPCClient.h"
#include "api/WendrilAPI.h"
#include "database/DatabaseManager.h"
#include "goals/GoalIdRedirects.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "services/DayBoundaryMonitor.h"
#include "services/WhatsNewStore.h"
#include "state/AppOpenSequence.h"
#include "state/AuthManager.h"
#include "state/SessionServices.h"
#include "stores/ContainerSuggestionStore.h"
#include "stores/FolderStore.h"
#include "stores/FollowUpStore.h"
#include "stores/PastItsDayStore.h"
#include "stores/ProjectStore.h"
#include "stores/RecurrenceStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/SuggestionStore.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "sync/ActivityMonitor.h"
#include "sync/PollScheduler.h"
#include "sync/SyncEngine.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/ToastManager.h"
#include "writes/TaskActionHistory.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace wendril {

class CommentFiles;
class NoteFileOpener;

// The one application-wide state of a signed-in session: it owns every store
// and service of the session, wires them to each other, and watches the day,
// the network and the program coming to the front. Main thread only; it
// lives until sign-out.
class AppState : public QObject, public PemmoAppHooks {
    Q_OBJECT

public:
    // What the start-up builds before the state, handed over whole; the state
    // owns it from then on and releases it in the reverse order.
    struct Parts {
        std::unique_ptr<DatabaseManager> db;
        std::unique_ptr<MCPClient> mcp;
        std::unique_ptr<ActivityMonitor> activityMonitor;
        std::unique_ptr<SyncEngine> syncEngine;
        std::unique_ptr<TaskActionHistory> undoHistory;
        std::unique_ptr<stores::TaskStore> taskStore;
        std::unique_ptr<GoalStore> goalStore;
        std::unique_ptr<stores::FolderStore> folderStore;
        std::unique_ptr<stores::ProjectStore> projectStore;
        std::unique_ptr<stores::SidebarViewModel> sidebarVM;
        std::unique_ptr<stores::TodayViewModel> todayVM;
        std::unique_ptr<AISessionManager> aiSessionManager;
        std::unique_ptr<WhatsNewStore> whatsNew;
        std::unique_ptr<stores::PastItsDayStore> pastItsDay;
        std::unique_ptr<AppOpenSequence> appOpenSequence;  // built over the database when absent
        std::unique_ptr<ToastManager> toastManager;
    };

    // What the state takes from the program around it.
    struct Environment {
        WendrilAPI& api;
        const Clock& clock;
        std::function<Calendar()> calendar;
        PreferenceStore& preferences;
        PollScheduler& timers;
        // A sample-data launch: no sync, never waiting for a first pull.
        bool seedMode = false;
        // The day-boundary monitor's wake source (the system's when null).
        WakeSource* wake = nullptr;
    };

    AppState(Parts parts, Environment environment, QObject* parent = nullptr);
    ~AppState() override;

    // --- What it holds -----------------------------------------------------

    DatabaseManager& db() const { return *parts_.db; }
    WendrilAPI& api() const { return environment_.api; }
    SyncEngine& syncEngine() const { return *parts_.syncEngine; }
    ActivityMonitor& activityMonitor() const { return *parts_.activityMonitor; }
    TaskActionHistory& undoHistory() const { return *parts_.undoHistory; }
    stores::TaskStore& taskStore() const { return *parts_.taskStore; }
    stores::RecurrenceStore& recurrenceStore() const { return *recurrenceStore_; }
    stores::SuggestionStore& suggestionStore() const { return *suggestionStore_; }
    stores::ContainerSuggestionStore& containerSuggestionStore() const { return *containerSuggestionStore_; }
    GoalStore& goalStore() const { return *parts_.goalStore; }
    stores::FollowUpStore& followUpStore() const { return *followUpStore_; }
    stores::FolderStore& folderStore() const { return *parts_.folderStore; }
    stores::ProjectStore& projectStore() const { return *parts_.projectStore; }
    stores::SidebarViewModel& sidebarVM() const { return *parts_.sidebarVM; }
    stores::TodayViewModel& todayVM() const { return *parts_.todayVM; }
    AISessionManager& aiSessionManager() const { return *parts_.aiSessionManager; }
    AppOpenSequence& appOpenSequence() const { return *parts_.appOpenSequence; }
    ToastManager& toastManager() const { return *parts_.toastManager; }
    NoteFileOpener& noteFileOpener() const { return *noteFileOpener_; }
    CommentFiles& commentFiles() const { return *commentFiles_; }
    IntegrationManager& integrationManager() const { return *integrationManager_; }
    BriefEngine& briefEngine() const { return *briefEngine_; }
    WhatsNewStore& whatsNew() const { return *parts_.whatsNew; }
    stores::PastItsDayStore& pastItsDay() const { return *parts_.pastItsDay; }
    DayBoundaryMonitor& dayBoundaryMonitor() const { return *dayBoundaryMonitor_; }
    const Clock& clock() const { return environment_.clock; }
    Calendar calendar() const { return environment_.calendar(); }
    PreferenceStore& preferences() const { return environment_.preferences; }
    bool isSeedMode() const { return environment_.seedMode; }

    AuthManager* authManager() const { return authManager_; }
    void setAuthManager(AuthManager* manager);

    // --- Session state -----------------------------------------------------

    // Whether the database held a task when the state was built.
    const FirstPull& firstPull() const { return firstPull_; }
    // Pages wait for the first pull only on a machine that started empty,
    // until a sync has finished or failed; a sample-data launch never syncs,
    // so it never waits.
    bool isAwaitingFirstPull() const;

    bool isDayOne() const { return isDayOne_; }
    // Day One is over once done, or when it never started on a machine where
    // the program ran before. Decides and records the start.
    static bool decideDayOne(PreferenceStore& preferences, bool hasRunBefore);

    bool isPemmoEnabled() const { return isPemmoEnabled_; }
    // Runs the assistant switch on a change only.
    void setPemmoEnabled(bool enabled);
    bool isPemmoOpen() const { return isPemmoOpen_; }
    void setPemmoOpen(bool open);
    const QString& panelModeRaw() const { return panelModeRaw_; }
    void setPanelModeRaw(const QString& mode);
    bool isPowerMode() const { return isPowerMode_; }
    void setPowerMode(bool on);

    bool isOffline() const { return isOffline_; }
    // A network path update: offline unless the path is usable. Coming back
    // online asks the sync engine to sync now.
    void networkPathUpdated(bool usable);

    bool isDayStale() const { return isDayStale_; }
    int menuValidationTick() const { return menuValidationTick_; }
    // Focus moved or text editing began or ended: menus re-check.
    void bumpMenuValidation();

    // The program came to the front: one sync cycle and one refresh of the
    // integration sessions, except in a sample-data launch.
    void applicationBecameActive();

    const std::optional<QString>& selectedTaskId() const { return selectedTaskId_; }
    void setSelectedTaskId(const std::optional<QString>& id);
    const GoalIdRedirects& taskIdRedirects() const { return taskIdRedirects_; }
    // A created task got another id from the server.
    void remapTaskSelection(const QString& from, const QString& to);
    void recordTaskRekey(const QString& from, const QString& to);

    // The main window's stored day strings, read by the app-open sequence.
    std::optional<QString> lastClosedDate;
    std::optional<QString> lastWeeklyReviewDate;
    std::optional<QString> lastMorningPlanDate;

    // The open detail panel's flush of pending edits (the quit runs it first).
    std::function<void(const std::optional<QString>& taskId)> detailEditsFlush;

    // How many times the assistant services were started (for the switch).
    int pemmoServiceStarts() const { return pemmoServiceStarts_; }

    // --- The assistant's services ------------------------------------------

    ChipContextStore& chipContextStore() const { return *chipContextStore_; }
    SuggestionLearningLoop& learningLoop() const { return *learningLoop_; }
    // The active day moved on: the running ritual expires unless it streams,
    // the chips and the brief follow the new day.
    void pemmoDayChanged(const QDateTime& activeDay);

    std::optional<QString> lastClosedDay() const override;
    void setLastMorningPlanDay(const QString& day) override;
    void setLastClosedDay(const QString& day) override;
    void setLastWeeklyReviewDay(const QString& day) override;
    bool dayIsStale() const override { return isDayStale_; }
    void acknowledgeStaleDay() override;
    QDateTime todayAnchorDay() const override;
    std::optional<QString> historyStart() const override;
    bool weeklyReviewPending() const override;
    QStringList brokenIntegrationProviders() const override;
    ChipContextStore* chipContexts() const override { return chipContextStore_.get(); }
    std::optional<BriefMarkerPayload> briefMarker() const override;

Q_SIGNALS:
    void authManagerChanged();
    void isAwaitingFirstPullChanged();
    void isPemmoEnabledChanged();
    void isPemmoOpenChanged();
    void panelModeRawChanged();
    void isPowerModeChanged();
    void isOfflineChanged();
    void isDayStaleChanged();
    void menuValidationTickChanged();
    void selectedTaskIdChanged();

private:
    void wireCallbacks();
    void startPemmoServices();
    void buildPemmoServices();

    Parts parts_;
    Environment environment_;
    std::unique_ptr<stores::RecurrenceStore> recurrenceStore_;
    std::unique_ptr<stores::SuggestionStore> suggestionStore_;
    std::unique_ptr<stores::ContainerSuggestionStore> containerSuggestionStore_;
    std::unique_ptr<stores::FollowUpStore> followUpStore_;
    std::unique_ptr<NoteFileOpener> noteFileOpener_;
    std::unique_ptr<CommentFiles> commentFiles_;
    std::unique_ptr<IntegrationManager> integrationManager_;
    std::unique_ptr<BriefGatherer> briefGatherer_;
    std::unique_ptr<BriefEngine> briefEngine_;
    std::unique_ptr<ChipContextStore> chipContextStore_;
    std::unique_ptr<SuggestionLearningLoop> learningLoop_;
    std::unique_ptr<DayBoundaryMonitor> dayBoundaryMonitor_;

    QPointer<AuthManager> authManager_;
    FirstPull firstPull_;
    bool lastAwaiting_ = false;
    bool isDayOne_ = false;
    bool isPemmoEnabled_ = true;
    bool isPemmoOpen_ = false;
    QString panelModeRaw_ = QStringLiteral("detail");
    bool isPowerMode_ = false;
    bool isOffline_ = false;
    bool isDayStale_ = false;
    int menuValidationTick_ = 0;
    std::optional<QString> selectedTaskId_;
    GoalIdRedirects taskIdRedirects_;
    int pemmoServiceStarts_ = 0;
};

}  // namespace wendril
