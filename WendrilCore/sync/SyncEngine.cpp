/*
 * Runs the sync cycle: one pull, then the push stages in a fixed order, then the outcome as a
 * date, a failure and a message for the interface. Start, manual retry, return to the foreground
 * and the poll timer all lead into the same cycle, and `isSyncing_` lets only one run at a time.
 * Stages report back through hooks, which the engine passes on to its own optional callbacks. The
 * push collects each stage's reason in a ledger, and the stuck list turns past refusals into
 * warnings. Every call that can outlive the engine holds it through a guarded pointer.
 */
#include "sync/SyncEngine.h"

#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "database/DatabaseManager.h"
#include "diagnostics/Logging.h"
#include "sync/ErrorDetails.h"
#include "sync/PullPageRetry.h"
#include "writes/TaskDrafts.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace wendril {

// The parameter `calendar` hides the member and is moved from here, so the later lambdas name
// `this->calendar`. `services()` reads `api_`, `db_`, `errorTracker_` and `clock_`, so these
// members have to be initialized before `stuckList_`.
SyncEngine::SyncEngine(WendrilAPI& api, DatabaseManager& db, TaskRemoteWriting& mcp, double syncInterval,
    double idleSyncInterval, ActivityMonitor* activityMonitor, ErrorTracker& errorTracker, const Clock& clock,
    CalendarSource calendar, PollScheduler& scheduler, QObject* parent)
    : QObject(parent), calendar(std::move(calendar)), api_(api), db_(db), mcp_(mcp), errorTracker_(errorTracker), clock_(clock), scheduler_(scheduler),
      syncInterval_(syncInterval), idleSyncInterval_(idleSyncInterval), activityMonitor_(activityMonitor),
      launchDate_(Clock::system().now()),
      stuckList_(services(), [this] { return this->calendar(); })
{
    Stages& s = stages_;
    s.folderProjects = std::make_unique<FolderProjectPushStage>(services(), stuckList_.accounting(),
        FolderProjectPushStage::Hooks{[this](const QString& message) {
            if (onIntegrationRenameRefused)
                onIntegrationRenameRefused(message);
        }});
    // The hook uses `pull_`, which is made further down, so it must not run before the constructor
    // ends.
    s.goals = std::make_unique<GoalPushStage>(services(),
        GoalPushStage::Hooks{[this](GoalModelSupport support) { pull_->setGoalModelSupport(support); },
            [this](const QString& localId, const QString& serverId) {
                if (onGoalIdRekeyed)
                    onGoalIdRekeyed(localId, serverId);
            }});
    s.projectGoalLinks = std::make_unique<ProjectGoalLinkStage>(services());
    s.goalReviews = std::make_unique<GoalReviewPushStage>(services());
    s.followUps = std::make_unique<FollowUpPushStage>(services());
    s.tasks = std::make_unique<TaskPushStage>(services(), mcp, stuckList_.accounting(),
        TaskPushStage::Hooks{[this](const QString& localId, const QString& serverId) {
                                 if (onTaskIdRekeyed)
                                     onTaskIdRekeyed(localId, serverId);
                             },
            [this] { return this->calendar(); }});
    // Holds a reference to the task stage, so that one has to exist first and live as long.
    s.repeats = std::make_unique<RecurrencePushStage>(services(), mcp, *s.tasks,
        RecurrencePushStage::Hooks{[this] { return this->calendar(); },
            [this](const QString& message) {
                if (onRecurrenceRefused)
                    onRecurrenceRefused(message);
            },
            [this](const QString& localId, const QString& serverId) {
                if (onRecurrenceRuleMoved)
                    onRecurrenceRuleMoved(localId, serverId);
            }});
    // A second task push after the repeat rules: it sends the tasks the first one held back, plus
    // those the repeat stage touched, under the context the task stage loaded. It has to stay
    // behind both stages in the order, as it reads their results.
    s.heldTasks = std::make_unique<PushStep>(PushKinds::tasks, [this](PushContext) {
        const TaskPushStage& tasks = *stages_.tasks;
        return stages_.tasks->pushHeldForRepeats(tasks.heldIds() | stages_.repeats->touchedTaskIds(), tasks.context());
    });
    using Records = AssistantPushStage::Records;
    for (Records records : {Records::Memories, Records::ActivityLogs, Records::Sessions, Records::Messages})
        s.assistantRecords.push_back(std::make_unique<AssistantPushStage>(services(), records));
    s.permanentDeletes = std::make_unique<PermanentDeleteStage>(services(), mcp,
        [this](const QString& tool, const QString& taskId, const QJsonObject& reply) {
            stages_.tasks->noteUnconfirmedReply(tool, taskId, reply);
        });

    pull_ = std::make_unique<PullStage>(services(), activityMonitor_, *s.folderProjects, *s.goalReviews,
        PullStage::Hooks{[this] { return this->calendar(); }, [this] { notePulledChanges(); },
            [this] { Q_EMIT shareProbedAbsentAtChanged(); }});

    // The order is the push order. The list holds plain pointers into `stages_`, which owns the
    // stages. The permanent delete stage is left out because it runs on request, not in a cycle.
    for (const std::unique_ptr<PushStage>& step : s.folderProjects->steps())
        s.order.push_back(step.get());
    for (PushStage* stage : std::initializer_list<PushStage*>{s.goals.get(), s.projectGoalLinks.get(),
             s.goalReviews.get(), s.followUps.get(), s.tasks.get(), s.repeats.get(), s.heldTasks.get()})
        s.order.push_back(stage);
    for (const std::unique_ptr<AssistantPushStage>& stage : s.assistantRecords)
        s.order.push_back(stage.get());
}

SyncServices SyncEngine::services()
{
    return SyncServices{api_, db_, errorTracker_, clock_, this};
}


QCoro::Task<PermanentDelete::BatchResult> SyncEngine::permanentlyDeleteTasks(
    QStringList ids, std::function<void(int)> onProgress)
{
    QCoro::Task<PermanentDelete::BatchResult> run = stages_.permanentDeletes->run(std::move(ids), std::move(onProgress));
    co_return co_await run;
}

QCoro::Task<PermanentDelete::Outcome> SyncEngine::permanentlyDeleteTask(QString id)
{
    QCoro::Task<PermanentDelete::BatchResult> deleting = permanentlyDeleteTasks({id});
    const PermanentDelete::BatchResult result = co_await deleting;
    // An id without an outcome of its own in the batch result counts as deleted.
    co_return result.outcomes.value(id, PermanentDelete::Outcome::deleted());
}

// A pending poll timer is left alone: its action finds no engine.
SyncEngine::~SyncEngine() = default;

// --- Entry points -----------------------------------------------------------

QCoro::Task<> SyncEngine::startSync()
{
    // Only asks for the sweep; the next cycle that really runs does it. If one is already running,
    // the call below returns at once and the request waits.
    isDraftSweepPending_ = true;
    co_await syncCycle();
    scheduleNextPoll();
}

QCoro::Task<bool> SyncEngine::syncNow()
{
    // An armed timer stands for started polling. True means only that polling is on: when a cycle
    // is already running, this call adds none.
    if (!pollTimer_)
        co_return false;
    co_await syncCycle();
    scheduleNextPoll();
    co_return true;
}

QCoro::Task<> SyncEngine::retryNow()
{
    // Unlike `syncNow`, needs no armed timer and arms one afterwards.
    co_await syncCycle();
    scheduleNextPoll();
}

QCoro::Task<> SyncEngine::onForeground()
{
    // Leaves the poll timer as it is, so a return to the foreground does not delay the next poll.
    co_await syncCycle();
}

void SyncEngine::stopSync()
{
    if (pollTimer_)
        pollTimer_->invalidate();
    // Without a timer, `syncNow` answers false.
    pollTimer_.reset();
}

QCoro::Task<bool> SyncEngine::waitUntilIdle(double timeout)
{
    // The engine can end while its caller waits (a session that expires
    // during the quit): nothing syncs after that.
    QPointer<SyncEngine> alive(this);
    QElapsedTimer elapsed;
    elapsed.start();
    // The timeout is in seconds: 2.5 becomes 2500 ms. It is checked before each sleep, so zero
    // fails at once while a cycle runs, and a wait can overrun by about one sleep.
    const qint64 limit = qint64(timeout * 1000);
    while (isSyncing_) {
        if (elapsed.elapsed() >= limit)
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(idleCheckMilliseconds));
        // Must come straight after the sleep: the loop condition reads a member, which is gone if
        // the engine ended meanwhile.
        if (!alive)
            co_return true;
    }
    co_return true;
}

void SyncEngine::onInitialSyncSuccess(Callback handler)
{
    // A handler that comes after the first success runs at once, inside this call; an earlier one
    // is kept until then.
    if (hasFiredInitialSyncSuccess_) {
        if (handler)
            handler();
        return;
    }
    initialSyncSuccessHandlers_.push_back(std::move(handler));
}

void SyncEngine::runInitialSyncSuccessHandlers()
{
    if (hasFiredInitialSyncSuccess_)
        return;
    hasFiredInitialSyncSuccess_ = true;
    // The flag is set and the list moved out before any handler runs. A handler that registers
    // another one then has it called directly, instead of changing the list under this loop.
    std::vector<Callback> handlers = std::move(initialSyncSuccessHandlers_);
    initialSyncSuccessHandlers_.clear();
    for (const Callback& handler : handlers) {
        if (handler)
            handler();
    }
}

// --- Polling ----------------------------------------------------------------

void SyncEngine::scheduleNextPoll()
{
    // Each arming replaces the last, so several callers in a row still leave one pending poll.
    if (pollTimer_)
        pollTimer_->invalidate();
    // Chosen once, when armed: a long idle wait is not cut short when the
    // user comes back.
    const double interval = activityMonitor_ && activityMonitor_->isIdle() ? idleSyncInterval_ : syncInterval_;
    // The timer can fire after the engine is gone, and the queued call can run later still, so
    // both check the pointer.
    QPointer<SyncEngine> engine(this);
    pollTimer_ = scheduler_.arm(interval, [engine] {
        if (!engine)
            return;
        // Started from the event loop, never inside the timer's own firing,
        // so re-arming may release the timer that fired.
        QMetaObject::invokeMethod(
            engine.data(),
            [engine] {
                if (engine)
                    engine->pollStep();
            },
            Qt::QueuedConnection);
    });
}

QCoro::Task<> SyncEngine::pollStep()
{
    // The next poll counts from the end of this cycle, also when the cycle
    // returned at once because another one was running.
    co_await syncCycle();
    scheduleNextPoll();
}

// --- The cycle --------------------------------------------------------------

QCoro::Task<> SyncEngine::syncCycle()
{
    // The flag is tested and set with no suspension in between, so a second caller on this thread
    // cannot slip in.
    if (isSyncing_)
        co_return;
    setIsSyncing(true);

    if (isDraftSweepPending_) {
        // Cleared before the sweep, so one request gives one sweep even if it fails.
        isDraftSweepPending_ = false;
        co_await sweepAbandonedDrafts();
    }

    // The error is kept for later because a catch block cannot `co_await`, and the push may still
    // have to run after a failed pull.
    std::exception_ptr pullError;
    try {
        co_await pullAll();
    } catch (...) {
        pullError = std::current_exception();
    }

    std::exception_ptr cycleError;
    bool succeeded = false;
    // True when the pull ran but some of its parts failed. Any other exception, a cancellation for
    // instance, ends the cycle without a push.
    const bool pullFailed = [&] {
        if (!pullError)
            return false;
        try {
            std::rethrow_exception(pullError);
        } catch (const SyncError& error) {
            return error.kind() == SyncError::Kind::PullFailed;
        } catch (...) {
            return false;
        }
    }();

    // Only a clean pull followed by a clean push counts as success. After a partly failed pull the
    // push may go through, yet the last sync date stays and the pull failure is recorded.
    if (!pullError) {
        try {
            co_await pushDirty();
            succeeded = true;
        } catch (...) {
            cycleError = std::current_exception();
        }
    } else if (pullFailed) {
        const SyncFailure::Kind kind = SyncFailure::kindOf(pullError);
        bool pushThrew = false;
        // Without a connection the push would fail as well, so it is skipped.
        if (kind != SyncFailure::Kind::Offline) {
            // What the pull could not fetch does not keep local changes back.
            try {
                co_await pushDirty();
            } catch (...) {
                cycleError = std::current_exception();
                pushThrew = true;
            }
        }
        // When the push threw too, its error takes the place of the pull's and is recorded further
        // down, so one cycle records one failure.
        if (!pushThrew) {
            recordFailure(pullError);
            const ErrorDetails details = ErrorDetails::of(pullError);
            qCCritical(logSync, "Sync cycle: pull failure: %s", qUtf8Printable(details.message));
            // Being offline is logged but not sent to the error tracker.
            if (kind != SyncFailure::Kind::Offline) {
                try {
                    // Rethrown to reach the list of failed parts; `pullFailed` has already shown
                    // that the type matches. The list may be empty, and then the tracker gets a
                    // null error.
                    std::rethrow_exception(pullError);
                } catch (const SyncError& error) {
                    QStringList entities;
                    for (const SyncPullFailure& failure : error.failures())
                        entities.append(failure.entity);
                    const std::exception_ptr first = error.failures().empty() ? nullptr : error.failures().front().underlying;
                    errorTracker_.trackError(QStringLiteral("sync_pull"), first,
                        {{QStringLiteral("entities"), entities.join(QLatin1Char(','))}});
                }
            }
        }
    } else {
        cycleError = pullError;
    }

    if (succeeded) {
        setLastSyncDate(Clock::system().now());
        setFailure(std::nullopt);
        // A push can finish without throwing and still leave refused items, so a successful cycle
        // may show a warning.
        setSyncError(stuckList_.pushFailureWarning());
        // Runs after the date, failure and message are set, so the handlers find the state of the
        // finished cycle.
        runInitialSyncSuccessHandlers();
    } else if (cycleError && !SyncFailure::isCancellation(cycleError)) {
        recordFailure(cycleError);
        qCCritical(logSync, "Sync cycle failed: %s", qUtf8Printable(ErrorDetails::of(cycleError).message));
        errorTracker_.trackError(QStringLiteral("sync_cycle"), cycleError, {});
    }

    // Set back before the callback, which therefore sees an idle engine and may start a new cycle.
    // The callback runs after failed cycles too, since a partly failed pull can still have changed
    // rows.
    setIsSyncing(false);
    if (pullChangedRows_) {
        pullChangedRows_ = false;
        if (onPulledChanges)
            onPulledChanges();
    }
}

void SyncEngine::recordFailure(const std::exception_ptr& error)
{
    const QDateTime now = clock_.now();
    // Built from the failure still stored, so this has to come before `setFailure` replaces it.
    const SyncFailure next = SyncFailure::next(failure_ ? &*failure_ : nullptr, error, now);
    setFailure(next);
    switch (next.kind) {
    case SyncFailure::Kind::Offline:
        // Offline shows no message of its own; `failure_` still tells that state.
        setSyncError(std::nullopt);
        break;
    case SyncFailure::Kind::Error:
        setSyncError(next.message);
        break;
    case SyncFailure::Kind::Server:
        // A young server problem stays quiet; a push warning may still stand.
        setSyncError(next.showsBanner(now) ? std::optional<QString>(next.message) : stuckList_.pushFailureWarning());
        break;
    }
}

QCoro::Task<> SyncEngine::pullAll()
{
    QCoro::Task<> pulling = pull_->run();
    co_await pulling;
}

// --- Steps ------------------------------------------------------------------

QCoro::Task<> SyncEngine::sweepAbandonedDrafts()
{
    // Nothing leaves this step, so a failed sweep does not stop the cycle. Database errors are
    // already caught inside; this also covers what the callback throws.
    try {
        co_await discardAbandonedDrafts();
    } catch (...) {
        qCCritical(logSync, "Draft sweep failed: %s", qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
    }
}

// Drafts made in this run are left alone: their editors may still be open.
QCoro::Task<> SyncEngine::discardAbandonedDrafts()
{
    qint64 dropped = 0;
    try {
        // The engine's creation time is the cutoff.
        const QDateTime cutoff = launchDate_;
        dropped = db_.dbWriter().write([&](Database& db) { return TaskDrafts::discardAbandonedDrafts(db, cutoff); });
        if (dropped > 0)
            qCInfo(logSync, "Dropped %ld abandoned blank task draft(s)", long(dropped));
    } catch (...) {
        qCCritical(logSync, "Dropping abandoned drafts failed: %s",
            qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
        dropped = 0;
    }
    // Called after each sweep, with 0 when nothing was dropped or the write failed, so a listener
    // can rely on it as the end of the sweep.
    if (didDiscardAbandonedDrafts)
        didDiscardAbandonedDrafts(int(dropped));
    co_return;
}

// The stages in their order; only what stops the whole push throws.
QCoro::Task<> SyncEngine::pushDirty()
{
    PushLedger ledger;
    const QDateTime startedAt = clock_.now();

    try {
        db_.dbWriter().write([&](Database& db) { TaskDrafts::purgeDeadLitter(db, startedAt); });
    } catch (...) {
        // The ledger is still empty here, but the cycle is recorded before the error goes on.
        stuckList_.accounting().recordPushCycle(ledger);
        throw;
    }

    // Parents are repaired before the task stage loads, so the load reads the repaired rows.
    QCoro::Task<> repair = stages_.tasks->repairParents();
    co_await repair;

    for (PushStage* stage : stages_.order) {
        // Loaded here and not before the loop: earlier stages may have changed the database, and
        // the goals stage may have updated the support value through its hook. The repeat and
        // held-task steps use what this load read. If it throws, no later stage runs, but the
        // reasons filed so far are recorded.
        if (stage == stages_.tasks.get()) {
            try {
                stages_.tasks->load(pull_->goalModelSupport());
            } catch (...) {
                stuckList_.accounting().recordPushCycle(ledger);
                throw;
            }
        }
        // Read anew for each stage: a goal reply may have taught the push
        // about the goals model.
        PushContext context = pushContext();
        // One start time for all stages, taken before the first, however long the push lasts.
        context.startedAt = startedAt;
        QCoro::Task<std::optional<QString>> run = stage->run(context);
        const std::optional<QString> reason = co_await run;
        // A cancelled stage leaves no trace, and the later ones would be
        // cancelled too.
        if (stage->wasCancelled())
            break;
        // A stage's failure comes back as its reason and does not end the loop, so later stages
        // still get their turn. After a cancelled stage the refresh and the record below still run
        // with what was filed before.
        ledger.file(stage->kind(), reason);
    }

    QCoro::Task<> refresh = stuckList_.refreshQuarantineState(clock_.now());
    co_await refresh;
    stuckList_.accounting().recordPushCycle(ledger);
}

// --- Observable setters -----------------------------------------------------

void SyncEngine::setIsSyncing(bool syncing)
{
    // Like the setters below, it signals only a real change and stores the value first, so a slot
    // that reads it back finds the new one.
    if (isSyncing_ == syncing)
        return;
    isSyncing_ = syncing;
    Q_EMIT isSyncingChanged(syncing);
}

void SyncEngine::setLastSyncDate(const QDateTime& date)
{
    if (lastSyncDate_ == date)
        return;
    lastSyncDate_ = date;
    Q_EMIT lastSyncDateChanged();
}

void SyncEngine::setSyncError(const std::optional<QString>& message)
{
    if (syncError_ == message)
        return;
    syncError_ = message;
    Q_EMIT syncErrorChanged();
}

void SyncEngine::setFailure(const std::optional<SyncFailure>& failure)
{
    if (failure_ == failure)
        return;
    failure_ = failure;
    Q_EMIT failureChanged();
}

// --- The stuck list ---------------------------------------------------------

QCoro::Task<int> SyncEngine::retryQuarantined()
{
    // Counts the rows released for another try, not the rows that were then saved.
    const int released = stuckList_.accounting().releaseQuarantined();
    stages_.folderProjects->forgetRefusals();
    // Refreshed before the push, so the stuck list shows the release without waiting for the
    // backend. This suspends, which is why the running state is read only afterwards.
    co_await stuckList_.refreshQuarantineState(clock_.now());

    // A running cycle's push picks the released rows up.
    if (isSyncing_)
        co_return released;
    // Takes the cycle's own flag, so a poll that comes due meanwhile returns at once. Only the
    // push runs here, and the last sync date and failure stay as they were.
    setIsSyncing(true);
    try {
        co_await pushDirty();
    } catch (...) {
        // The push files its own failures.
    }
    setIsSyncing(false);
    // Refreshed again because a push that threw can have left before its own refresh.
    co_await stuckList_.refreshQuarantineState(clock_.now());
    co_return released;
}

}  // namespace wendril
