#pragma once

#include "sql/DatabaseWriter.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace wendril {

// A private in-memory database on one connection. Reads and writes are
// serialised on it and offer the same operations as the pool.
class DatabaseQueue final : public DatabaseWriter {
public:
    DatabaseQueue();
    ~DatabaseQueue() override;

protected:
    void runWrite(const std::function<void(Database&)>& body, bool inTransaction) override;
    void runRead(const std::function<void(Database&)>& body) override;

private:
    std::unique_ptr<Database> database_;
    std::mutex mutex_;
    std::atomic<std::thread::id> owningThread_;
};

}  // namespace wendril
