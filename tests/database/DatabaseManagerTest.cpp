/*
 * Opens planner databases in temporary files and in memory, and checks which migrations were
 * applied and which day was stored in goals_model_start. To get an older or a blocked file, a test
 * migrates it through a bare pool up to a named step and closes that pool before the manager opens
 * the path. The remaining tests cover the default path and a write that meets another process's
 * lock.
 */
#include "database/DatabaseManager.h"
#include "database/GoalsModelStart.h"
#include "sql/DatabasePool.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace wendril {
namespace {

const Calendar berlin(QTimeZone("Europe/Berlin"));

QDateTime local(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), berlin.timeZone());
}

// The rowid grows with each insert, so this gives the order in which the migrations were recorded,
// not the order of their names.
QStringList appliedInOrder(DatabaseWriter& writer)
{
    return writer.read([](Database& db) {
        QStringList ids;
        for (const QString& id : db.fetchColumn<QString>(QStringLiteral("SELECT identifier FROM schema_migrations ORDER BY rowid")))
            ids << id;
        return ids;
    });
}

std::vector<Row> goalsModelStartRows(DatabaseWriter& writer)
{
    return writer.read([](Database& db) { return db.fetchAll(QStringLiteral("SELECT event, day FROM goals_model_start")); });
}

TEST(DatabaseManager, ANewFileRunsEveryMigrationAndRecordsTheDayOnce)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("wendril.sqlite3"));
    const QStringList all = DatabaseManager::buildMigrator().identifiers();
    // The same total is expected in several tests below, so a new migration means changing it in
    // each of them.
    ASSERT_EQ(all.size(), 39);
    {
        // The scope closes this manager before the file's modification time is read, so that
        // anything written on closing is not taken for a write by the second opening.
        auto manager = DatabaseManager::open(path, local(2026, 3, 6, 9, 15), berlin);
        EXPECT_EQ(appliedInOrder(manager->dbWriter()), all);
        const auto rows = goalsModelStartRows(manager->dbWriter());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].get<QString>("event"), QStringLiteral("migrated"));
        EXPECT_EQ(rows[0].get<QString>("day"), QStringLiteral("2026-03-06"));
    }
    // Reopening on a later day runs nothing and writes nothing.
    const QDateTime modified = QFileInfo(path).lastModified();
    auto reopened = DatabaseManager::open(path, local(2026, 4, 1, 9, 0), berlin);
    EXPECT_EQ(appliedInOrder(reopened->dbWriter()), all);
    const auto rows = goalsModelStartRows(reopened->dbWriter());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].get<QString>("day"), QStringLiteral("2026-03-06"));
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

// The active day turns at 05:00 local time, not at midnight: opened at 04:59:59 on 6 March the
// file records 5 March, and one second later it records the 6th.
TEST(DatabaseManager, AnOlderFileCompletesAndRecordsTheActiveDay)
{
    struct Case {
        QDateTime openedAt;
        const char* expectedDay;
    };
    const Case cases[] = {
        {local(2026, 3, 6, 4, 59, 59), "2026-03-05"},
        {local(2026, 3, 6, 5, 0, 0), "2026-03-06"},
    };
    for (const Case& c : cases) {
        test::TemporaryFolder folder;
        const QString path = folder.filePath(QStringLiteral("wendril.sqlite3"));
        {
            DatabasePool pool(path);
            DatabaseManager::buildMigrator().migrate(pool, QStringLiteral("v14_task_updated_at"));
            // Counts the steps up to and including the named one; the number in an identifier is
            // not its position, since v14 is the sixteenth.
            EXPECT_EQ(appliedInOrder(pool).size(), 16);
            // Migrating through the bare pool leaves user_version at 0, which shows that the
            // number found further down comes from the manager's opening.
            EXPECT_EQ(pool.read([](Database& db) { return db.fetchValue<qint64>(QStringLiteral("PRAGMA user_version")); }), 0);
        }
        auto manager = DatabaseManager::open(path, c.openedAt, berlin);
        EXPECT_EQ(appliedInOrder(manager->dbWriter()).size(), 39);
        manager->dbWriter().read([&](Database& db) {
            EXPECT_EQ(GoalsModelStart::day(GoalsModelStart::Event::Migrated, db), QString::fromLatin1(c.expectedDay));
            // A missing value is read as 0 and so fails the check as well.
            EXPECT_NE(db.fetchValue<qint64>(QStringLiteral("PRAGMA user_version")).value_or(0), 0)
                << "an older file gets the number that tells it apart";
        });
    }
}

TEST(DatabaseManager, InMemoryDatabasesRecordADayOnlyWhenGivenOne)
{
    // The moment passed to open is not recorded for a database without a path; the constructor
    // below is handed the day itself and stores it.
    auto withoutDay = DatabaseManager::open(std::nullopt, local(2026, 3, 6, 12, 0), berlin);
    EXPECT_EQ(appliedInOrder(withoutDay->dbWriter()).size(), 39);
    EXPECT_TRUE(goalsModelStartRows(withoutDay->dbWriter()).empty());

    DatabaseManager withDay(std::nullopt, QStringLiteral("2026-01-02"));
    withDay.dbWriter().read(
        [](Database& db) { EXPECT_EQ(GoalsModelStart::day(db), QStringLiteral("2026-01-02")); });
}

TEST(DatabaseManager, AFailingMigrationLeavesTheEarlierOnesAndIsRetried)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("wendril.sqlite3"));
    {
        // A table in the way of the full-text migration, as a file of a
        // foreign build might have.
        DatabasePool pool(path);
        DatabaseManager::buildMigrator().migrate(pool, QStringLiteral("v23_follow_up"));
        pool.write([](Database& db) { db.execute(QStringLiteral("CREATE TABLE task_fts (x)")); });
    }
    // The constructor throws, so no manager is left behind to hold the file when the pool opens it
    // next.
    EXPECT_THROW(DatabaseManager(path, QStringLiteral("2026-03-06")), DatabaseError);
    {
        DatabasePool pool(path);
        // The step that failed is not in the list, which is why the next opening tries it again
        // once the table is gone.
        EXPECT_EQ(appliedInOrder(pool).last(), QStringLiteral("v23_follow_up"));
        pool.write([](Database& db) { db.execute(QStringLiteral("DROP TABLE task_fts")); });
    }
    DatabaseManager manager(path, QStringLiteral("2026-03-07"));
    EXPECT_EQ(appliedInOrder(manager.dbWriter()).size(), 39);
    // The goals model was applied by the failed opening, so no day is recorded.
    EXPECT_TRUE(goalsModelStartRows(manager.dbWriter()).empty());
}

TEST(DatabaseManager, DefaultPathIsPerEnvironmentAndOwnerOnly)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    struct Case {
        AppEnvironment environment;
        const char* folder;
    };
    for (const Case& c : {Case{AppEnvironment::Production, "WendrilApp"}, Case{AppEnvironment::Staging, "WendrilApp-staging"},
             Case{AppEnvironment::Development, "WendrilApp-dev"}}) {
        const QString path = DatabaseManager::defaultPath(c.environment);
        EXPECT_EQ(path, QDir(base).filePath(QString::fromLatin1(c.folder) + QStringLiteral("/wendril.sqlite3")));
        // The folder has to exist by the time the path is returned, because SQLite creates a
        // missing file but not a missing folder.
        const QFileInfo folder(QFileInfo(path).path());
        EXPECT_TRUE(folder.isDir());
        EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
    }
}

TEST(DatabaseManager, AWriteWaitsForAnotherProcessHoldingTheLock)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("wendril.sqlite3"));
    // Creates and migrates the file before the helper process gets its path. No day is given, so
    // the row inserted below is the one read back at the end.
    DatabaseManager manager(path, std::nullopt);

    QProcess holder;
    // The macro must expand to a string literal, as QStringLiteral accepts nothing else.
    holder.start(QStringLiteral(WENDRIL_LOCK_HOLDER), {path, QStringLiteral("700")});
    ASSERT_TRUE(holder.waitForStarted());
    // Waiting for the helper's "locked" line keeps the write from running before the lock is held,
    // when it would have nothing to wait for.
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));

    QElapsedTimer timer;
    timer.start();
    manager.dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO goals_model_start (event, day) VALUES ('backend', '2026-03-06')"));
    });
    // The timer starts only after the lock was reported, when part of the holding time has already
    // passed, so the bound of 300 milliseconds is a loose one.
    EXPECT_GE(timer.elapsed(), 300);  // it waited for the other process ...
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_EQ(holder.exitCode(), 0);  // ... which finished its own transaction
    // Reading the row back shows that the delayed write was stored and not given up.
    manager.dbWriter().read([](Database& db) {
        EXPECT_EQ(GoalsModelStart::day(GoalsModelStart::Event::Backend, db), QStringLiteral("2026-03-06"));
    });
}

}  // namespace
}  // namespace wendril
