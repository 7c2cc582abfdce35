#pragma once

#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QTimeZone>

namespace wendril::test {

// A migrated database file of its own for a store under test, a clock that
// stands still until told, and the calendar the store's days are cut in.
struct StoreDatabase {
    TemporaryFolder folder;
    DatabaseManager db{folder.filePath(QStringLiteral("wendril.sqlite")), std::nullopt};
    FixedClock clock{utc(2026, 3, 10, 9, 0, 0)};
    Calendar calendar{QTimeZone::utc()};

    std::function<Calendar()> calendarSource() const
    {
        return [zone = calendar] { return zone; };
    }

    // Commits `records` in one write, as the application would.
    template <class... Record>
    void insert(const Record&... records)
    {
        db.dbWriter().write([&](Database& database) { (Records::insert(database, records), ...); });
    }

    // A second connection to the same file: another program's commits.
    std::unique_ptr<DatabaseManager> otherConnection() const
    {
        return std::make_unique<DatabaseManager>(folder.filePath(QStringLiteral("wendril.sqlite")), std::nullopt);
    }
};

// The task filed under the pillar (`inProject` files it under a project).
inline WendrilTask inPillar(WendrilTask t, const QString& folderId)
{
    t.parentableType = QStringLiteral("Folder");
    t.parentableId = folderId;
    return t;
}

// Holds every thread of the global pool until opened, so that work started
// meanwhile (a background read) cannot finish before the test has looked at
// it: an awaited read that is already done goes on without waiting.
class PoolGate {
public:
    PoolGate()
    {
        for (int i = 0; i < threads_; ++i) {
            QThreadPool::globalInstance()->start([this] {
                held_.release();
                open_.acquire();
                left_.release();
            });
        }
        held_.acquire(threads_);
    }
    // Waits until every held thread has let go of this gate.
    ~PoolGate()
    {
        open();
        left_.acquire(threads_);
    }
    void open()
    {
        if (!opened_)
            open_.release(threads_);
        opened_ = true;
    }

private:
    const int threads_ = QThreadPool::globalInstance()->maxThreadCount();
    QSemaphore held_;
    QSemaphore open_;
    QSemaphore left_;
    bool opened_ = false;
};

}  // namespace wendril::test
