#pragma once

#include "api/AwaitCall.h"
#include "api/BackendRPCClient.h"
#include "api/ResponseEnvelopes.h"
#include "api/WendrilAPI.h"
#include "diagnostics/Logging.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "models/Share.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sync/ActivityMonitor.h"
#include "sync/ErrorTracker.h"
#include "sync/AssistantPushStage.h"
#include "sync/FollowUpPushStage.h"
#include "sync/GoalPushStage.h"
#include "sync/FolderProjectPushRows.h"
#include "sync/GoalLinkRules.h"
#include "sync/PermanentDelete.h"
#include "sync/PermanentDeleteStage.h"
#include "sync/PollScheduler.h"
#include "sync/PullPageRetry.h"
#include "sync/PushFailure.h"
#include "sync/PushLedger.h"
#include "sync/PushStage.h"
#include "sync/RecurrenceOpQueue.h"
#include "sync/RecurrenceOpResult.h"
#include "sync/SyncFailure.h"
#include "sync/SyncState.h"
#include "sync/TaskPushContext.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wendril {

class Database;
class DatabaseManager;
struct FollowUp;

// The records of one cursor-paged list walked to its end, whether the walk
// reached the last page, and whether any page needed a second try.
template <class T>
struct PageWalk {
    std::vector<T> records;
    bool complete = false;
    bool retried = false;
};

// One page of a cursor-paged list: the first page for no cursor.
template <class T>
using PageFetch = std::function<QCoro::Task<PaginatedResponse<T>>(std::optional<QString> cursor)>;

// The one long-lived object that keeps the local database and the backend in
// step during a signed-in session. It runs sync cycles (pull, then push) one
// at a time on the main thread: on a one-shot poll timer, and on request.
//
// Every operation is a coroutine (QCoro::Task) on the main event loop that
// awaits its network calls and timers and re-reads what it needs after each
// await; database work runs in the pool's transactions. Nothing here is
// thread-safe: use the engine from the main thread only.
//
// The engine must outlive the operations it starts: when it is destroyed
// while a cycle waits for a network reply, that cycle never resumes.
class SyncEngine : public QObject {
    Q_OBJECT

public:
    using Callback = std::function<void()>;
    using RekeyCallback = std::function<void(const QString& oldId, const QString& newId)>;
    using MessageCallback = std::function<void(const QString& message)>;
    using CountCallback = std::function<void(int count)>;
    using RetryDelay = std::function<double(int retry)>;
    using CalendarSource = std::function<Calendar()>;
    using TasksPage = PaginatedResponse<WendrilTask>;
    using TasksPageFetch = std::function<QCoro::Task<TasksPage>(std::optional<QString> cursor)>;

    static constexpr int pushFailureThreshold = 3;
    static constexpr int rowQuarantineThreshold = 3;
    // Records asked for per page of a core list, and how long one page may take.
    static constexpr qint64 corePageSize = 100;
    static constexpr double corePageTimeout = 60;
    // A walk stops after this many pages, whatever the server says.
    static constexpr int maximumPages = 10001;
    // waitUntilIdle checks this often.
    static constexpr int idleCheckMilliseconds = 50;

    // Starts nothing: no timer, no cycle. `activityMonitor` (may be null),
    // `clock` and `scheduler` must outlive the engine; the application passes
    // intervals of 10 and 60 seconds, its monitor, ErrorTracker::shared(),
    // its clock and the user's calendar.
    SyncEngine(WendrilAPI& api, DatabaseManager& db, TaskRemoteWriting& mcp, double syncInterval,
        double idleSyncInterval, ActivityMonitor* activityMonitor, ErrorTracker& errorTracker, const Clock& clock,
        CalendarSource calendar, PollScheduler& scheduler = PollScheduler::mainLoop(), QObject* parent = nullptr);
    ~SyncEngine() override;

    // --- Entry points -------------------------------------------------------

    // Runs the first cycle (which begins with the abandoned-draft sweep) and
    // arms the poll timer; returns when both are done.
    QCoro::Task<> startSync();
    // One cycle and a re-armed timer; false at once, running nothing, when
    // sync is stopped or never started.
    QCoro::Task<bool> syncNow();
    // One cycle and a re-armed timer, also after stopSync().
    QCoro::Task<> retryNow();
    // One cycle; the timer is left as it is.
    QCoro::Task<> onForeground();
    // Disarms the poll timer. A running cycle goes on to its end.
    void stopSync();
    bool isRunning() const { return bool(pollTimer_); }
    // True once no cycle runs; false when `timeout` seconds pass first.
    QCoro::Task<bool> waitUntilIdle(double timeout);
    // Runs `handler` after the first successful cycle (at once when that has
    // already happened).
    void onInitialSyncSuccess(Callback handler);

    // One sync cycle: the draft sweep when pending, the pull, the push, then
    // the bookkeeping. Returns at once while another cycle runs. Never throws.
    QCoro::Task<> syncCycle();

    // --- Observable state ---------------------------------------------------

    bool isSyncing() const { return isSyncing_; }
    const std::optional<QDateTime>& lastSyncDate() const { return lastSyncDate_; }
    const std::optional<QString>& syncError() const { return syncError_; }
    const std::optional<SyncFailure>& failure() const { return failure_; }
    // The status icons show the offline state from this.
    bool isServerUnreachable() const { return failure_ && failure_->kind == SyncFailure::Kind::Offline; }
    const std::optional<QString>& pushFailureWarning() const { return pushFailureWarning_; }
    int quarantinedCount() const { return quarantinedCount_; }
    const std::optional<QString>& quarantineWarning() const { return quarantineWarning_; }
    const std::vector<StuckSyncItem>& stuckItems() const { return stuckItems_; }
    const QMap<QString, int>& rowTerminalFailures() const { return rowTerminalFailures_; }

    GoalModelSupport goalModelSupport() const { return goalModelSupport_; }
    FolderProjectAPISupport folderProjectAPISupport() const { return folderProjectAPISupport_; }
    FollowUpAPISupport followUpAPISupport() const { return followUpAPISupport_; }
    const std::optional<QDateTime>& shareProbedAbsentAt() const { return shareProbedAbsentAt_; }
    const QSet<QString>& rejectedFollowUpPushes() const { return followUps_->rejected(); }
    const QMap<QString, FolderServerCopy>& serverFolderCopies() const { return serverFolderCopies_; }
    const QMap<QString, ProjectServerCopy>& serverProjectCopies() const { return serverProjectCopies_; }
    const QSet<QString>& rejectedFolderProjectPushes() const { return rejectedFolderProjectPushes_; }
    const QSet<QString>& loggedFolderProjectHolds() const { return loggedFolderProjectHolds_; }
    const QSet<QString>& blockedFolderCreateIds() const { return blockedFolderCreateIds_; }
    const QSet<QString>& blockedProjectCreateIds() const { return blockedProjectCreateIds_; }
    const QMap<QString, QString>& blockedCreateReasons() const { return blockedCreateReasons_; }
    bool goalReviewsUnavailable() const { return goalReviews_->reviewsUnavailable(); }
    const std::optional<QDateTime>& lastGoalReviewPull() const { return lastGoalReviewPull_; }
    bool recordedGoalsModelStart() const { return recordedGoalsModelStart_; }
    const std::optional<QDateTime>& tasksUpdatedAtHighWater() const { return tasksUpdatedAtHighWater_; }

    // The tasks pull asks only for tasks changed at or after this: the
    // high-water mark less one second, so the last second is fetched again.
    // None until a complete tasks pull has set the mark.
    std::optional<QDateTime> tasksDeltaCutoff() const;

    // --- Callbacks to the application, set before startSync() ---------------

    Callback onPulledChanges;
    RekeyCallback onTaskIdRekeyed;
    RekeyCallback onGoalIdRekeyed;
    MessageCallback onIntegrationRenameRefused;
    MessageCallback onRecurrenceRefused;
    CountCallback didDiscardAbandonedDrafts;

    // --- Injected -----------------------------------------------------------

    // The user's calendar, asked anew by each pull.
    CalendarSource calendar;
    // The injected clock's moment: it stamps failure records and pulled rows
    // and times the goal-review gate (lastSyncDate and the launch moment are
    // the machine's time, whatever the injected clock says).
    QDateTime clock() const { return clock_.now(); }
    // The wait in seconds before a page pull is retried.
    RetryDelay pullRetryDelay;
    // How long one page request of a core list may take.
    double pageTimeout = corePageTimeout;

    WendrilAPI& api() const { return api_; }
    DatabaseManager& db() const { return db_; }
    TaskRemoteWriting& mcp() const { return mcp_; }
    ErrorTracker& errorTracker() const { return errorTracker_; }
    double syncInterval() const { return syncInterval_; }
    double idleSyncInterval() const { return idleSyncInterval_; }
    ActivityMonitor* activityMonitor() const { return activityMonitor_; }
    const QDateTime& launchDate() const { return launchDate_; }

    // The page fetch of one tasks pull: the idle flag and the delta cutoff
    // are taken now and kept for every page of that pull.
    TasksPageFetch tasksPageFetch();
    // One page request of the tasks pull.
    static Request<TasksPage> tasksPageRequest(
        const std::optional<QString>& cursor, bool idle, const std::optional<QDateTime>& cutoff, double timeout);

    // Moves the high-water mark to the newest change time among the tasks
    // ("sync_updated_at", else "updated_at"); it never moves back.
    void advanceTasksHighWater(const std::vector<WendrilTask>& tasks);

    // A goal review is asked for at most this often.
    static constexpr qint64 goalReviewPullInterval = 300;

    // --- The pull's later steps; each handles and logs its own failures ----

    QCoro::Task<> pullFollowUps();
    QCoro::Task<> recordGoalsModelStartIfNeeded(QDateTime now);
    QCoro::Task<> pullLatestGoalReview();
    QCoro::Task<> pullRecurrenceRules();
    QCoro::Task<> pullCalendarEvents(QDateTime now);
    QCoro::Task<> pullAIMemories();
    // Fill the history and the conversations from the backend until a fill
    // has ended completely once; an unfinished fill is tried again.
    QCoro::Task<> pullActivityLogs();
    QCoro::Task<> pullAISessions();

    // After a 404 from the share list, the list is not asked again for this
    // many seconds.
    static constexpr qint64 shareAbsentRecheck = 600;
    // Merges the user's share links into table "share" and records whether
    // the backend offers sharing. Never throws.
    QCoro::Task<> pullShares();
    // The merge of one share list, inside the caller's write transaction.
    // Rows this device touched at or after `pullStartedAt` are kept as they
    // are; each pulled task keeps one row; only a `complete` list removes
    // the rows it does not name.
    static void mergePulledShares(
        const std::vector<Share>& pulled, const QDateTime& pullStartedAt, bool complete, Database& db);

    // --- The push -----------------------------------------------------------

    static inline const QString pushFailureWarningText = QStringLiteral("Some changes aren't syncing. Retrying…");
    // Per kind of record, how many pushes in a row it failed in.
    const QMap<QString, int>& consecutivePushFailureCycles() const { return consecutivePushFailureCycles_; }

    // The arguments of "update_task" for exactly these fields (no goal link).
    static QJsonObject taskUpdateParams(const WendrilTask& task, TaskSyncFields fields);
    // A date as the task tools take it: UTC, whole seconds, "Z"; null for none.
    static QJsonValue isoString(const std::optional<QDateTime>& date);
    // The arguments of "create_task": no id (the backend chooses it), and no
    // completion, cancellation, Someday, trash or pin, which follow as an
    // update.
    static QJsonObject taskCreateParams(const WendrilTask& task, const GoalLinkPush& link);
    // FollowUpPushStage::attemptKey.
    static QString followUpAttemptKey(const FollowUp& followUp) { return FollowUpPushStage::attemptKey(followUp); }

    // Lifts every quarantine, forgets the failure counts and pushes once
    // (unless a cycle is running, whose push picks the rows up). Returns how
    // many rows were quarantined. Never throws.
    QCoro::Task<int> retryQuarantined();
    // Recomputes the stuck items, their count and notice. Never throws.
    QCoro::Task<> refreshQuarantineState(QDateTime now);
    // The stuck items in their five passes (held pillars, held projects, the
    // tasks waiting for them, quarantined tasks, untitled drafts older than
    // five minutes); reads only, inside the caller's transaction.
    static std::vector<StuckSyncItem> collectStuckItems(const QSet<QString>& folderIds,
        const QSet<QString>& projectIds, const QMap<QString, QString>& blockedReasons, const QDateTime& now,
        Database& db);
    static inline const QString discardFailedText
        = QStringLiteral("Couldn't reach the server. Try again when you're online.");
    // Throws away the local change behind a stuck item, after the user
    // confirmed: a never-synced row goes, a synced task goes back to the
    // server's copy. Never throws.
    QCoro::Task<DiscardOutcome> discardLocalChange(StuckSyncItem item);

    // The arguments of "set_task_recurrence" and of "update_recurrence".
    static QJsonObject setTaskRecurrenceParams(const RecurrenceOp& op);
    static QMap<QString, MCPArg> updateRecurrenceParams(
        const QString& ruleId, const RecurrenceOpQueue::Schedule& schedule);
    // A tool reply's "error", else its "message", else `fallback`.
    static QString errorText(const QJsonObject& reply, const QString& fallback);

    // PermanentDeleteStage::run (in batches of 8 calls at a time).
    QCoro::Task<PermanentDelete::BatchResult> permanentlyDeleteTasks(
        QStringList ids, std::function<void(int done)> onProgress = {});
    QCoro::Task<PermanentDelete::Outcome> permanentlyDeleteTask(QString id);
    static constexpr int permanentDeleteBatchSize = PermanentDeleteStage::batchSize;

Q_SIGNALS:
    void isSyncingChanged(bool syncing);
    void lastSyncDateChanged();
    void syncErrorChanged();
    void failureChanged();
    void pushFailureWarningChanged();
    // The stuck items, their count or their notice changed.
    void stuckItemsChanged();
    // A task's terminal-failure count changed.
    void rowTerminalFailuresChanged();
    void shareProbedAbsentAtChanged();

protected:
    // The steps of a cycle. The pull throws SyncError::pullFailed naming the
    // core pulls that failed (after the other pull steps ran) and a
    // cancellation as a cancellation; the push handles each record's failure
    // itself and throws only when it cannot go on; the sweep never throws.
    virtual QCoro::Task<> discardAbandonedDrafts();
    virtual QCoro::Task<> pullAll();
    virtual QCoro::Task<> pushDirty();

    // --- Steps of the push. None throws: each handles its records' failures
    // and returns the reason of the last one a later push may cure. ---------

    QCoro::Task<std::optional<QString>> pushFolders();
    QCoro::Task<std::optional<QString>> pushProjects();
    QCoro::Task<std::optional<QString>> pushProjectDeletes();
    QCoro::Task<std::optional<QString>> pushFolderDeletes();
    // What the pillar and project pushes share: a hold logged once per key;
    // a failure logged, remembered by its attempt key when terminal (and
    // reported), else returned as the cycle's reason; the stamp of a first
    // create (false: do not send); the failure counts of the tasks under a
    // pillar or project that has just reached the backend dropped.
    void logHoldOnce(const QString& key, const QString& message);
    std::optional<QString> recordFolderProjectFailure(
        const std::exception_ptr& error, const QString& entity, const QString& action, const QString& rowKey);
    bool markCreateSent(FolderProjectTable table, const QString& id, const QDateTime& now);
    void markServerCopiesStale();
    void forgetTerminalFailures(const QString& parentType, const QString& parentId);
    // GoalPushStage, ProjectGoalLinkStage and GoalReviewPushStage run with
    // what this engine's pulls learnt.
    QCoro::Task<std::optional<QString>> pushGoals();
    QCoro::Task<std::optional<QString>> pushProjectGoalLinks();
    QCoro::Task<std::optional<QString>> pushGoalReviews();
    // FollowUpPushStage::run with what this engine's pulls learnt.
    QCoro::Task<std::optional<QString>> pushFollowUps();
    // The stages' collaborators and the facts the pull learnt for them.
    SyncServices services();
    PushContext pushContext() const;
    QCoro::Task<RecurrenceDrainResult> pushRecurrenceOps(TaskPushContext context, QDateTime now);
    QCoro::Task<std::optional<QString>> pushTasksHeldForRepeats(
        QSet<QString> heldIds, RecurrenceDrainResult drain, TaskPushContext context);
    // Memories, activity logs, sessions and messages, each kind filing its
    // own failure in `ledger`: the `AssistantPushStage`s in order, ended by
    // a cancelled one.
    QCoro::Task<> pushAssistantRecords(PushLedger& ledger);

    // Files a homeless synced task under the Inbox pillar from the server's
    // copy, and sends that home when the server has another.
    QCoro::Task<> repairParentFromServer(QString taskId);
    // Sends the dirty fields of a task the backend has (cut to `allowed`
    // when given) and settles what the reply confirmed. Throws the call's
    // or the settle's error; a refusal in the reply is counted, not thrown.
    QCoro::Task<> pushTaskUpdate(WendrilTask task, std::optional<TaskSyncFields> allowed, GoalModelSupport support,
        QSet<QString> unsyncedGoalIds);
    // The same, with a failure turned into its reason (none for a terminal
    // one, which is counted against the row).
    QCoro::Task<std::optional<QString>> pushTaskUpdateIsolated(WendrilTask task,
        std::optional<TaskSyncFields> allowed, GoalModelSupport support, QSet<QString> unsyncedGoalIds);

    // Counts a terminal failure against the task and quarantines it at the
    // third. Never throws.
    QCoro::Task<> recordTerminalRowFailure(QString taskId, TerminalFailure failure);
    // Updates the per-kind streaks of failing pushes and the warning.
    void recordPushCycle(const PushLedger& ledger);
    void clearRowTerminalFailures(const QString& taskId);

    // The pull sets this when storing pulled rows changed the database; the
    // cycle calls onPulledChanges for it at its end.
    void notePulledChanges() { pullChangedRows_ = true; }
    // The newest task change a complete tasks pull has seen.
    void setTasksUpdatedAtHighWater(const std::optional<QDateTime>& mark) { tasksUpdatedAtHighWater_ = mark; }
    void setIsSyncing(bool syncing);
    void setPushFailureWarning(const std::optional<QString>& warning);
    void setStuckItems(std::vector<StuckSyncItem> items, const std::optional<QString>& notice);

    // Walks a cursor-paged list from its first page: stops on the last page,
    // an empty page, a missing cursor or after maximumPages.
    template <class T>
    static QCoro::Task<PageWalk<T>> walkPages(std::function<QCoro::Task<PaginatedResponse<T>>(std::optional<QString>)> fetch);
    // The same walk for a core list: a page whose connection was lost is
    // asked for again, at most twice, after `pullRetryDelay`.
    template <class T>
    QCoro::Task<PageWalk<T>> walkCorePages(PageFetch<T> fetch);
    template <class T>
    QCoro::Task<PaginatedResponse<T>> fetchCorePage(std::optional<QString> cursor, PageFetch<T> fetch, bool* retried);
    // One REST list page through the engine's client.
    template <class T>
    PageFetch<T> listPages(std::function<Request<PaginatedResponse<T>>(std::optional<QString>)> request);

private:
    void recordFailure(const std::exception_ptr& error);
    void scheduleNextPoll();
    void runInitialSyncSuccessHandlers();
    QCoro::Task<> pollStep();
    // One core walk: its records, or the error that ended it.
    template <class T>
    struct WalkOutcome {
        PageWalk<T> walk;
        std::exception_ptr error;
    };
    template <class T>
    QCoro::Task<WalkOutcome<T>> settledWalk(QCoro::Task<PageWalk<T>> walk);
    // Storing one core kind; the error when its transaction failed.
    std::exception_ptr storeTasks(const PageWalk<WendrilTask>& walk);
    std::exception_ptr storeFolders(const PageWalk<Folder>& walk);
    std::exception_ptr storeGoals(const PageWalk<Goal>& walk);
    QCoro::Task<bool> pullMessagesOfSession(QString sessionId);
    // The task step of a push: one selected task, created or updated.
    QCoro::Task<> pushTask(WendrilTask task, const TaskPushContext& context,
        const RecurrenceOpQueue::Holds& holds, QSet<QString>& heldIds, PushLedger& ledger);
    QCoro::Task<> createTask(WendrilTask task, const TaskPushContext& context, PushLedger& ledger);
    void noteUnconfirmedReply(const QString& tool, const QString& taskId, const QJsonObject& reply);
    // One row of the pillar and project pushes; each returns the reason of a
    // failure a later push may cure.
    QCoro::Task<std::optional<QString>> createFolder(Folder folder, QSet<QString>* blocked);
    QCoro::Task<std::optional<QString>> updateFolder(Folder folder);
    QCoro::Task<std::optional<QString>> createProject(
        Project project, ProjectPlacementFacts facts, QSet<QString>* blocked);
    QCoro::Task<std::optional<QString>> updateProject(Project project, ProjectPlacementFacts facts);
    QCoro::Task<std::optional<QString>> deleteProject(Project project);
    QCoro::Task<std::optional<QString>> deleteFolder(Folder folder);

    // The repeat-rule drain's steps for one queued edit; `send` never throws.
    QCoro::Task<RecurrenceOpResult> send(RecurrenceOp op, RecurrenceRemoteWriting& writer, QDateTime now);
    QCoro::Task<RecurrenceOpResult> sendSet(RecurrenceOp op, RecurrenceRemoteWriting& writer, QDateTime now);
    // Undoes a set the backend never took; throws when the backend's copy of
    // its task could not be read (the set stays queued).
    QCoro::Task<> dropSet(RecurrenceOp op);
    RecurrenceOpResult settle(const RecurrenceOp& op, const QJsonObject& reply, const QString& refusal);
    RecurrenceOpResult drop(const RecurrenceOp& op);

    // The sentence for a held pillar or project create.
    static QString blockedReason(const std::optional<QString>& code, StuckSyncItem::Kind kind);
    // Deletes one task row and its follow-ups, inside the caller's write.
    static void deleteLocalTask(const QString& id, Database& db);

    void setLastSyncDate(const QDateTime& date);
    void setSyncError(const std::optional<QString>& message);
    void setFailure(const std::optional<SyncFailure>& failure);

    // Observable sync state.
    bool isSyncing_ = false;
    std::optional<QDateTime> lastSyncDate_;
    std::optional<QString> syncError_;
    std::optional<SyncFailure> failure_;
    bool pullChangedRows_ = false;
    std::optional<QString> pushFailureWarning_;
    int quarantinedCount_ = 0;
    std::optional<QString> quarantineWarning_;
    std::vector<StuckSyncItem> stuckItems_;

    // Working memory of the pull and the push; each engine starts afresh.
    QMap<QString, int> consecutivePushFailureCycles_;
    QMap<QString, int> rowTerminalFailures_;
    GoalModelSupport goalModelSupport_ = GoalModelSupport::Unknown;
    FolderProjectAPISupport folderProjectAPISupport_ = FolderProjectAPISupport::Unknown;
    FollowUpAPISupport followUpAPISupport_ = FollowUpAPISupport::Unknown;
    std::optional<QDateTime> shareProbedAbsentAt_;
    QMap<QString, FolderServerCopy> serverFolderCopies_;
    QMap<QString, ProjectServerCopy> serverProjectCopies_;
    QSet<QString> rejectedFolderProjectPushes_;
    // Copies a failed pillar pull could not renew: another device may have
    // changed those records since, so they no longer excuse a field from
    // being sent.
    QSet<QString> staleServerCopies_;
    QSet<QString> loggedFolderProjectHolds_;
    QSet<QString> blockedFolderCreateIds_;
    QSet<QString> blockedProjectCreateIds_;
    QMap<QString, QString> blockedCreateReasons_;
    bool recordedGoalsModelStart_ = false;
    QSet<QString> loggedUnconfirmedReplies_;
    std::optional<QDateTime> lastGoalReviewPull_;
    std::optional<QDateTime> tasksUpdatedAtHighWater_;

    // First-success handlers.
    std::vector<Callback> initialSyncSuccessHandlers_;
    bool hasFiredInitialSyncSuccess_ = false;

    // Collaborators.
    WendrilAPI& api_;
    DatabaseManager& db_;
    TaskRemoteWriting& mcp_;
    ErrorTracker& errorTracker_;
    const Clock& clock_;

    // Scheduling.
    PollScheduler& scheduler_;
    std::shared_ptr<PollTimer> pollTimer_;
    double syncInterval_;
    double idleSyncInterval_;
    ActivityMonitor* activityMonitor_;
    QDateTime launchDate_;
    bool isDraftSweepPending_ = false;

    // The push stages, in no particular order (pushDirty keeps the order).
    std::unique_ptr<FollowUpPushStage> followUps_;
    std::unique_ptr<PermanentDeleteStage> permanentDeletes_;
    std::unique_ptr<GoalPushStage> goals_;
    std::unique_ptr<ProjectGoalLinkStage> projectGoalLinks_;
    std::unique_ptr<GoalReviewPushStage> goalReviews_;
    std::vector<std::unique_ptr<AssistantPushStage>> assistantRecords_;
};

template <class T>
QCoro::Task<PaginatedResponse<T>> SyncEngine::fetchCorePage(std::optional<QString> cursor, PageFetch<T> fetch, bool* retried)
{
    constexpr int maximumRetries = 2;
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr error;
        try {
            QCoro::Task<PaginatedResponse<T>> call = fetch(cursor);
            PaginatedResponse<T> page = co_await call;
            if (attempt > 0)
                *retried = true;
            co_return page;
        } catch (...) {
            error = std::current_exception();
        }
        if (attempt >= maximumRetries || !PullPageRetry::isRetryable(error))
            std::rethrow_exception(error);
        const int retry = attempt + 1;
        qCInfo(logSync, "Pull page lost its connection; retry %ld of %ld", long(retry), long(maximumRetries));
        const double seconds = pullRetryDelay ? pullRetryDelay(retry) : 0;
        co_await QCoro::sleepFor(std::chrono::milliseconds(qint64(seconds * 1000)));
    }
}

template <class T>
QCoro::Task<PageWalk<T>> SyncEngine::walkCorePages(PageFetch<T> fetch)
{
    bool retried = false;
    const PageFetch<T> retrying = [this, fetch, &retried](std::optional<QString> cursor) {
        return fetchCorePage<T>(std::move(cursor), fetch, &retried);
    };
    PageWalk<T> walk = co_await walkPages<T>(retrying);
    walk.retried = retried;
    co_return walk;
}

template <class T>
PageFetch<T> SyncEngine::listPages(std::function<Request<PaginatedResponse<T>>(std::optional<QString>)> request)
{
    return [this, request](std::optional<QString> cursor) { return awaitCall(api_, request(std::move(cursor)), this); };
}

template <class T>
QCoro::Task<SyncEngine::WalkOutcome<T>> SyncEngine::settledWalk(QCoro::Task<PageWalk<T>> walk)
{
    WalkOutcome<T> outcome;
    try {
        outcome.walk = co_await walk;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

template <class T>
QCoro::Task<PageWalk<T>> SyncEngine::walkPages(
    std::function<QCoro::Task<PaginatedResponse<T>>(std::optional<QString>)> fetch)
{
    PageWalk<T> walk;
    std::optional<QString> cursor;
    for (int pages = 1;; ++pages) {
        PaginatedResponse<T> page = co_await fetch(cursor);
        const bool empty = page.data.empty();
        walk.records.insert(walk.records.end(), std::make_move_iterator(page.data.begin()),
            std::make_move_iterator(page.data.end()));
        if (!page.hasMore) {
            walk.complete = true;
            break;
        }
        if (empty || !page.after || pages >= maximumPages)
            break;
        cursor = page.after;
    }
    co_return walk;
}

}  // namespace wendril
