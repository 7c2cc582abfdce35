#pragma once

// What the status chrome reads of objects the main window owns, as the
// least the chrome needs: the sync engine's state and its three actions,
// the app state's network flag and broken integrations, its selection and
// navigation, and the updater. The window passes the real objects through
// these (EngineSyncStatus adapts the sync engine); tests pass fakes.

#include "services/AppUpdater.h"
#include "sync/SyncState.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {
class SyncEngine;
}

namespace wendril::design {

class SyncStatus : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isSyncing() const = 0;
    virtual bool isServerUnreachable() const = 0;
    virtual std::optional<QString> syncError() const = 0;
    virtual std::optional<QString> quarantineWarning() const = 0;
    virtual std::vector<StuckSyncItem> stuckItems() const = 0;

    // Each calls `done` on the main thread when the engine's call returns
    // (never inside the call itself).
    virtual void retryNow(std::function<void()> done) = 0;
    virtual void retryQuarantined(std::function<void()> done) = 0;
    virtual void discardLocalChange(const StuckSyncItem& item, std::function<void(DiscardOutcome)> done) = 0;

Q_SIGNALS:
    // Any of the values above changed.
    void changed();
};

// The running sync engine behind SyncStatus.
class EngineSyncStatus final : public SyncStatus {
    Q_OBJECT

public:
    explicit EngineSyncStatus(SyncEngine& engine, QObject* parent = nullptr);

    bool isSyncing() const override;
    bool isServerUnreachable() const override;
    std::optional<QString> syncError() const override;
    std::optional<QString> quarantineWarning() const override;
    std::vector<StuckSyncItem> stuckItems() const override;
    void retryNow(std::function<void()> done) override;
    void retryQuarantined(std::function<void()> done) override;
    void discardLocalChange(const StuckSyncItem& item, std::function<void(DiscardOutcome)> done) override;

private:
    SyncEngine& engine_;
};

// The app state's network flag and the integrations that need
// reconnecting (provider ids, each once, in session order).
class ConnectionStatus : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isOffline() const = 0;
    virtual QStringList brokenProviders() const = 0;

Q_SIGNALS:
    void changed();
};

// Opening a stuck item and clearing the selection before a discard, as the
// app state does them.
struct StuckItemNavigation {
    // Shows the task in the detail panel (the panel mode "detail", then the
    // task selected).
    std::function<void(const QString& taskId)> openTask;
    std::function<void(const QString& projectId)> openProject;
    std::function<void(const QString& folderId)> openFolder;
    std::function<std::optional<QString>()> selectedTaskId;
    std::function<void()> deselectTask;
};

// The updater: whether a downloaded update waits, its version when known,
// and installing it (which relaunches the application).
class UpdateStatus : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool updateReady() const = 0;
    virtual std::optional<QString> readyVersion() const = 0;
    virtual void installNow() = 0;

Q_SIGNALS:
    void changed();
};

// The application's updater behind UpdateStatus.
class AppUpdaterStatus final : public UpdateStatus {
    Q_OBJECT

public:
    explicit AppUpdaterStatus(AppUpdater& updater, QObject* parent = nullptr);

    bool updateReady() const override;
    std::optional<QString> readyVersion() const override;
    void installNow() override;

private:
    AppUpdater& updater_;
};

}  // namespace wendril::design
