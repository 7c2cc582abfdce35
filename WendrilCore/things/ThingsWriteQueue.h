#pragma once

#include "platform/AppEnvironment.h"
#include "platform/Clock.h"
#include "things/WriteInstruction.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace wendril {

// Writes into Things 3 that must wait, and the acknowledgements the bridge
// still owes the backend, kept in one JSON file that every change rewrites
// whole and atomically. At most 500 items; the oldest go first. Safe to use
// from any thread.
//
// The file is the queue: every read and every change reads it again, and a
// change writes it back before anyone else of this process may read it, so
// that two queues over one file (a bridge replaced while the old one's
// replay still writes) never save one's memory over the other's items or
// acknowledgements. A queue whose save failed keeps its own changes and lays
// them over what the file holds at its next read, so that its next save
// keeps what the others saved meanwhile. An item one replay is writing is
// claimed, so that no other replay writes it too.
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
    ~ThingsWriteQueue();
    ThingsWriteQueue(const ThingsWriteQueue&) = delete;
    ThingsWriteQueue& operator=(const ThingsWriteQueue&) = delete;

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

    // Whether this caller may write the item: false while another holds it.
    // Held until released or until the claiming queue goes.
    bool claim(const QString& itemId);
    void release(const QString& itemId);

private:
    struct Shared;

    void loadLocked() const;
    // The file's lists with what this queue changed since it last read or
    // saved them laid over: its own new items and acknowledgements added, the
    // ones it removed left out.
    void mergeLocked() const;
    void saveLocked();
    void enqueueLocked(WriteQueueItem::Action action, const QByteArray& payload);

    QString filePath_;
    const Clock& clock_;
    // One per file in this process: its lock and its claimed items.
    std::shared_ptr<Shared> shared_;
    QSet<QString> claimed_;
    mutable std::vector<WriteQueueItem> items_;
    mutable QStringList acks_;
    // Why the file on disk must be kept aside before the next save.
    mutable std::optional<QString> setAsideReason_;
    // A change the file could not take: kept here, and laid over the file's
    // lists at the next read, rather than read over or saved over them.
    mutable bool unsaved_ = false;
    // The lists as last read from the file or saved to it: what this queue's
    // own changes since are measured against.
    mutable std::vector<WriteQueueItem> savedItems_;
    mutable QStringList savedAcks_;
};

}  // namespace wendril
