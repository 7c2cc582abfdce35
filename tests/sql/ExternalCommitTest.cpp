/*
 * Checks that observations on a DatabasePool pick up commits made by a separate process on the
 * same file. Each test starts from an empty `task` table made through the pool, observes its row
 * count and compares the delivered counts with the commits made. Outside rows come from a helper
 * program that has exited before the test goes on, so its commit is already in the file when the
 * wait begins. Deliveries after the first arrive only while the test processes events.
 */
#include "sql/DatabasePool.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// A pool over a file that another process writes to, as wendril-mcp does
// beside the application.
class ExternalCommitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pool comes first and commits the table, because the helper program's INSERTs expect
        // it to exist.
        pool_ = std::make_unique<DatabasePool>(path());
        pool_->write([](Database& db) { db.executeScript(QStringLiteral("CREATE TABLE task (id TEXT PRIMARY KEY)")); });
    }

    QString path() const { return folder_.filePath(QStringLiteral("shared.sqlite3")); }

    // Runs SQL in a second process and waits for it to exit.
    void writeFromAnotherProcess(const QString& sql)
    {
        // ASSERT macros return from the enclosing function, which is why this helper returns void.
        QProcess writer;
        writer.start(QStringLiteral(WENDRIL_SQL_WRITER), {path(), sql});
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }

    // `seen` is held by reference, so it must outlive the returned handle. Callers declare the
    // vector first, since locals are destroyed in reverse order.
    Observation observeCount(std::vector<qint64>& seen)
    {
        return pool_->observe<qint64>(
            [](Database& db) { return *db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task")); },
            [&seen](const qint64& n) { seen.push_back(n); });
    }

    // Declared before the pool so that it is destroyed after it: the pool closes its file before
    // the folder goes.
    test::TemporaryFolder folder_;
    std::unique_ptr<DatabasePool> pool_;
};

TEST_F(ExternalCommitTest, ObservationSeesAnotherProcessesCommitWithinASecond)
{
    std::vector<qint64> seen;
    Observation observation = observeCount(seen);
    writeFromAnotherProcess(QStringLiteral("INSERT INTO task VALUES ('from-mcp')"));
    // Started after the other process has exited, so its launch time does not count towards the
    // second.
    QElapsedTimer elapsed;
    elapsed.start();
    // Waits longer than the limit, so a delivery after 3 s fails the time check below with its
    // measured value instead of ending here.
    ASSERT_TRUE(test::processEventsUntil([&] { return seen.size() == 2; }, 10000));
    EXPECT_LT(elapsed.elapsed(), 1000);
    EXPECT_EQ(seen, (std::vector<qint64>{0, 1}));
}

TEST_F(ExternalCommitTest, OwnCommitsFetchOnceAndNotAgainFromTheCheck)
{
    std::vector<qint64> seen;
    Observation observation = observeCount(seen);
    pool_->write([](Database& db) { db.execute(QStringLiteral("INSERT INTO task VALUES ('own')")); });
    // Long enough for several checks.
    test::processEventsUntil([] { return false; }, 4 * DatabasePool::externalCommitCheckMilliseconds);
    // A further fetch for the same commit would show up here as a repeated 1.
    EXPECT_EQ(seen, (std::vector<qint64>{0, 1}));
}

TEST_F(ExternalCommitTest, ChecksStopWithTheLastObservationAndStartWithTheNext)
{
    {
        std::vector<qint64> seen;
        Observation first = observeCount(seen);
    }
    // The timer notices that nothing is observed any more and stops.
    test::processEventsUntil([] { return false; }, 2 * DatabasePool::externalCommitCheckMilliseconds);
    writeFromAnotherProcess(QStringLiteral("INSERT INTO task VALUES ('a')"));

    // Row 'a' was committed while nothing was observed, yet the count starts at 1: `observe`
    // fetches the present state itself and needs no check for it.
    std::vector<qint64> seen;
    Observation second = observeCount(seen);
    EXPECT_EQ(seen, (std::vector<qint64>{1}));
    writeFromAnotherProcess(QStringLiteral("INSERT INTO task VALUES ('b')"));
    // (The first check after a restart may fetch the unchanged value again.)
    ASSERT_TRUE(test::processEventsUntil([&] { return seen.back() == 2; }, 10000));
}

TEST_F(ExternalCommitTest, CheckAnswersWhetherItCouldLook)
{
    EXPECT_TRUE(pool_->checkForExternalCommits());
    // Starts as true, so the false expected below can only come from the call made inside the
    // write.
    bool checkedInsideWrite = true;
    pool_->write([&](Database&) { checkedInsideWrite = pool_->checkForExternalCommits(); });
    EXPECT_FALSE(checkedInsideWrite) << "skipped while this pool writes";
}

}  // namespace
}  // namespace wendril
