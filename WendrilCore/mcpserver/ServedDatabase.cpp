/*
 * Keeps one pool open on the planner database at a fixed path. `follow` swaps the pool when the
 * file has been displaced, and reads and writes use whatever pool it left, throwing when there is
 * none. `ServerSession::callTool` therefore calls `follow` before a tool runs and `isDisplaced`
 * after it.
 */
#include "mcpserver/ServedDatabase.h"

#include "database/DatabaseManager.h"
#include "sql/DatabasePool.h"

#include <sqlite3.h>

namespace wendril {

namespace {

// A pool on the file when it is a planner database, checked before the pool
// switches it to write-ahead logging for good; none otherwise.
std::unique_ptr<DatabasePool> openPlannerDatabase(const QString& path)
{
    // A DatabaseError from the check or the opening ends as null, just like a file without planner
    // tables; other exceptions pass through.
    try {
        if (DatabaseManager::holdsPlannerTables(path))
            return std::make_unique<DatabasePool>(path, Database::Creation::MustExist);
    } catch (const DatabaseError&) {
    }
    return nullptr;
}

}  // namespace

// `path_` must stay declared before `pool_`: members initialize in that order, and `path` has been
// moved from by the time the pool opens.
ServedDatabase::ServedDatabase(QString path) : path_(std::move(path)), pool_(openPlannerDatabase(path_))
{
    if (!pool_)
        throw DatabaseError(SQLITE_CANTOPEN, unavailableMessage(path_));
}

// Defined here because deleting the pool needs the complete DatabasePool, which the header only
// forward-declares.
ServedDatabase::~ServedDatabase() = default;

QString ServedDatabase::unavailableMessage(const QString& path)
{
    return QStringLiteral("The database file at %1 was deleted, moved or replaced, and there is no planner "
                          "database there now. Nothing was read or changed.")
        .arg(path);
}

QString ServedDatabase::displacedDuringCallMessage(const QString& path)
{
    return QStringLiteral("The database file at %1 was deleted, moved or replaced during this call, so a change "
                          "it made may be lost. The next call uses the file there now.")
        .arg(path);
}

std::optional<QString> ServedDatabase::follow()
{
    // After a failed `follow` the pool is null, so the next call goes straight to reopening.
    if (pool_ && !pool_->isDisplaced())
        return std::nullopt;
    // The old pool closes before anything opens the path again.
    pool_.reset();
    pool_ = openPlannerDatabase(path_);
    if (!pool_)
        return unavailableMessage(path_);
    return std::nullopt;
}

bool ServedDatabase::isDisplaced() const
{
    return !pool_ || pool_->isDisplaced();
}

void ServedDatabase::runWrite(const std::function<void(Database&)>& body, bool inTransaction)
{
    if (!pool_)
        throw DatabaseError(SQLITE_CANTOPEN, unavailableMessage(path_));
    if (inTransaction)
        pool_->write(body);
    else
        pool_->writeWithoutTransaction(body);
}

void ServedDatabase::runRead(const std::function<void(Database&)>& body)
{
    if (!pool_)
        throw DatabaseError(SQLITE_CANTOPEN, unavailableMessage(path_));
    pool_->read(body);
}

}  // namespace wendril
