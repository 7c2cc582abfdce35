#pragma once

#include "sql/DatabaseWriter.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace wendril {

// A connection pool over a database file: one writer connection that
// serialises every write transaction, and up to `maximumReaders` read-only
// connections for concurrent reads. The file runs in write-ahead-log mode
// with synchronous NORMAL, so readers see the last commit while a write runs.
class DatabasePool final : public DatabaseWriter {
public:
    static constexpr int maximumReaders = 5;

    // Opens the file (creating it when missing, unless told not to); throws
    // DatabaseError, also for a file that is not a database.
    explicit DatabasePool(const QString& path, Database::Creation creation = Database::Creation::CreateIfMissing);
    ~DatabasePool() override;

    const QString& path() const { return path_; }

protected:
    void runWrite(const std::function<void(Database&)>& body, bool inTransaction) override;
    void runRead(const std::function<void(Database&)>& body) override;

private:
    std::unique_ptr<Database> takeReader();
    void returnReader(std::unique_ptr<Database> reader);

    QString path_;
    std::unique_ptr<Database> writer_;
    std::mutex writerMutex_;
    std::atomic<std::thread::id> writingThread_;

    std::mutex readersMutex_;
    std::condition_variable readerReturned_;
    std::vector<std::unique_ptr<Database>> idleReaders_;
    int openReaders_ = 0;
};

}  // namespace wendril
