#pragma once

#include "viewlogic/EmptyState.h"

#include <QObject>

#include <functional>

namespace wendril {

class BriefEngine;
class DatabaseManager;
class IntegrationManager;
class SyncEngine;

// The session's own flags (waiting for the first pull, the assistant switch,
// power mode, offline) with their signals, and what the session does when the
// network comes back or the program comes to the front. Main thread only.
class SessionStatus : public QObject {
    Q_OBJECT

public:
    // From here on the brief engine's network and retry gates read these
    // flags.
    SessionStatus(SyncEngine& sync, IntegrationManager& integrations, BriefEngine& brief, FirstPull firstPull,
        bool seedMode, bool pemmoEnabled);

    // Whether the database held a task; a read that fails counts as a
    // machine that had tasks, so a database problem never leaves the pages
    // waiting for a first pull.
    static FirstPull readFirstPull(DatabaseManager& db);

    // Whether the database held a task when the session was built.
    const FirstPull& firstPull() const { return firstPull_; }
    // Pages wait for the first pull only on a machine that started empty,
    // until a sync has finished or failed; a sample-data launch never syncs,
    // so it never waits.
    bool isAwaitingFirstPull() const;

    bool isPemmoEnabled() const { return isPemmoEnabled_; }
    // Runs the assistant switch on a change only.
    void setPemmoEnabled(bool enabled);
    // How many times the assistant services were started (for the switch).
    int pemmoServiceStarts() const { return pemmoServiceStarts_; }
    // The switch's effect, run after the flag has changed: the state starts
    // or stops the assistant's services.
    std::function<void(bool enabled)> onPemmoSwitched;

    bool isPowerMode() const { return isPowerMode_; }
    void setPowerMode(bool on);

    bool isOffline() const { return isOffline_; }
    // A network path update: offline unless the path is usable. Coming back
    // online asks the sync engine to sync now.
    void networkPathUpdated(bool usable);

    // The program came to the front: one sync cycle and one refresh of the
    // integration sessions, except in a sample-data launch.
    void applicationBecameActive();

Q_SIGNALS:
    void isAwaitingFirstPullChanged();
    void isPemmoEnabledChanged();
    void isPowerModeChanged();
    void isOfflineChanged();

private:
    SyncEngine& sync_;
    IntegrationManager& integrations_;
    BriefEngine& brief_;
    FirstPull firstPull_;
    bool seedMode_ = false;
    bool lastAwaiting_ = false;
    bool isPemmoEnabled_ = true;
    bool isPowerMode_ = false;
    bool isOffline_ = false;
    int pemmoServiceStarts_ = 0;
};

}  // namespace wendril
