#pragma once

#include "platform/AppEnvironment.h"
#include "platform/Clock.h"
#include "things/WriteInstruction.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace wendril {

// Writes into Things 3 that must wait, and the acknowledgements the bridge
// still owes the backend, kept in one JSON file that every change rewrites
// whole and atomically. At most 500 items; the oldest go first. Safe to use
// from any thread.
//
// A file that cannot be read, or that a newer version wrote, loads as no
// items; before the next save replaces it, it is kept beside the queue under
// a name that says why ("….unreadable", "….version-2") and the move logged.
class ThingsWriteQueue {
public:
    static constexpr int maxQueueSize = 500;
    static constexpr qint64 currentSchemaVersion = 1;

    // "things-write-queue.json" in the application's data folder of the
    // environment, which is created when missing.
    static QString defaultFilePath(AppEnvironment environment = AppEnvironments::current());

    // `clock` stamps the queued items and the names of set-aside files; it
    // must outlive the queue.
    ThingsWriteQueue(QString filePath, const Clock& clock);

    const QString& filePath() const { return filePath_; }

    void load();
    void enqueue(WriteQueueItem::Action action, const QByteArray& payload);
    // One item per entry: creates, completes, uncompletes, updates, deletes,
    // project renames, each list in order.
    void enqueueInstructions(const WriteInstruction& instruction);
    void removeAll(const std::function<bool(const WriteQueueItem&)>& selects);
    int length() const;
    std::vector<WriteQueueItem> items() const;

    QStringList pendingAcks() const;
    void addAcks(const QStringList& ids);
    void removeAcks(const QStringList& ids);

private:
    void saveLocked();
    void enqueueLocked(WriteQueueItem::Action action, const QByteArray& payload);

    QString filePath_;
    const Clock& clock_;
    mutable std::mutex mutex_;
    std::vector<WriteQueueItem> items_;
    QStringList acks_;
    // Why the file on disk must be kept aside before the next save.
    std::optional<QString> setAsideReason_;
};

}  // namespace wendril
