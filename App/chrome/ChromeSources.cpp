/*
 * Adapts the sync engine and the application updater to the interfaces the chrome reads. Nothing
 * is cached: each getter asks the wrapped object afresh, and its change signals are passed on as
 * one `changed()`, after which a listener reads the values again. Both adapters hold plain
 * references, so the engine and the updater must outlive them. Actions with a `done` go through
 * `awaitThen`.
 */
#include "chrome/ChromeSources.h"

#include "sync/SyncEngine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace wendril::design {

namespace {

// Runs the engine's call and then `done`, from the event loop so that `done`
// never runs inside the caller's own call.
template <class Result>
QCoro::Task<> awaitThen(QCoro::Task<Result> call, std::function<void(Result)> done)
{
    // `call` and `done` are taken by value, so they live in the coroutine's frame while it is
    // suspended here.
    Result result = co_await std::move(call);
    // With `qApp` as the context, `done` runs on the main thread, and still runs if the adapter
    // has been destroyed meanwhile.
    QMetaObject::invokeMethod(
        qApp, [done = std::move(done), result = std::move(result)] { done(result); }, Qt::QueuedConnection);
}

// A task without a result gives nothing to store or pass on, hence this overload.
QCoro::Task<> awaitThen(QCoro::Task<> call, std::function<void()> done)
{
    co_await std::move(call);
    QMetaObject::invokeMethod(qApp, [done = std::move(done)] { done(); }, Qt::QueuedConnection);
}

}  // namespace

EngineSyncStatus::EngineSyncStatus(SyncEngine& engine, QObject* parent)
    : SyncStatus(parent)
    , engine_(engine)
{
    connect(&engine_, &SyncEngine::isSyncingChanged, this, &SyncStatus::changed);
    connect(&engine_, &SyncEngine::syncErrorChanged, this, &SyncStatus::changed);
    connect(&engine_, &SyncEngine::failureChanged, this, &SyncStatus::changed);
    connect(&engine_.stuckList(), &SyncStuckList::stuckItemsChanged, this, &SyncStatus::changed);
}

bool EngineSyncStatus::isSyncing() const
{
    return engine_.isSyncing();
}

bool EngineSyncStatus::isServerUnreachable() const
{
    return engine_.isServerUnreachable();
}

std::optional<QString> EngineSyncStatus::syncError() const
{
    return engine_.syncError();
}

std::optional<QString> EngineSyncStatus::quarantineWarning() const
{
    return engine_.stuckList().quarantineWarning();
}

std::vector<StuckSyncItem> EngineSyncStatus::stuckItems() const
{
    return engine_.stuckList().stuckItems();
}

void EngineSyncStatus::retryNow(std::function<void()> done)
{
    awaitThen(engine_.retryNow(), std::move(done));
}

void EngineSyncStatus::retryQuarantined(std::function<void()> done)
{
    // `<int>` is spelled out because `Result` can't be deduced from a lambda; the number itself is
    // dropped.
    awaitThen<int>(engine_.retryQuarantined(), [done = std::move(done)](int) { done(); });
}

void EngineSyncStatus::discardLocalChange(const StuckSyncItem& item, std::function<void(DiscardOutcome)> done)
{
    awaitThen<DiscardOutcome>(engine_.stuckList().discardLocalChange(item), std::move(done));
}

AppUpdaterStatus::AppUpdaterStatus(AppUpdater& updater, QObject* parent)
    : UpdateStatus(parent)
    , updater_(updater)
{
    connect(&updater_, &AppUpdater::updateReadyChanged, this, &UpdateStatus::changed);
}

bool AppUpdaterStatus::updateReady() const
{
    return updater_.updateReady();
}

std::optional<QString> AppUpdaterStatus::readyVersion() const
{
    return updater_.readyVersion();
}

void AppUpdaterStatus::installNow()
{
    updater_.installNow();
}

}  // namespace wendril::design
