/*
 * Checks when an observation fetches again, what it delivers and what its fetch is told about
 * changed rows, with the same tests for both kinds of DatabaseWriter. `observe` fetches and
 * delivers once before it returns; later commits only schedule work, which runs when the test
 * processes events. Tests that expect a delivery therefore wait for a condition, and tests that
 * expect none let events run for 50 ms and check that nothing was added. The observation handle
 * must stay alive for as long as deliveries are wanted.
 */
#include "sql/DatabaseChanges.h"
#include "sql/DatabasePool.h"
#include "sql/DatabaseQueue.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace wendril {
namespace {

// Runs the same checks on the in-memory database and on a file pool.
class ObservationTest : public ::testing::TestWithParam<bool> {
protected:
    // A parameter of true gives the file pool, false the in-memory queue. The tests see only the
    // shared base type, so they cannot depend on which one they got.
    void SetUp() override
    {
        if (GetParam())
            writer_ = std::make_unique<DatabasePool>(folder_.filePath(QStringLiteral("observed.sqlite3")));
        else
            writer_ = std::make_unique<DatabaseQueue>();
        writer_->write([](Database& db) {
            db.executeScript(QStringLiteral("CREATE TABLE task (id TEXT PRIMARY KEY, title TEXT);"
                                            "CREATE TABLE other (x);"
                                            "CREATE VIRTUAL TABLE search USING fts5(title)"));
        });
    }

    // Each call is a write, and so a commit, of its own.
    void insertTask(const QString& id)
    {
        writer_->write([&](Database& db) { db.execute(QStringLiteral("INSERT INTO task VALUES (?, ?)"), {id, id}); });
    }

    // Outlives the writer, which is destroyed first and so closes its file before the folder goes.
    test::TemporaryFolder folder_;
    std::unique_ptr<DatabaseWriter> writer_;
};

// Only the pointer is captured, so `table` must outlive the returned function, as a string literal
// does. The name is put into the SQL text because SQLite cannot bind a table name as a parameter.
// The result is dereferenced unchecked, as `count(*)` gives a row even for an empty table.
std::function<qint64(Database&)> countOf(const char* table)
{
    return [table](Database& db) {
        return *db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table)));
    };
}

TEST_P(ObservationTest, DeliversAtOnceThenAfterCommitsThatTouchWhatItRead)
{
    std::vector<qint64> seen;
    Observation observation = writer_->observe<qint64>(countOf("task"), [&](const qint64& n) { seen.push_back(n); });
    ASSERT_EQ(seen, std::vector<qint64>({0}));  // the first value arrives before observe returns

    insertTask(QStringLiteral("a"));
    ASSERT_TRUE(test::processEventsUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back(), 1);

    // A commit to another table does not fetch again.
    writer_->write([](Database& db) { db.execute(QStringLiteral("INSERT INTO other VALUES (1)")); });
    // The condition is never met, so this runs events for the full 50 ms and gives an unwanted
    // fetch time to show itself.
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(seen.size(), 2u);

    // Nor does a rolled-back write.
    EXPECT_THROW(writer_->write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO task VALUES ('b', 'b')"));
        // The exception undoes the insert and still reaches the caller, where EXPECT_THROW takes
        // it.
        throw std::runtime_error("no");
    }),
        std::runtime_error);
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(seen.size(), 2u);

    // A DELETE without WHERE is seen too.
    writer_->write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task")); });
    // SQLite may clear the whole table at once without reporting single rows to an update hook, so
    // this case needs its own check.
    ASSERT_TRUE(test::processEventsUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.back(), 0);
}

TEST_P(ObservationTest, SeveralCommitsBeforeTheLoopRunsFetchOnce)
{
    int fetches = 0;
    // Not a possible count, so it cannot be mistaken for a delivered value.
    qint64 last = -1;
    Observation observation = writer_->observe<qint64>(
        [&](Database& db) {
            ++fetches;
            return countOf("task")(db);
        },
        [&](const qint64& n) { last = n; });
    for (int i = 0; i < 5; ++i)
        insertTask(QString::number(i));
    ASSERT_TRUE(test::processEventsUntil([&] { return last == 5; }));
    // Keeps the loop running after the 5 has arrived, so that a surplus fetch would still be
    // counted.
    test::processEventsUntil([] { return false; }, 50);
    // One fetch comes from `observe` itself and one covers all five commits.
    EXPECT_EQ(fetches, 2);
}

TEST_P(ObservationTest, ReleasingTheHandleStopsIt)
{
    int deliveries = 0;
    {
        Observation observation = writer_->observe<qint64>(countOf("task"), [&](const qint64&) { ++deliveries; });
        insertTask(QStringLiteral("a"));  // queued, but the handle goes first
    }
    test::processEventsUntil([] { return false; }, 50);
    // The one delivery is the first value, made inside `observe`; the one queued by the insert is
    // dropped with the handle.
    EXPECT_EQ(deliveries, 1);
}

TEST_P(ObservationTest, FullTextTablesAndErrorsAreObserved)
{
    std::vector<qint64> seen;
    // FTS5 keeps its content in tables of its own behind `search`, so a write has to be matched to
    // the virtual table's name that the fetch read.
    Observation observation = writer_->observe<qint64>(
        [](Database& db) {
            return *db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM search WHERE search MATCH 'plan'"));
        },
        [&](const qint64& n) { seen.push_back(n); });
    writer_->write([](Database& db) { db.execute(QStringLiteral("INSERT INTO search (title) VALUES ('plan the week')")); });
    ASSERT_TRUE(test::processEventsUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back(), 1);

    // The first fetch fails inside `observe`, so the message is there without processing events.
    QString failure;
    Observation failing = writer_->observe<qint64>(
        [](Database& db) { return *db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM nowhere")); },
        [](const qint64&) { ADD_FAILURE() << "delivered a value of a failing fetch"; },
        [&](const DatabaseError& error) { failure = error.message(); });
    EXPECT_TRUE(failure.contains(QStringLiteral("nowhere")));
}

TEST_P(ObservationTest, AFetchIsToldTheRowsChangedSinceItsLastRun)
{
    std::vector<DatabaseChanges> told;
    Observation observation = writer_->observe<qint64>(
        [&](Database& db) {
            // Called inside the fetch because the answer belongs to the fetch that is running. The
            // copies kept in `told` let the test inspect it afterwards.
            told.push_back(DatabaseChanges::sinceLastFetch());
            return countOf("task")(db);
        },
        [](const qint64&) {});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].complete) << "nothing is known before the first fetch";

    // Notes the number of fetches before writing, then waits for one more. The result is a copy,
    // so it stays valid when `told` grows later.
    const auto fetchAfter = [&](const std::function<void(Database&)>& write) {
        const std::size_t before = told.size();
        writer_->write(write);
        EXPECT_TRUE(test::processEventsUntil([&] { return told.size() > before; }));
        return told.back();
    };
    using Kind = ChangedRow::Kind;
    // A commit the fetch did not read is told with the next one it did.
    writer_->write([](Database& db) { db.execute(QStringLiteral("INSERT INTO other VALUES (1)")); });
    DatabaseChanges changes = fetchAfter([](Database& db) { db.execute(QStringLiteral("INSERT INTO task VALUES ('a', 'a')")); });
    EXPECT_TRUE(changes.complete);
    EXPECT_EQ(changes.tables, (QSet<QString>{"other", "task"}));
    // The numbers are rowids. `id` is a TEXT key, so SQLite numbers the rows separately, and the
    // first row of each table is 1. Rows of both commits are listed in the order they were
    // written.
    EXPECT_EQ(changes.rows, (std::vector<ChangedRow>{{"other", Kind::Inserted, 1}, {"task", Kind::Inserted, 1}}));

    changes = fetchAfter([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO task VALUES ('b', 'b')"));
        db.execute(QStringLiteral("UPDATE task SET title = 'x' WHERE id = 'a'"));
        db.execute(QStringLiteral("DELETE FROM task WHERE id = 'b'"));
    });
    // Changes are listed one by one and not merged: row 2 appears as inserted and as deleted,
    // although the commit leaves no trace of it.
    EXPECT_EQ(changes.rows, (std::vector<ChangedRow>{{"task", Kind::Inserted, 2}, {"task", Kind::Updated, 1},
                                {"task", Kind::Deleted, 2}}));

    // A write undone tells nothing of its rows or tables: only the next one's.
    EXPECT_THROW(writer_->write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO other VALUES (2)"));
        db.execute(QStringLiteral("UPDATE task SET title = 'undone' WHERE id = 'a'"));
        throw std::runtime_error("undo");
    }),
        std::runtime_error);
    changes = fetchAfter([](Database& db) { db.execute(QStringLiteral("UPDATE task SET title = 'y' WHERE id = 'a'")); });
    EXPECT_TRUE(changes.complete);
    EXPECT_EQ(changes.tables, QSet<QString>{"task"});
    EXPECT_EQ(changes.rows, (std::vector<ChangedRow>{{"task", Kind::Updated, 1}}));

    // Past the limit only the tables are told.
    changes = fetchAfter([](Database& db) {
        // With `<=` the loop inserts `rowLimit` + 1 rows in one commit, one more than the limit.
        for (std::size_t i = 0; i <= DatabaseChanges::rowLimit; ++i)
            db.execute(QStringLiteral("INSERT INTO task VALUES (?, 'x')"), {QStringLiteral("many%1").arg(i)});
    });
    EXPECT_FALSE(changes.complete);
    EXPECT_EQ(changes.tables, QSet<QString>{"task"});
    // Going past the limit affects one fetch only; the list starts afresh for the next.
    EXPECT_TRUE(fetchAfter([](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = 'a'")); })
                    .complete)
        << "the next commit is known again";

    EXPECT_FALSE(DatabaseChanges::sinceLastFetch().complete) << "outside a fetch nothing is known";

    // Only the file can be opened by a second connection; the in-memory database has no path to
    // open.
    if (GetParam()) {
        // Another connection's commit: nothing is known.
        auto other = Database::open(folder_.filePath(QStringLiteral("observed.sqlite3")), Database::Mode::ReadWrite);
        // Read before the commit, so a fetch it causes cannot be missed.
        const std::size_t before = told.size();
        other->execute(QStringLiteral("INSERT INTO task VALUES ('c', 'c')"));
        ASSERT_TRUE(test::processEventsUntil([&] { return told.size() > before; }));
        EXPECT_FALSE(told.back().complete);
    }
}

// Runs each test twice and names the runs after the writer, so a failure shows which one it
// concerns.
INSTANTIATE_TEST_SUITE_P(Writers, ObservationTest, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "FilePool" : "InMemory"; });

}  // namespace
}  // namespace wendril
