/*
 * Runs each access under one mutex with its thread marked as owner, and reports a write's changed
 * tables to observations only once the mutex is free again.
 */
#include "sql/DatabaseQueue.h"

#include <sqlite3.h>

namespace wendril {

DatabaseQueue::DatabaseQueue() : database_(Database::open(QStringLiteral(":memory:"), Database::Mode::ReadWrite)) {}

DatabaseQueue::~DatabaseQueue() = default;

void DatabaseQueue::runWrite(const std::function<void(Database&)>& body, bool inTransaction)
{
    // Must come before the lock: locking a std::mutex again on the same thread is undefined.
    AccessGuard::refuseReentry(owningThread_);
    QSet<QString> changed;
    {
        std::lock_guard lock(mutex_);
        AccessGuard guard(owningThread_);
        changed = performWrite(*database_, body, inTransaction);
    }
    didCommit(changed);
}

void DatabaseQueue::runRead(const std::function<void(Database&)>& body)
{
    AccessGuard::refuseReentry(owningThread_);
    std::lock_guard lock(mutex_);
    AccessGuard guard(owningThread_);
    performRead(*database_, body);
}

}  // namespace wendril
