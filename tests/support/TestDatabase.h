#pragma once

#include "sql/DatabaseQueue.h"
#include "support/Printers.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace wendril::test {

// A private in-memory database with every migration applied.
std::unique_ptr<DatabaseQueue> migratedMemoryDatabase();

// A private in-memory database migrated up to and including `identifier`.
std::unique_ptr<DatabaseQueue> memoryDatabaseMigratedUpTo(const QString& identifier);

// A temporary folder, removed with everything in it at the end of the test.
class TemporaryFolder {
public:
    TemporaryFolder();
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Runs the event loop until `done` answers true or the time runs out.
bool processEventsUntil(const std::function<bool()>& done, int timeoutMilliseconds = 5000);

}  // namespace wendril::test
