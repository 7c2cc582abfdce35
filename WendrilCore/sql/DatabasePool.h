#pragma once

#include "sql/DatabaseWriter.h"
#include "sql/LogOwnership.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class QTimer;

namespace wendril {

// When the write-ahead log is copied back into the database file. A commit
// never does it (the copy syncs the file, and the write would wait for the
// disk): the pool's own thread, on a connection of its own, copies what the
// log holds each time `startPages` more pages have come, while writes go on.
// The log starts afresh only when a write begins with every page copied,
// which a steady stream of writes (of this program or of others on the same
// file) never allows; so once the log holds `catchUpPages`, the next write of
// whichever program gets there first copies all of it and empties it before
// it begins, waiting for the other writers and readers to be done with it.
// The log stays bounded however many programs write, unless a read or write
// elsewhere holds it past the busy wait (the next write tries again).
struct CheckpointPolicy {
    int startPages = 1000;
    int catchUpPages = 8000;
};

// A connection pool over a database file: one writer connection that
// serialises every write transaction, and up to `maximumReaders` read-only
// connections for concurrent reads. The file runs in write-ahead-log mode
// with synchronous NORMAL, so readers see the last commit while a write runs
// and a committed write survives a crash of the program.
//
// While any observation is live, the pool checks every
// `externalCommitCheckMilliseconds` whether another connection (the other
// program) committed to the file, and if so has every observation fetch
// again. The check runs on the thread that made the pool, from its event
// loop.
class DatabasePool final : public DatabaseWriter {
public:
    static constexpr int maximumReaders = 5;
    static constexpr int externalCommitCheckMilliseconds = 250;

    // Opens the file (creating it when missing, unless told not to); throws
    // DatabaseError, also for a file that is not a database.
    explicit DatabasePool(const QString& path, Database::Creation creation = Database::Creation::CreateIfMissing,
        CheckpointPolicy checkpoints = {});
    ~DatabasePool() override;

    const QString& path() const { return path_; }

    // Whether the path no longer names the file this pool opened: the file
    // was deleted, moved away, or replaced (another file renamed onto the
    // path, or a new database made there), or another file was copied over it
    // in place, which a write (and the pool's closing) notices by its
    // content: its header bears another file's number (see
    // LogOwnership::stampIn), or changed as no commit or checkpoint changes
    // it, or at all while its log shows no checkpoint (see
    // LogOwnership::Sighting). The file's times, mode, links and attributes
    // tell nothing: a touch, chmod, chown, hard link or rename away and back
    // displaces nothing. A displaced pool refuses writes, which
    // would otherwise land in a file nobody will open again or mix the old
    // file's log into the new one, and opens no further connection by the
    // path. Destroying it copies its log into its own file (not into one
    // proven copied over it), closes without letting SQLite remove anything
    // by the path, and removes the log and index it opened, wherever they are
    // now, unless another program still has them open.
    bool isDisplaced() const;

    // Whether the file on disk changed as no commit or checkpoint changes it,
    // from what it was at the last write (`seen`) to what it is now: another
    // file's number, another fixed header, a change counter gone back, fewer
    // pages under the same counter, a shorter file under the same header, or
    // another header or size while its log shows no checkpoint (`seen` reads
    // the log before the file, `now` after).
    struct DiskState {
        QByteArray header;  // the first 100 bytes, empty for a shorter file
        qint64 size = 0;
        // None while the log's index cannot be read (a file not yet written).
        std::optional<LogOwnership::Sighting> sighting = std::nullopt;
    };
    static bool looksRewritten(const DiskState& seen, const DiskState& now);

    // Compares the file's data version with the last one seen and, when
    // another connection committed since, has the observations fetch again.
    // Skipped (false) while this pool's writer is busy.
    bool checkForExternalCommits();

protected:
    void runWrite(const std::function<void(Database&)>& body, bool inTransaction) override;
    void runRead(const std::function<void(Database&)>& body) override;
    void observationStarted() override;

private:
    // Another connection to this pool's file, refused before its first read
    // when the path names another file by now: that read would take up the
    // log at the path, which may belong to the other file.
    std::unique_ptr<Database> openConnection(Database::Mode mode) const;
    DatabaseError displacedError() const;
    void rememberCompanions();
    // Under the writer lock, before a write: refuses it when the file left
    // the path or was rewritten in place since the last one.
    void refuseWriteToDisplacedFile();
    // The file's header with the log's progress before and after its size
    // and times: what a write compares (`after`) and keeps for the next
    // (`before`).
    struct Look {
        std::optional<LogOwnership::PathState> file;
        DiskState before;
        DiskState after;
    };
    Look lookAtDisk() const;
    void releaseDisplacedFile();

    std::unique_ptr<Database> takeReader();
    void returnReader(std::unique_ptr<Database> reader);

    // Called by SQLite on the writer's thread after every commit, with the
    // pages the log now holds.
    static int walCommitted(void* self, sqlite3* handle, const char* database, int pages);
    // On the writer, under the writer lock, outside a transaction: copies
    // the whole log into the file and empties it.
    void emptyLog();
    // On the writer, under the writer lock, outside a transaction, after the
    // checkpoint thread finished a copy: copies what commits added meanwhile,
    // so that the write starts the log afresh.
    void copyRestOfLog();
    // Asks the checkpoint thread for one more copy.
    void requestCheckpoint();
    void runCheckpoints();

    QString path_;
    // The opened file and the log and index SQLite keeps beside it.
    std::optional<LogOwnership::FileIdentity> identity_;
    std::optional<LogOwnership::FileIdentity> logIdentity_;
    std::optional<LogOwnership::FileIdentity> indexIdentity_;
    // Under the writer lock: the file as the last write found it; set for
    // good once it was found rewritten.
    DiskState seenOnDisk_;
    std::optional<LogOwnership::Sighting> notedSighting_;
    std::atomic<bool> rewritten_ = false;
    CheckpointPolicy checkpointPolicy_;
    std::unique_ptr<Database> writer_;
    std::mutex writerMutex_;
    std::atomic<std::thread::id> writingThread_;
    // SQLite's data version as the writer connection last saw it: it moves
    // only when another connection commits.
    qint64 dataVersion_ = 0;
    std::unique_ptr<QTimer> externalCommitTimer_;

    std::mutex readersMutex_;
    std::condition_variable readerReturned_;
    std::vector<std::unique_ptr<Database>> idleReaders_;
    int openReaders_ = 0;

    // Under the writer lock: the log's size when a copy was last asked for,
    // and whether the next write waits for a copy.
    int requestedAtPages_ = 0;
    bool catchUpBeforeNextWrite_ = false;
    // Set by the checkpoint thread when a copy ends; taken by the next write.
    std::atomic<bool> copyFinished_ = false;

    // The checkpoint thread, started at the first request; copies are
    // numbered in the order they are asked for.
    std::mutex checkpointMutex_;
    std::condition_variable checkpointRequested_;
    quint64 requestedCheckpoints_ = 0;
    quint64 finishedCheckpoints_ = 0;
    bool stopping_ = false;
    std::thread checkpointer_;
};

}  // namespace wendril
