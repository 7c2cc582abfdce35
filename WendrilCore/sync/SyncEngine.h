#pragma once

#include "api/BackendRPCClient.h"
#include "api/WendrilAPI.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sync/ActivityMonitor.h"
#include "sync/AssistantPushStage.h"
#include "sync/ErrorTracker.h"
#include "sync/FolderProjectPushStage.h"
#include "sync/FollowUpPushStage.h"
#include "sync/GoalPushStage.h"
#include "sync/PermanentDelete.h"
#include "sync/PermanentDeleteStage.h"
#include "sync/PollScheduler.h"
#include "sync/PullStage.h"
#include "sync/PushAccounting.h"
#include "sync/PushStage.h"
#include "sync/RecurrencePushStage.h"
#include "sync/SyncFailure.h"
#include "sync/SyncState.h"
#include "sync/SyncStuckList.h"
#include "sync/TaskPushStage.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wendril {

class DatabaseManager;

// The one long-lived object that keeps the local database and the backend in
// step during a signed-in session. It runs sync cycles (pull, then push) one
// at a time on the main thread: on a one-shot poll timer, and on request.
// The work itself is done by its stages: the pull (`PullStage`), the push
// stages in their order (`Stages`), and the failure accounting with the
// stuck list (`PushAccounting`); the engine keeps the cycle, the schedule
// and the state the application sees.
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
    using CalendarSource = std::function<Calendar()>;

    // waitUntilIdle checks this often.
    static constexpr int idleCheckMilliseconds = 50;
    static inline const QString& pushFailureWarningText = PushAccounting::pushFailureWarningText;
    static inline const QString& discardFailedText = PushAccounting::discardFailedText;
    static constexpr int permanentDeleteBatchSize = PermanentDeleteStage::batchSize;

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

    // Lifts every quarantine, forgets the failure counts and refused
    // attempts and pushes once (unless a cycle is running, whose push picks
    // the rows up). Returns how many rows were quarantined. Never throws.
    QCoro::Task<int> retryQuarantined();
    // PermanentDeleteStage::run (in batches of 8 calls at a time), and the
    // same for one task.
    QCoro::Task<PermanentDelete::BatchResult> permanentlyDeleteTasks(
        QStringList ids, std::function<void(int done)> onProgress = {});
    QCoro::Task<PermanentDelete::Outcome> permanentlyDeleteTask(QString id);

    // --- Observable state ---------------------------------------------------

    bool isSyncing() const { return isSyncing_; }
    const std::optional<QDateTime>& lastSyncDate() const { return lastSyncDate_; }
    const std::optional<QString>& syncError() const { return syncError_; }
    const std::optional<SyncFailure>& failure() const { return failure_; }
    // The status icons show the offline state from this.
    bool isServerUnreachable() const { return failure_ && failure_->kind == SyncFailure::Kind::Offline; }
    // The stuck list, the push's failure warning and their accounting.
    SyncStuckList& stuckList() { return stuckList_; }
    const SyncStuckList& stuckList() const { return stuckList_; }

    // --- The stages ---------------------------------------------------------

    // The push stages, each with its own working memory.
    struct Stages {
        std::unique_ptr<FolderProjectPushStage> folderProjects;
        std::unique_ptr<GoalPushStage> goals;
        std::unique_ptr<ProjectGoalLinkStage> projectGoalLinks;
        std::unique_ptr<GoalReviewPushStage> goalReviews;
        std::unique_ptr<FollowUpPushStage> followUps;
        std::unique_ptr<TaskPushStage> tasks;
        std::unique_ptr<RecurrencePushStage> repeats;
        // The tasks the task stage held for queued repeat edits, and those
        // the drain touched, pushed once more after the drain.
        std::unique_ptr<PushStep> heldTasks;
        std::vector<std::unique_ptr<AssistantPushStage>> assistantRecords;
        std::unique_ptr<PermanentDeleteStage> permanentDeletes;
        // Everything but the permanent deletes, in push order: homes and
        // goals before the tasks that point at them.
        std::vector<PushStage*> order;
    };
    const Stages& stages() const { return stages_; }
    // The pull, with what it learnt about the backend.
    PullStage& pull() const { return *pull_; }
    // What the pull learnt, as the push stages take it.
    PushContext pushContext() const { return pull_->pushContext(); }

    // --- Callbacks to the application, set before startSync() ---------------

    Callback onPulledChanges;
    RekeyCallback onTaskIdRekeyed;
    RekeyCallback onGoalIdRekeyed;
    RekeyCallback onRecurrenceRuleMoved;
    MessageCallback onIntegrationRenameRefused;
    MessageCallback onRecurrenceRefused;
    CountCallback didDiscardAbandonedDrafts;

    // --- Injected -----------------------------------------------------------

    // The user's calendar, asked anew by each pull.
    CalendarSource calendar;

    TaskRemoteWriting& mcp() const { return mcp_; }
    const QDateTime& launchDate() const { return launchDate_; }

    // Drops the blank drafts earlier runs left behind (made before
    // `launchDate`). A start runs it before its first cycle; a run without
    // sync calls it once itself. Never throws: a failure is logged.
    QCoro::Task<> sweepAbandonedDrafts();

Q_SIGNALS:
    void isSyncingChanged(bool syncing);
    void lastSyncDateChanged();
    void syncErrorChanged();
    void failureChanged();
    void shareProbedAbsentAtChanged();

protected:
    // The steps of a cycle. The pull throws SyncError::pullFailed naming the
    // core pulls that failed (after the other pull steps ran) and a
    // cancellation as a cancellation; the push runs its stages in order and
    // throws only when it cannot go on; the sweep never throws.
    virtual QCoro::Task<> discardAbandonedDrafts();
    virtual QCoro::Task<> pullAll();
    virtual QCoro::Task<> pushDirty();

    // The pull sets this when storing pulled rows changed the database; the
    // cycle calls onPulledChanges for it at its end.
    void notePulledChanges() { pullChangedRows_ = true; }
    void setIsSyncing(bool syncing);

private:
    // The stages' collaborators.
    SyncServices services();
    void recordFailure(const std::exception_ptr& error);
    void scheduleNextPoll();
    void runInitialSyncSuccessHandlers();
    QCoro::Task<> pollStep();
    void setLastSyncDate(const QDateTime& date);
    void setSyncError(const std::optional<QString>& message);
    void setFailure(const std::optional<SyncFailure>& failure);

    // Observable sync state.
    bool isSyncing_ = false;
    std::optional<QDateTime> lastSyncDate_;
    std::optional<QString> syncError_;
    std::optional<SyncFailure> failure_;
    bool pullChangedRows_ = false;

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

    // The work.
    SyncStuckList stuckList_;
    Stages stages_;
    std::unique_ptr<PullStage> pull_;
};

}  // namespace wendril
