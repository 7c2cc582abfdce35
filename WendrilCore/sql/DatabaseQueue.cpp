#include "sql/DatabaseQueue.h"

#include <sqlite3.h>

namespace wendril {

DatabaseQueue::DatabaseQueue() : database_(Database::open(QStringLiteral(":memory:"), Database::Mode::ReadWrite)) {}

DatabaseQueue::~DatabaseQueue() = default;

void DatabaseQueue::enter()
{
    if (owningThread_ == std::this_thread::get_id())
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("database access started inside another on the same thread"));
}

void DatabaseQueue::runWrite(const std::function<void(Database&)>& body, bool inTransaction)
{
    enter();
    QSet<QString> changed;
    {
        std::lock_guard lock(mutex_);
        owningThread_ = std::this_thread::get_id();
        try {
            changed = performWrite(*database_, body, inTransaction);
        } catch (...) {
            owningThread_ = std::thread::id();
            throw;
        }
        owningThread_ = std::thread::id();
    }
    didCommit(changed);
}

void DatabaseQueue::runRead(const std::function<void(Database&)>& body)
{
    enter();
    std::lock_guard lock(mutex_);
    owningThread_ = std::this_thread::get_id();
    try {
        performRead(*database_, body);
    } catch (...) {
        owningThread_ = std::thread::id();
        throw;
    }
    owningThread_ = std::thread::id();
}

}  // namespace wendril
