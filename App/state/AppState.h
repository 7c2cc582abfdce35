#pragma once

#include "pemmo/AISessionManager.h"
#include "pemmo/BriefEngine.h"
#include "pemmo/BriefGatherer.h"
#include "pemmo/ChipContextStore.h"
#include "pemmo/PemmoAppHooks.h"
#include "pemmo/SuggestionLearningLoop.h"

#include "api/AnthropicAPI.h"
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

namespace wendril {

class Analytics;
class CommentFiles;
class InboxSortSession;
class NoteFileOpener;
class NoteFileUploads;
class TaskSharing;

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
        // The assistant's model lists; built before the session manager that
        // reads it, so released after it. None: the built-in Claude list.
        std::unique_ptr<ModelCatalog> modelCatalog;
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

    // The main window's stored day strings, read by the app-open sequence.
    std::optional<QString> lastClosedDate;
    std::optional<QString> lastWeeklyReviewDate;
    std::optional<QString> lastMorningPlanDate;

    // --- Selection and task navigation (AppStateSelection.cpp) --------------
    //
    // The selection is a multi-selection while `selectedTaskIds` has two or
    // more members; otherwise it is the single task `selectedTaskId`.

    enum class NavigationDirection { Up, Down };

    const std::optional<QString>& selectedTaskId() const { return selectedTaskId_; }
    // A change saves the detail panel's pending edits first.
    void setSelectedTaskId(const std::optional<QString>& id);
    const QSet<QString>& selectedTaskIds() const { return selectedTaskIds_; }
    void setSelectedTaskIds(const QSet<QString>& ids);
    // The anchor of Shift-click ranges and the moving end of Shift-arrows.
    const std::optional<QString>& lastSelectedTaskId() const { return lastSelectedTaskId_; }
    void setLastSelectedTaskId(const std::optional<QString>& id);
    // The shown page's task rows, top to bottom; written by the pages.
    const QStringList& visibleTaskIds() const { return visibleTaskIds_; }
    void setVisibleTaskIds(const QStringList& ids);
    bool selectionIncludesNote() const { return selectionIncludesNote_; }
    bool selectionIsAllNotes() const { return selectionIsAllNotes_; }
    bool isMultiSelection() const { return selectedTaskIds_.size() >= 2; }
    // Task ids the server replaced, for code that may still hold an old one.
    const GoalIdRedirects& taskIdRedirects() const { return taskIdRedirects_; }

    void selectTask(const QString& id);
    void toggleTaskInSelection(const QString& id);
    void selectRange(const QString& to);
    void extendSelection(NavigationDirection direction);
    void selectAll();
    void deselectTask();
    // The same as `deselectTask`, for callers whose closing panel animates.
    void clearSelection();
    void removeFromSelection(const QString& id);
    void navigateToNextTask();
    void navigateToPreviousTask();
    // The row to select once `ids` leave the page: only when the single
    // selected task is among them.
    std::optional<QString> nextSelection(const QSet<QString>& ids) const;
    // A task that just ended moves a single selection to the next open row.
    void moveSelection(const QSet<QString>& ids);
    // A created task got another id from the server.
    void remapTaskSelection(const QString& from, const QString& to);
    void recordTaskRekey(const QString& from, const QString& to);

    // --- Sidebar, panels, windows and the viewed day (AppStateSidebar.cpp) --

    bool isSidebarVisible() const { return isSidebarVisible_; }
    void setSidebarVisible(bool visible);
    void toggleSidebar();
    const SidebarSelection& sidebarSelection() const { return sidebarSelection_; }
    // Leaving Today and the Planner for another page forgets the viewed day;
    // a pillar or project page watches that its container still exists.
    void setSidebarSelection(const SidebarSelection& selection);
    // The user chose a page: clears a multi-selection, keeps a single
    // selected task, records "page_viewed".
    void selectSidebarItem(const SidebarSelection& selection);

    // Nil for the active day, else the start of the day the day pages show.
    const std::optional<QDateTime>& viewedDay() const { return viewedDay_; }
    void setViewedDay(const std::optional<QDateTime>& day);
    QDateTime resolvedViewedDay() const;
    // The Planner's day: never before the active day.
    QDateTime plannerDay() const;
    // Moves the viewed day on Today and the Planner; elsewhere nothing.
    void navigateDay(int delta);

    bool isPemmoOpen() const { return isPemmoOpen_; }
    // Opening the assistant closes the goals panel.
    void setPemmoOpen(bool open);
    bool isGoalsOpen() const { return isGoalsOpen_; }
    // Opening the goals panel closes the assistant.
    void setGoalsOpen(bool open);
    // Goals show while no task is selected.
    bool isGoalsVisible() const;
    const QString& panelModeRaw() const { return panelModeRaw_; }
    // A change saves the detail panel's pending edits first.
    void setPanelModeRaw(const QString& mode);
    PanelMode panelMode() const { return PanelModes::fromRawValue(panelModeRaw_); }
    // What the right-hand column shows now; none for no panel.
    std::optional<PanelVisibility::Content> rightPanel() const;
    void openPemmo();
    void revealPemmo();
    void openGoals();

    // The detail panel's hook that saves its pending title and notes edits:
    // with no id to the task it shows, with an id to that id. The quit runs
    // it too. A later registration replaces an earlier one.
    std::function<void(const std::optional<QString>& taskId)> detailEditsFlush;
    void registerDetailEditsFlush(
        const QUuid& token, std::function<void(const std::optional<QString>& taskId)> flush);
    // Only the panel that registered the hook may remove it.
    void unregisterDetailEditsFlush(const QUuid& token);

    bool isGoalRowKeyFocused() const { return isGoalRowKeyFocused_; }
    void setGoalRowKeyFocused(bool focused);
    // One-shot requests: the view that takes one resets it.
    bool triggerFocusPemmoComposer() const { return triggerFocusPemmoComposer_; }
    void setTriggerFocusPemmoComposer(bool on);
    bool triggerFocusDetailTitle() const { return triggerFocusDetailTitle_; }
    void setTriggerFocusDetailTitle(bool on);
    const std::optional<QString>& requestedSettingsSection() const { return requestedSettingsSection_; }
    void setRequestedSettingsSection(const std::optional<QString>& section);
    const QSet<QString>& collapsedFolderIDs() const { return collapsedFolderIDs_; }
    void setCollapsedFolderIDs(const QSet<QString>& ids);
    bool showFeedbackSheet() const { return showFeedbackSheet_; }
    void setShowFeedbackSheet(bool shown);
    bool showWhatsNew() const { return showWhatsNew_; }
    void setShowWhatsNew(bool shown);

    // The past-its-day sheet; while it is shown Undo and Redo keep to the
    // steps taken in it.
    bool isPastItsDayPresented() const { return isPastItsDayPresented_; }
    void setPastItsDayPresented(bool presented);
    const std::optional<UndoScope>& taskSheetUndoScope() const { return taskSheetUndoScope_; }
    std::optional<UndoScope>& taskSheetUndoScope() { return taskSheetUndoScope_; }

    QWidget* mainWindow() const { return mainWindow_; }
    void setMainWindow(QWidget* window);

    // The four values the main window keeps in the preferences: restored when
    // it shows ("sidebar.visible", "sidebar.selection", "panelMode",
    // "collapsed.folderIDs", the last two `ClientIds`' keys; unreadable
    // stored values are ignored), then
    // every change written back while `mirror` runs.
    static inline const QString sidebarVisibleKey = QStringLiteral("sidebar.visible");
    static inline const QString panelModeKey = QStringLiteral("panelMode");
    void restoreNavigationPreferences();
    void mirrorNavigationPreferences();

    // --- Task creation, batch actions, delete and let go --------------------
    // (AppStateTaskActions.cpp)

    // Where a new task goes for the page shown.
    NewTaskPlace newTaskPlace() const;
    // A task made undoably where the user is (or at `place`), then selected
    // with its details shown; none after "Couldn't create the task".
    std::optional<QString> createTask(
        const QString& title, const std::optional<NewTaskPlace>& place, const QString& source);
    void batchComplete(const QSet<QString>& ids);
    void batchCancel(const QSet<QString>& ids);
    void batchAddToToday(const QSet<QString>& ids);
    void batchThisEvening(const QSet<QString>& ids);
    void batchSomeday(const QSet<QString>& ids);
    // To Trash with "Undo" in the toast; the number moved.
    int deleteTasks(const QSet<QString>& ids);
    // Lets Inbox tasks go with "Undo" in the toast; the number changed.
    int letGoTasks(const QSet<QString>& ids);
    void answerFollowUp(FollowUpRowAction action, const WaitingEntry& entry, const std::optional<QString>& chaseDay);
    // The notice of a task that just started waiting on someone.
    void announceWaitingQuiet(const QString& taskId, bool wasWaiting);

    // The completion feedback (sound when interface sounds are on).
    std::function<void()> playCompletion;
    // The light feedback of a one-task drop; this platform has none.
    std::function<void()> playAlignment = [] {};

    // --- Menu commands, Undo and Redo (AppStateMenus.cpp) ------------------

    enum class BatchPicker { When, Move, Deadline };

    bool isGoCommandEnabled(const GoMenu::Command& command) const;
    void commandGo(const GoMenu::Command& command);
    bool isTaskCommandEnabled(TaskMenuAvailability::Command command) const;
    void commandCreateNewTask();
    QString undoMenuTitle() const;
    bool undoMenuEnabled() const;
    void commandUndo();
    QString redoMenuTitle() const;
    bool redoMenuEnabled() const;
    void commandRedo();
    void commandToggleComplete();
    void commandToggleCanceled();
    void commandDeleteTask();
    void commandScheduleToday();
    void commandToggleDayPin();
    void commandToggleEveningPin();
    void commandSwitchToRitualView();
    void commandTogglePemmo();
    void commandShowWhatsNew();
    void commandOpenCommandBar();
    void commandToggleCommandBar();
    void commandSyncNow();
    // Opens the Inbox with nothing selected and starts a sort pass there
    // (a pass already running keeps running; an Inbox with nothing to sort
    // ends it at once).
    void commandSortInbox();
    // The running Inbox sort pass; none while no pass runs.
    InboxSortSession* inboxSort() const { return inboxSort_; }
    // Drops the pass (the card's close, Escape): its answers stay.
    void stopInboxSort();
    // Says a sentence to assistive technology; the main window hands it in.
    std::function<void(const QString& text)> announce;
    void triggerRitual(AISessionType type, bool skipIfMidConversation = false,
        const std::optional<QString>& targetDay = std::nullopt,
        const std::optional<RitualChipPayload>& payload = std::nullopt);
    void showTomorrowPage();
    // Whether the past-its-day sheet is where the keyboard is.
    bool isTaskSheetKey() const;

    bool triggerSchedulePicker() const { return triggerSchedulePicker_; }
    void setTriggerSchedulePicker(bool on);
    bool triggerMovePicker() const { return triggerMovePicker_; }
    void setTriggerMovePicker(bool on);
    bool triggerDeadlinePicker() const { return triggerDeadlinePicker_; }
    void setTriggerDeadlinePicker(bool on);
    bool triggerRepeatPicker() const { return triggerRepeatPicker_; }
    void setTriggerRepeatPicker(bool on);
    bool triggerWaitingPicker() const { return triggerWaitingPicker_; }
    void setTriggerWaitingPicker(bool on);
    const std::optional<BatchPicker>& batchPickerRequest() const { return batchPickerRequest_; }
    void setBatchPickerRequest(const std::optional<BatchPicker>& picker);
    bool isCommandBarOpen() const { return isCommandBarOpen_; }
    void setCommandBarOpen(bool open);

    // Where the keyboard is: the active window and the focused widget
    // (replaceable for tests).
    std::function<QWidget*()> keyWindow;
    std::function<QWidget*()> focusWidget;

    // --- Day settling, Day One and stale days (AppStateSettling.cpp) --------

    const TodayHeader::SettledDays& settledDays() const { return settledDays_; }
    void setSettledDays(const TodayHeader::SettledDays& days);
    // Loads, migrates the old list form once, prunes and stores again.
    static TodayHeader::SettledDays storedSettledDays(
        PreferenceStore& preferences, const QDateTime& now, const Calendar& calendar);
    void settleDay(const QDateTime& day);
    void recordFullBig3(const QDateTime& day, int big3Rows, std::optional<int> undoStep);
    // The history's depth when its newest step changed one of the tasks.
    std::optional<int> undoStep(const QStringList& touching) const;
    void settledDaysAfterUndo();
    void pruneSettledDays();
    void endDayOne(bool announcingFirstBig3);
    struct DayOneImport {
        IntegrationProvider provider;
        QDateTime startedAt;
        friend bool operator==(const DayOneImport&, const DayOneImport&) = default;
    };
    const std::optional<DayOneImport>& dayOneImport() const { return dayOneImport_; }
    void setDayOneImport(const std::optional<DayOneImport>& running);
    void acknowledgeDayStale();
    void setLastClosedDate(const std::optional<QString>& day);
    void setLastMorningPlanDate(const std::optional<QString>& day);
    void setLastWeeklyReviewDate(const std::optional<QString>& day);
    std::optional<BriefMarkerPayload> briefMarkerPayload() const;
    static inline const QString lifecycleNormalizedKey = QStringLiteral("lifecycle.v2Normalized");
    static inline const QString& lastClosedDateKey = stores::PastItsDayStore::lastClosedDateKey;
    static inline const QString lastMorningPlanDateKey = QStringLiteral("lastMorningPlanDate");
    static void normalizeLifecycleStateIfNeeded(PreferenceStore& preferences, const QDateTime& now,
        const Calendar& calendar);

    // --- Day rollover and service hooks (AppStateDayChange.cpp) -------------

    // A new active day reached the program: every store that shows a day
    // moves to it.
    void dayDidChange();
    // Today's carry-over suggestions afresh, against the last closed day.
    void refreshCarrySuggestions();

    // --- Focus goals, moves and drops (AppStateDrops.cpp) --------------------

    // A share entry of a task's menu. The account's first share opens the
    // byline introduction in the detail panel.
    void performShare(ShareMenu::Entry entry, const WendrilTask& task);

    // The focus goal the next task placed on its day serves.
    const std::optional<FocusGoalArm>& focusGoalArm() const { return focusGoalArm_; }
    void setFocusGoalArm(const std::optional<FocusGoalArm>& arm);
    // Tasks were placed on a day: the armed goal links the first that fits.
    void linkArmedGoal(const QStringList& placed);
    // Marks the goal done, with "Undo" in the toast.
    void completeGoal(const Goal& goal);
    // A drag of the row carries the whole selection when the row is in it.
    QString dragPayload(const QString& taskId) const;
    QString dragLabel(const QString& taskId, const QString& title) const;
    void batchMove(const QSet<QString>& ids, const TaskWrites::MoveTarget& to);
    // Each drop answers whether it was taken; a payload naming no task is not.
    bool dropTasks(const QStringList& payload, const TaskWrites::MoveTarget& to);
    bool dropTasksOnToday(const QStringList& payload);
    bool dropTasks(const QStringList& payload, DayPageSection section, const QDateTime& day,
        std::optional<int> index = std::nullopt);
    bool dropTasks(const QStringList& payload, const QDateTime& onDay);
    // `unplace` takes one task out of its section; the toast counts only the
    // tasks it changed, and a failed write's own sentence is shown once.
    bool dropTasksToUnplace(const QStringList& payload,
        const std::function<stores::TaskStore::UnplaceResult(const QString&)>& unplace);

    // --- Review flows (AppStateReviews.cpp) ----------------------------------

    GoalReviewStore& goalReviewStore() const { return *goalReviewStore_; }
    // The open goal review, shown over the goals panel.
    GoalReviewViewModel* goalReview() const { return goalReview_.get(); }
    bool isGoalReviewPresented() const { return goalReview_ != nullptr; }
    void startGoalReview();
    // This review date's window closes for good, with its draft.
    void dismissGoalReviewWindow();
    // Writes the review; a failure keeps it open with its draft.
    void finishGoalReview();
    // The plan with goal ids the server replaced followed to their new ids;
    // a next step naming a new goal of the plan keeps its key.
    static HalfYearReview::Plan resolvingGoalIds(HalfYearReview::Plan plan, const GoalIdRedirects& redirects);
    // --- Goal review sheet (the goals views) -----------------------------------
    // Closes the goal review sheet and nothing else: its draft stays, so the
    // next start resumes it.
    void closeGoalReview();

    // The open weekly review; presented once its week has loaded.
    stores::WeeklyReviewViewModel* weeklyReview() const { return weeklyReview_.get(); }
    bool isWeeklyReviewPresented() const;
    // Only with a week of history and no other sheet up.
    void openWeeklyReview();
    void closeWeeklyReview();
    // Marks the week reviewed unless it already is, then closes.
    void finishWeeklyReview();
    void markWeekReviewed(const std::optional<WeekReview>& onScreen, const QDateTime& now);
    const std::optional<WeekReview>& weekMarkedOnScreen() const { return weekMarkedOnScreen_; }
    // The week the on-screen finish handed over, cleared as it is taken.
    std::optional<WeekReview> takeWeekMarkedOnScreen();
    // Closes the sheet and reviews the week in the morning ritual.
    void reviewWeekWithPemmo();
    QCoro::Task<std::optional<WeekReview>> loadWeekReview();

    // Usage events go here when set (the start-up hands in the client).
    void setAnalytics(Analytics* analytics) { environment_.analytics = analytics; }

    // How many times the assistant services were started (for the switch).
    int pemmoServiceStarts() const { return pemmoServiceStarts_; }

    // --- Launch services ---------------------------------------------------

    NoteFileUploads& noteFiles() const { return *noteFiles_; }
    TaskSharing& sharing() const { return *sharing_; }
    FeedbackSubmitter& feedbackSubmitter() const { return *feedbackSubmitter_; }
    Analytics* analytics() const { return environment_.analytics; }
    // The backend's assistant configuration; not awaited, a failure changes
    // nothing.
    void fetchAIConfig();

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
    void selectedTaskIdsChanged();
    void lastSelectedTaskIdChanged();
    void visibleTaskIdsChanged();
    void selectionIncludesNoteChanged();
    void selectionIsAllNotesChanged();
    void taskIdRedirectsChanged();
    void isSidebarVisibleChanged();
    void sidebarSelectionChanged();
    void viewedDayChanged();
    void isGoalsOpenChanged();
    void isGoalRowKeyFocusedChanged();
    void triggerFocusPemmoComposerChanged();
    void triggerFocusDetailTitleChanged();
    void requestedSettingsSectionChanged();
    void collapsedFolderIDsChanged();
    void showFeedbackSheetChanged();
    void showWhatsNewChanged();
    void isPastItsDayPresentedChanged();
    void mainWindowChanged();
    void triggerSchedulePickerChanged();
    void triggerMovePickerChanged();
    void triggerDeadlinePickerChanged();
    void triggerRepeatPickerChanged();
    void triggerWaitingPickerChanged();
    void batchPickerRequestChanged();
    void isCommandBarOpenChanged();
    void settledDaysChanged();
    void isDayOneChanged();
    void dayOneImportChanged();
    void lastClosedDateChanged();
    void lastMorningPlanDateChanged();
    void lastWeeklyReviewDateChanged();
    void weeklyReviewChanged();
    void goalReviewChanged();
    void isWeeklyReviewPresentedChanged();
    void weekMarkedOnScreenChanged();
    void focusGoalArmChanged();
    void inboxSortChanged();

private:
    void wireCallbacks();
    // Focus, the active window and text editing re-check the menus.
    void observeMenuValidation();
    UndoOwner undoOwner(bool textFieldCanAct) const;
    void startPemmoServices();
    void flushDetailEdits(const std::optional<QString>& taskId);
    void updateNoteFlags();
    void observeShownContainer();
    void taskSheetPresentationChanged();
    void persistSettledDays(const TodayHeader::SettledDays& before);
    void undoTrash(const std::optional<TaskActionHistory::Action>& noted, const QStringList& ids);
    void undoLetGo(const std::optional<TaskActionHistory::Action>& noted, const QStringList& ids);
    void wireDayHooks();
    void watchHistoryStart();
    void setWeeklyReview(std::shared_ptr<stores::WeeklyReviewViewModel> review);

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

    // --- Launch services ---
    // Builds the note uploads, task sharing and the feedback submitter
    // (AppStateServices.cpp).
    void buildLaunchServices();
    std::unique_ptr<NoteFileUploads> noteFiles_;
    std::unique_ptr<TaskSharing> sharing_;
    std::unique_ptr<FeedbackSubmitter> feedbackSubmitter_;

    QPointer<AuthManager> authManager_;
    FirstPull firstPull_;
    bool lastAwaiting_ = false;
    bool isDayOne_ = false;
    bool isPemmoEnabled_ = true;
    bool isPowerMode_ = false;
    bool isOffline_ = false;
    bool isDayStale_ = false;
    int menuValidationTick_ = 0;
    int pemmoServiceStarts_ = 0;

    // Selection and task navigation.
    std::optional<QString> selectedTaskId_;
    QSet<QString> selectedTaskIds_;
    std::optional<QString> lastSelectedTaskId_;
    QStringList visibleTaskIds_;
    bool selectionIncludesNote_ = false;
    bool selectionIsAllNotes_ = false;
    GoalIdRedirects taskIdRedirects_;
    bool isRemappingSelection_ = false;

    // Sidebar, panels, windows and the viewed day.
    bool isSidebarVisible_ = true;
    SidebarSelection sidebarSelection_;
    std::optional<Observation> shownContainerObservation_;
    std::optional<QDateTime> viewedDay_;
    QString panelModeRaw_ = QStringLiteral("detail");
    QUuid detailEditsFlushToken_;
    bool isPemmoOpen_ = false;
    bool isGoalsOpen_ = false;
    bool isGoalRowKeyFocused_ = false;
    bool triggerFocusPemmoComposer_ = false;
    bool triggerFocusDetailTitle_ = false;
    std::optional<QString> requestedSettingsSection_;
    QSet<QString> collapsedFolderIDs_;
    bool showFeedbackSheet_ = false;
    bool showWhatsNew_ = false;
    bool isPastItsDayPresented_ = false;
    std::optional<UndoScope> taskSheetUndoScope_;
    QPointer<QWidget> mainWindow_;

    // Menu commands.
    bool triggerSchedulePicker_ = false;
    bool triggerMovePicker_ = false;
    bool triggerDeadlinePicker_ = false;
    bool triggerRepeatPicker_ = false;
    bool triggerWaitingPicker_ = false;
    std::optional<BatchPicker> batchPickerRequest_;
    bool isCommandBarOpen_ = false;
    InboxSortSession* inboxSort_ = nullptr;  // a child; dropped with deleteLater
    QPointer<QWindow> keyWindow_;
    QMetaObject::Connection textEditingWatch_;

    // Day settling and Day One.
    TodayHeader::SettledDays settledDays_;
    std::optional<DayOneImport> dayOneImport_;

    // Focus goals.
    std::optional<FocusGoalArm> focusGoalArm_;

    // Review flows.
    std::unique_ptr<GoalReviewStore> goalReviewStore_;
    std::unique_ptr<GoalReviewViewModel> goalReview_;
    std::shared_ptr<stores::WeeklyReviewViewModel> weeklyReview_;
    std::optional<WeekReview> weekMarkedOnScreen_;
    std::optional<Observation> historyObservation_;
};

// The feedback of a one-task drop or reorder: light feedback when placed;
// the Big 3 being full, or a completed task refusing to move, in a toast.
namespace ReorderResultFeedback {

inline const QString bigThreeFullMovedToOther = QStringLiteral("Big 3 is full — moved to Other");
inline const QString completedCannotMove = QStringLiteral("Completed tasks can't be rescheduled. Uncomplete first.");

void apply(stores::TaskStore::ReorderResult result, AppState& state);

}  // namespace ReorderResultFeedback

}  // namespace wendril
