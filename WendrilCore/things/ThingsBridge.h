#pragma once

#include "models/ThingsWriteBack.h"
#include "platform/PreferenceStore.h"
#include "things/ThingsBridgeInterfaces.h"
#include "things/ThingsDiffer.h"
#include "things/ThingsWriteBackRules.h"
#include "things/ThingsWriteQueue.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace wendril {

struct ThingsSyncStatus {
    enum class Kind { Error, Idle, Syncing };
    Kind kind = Kind::Idle;
    QString message;  // Error: what is shown

    static ThingsSyncStatus idle() { return {Kind::Idle, {}}; }
    static ThingsSyncStatus syncing() { return {Kind::Syncing, {}}; }
    static ThingsSyncStatus error(QString message) { return {Kind::Error, std::move(message)}; }
    friend bool operator==(const ThingsSyncStatus&, const ThingsSyncStatus&) = default;
};

// Keeps the backend's copy of the user's Things 3 library current and
// carries the backend's changes back into Things 3. Every poll it reads a
// snapshot, uploads what changed since the last uploaded snapshot, ends with
// a body without changes whose reply brings the write instructions, and runs
// those through the writer, keeping project renames that must wait in the
// persisted write queue. One cycle at a time; main thread only. It may be
// deleted mid-cycle: the cycle then stops at its next wait, touching nothing
// but the queue's file, which a queued write finished meanwhile leaves.
class ThingsBridge : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds pollInterval{15};
    static constexpr int syncBatchSize = 500;
    static constexpr int reconcileEveryNCycles = 40;
    static constexpr int snapshotWaitCycles = 3;
    static constexpr const char* templateCleanupDoneKey = "things.templateCleanupDone.v1";

    struct Configuration {
        std::shared_ptr<ThingsBridgeAPI> api;
        std::shared_ptr<ThingsBridgeReader> reader;
        std::shared_ptr<ThingsBridgeWriter> writer;
        QString sessionId;
        QString writeQueuePath;
        std::shared_ptr<PreferenceStore> defaults;
        // Defaults to Things detection's check.
        std::function<QCoro::Task<bool>()> isThingsRunning;
        bool executesTodoInstructions = ThingsWriteBack::executesTodoInstructions;
        // When set, the only Things ids written to.
        std::optional<QSet<QString>> onlyThingsIds;
        // Holds the backend's write-back version; it must have a writable store.
        std::shared_ptr<ThingsBackendContract> contract;
        // Stamps the queued writes; must be set and outlive the bridge.
        const Clock* clock = nullptr;
    };

    explicit ThingsBridge(Configuration configuration, QObject* parent = nullptr);
    ~ThingsBridge() override;

    void startPolling();
    void stopPolling();
    bool isPolling() const { return pollTimer_.isActive(); }
    // One sync pass now (the Sync Now command); returns at once when one
    // runs already.
    QCoro::Task<> triggerSyncNow();
    void markInitialSyncDone();

    const ThingsSyncStatus& status() const { return status_; }
    const std::optional<QString>& writeProblem() const { return writeProblem_; }
    const QMap<QString, QString>& failedWrites() const { return failedWrites_; }

    int cycleCount() const { return cycleCount_; }
    ThingsWriteQueue& writeQueue() { return *writeQueue_; }

    // "complete:A,update:B,rename:P": completes, reopens, updates and
    // renames, in that order; creates and deletes are not listed.
    static QString describe(const WriteInstruction& instruction);
    // The update ids to acknowledge: every update of the instruction except
    // those of retrying failures and those that wait for a report.
    static QStringList handledUpdates(const WriteInstruction& instruction, const ThingsBatchResult& result);

Q_SIGNALS:
    void statusChanged();
    void writeProblemChanged();
    void failedWritesChanged();

private:
    QCoro::Task<> runSyncCycle();
    QCoro::Task<> upload(ThingsDiff diff, QStringList cleanupUuids, bool cleanupPending);
    QCoro::Task<ThingsSyncResponse> send(ThingsSyncRequestBody body);
    QCoro::Task<> reconcile();

    QCoro::Task<> handleWriteBack(WriteInstruction instruction);
    struct Allowed {
        WriteInstruction kept;
        QStringList heldBack;
    };
    Allowed allowed(const WriteInstruction& instruction) const;
    void wait(const WriteInstruction& instruction, const std::optional<QString>& reason);
    void waitForResend(const WriteInstruction& instruction, const QString& reason);
    QCoro::Task<bool> drainWriteQueue();
    static std::optional<WriteInstruction> instruction(const WriteQueueItem& item);
    void record(const ThingsBatchResult& result);
    void followUpSnapshots(const WriteInstruction& instruction, const ThingsBatchResult& result);

    bool executesTodosNow() const;
    bool cleanupDone() const;
    void setCleanupDone();
    ThingsSyncRequestBody emptyBody() const;
    void setStatus(ThingsSyncStatus status);
    void setWriteProblem(std::optional<QString> problem);
    void setFailedWrite(const QString& id, const QString& sentence);
    void clearFailedWrite(const QString& id);

    Configuration configuration_;
    // Shared with a replay under way, which takes each item it has written
    // out of the file even when the bridge goes during the write.
    std::shared_ptr<ThingsWriteQueue> writeQueue_;
    ThingsDiffer differ_;
    QTimer pollTimer_;

    bool isSyncing_ = false;
    bool initialSyncDone_ = false;
    bool markSent_ = false;
    QSet<QString> reportRequested_;
    QHash<QString, int> reportedAt_;
    int cycleCount_ = 0;
    bool triedQueueThisCycle_ = false;
    ThingsSyncStatus status_;
    std::optional<QString> writeProblem_;
    QMap<QString, QString> failedWrites_;
};

}  // namespace wendril
