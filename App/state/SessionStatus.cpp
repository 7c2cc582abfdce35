/*
 * Keeps the session's flags and passes changes on to the sync engine, the integration sessions and
 * the brief engine. The constructor hooks two gates into the brief engine that read these flags
 * live, and follows the sync engine's date and failure signals to notice when the wait for a first
 * pull ends. The setters and network updates go through stores::publish, and follow-up work hangs
 * on a real change. Syncs and refreshes are started here without being awaited.
 */
#include "state/SessionStatus.h"

#include "database/DatabaseManager.h"
#include "diagnostics/Logging.h"
#include "integrations/IntegrationManager.h"
#include "pemmo/BriefEngine.h"
#include "sql/Database.h"
#include "stores/StoreSupport.h"
#include "sync/SyncEngine.h"

#include <QPointer>

namespace wendril {

SessionStatus::SessionStatus(SyncEngine& sync, IntegrationManager& integrations, BriefEngine& brief,
    FirstPull firstPull, bool seedMode, bool pemmoEnabled)
    : sync_(sync), integrations_(integrations), brief_(brief), firstPull_(firstPull), seedMode_(seedMode),
      isPemmoEnabled_(pemmoEnabled)
{
    // Copies of the gates may outlive the session: then the engine keeps
    // trying on its own terms.
    QPointer<SessionStatus> weak(this);
    brief_.isNetworkReachable = [weak] { return weak ? !weak->isOffline_ : true; };
    brief_.mayRetry = [weak] { return weak ? weak->isPemmoEnabled_ : false; };

    // Taken before the connections, so the first sync signal has a state to compare with. One sync
    // may report both a date and a failure change, but only a flip of the result is announced.
    lastAwaiting_ = isAwaitingFirstPull();
    auto awaitingMayChange = [this] {
        const bool awaiting = isAwaitingFirstPull();
        if (awaiting != lastAwaiting_) {
            lastAwaiting_ = awaiting;
            Q_EMIT isAwaitingFirstPullChanged();
        }
    };
    connect(&sync_, &SyncEngine::lastSyncDateChanged, this, awaitingMayChange);
    connect(&sync_, &SyncEngine::failureChanged, this, awaitingMayChange);
}

FirstPull SessionStatus::readFirstPull(DatabaseManager& db)
{
    try {
        return db.dbWriter().read([](Database& database) { return FirstPull::atLaunch(database); });
    } catch (const std::exception& error) {
        qCWarning(logDatabase).noquote() << "First-pull check failed:" << error.what();
        return FirstPull{true};
    }
}

bool SessionStatus::isAwaitingFirstPull() const
{
    if (seedMode_)
        return false;
    return firstPull_.isAwaiting(sync_.lastSyncDate(), sync_.failure().has_value());
}

void SessionStatus::setPemmoEnabled(bool enabled)
{
    // Setting the same value again stops here. The count rises before the hook runs, and a session
    // built with the assistant on starts at 0, so switching it off and on gives 1.
    if (!stores::publish(this, isPemmoEnabled_, enabled, &SessionStatus::isPemmoEnabledChanged))
        return;
    if (enabled)
        ++pemmoServiceStarts_;
    if (onPemmoSwitched)
        onPemmoSwitched(enabled);
}

void SessionStatus::setPowerMode(bool on) { stores::publish(this, isPowerMode_, on, &SessionStatus::isPowerModeChanged); }

void SessionStatus::networkPathUpdated(bool usable)
{
    // Read before publish overwrites the flag. Of the updates unusable, usable, usable only the
    // second starts a sync.
    const bool wasOffline = isOffline_;
    stores::publish(this, isOffline_, !usable, &SessionStatus::isOfflineChanged);
    if (wasOffline && usable) {
        [[maybe_unused]] auto syncing = sync_.syncNow();
        brief_.networkBecameReachable();
    }
}

void SessionStatus::applicationBecameActive()
{
    if (seedMode_)
        return;
    [[maybe_unused]] auto cycle = sync_.syncCycle();
    [[maybe_unused]] auto refresh = integrations_.refreshSessions();
}

}  // namespace wendril
