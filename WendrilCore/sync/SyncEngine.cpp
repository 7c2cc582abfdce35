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

SyncEngine::SyncEngine(WendrilAPI& api, DatabaseManager& db, TaskRemoteWriting& mcp, double syncInterval,
    double idleSyncInterval, ActivityMonitor* activityMonitor, ErrorTracker& errorTracker, const Clock& clock,
    CalendarSource calendar, PollScheduler& scheduler, QObject* parent)
    : QObject(parent), calendar(std::move(calendar)), pullRetryDelay(&PullPageRetry::delay),
      api_(api), db_(db), mcp_(mcp), errorTracker_(errorTracker), clock_(clock), scheduler_(scheduler),
      syncInterval_(syncInterval), idleSyncInterval_(idleSyncInterval), activityMonitor_(activityMonitor),
      launchDate_(Clock::system().now()), followUps_(std::make_unique<FollowUpPushStage>(services())),
      permanentDeletes_(std::make_unique<PermanentDeleteStage>(services(), mcp,
          [this](const QString& tool, const QString& taskId, const QJsonObject& reply) {
              noteUnconfirmedReply(tool, taskId, reply);
          }))
{
    goals_ = std::make_unique<GoalPushStage>(services(),
        GoalPushStage::Hooks{[this](GoalModelSupport support) { goalModelSupport_ = support; },
            [this](const QString& localId, const QString& serverId) {
                if (onGoalIdRekeyed)
                    onGoalIdRekeyed(localId, serverId);
            }});
    projectGoalLinks_ = std::make_unique<ProjectGoalLinkStage>(
        services(), [this](const QString& key, const QString& message) { logHoldOnce(key, message); });
    goalReviews_ = std::make_unique<GoalReviewPushStage>(services());
    using Records = AssistantPushStage::Records;
    for (Records records : {Records::Memories, Records::ActivityLogs, Records::Sessions, Records::Messages})
        assistantRecords_.push_back(std::make_unique<AssistantPushStage>(services(), records));
}

SyncServices SyncEngine::services()
{
    return SyncServices{api_, db_, errorTracker_, clock_, this};
}

PushContext SyncEngine::pushContext() const
{
    return PushContext{goalModelSupport_, folderProjectAPISupport_, followUpAPISupport_};
}

QCoro::Task<std::optional<QString>> SyncEngine::pushFollowUps()
{
    QCoro::Task<std::optional<QString>> run = followUps_->run(pushContext());
    co_return co_await run;
}

QCoro::Task<std::optional<QString>> SyncEngine::pushGoals()
{
    QCoro::Task<std::optional<QString>> run = goals_->run(pushContext());
    co_return co_await run;
}

QCoro::Task<std::optional<QString>> SyncEngine::pushProjectGoalLinks()
{
    QCoro::Task<std::optional<QString>> run = projectGoalLinks_->run(pushContext());
    co_return co_await run;
}

QCoro::Task<std::optional<QString>> SyncEngine::pushGoalReviews()
{
    QCoro::Task<std::optional<QString>> run = goalReviews_->run(pushContext());
    co_return co_await run;
}

// A failing kind is filed and the next still goes.
QCoro::Task<> SyncEngine::pushAssistantRecords(PushLedger& ledger)
{
    for (const std::unique_ptr<AssistantPushStage>& stage : assistantRecords_) {
        QCoro::Task<std::optional<QString>> run = stage->run(pushContext());
        const std::optional<QString> reason = co_await run;
        if (stage->wasCancelled())
            co_return;
        ledger.file(stage->kind(), reason);
    }
}

QCoro::Task<PermanentDelete::BatchResult> SyncEngine::permanentlyDeleteTasks(
    QStringList ids, std::function<void(int)> onProgress)
{
    QCoro::Task<PermanentDelete::BatchResult> run = permanentDeletes_->run(std::move(ids), std::move(onProgress));
    co_return co_await run;
}

QCoro::Task<PermanentDelete::Outcome> SyncEngine::permanentlyDeleteTask(QString id)
{
    QCoro::Task<PermanentDelete::BatchResult> deleting = permanentlyDeleteTasks({id});
    const PermanentDelete::BatchResult result = co_await deleting;
    co_return result.outcomes.value(id, PermanentDelete::Outcome::deleted());
}

// A pending poll timer is left alone: its action finds no engine.
SyncEngine::~SyncEngine() = default;

// --- Entry points -----------------------------------------------------------

QCoro::Task<> SyncEngine::startSync()
{
    isDraftSweepPending_ = true;
    co_await syncCycle();
    scheduleNextPoll();
}

QCoro::Task<bool> SyncEngine::syncNow()
{
    if (!pollTimer_)
        co_return false;
    co_await syncCycle();
    scheduleNextPoll();
    co_return true;
}

QCoro::Task<> SyncEngine::retryNow()
{
    co_await syncCycle();
    scheduleNextPoll();
}

QCoro::Task<> SyncEngine::onForeground()
{
    co_await syncCycle();
}

void SyncEngine::stopSync()
{
    if (pollTimer_)
        pollTimer_->invalidate();
    pollTimer_.reset();
}

QCoro::Task<bool> SyncEngine::waitUntilIdle(double timeout)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 limit = qint64(timeout * 1000);
    while (isSyncing_) {
        if (elapsed.elapsed() >= limit)
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(idleCheckMilliseconds));
    }
    co_return true;
}

void SyncEngine::onInitialSyncSuccess(Callback handler)
{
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
    if (pollTimer_)
        pollTimer_->invalidate();
    // Chosen once, when armed: a long idle wait is not cut short when the
    // user comes back.
    const double interval = activityMonitor_ && activityMonitor_->isIdle() ? idleSyncInterval_ : syncInterval_;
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
    if (isSyncing_)
        co_return;
    setIsSyncing(true);

    if (isDraftSweepPending_) {
        isDraftSweepPending_ = false;
        try {
            co_await discardAbandonedDrafts();
        } catch (...) {
            qCCritical(logSync, "Draft sweep failed: %s", qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
        }
    }

    std::exception_ptr pullError;
    try {
        co_await pullAll();
    } catch (...) {
        pullError = std::current_exception();
    }

    std::exception_ptr cycleError;
    bool succeeded = false;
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
        if (kind != SyncFailure::Kind::Offline) {
            // What the pull could not fetch does not keep local changes back.
            try {
                co_await pushDirty();
            } catch (...) {
                cycleError = std::current_exception();
                pushThrew = true;
            }
        }
        if (!pushThrew) {
            recordFailure(pullError);
            const ErrorDetails details = ErrorDetails::of(pullError);
            qCCritical(logSync, "Sync cycle: pull failure: %s", qUtf8Printable(details.message));
            if (kind != SyncFailure::Kind::Offline) {
                try {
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
        setSyncError(pushFailureWarning_);
        runInitialSyncSuccessHandlers();
    } else if (cycleError && !SyncFailure::isCancellation(cycleError)) {
        recordFailure(cycleError);
        qCCritical(logSync, "Sync cycle failed: %s", qUtf8Printable(ErrorDetails::of(cycleError).message));
        errorTracker_.trackError(QStringLiteral("sync_cycle"), cycleError, {});
    }

    setIsSyncing(false);
    if (pullChangedRows_) {
        pullChangedRows_ = false;
        if (onPulledChanges)
            onPulledChanges();
    }
}

void SyncEngine::recordFailure(const std::exception_ptr& error)
{
    const QDateTime now = clock();
    const SyncFailure next = SyncFailure::next(failure_ ? &*failure_ : nullptr, error, now);
    setFailure(next);
    switch (next.kind) {
    case SyncFailure::Kind::Offline:
        setSyncError(std::nullopt);
        break;
    case SyncFailure::Kind::Error:
        setSyncError(next.message);
        break;
    case SyncFailure::Kind::Server:
        // A young server problem stays quiet; a push warning may still stand.
        setSyncError(next.showsBanner(now) ? std::optional<QString>(next.message) : pushFailureWarning_);
        break;
    }
}

// --- Steps ------------------------------------------------------------------

// Drafts made in this run are left alone: their editors may still be open.
QCoro::Task<> SyncEngine::discardAbandonedDrafts()
{
    qint64 dropped = 0;
    try {
        const QDateTime cutoff = launchDate_;
        dropped = db_.dbWriter().write([&](Database& db) { return TaskDrafts::discardAbandonedDrafts(db, cutoff); });
        if (dropped > 0)
            qCInfo(logSync, "Dropped %ld abandoned blank task draft(s)", long(dropped));
    } catch (...) {
        qCCritical(logSync, "Dropping abandoned drafts failed: %s",
            qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
        dropped = 0;
    }
    if (didDiscardAbandonedDrafts)
        didDiscardAbandonedDrafts(int(dropped));
    co_return;
}

// --- The tasks pull's pages -------------------------------------------------

std::optional<QDateTime> SyncEngine::tasksDeltaCutoff() const
{
    if (!tasksUpdatedAtHighWater_)
        return std::nullopt;
    return tasksUpdatedAtHighWater_->addMSecs(-1000);
}

Request<SyncEngine::TasksPage> SyncEngine::tasksPageRequest(
    const std::optional<QString>& cursor, bool idle, const std::optional<QDateTime>& cutoff, double timeout)
{
    return APIEndpoints::fetchTasks(cursor, corePageSize, idle, cutoff).timingOut(timeout);
}

SyncEngine::TasksPageFetch SyncEngine::tasksPageFetch()
{
    const bool idle = activityMonitor_ && activityMonitor_->isIdle();
    const std::optional<QDateTime> cutoff = tasksDeltaCutoff();
    const double timeout = pageTimeout;
    return [this, idle, cutoff, timeout](std::optional<QString> cursor) {
        return awaitCall(api_, tasksPageRequest(cursor, idle, cutoff, timeout), this);
    };
}

// --- Observable setters -----------------------------------------------------

void SyncEngine::setIsSyncing(bool syncing)
{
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

void SyncEngine::setPushFailureWarning(const std::optional<QString>& warning)
{
    if (pushFailureWarning_ == warning)
        return;
    pushFailureWarning_ = warning;
    Q_EMIT pushFailureWarningChanged();
}

void SyncEngine::setStuckItems(std::vector<StuckSyncItem> items, const std::optional<QString>& notice)
{
    const int count = int(items.size());
    if (stuckItems_ == items && quarantinedCount_ == count && quarantineWarning_ == notice)
        return;
    stuckItems_ = std::move(items);
    quarantinedCount_ = count;
    quarantineWarning_ = notice;
    Q_EMIT stuckItemsChanged();
}

}  // namespace wendril
