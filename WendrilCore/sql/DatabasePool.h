#pragma once

#include "sql/DatabaseWriter.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class QTimer;

namespace wendril {

// A connection pool over a database file: one writer connection that
// serialises every write transaction, and up to `maximumReaders` read-only
// connections for concurrent reads. The file runs in write-ahead-log mode
// with synchronous NORMAL, so readers see the last commit while a write runs.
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
    explicit DatabasePool(const QString& path, Database::Creation creation = Database::Creation::CreateIfMissing);
    ~DatabasePool() override;

    const QString& path() const { return path_; }

    // Compares the file's data version with the last one seen and, when
    // another connection committed since, has the observations fetch again.
    // Skipped (false) while this pool's writer is busy.
    bool checkForExternalCommits();

protected:
    void runWrite(const std::function<void(Database&)>& body, bool inTransaction) override;
    void runRead(const std::function<void(Database&)>& body) override;
    void observationStarted() override;

private:
    std::unique_ptr<Database> takeReader();
    void returnReader(std::unique_ptr<Database> reader);

    QString path_;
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
};

}  // namespace wendril
