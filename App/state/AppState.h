#pragma once

#include "api/AnthropicAPI.h"
#include "platform/Calendar.h"
#include "services/FeedbackSubmitter.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace wendril {

class ActivityMonitor;
class AISessionManager;
class Analytics;
class AppOpenSequence;
class AuthManager;
class BriefEngine;
class BriefGatherer;
class ChipContextStore;
class Clock;
class CommentFiles;
class DatabaseManager;
class DayBoundaryMonitor;
class DayChange;
class DaySettling;
class Drops;
class GoalStore;
class IntegrationManager;
class MCPClient;
class MenuCommands;
class ModelCatalog;
class NoteFileOpener;
class NoteFileUploads;
class PemmoHooks;
class PollScheduler;
class PreferenceStore;
class Reviews;
class SelectionState;
class SessionStatus;
class SidebarState;
class SuggestionLearningLoop;
class SyncEngine;
class TaskActionHistory;
class TaskActions;
class TaskSharing;
class ToastManager;
class WakeSource;
class WendrilAPI;
class WhatsNewStore;
namespace stores {
class ContainerSuggestionStore;
class FolderStore;
class FollowUpStore;
class PastItsDayStore;
class ProjectStore;
class RecurrenceStore;
class SidebarViewModel;
class SuggestionStore;
class TaskStore;
class TodayViewModel;
}  // namespace stores

// The one application-wide state of a signed-in session: it owns every store
// and service of the session and its parts (one per family of operations,
// each with the state it publishes), wires them to each other, and watches
// the day, the network and the program coming to the front. Main thread
// only; it lives until sign-out.
class AppState : public QObject {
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
        // The assistant's model lists; built before the session manager that
        // reads it, so released after it. None: the built-in Claude list.
        std::unique_ptr<ModelCatalog> modelCatalog;
        std::unique_ptr<AISessionManager> aiSessionManager;
        std::unique_ptr<WhatsNewStore> whatsNew;
        std::unique_ptr<stores::PastItsDayStore> pastItsDay;
        std::unique_ptr<AppOpenSequence> appOpenSequence;  // built over the database when absent
        std::unique_ptr<ToastManager> toastManager;

        // Released where every type is complete, so that a header naming
        // them need not include them.
        Parts();
        Parts(Parts&&) noexcept;
        Parts& operator=(Parts&&) noexcept;
        ~Parts();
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

        // --- Launch services ---
        // The process's usage analytics (none: no events).
        Analytics* analytics = nullptr;
        // What feedback tells about this build.
        FeedbackSubmitter::Build feedbackBuild{};
        // Puts text on the clipboard (the system's when unset).
        std::function<void(const QString& text)> copyText{};
        // Where files dropped into notes wait for their upload (empty: the
        // application's cache).
        QString noteOutboxFolder{};
        // The model API's origin (the brief's and the learning loop's
        // one-shot requests).
        QUrl modelBaseURL = QUrl(QString::fromLatin1(AnthropicAPI::defaultBaseURL));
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
    ModelCatalog* modelCatalog() const { return parts_.modelCatalog.get(); }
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
    // The calendar as the state was given it, for what reads it afresh.
    const std::function<Calendar()>& calendarSource() const { return environment_.calendar; }
    PollScheduler& timers() const { return environment_.timers; }
    bool hasUndoHistory() const { return parts_.undoHistory != nullptr; }
    bool hasDayBoundaryMonitor() const { return dayBoundaryMonitor_ != nullptr; }

    AuthManager* authManager() const;
    void setAuthManager(AuthManager* manager);

    // --- Session state -----------------------------------------------------

    // Usage events go here when set (the start-up hands in the client).
    void setAnalytics(Analytics* analytics) { environment_.analytics = analytics; }
    Analytics* analytics() const { return environment_.analytics; }

    // --- Launch services ---------------------------------------------------

    NoteFileUploads& noteFiles() const { return *noteFiles_; }
    TaskSharing& sharing() const { return *sharing_; }
    FeedbackSubmitter& feedbackSubmitter() const { return *feedbackSubmitter_; }
    // The backend's assistant configuration; not awaited, a failure changes
    // nothing.
    void fetchAIConfig();

    // --- The assistant's services ------------------------------------------

    ChipContextStore& chipContextStore() const { return *chipContextStore_; }
    SuggestionLearningLoop& learningLoop() const { return *learningLoop_; }

    // --- Its parts: each family of operations and the state it keeps -------

    SelectionState& selection() const { return *selection_; }
    SidebarState& sidebar() const { return *sidebar_; }
    TaskActions& taskActions() const { return *taskActions_; }
    MenuCommands& menus() const { return *menus_; }
    DaySettling& settling() const { return *settling_; }
    DayChange& dayChange() const { return *dayChange_; }
    Drops& drops() const { return *drops_; }
    Reviews& reviews() const { return *reviews_; }
    PemmoHooks& pemmo() const { return *pemmo_; }
    SessionStatus& session() const { return *session_; }

Q_SIGNALS:
    void authManagerChanged();

private:
    void wireCallbacks();
    void buildPemmoServices();
    // Builds the note uploads, task sharing and the feedback submitter.
    void buildLaunchServices();

    Parts parts_;
    Environment environment_;
    // The session's flags: built over the services below and released after
    // them, which read the flags until they are gone.
    std::unique_ptr<SessionStatus> session_;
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
    std::unique_ptr<NoteFileUploads> noteFiles_;
    std::unique_ptr<TaskSharing> sharing_;
    std::unique_ptr<FeedbackSubmitter> feedbackSubmitter_;

    QPointer<AuthManager> authManager_;

    // The parts, released before everything above: none outlives what it
    // reaches through the state.
    std::unique_ptr<SelectionState> selection_;
    std::unique_ptr<SidebarState> sidebar_;
    std::unique_ptr<DaySettling> settling_;
    std::unique_ptr<TaskActions> taskActions_;
    std::unique_ptr<MenuCommands> menus_;
    std::unique_ptr<DayChange> dayChange_;
    std::unique_ptr<Drops> drops_;
    std::unique_ptr<Reviews> reviews_;
    std::unique_ptr<PemmoHooks> pemmo_;
};

}  // namespace wendril
