/*
 * Exercises observeFor, publish and readInBackground against a database file, using a minimal
 * QObject store that mirrors the number of tasks. A commit from the same writer, a second
 * connection or a separate process leads to a refetch, and its result arrives through the Qt event
 * loop, so the tests pump events until the value shows or a short limit runs out. The first value
 * is the exception: it is in place when observeFor returns. An observation ends either with the
 * object that holds it or with a fetch that throws.
 */
#include "stores/StoreSupport.h"

#include "app/stores/StoreFixtures.h"
#include "support/SyncFixtures.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace wendril::stores {
namespace {

// The smallest store: publishes how many tasks there are.
class CountingStore : public QObject {
    Q_OBJECT
public:
    explicit CountingStore(DatabaseWriter& writer)
    {
        // The first value passes through setCount before this constructor returns, when nobody can
        // be connected to countChanged yet. That is why a test finds count filled in but notices
        // still at 0.
        observation_ = observeFor<int, CountingStore>(
            this, writer,
            [](Database& db) { return int(Records::fetchAll<WendrilTask>(db).size()); },
            [](CountingStore& store, const int& count) { store.setCount(count); }, "CountingStore observation error");
    }
    // No fetch can yield -1, so a 0 seen later proves that an empty table was really read.
    int count = -1;
    int notices = 0;
    void setCount(int value) { publish(this, count, value, &CountingStore::countChanged); }

Q_SIGNALS:
    void countChanged();

private:
    // Holding the observation as a member ties its life to the store: destroying the store ends
    // the deliveries.
    Observation observation_;
};

TEST(StoreSupport, TheFirstValueIsThereAtOnceAndOnlyChangesNotify)
{
    test::StoreDatabase f;
    f.insert(test::task("a"));
    CountingStore store(f.db.dbWriter());
    QObject::connect(&store, &CountingStore::countChanged, [&] { ++store.notices; });
    EXPECT_EQ(store.count, 1);

    f.insert(test::task("b"));
    ASSERT_TRUE(test::processEventsUntil([&] { return store.count == 2; }));
    EXPECT_EQ(store.notices, 1);

    // A write that leaves the count as it was refetches but tells nobody.
    f.db.dbWriter().write([](Database& db) { db.execute("UPDATE task SET title = 'Renamed' WHERE id = 'a'"); });
    // The condition never holds, so this pumps events for the whole limit. Checking at once would
    // pass before a wrong notice had any chance to arrive.
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(store.notices, 1);
}

TEST(StoreSupport, AnotherProgramsCommitIsHeardToo)
{
    test::StoreDatabase f;
    CountingStore store(f.db.dbWriter());
    EXPECT_EQ(store.count, 0);
    const std::unique_ptr<DatabaseManager> other = f.otherConnection();
    other->dbWriter().write([](Database& db) { Records::insert(db, test::task("x")); });
    EXPECT_TRUE(test::processEventsUntil([&] { return store.count == 1; }));

    // A separate process, as the command-line server beside the application.
    QProcess writer;
    writer.start(QStringLiteral(WENDRIL_SQL_WRITER),
        {f.folder.filePath(QStringLiteral("wendril.sqlite")),
            QStringLiteral("INSERT INTO task (id, title, created_at, updated_at) VALUES "
                           "('y', 'From outside', '2026-03-10 09:00:00.000', '2026-03-10 09:00:00.000')")});
    ASSERT_TRUE(writer.waitForFinished(10000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    EXPECT_TRUE(test::processEventsUntil([&] { return store.count == 2; }));
}

TEST(StoreSupport, AReleasedStoreHearsNothingMore)
{
    test::StoreDatabase f;
    auto store = std::make_unique<CountingStore>(f.db.dbWriter());
    store.reset();
    f.insert(test::task("a"));
    test::processEventsUntil([] { return false; }, 50);  // a delivery to a dead store would crash here
    SUCCEED();
}

TEST(StoreSupport, ABackgroundReadAnswersOrThrowsOnTheCaller)
{
    test::StoreDatabase f;
    f.insert(test::task("a"), test::task("b"));
    const int count = test::runTask(readInBackground<int>(
        f.db.dbWriter(), [](Database& db) { return int(Records::fetchAll<WendrilTask>(db).size()); }));
    EXPECT_EQ(count, 2);

    // This coroutine lambda captures by reference, so the closure and the fixture must outlive the
    // task; running it to its end inside one runTask call ensures that.
    auto failing = [&]() -> QCoro::Task<bool> {
        std::function<int(Database&)> fetch = [](Database& db) {
            return int(db.fetchAll("SELECT * FROM no_such_table").size());
        };
        try {
            // The missing table makes the fetch itself fail, and the DatabaseError has to surface
            // at the co_await below, in the caller's own try block.
            QCoro::Task<int> read = readInBackground<int>(f.db.dbWriter(), std::move(fetch));
            co_await std::move(read);
        } catch (const DatabaseError&) {
            co_return true;
        }
        co_return false;
    };
    EXPECT_TRUE(test::runTask(failing()));
}

TEST(StoreSupport, AFailedFetchIsLoggedOnceAndEndsTheObservation)
{
    test::StoreDatabase f;
    test::LogCapture log("wendril.app.DB");
    int value = -1;
    QObject owner;
    const Observation observation = observeFor<int, QObject>(
        &owner, f.db.dbWriter(),
        [](Database& db) {
            const int count = int(Records::fetchAll<WendrilTask>(db).size());
            // Both tasks below are inserted in one write, so the count goes from 0 straight to 2
            // and the throw comes before a 1 could ever be delivered.
            if (count > 1)
                throw std::invalid_argument("two tasks are one too many");
            return count;
        },
        [&](QObject&, const int& count) { value = count; }, "TestStore observation error");
    EXPECT_EQ(value, 0);

    f.insert(test::task("a"), test::task("b"));
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return !log.matching(QStringLiteral("TestStore observation error")).isEmpty(); }));
    EXPECT_EQ(log.matching(QStringLiteral("TestStore observation error: two tasks are one too many")).size(), 1);
    EXPECT_EQ(value, 0);

    // Later commits, failing or not, neither log again nor deliver.
    f.insert(test::task("c"));
    // One task remains, a count the fetch would accept again; value staying at 0 shows that a
    // failed observation does not come back to life.
    f.db.dbWriter().write([](Database& db) { db.execute("DELETE FROM task WHERE id <> 'a'"); });
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(log.matching(QStringLiteral("TestStore observation error")).size(), 1);
    EXPECT_EQ(value, 0);
}

}  // namespace
}  // namespace wendril::stores

#include "StoreSupportTest.moc"
