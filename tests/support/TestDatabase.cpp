/*
 * Supplies tests with migrated in-memory databases, a temporary folder and a bounded wait on the
 * event loop.
 */
#include "support/TestDatabase.h"

#include "database/DatabaseManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace wendril::test {

std::unique_ptr<DatabaseQueue> migratedMemoryDatabase()
{
    auto queue = std::make_unique<DatabaseQueue>();
    DatabaseManager::buildMigrator().migrate(*queue);
    return queue;
}

std::unique_ptr<DatabaseQueue> memoryDatabaseMigratedUpTo(const QString& identifier)
{
    auto queue = std::make_unique<DatabaseQueue>();
    DatabaseManager::buildMigrator().migrate(*queue, identifier);
    return queue;
}

TemporaryFolder::TemporaryFolder()
{
    // Ends the whole run, since later tests would otherwise work with a folder that does not
    // exist.
    if (!dir_.isValid())
        qFatal("could not create a temporary folder");
}

bool processEventsUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The condition comes before the clock, so one that already holds succeeds even with a timeout
    // of 0. The short sleep keeps the loop from spinning.
    while (!done()) {
        if (timer.elapsed() > timeoutMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace wendril::test
