/*
 * Runs a Migrator with three dependent steps against an in-memory queue and a file pool, checking
 * order, single application, early stopping and recovery from a failed step. The steps write their
 * names to a log outside the database, while the migrator keeps its own record of what was
 * applied; comparing the two tells a step that ran from one that was committed. Foreign keys
 * matter throughout: the third step breaks them for a moment and, on request, for good.
 */
#include "sql/DatabasePool.h"
#include "sql/DatabaseQueue.h"
#include "sql/Migrator.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace wendril {
namespace {

// The steps copy the two pointers, not what they point to, so the log and the flag must outlive
// the migrator. The flag is read when the third step runs, not when it is registered, which lets a
// test change it between runs. A null flag means the step never fails.
Migrator threeStepMigrator(std::vector<QString>* log, bool* failThird = nullptr)
{
    Migrator migrator;
    migrator.registerMigration(QStringLiteral("v1_parent"), [=](Database& db) {
        log->push_back(QStringLiteral("v1_parent"));
        db.execute(QStringLiteral("CREATE TABLE parent (id TEXT NOT NULL PRIMARY KEY)"));
    });
    migrator.registerMigration(QStringLiteral("v2_child"), [=](Database& db) {
        log->push_back(QStringLiteral("v2_child"));
        db.execute(QStringLiteral("CREATE TABLE child (id TEXT NOT NULL PRIMARY KEY, parent_id TEXT REFERENCES parent(id))"));
    });
    migrator.registerMigration(QStringLiteral("v3_rename_parent"), [=](Database& db) {
        log->push_back(QStringLiteral("v3_rename_parent"));
        // Renaming a referenced key works only because enforcement is
        // suspended until the end of the migration.
        db.execute(QStringLiteral("UPDATE parent SET id = lower(id)"));
        // Until this line runs, a child still pointing at 'A' has no parent, since the parent is
        // already 'a'.
        db.execute(QStringLiteral("UPDATE child SET parent_id = lower(parent_id)"));
        // The insert itself raises no error while enforcement is suspended; the orphan is found
        // when the migration's keys are checked at its end.
        if (failThird && *failThird)
            db.execute(QStringLiteral("INSERT INTO child VALUES ('orphan', 'nobody')"));
    });
    return migrator;
}

TEST(Migrator, AppliesEachMigrationOnceInOrderAndCanStopEarly)
{
    DatabaseQueue queue;
    std::vector<QString> log;
    const Migrator migrator = threeStepMigrator(&log);
    // Asking before any migration has run is allowed and gives an empty set.
    EXPECT_TRUE(migrator.appliedIdentifiers(queue).isEmpty());

    // The named step is included: v2 runs, v3 does not.
    migrator.migrate(queue, QStringLiteral("v2_child"));
    EXPECT_EQ(log, std::vector<QString>({"v1_parent", "v2_child"}));
    // Gives the third step a referenced key to rename; with empty tables it would have nothing to
    // break.
    queue.write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO parent VALUES ('A')"));
        db.execute(QStringLiteral("INSERT INTO child VALUES ('c', 'A')"));
    });

    migrator.migrate(queue);
    // A repeated run finds all three steps applied, so the log stays at three entries.
    migrator.migrate(queue);
    EXPECT_EQ(log, std::vector<QString>({"v1_parent", "v2_child", "v3_rename_parent"}));
    EXPECT_EQ(migrator.appliedIdentifiers(queue), QSet<QString>({"v1_parent", "v2_child", "v3_rename_parent"}));
    queue.read([](Database& db) {
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT parent_id FROM child")), QStringLiteral("a"));
        // `foreign_keys` is a setting of the connection, not of the file, so reading 1 shows that
        // migrating turned it back on here.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("PRAGMA foreign_keys")), 1);
    });
    // An unknown target throws even though every registered step is already applied.
    EXPECT_THROW(migrator.migrate(queue, QStringLiteral("v9_unknown")), DatabaseError);
}

TEST(Migrator, AForeignKeyViolationFailsTheMigrationAndTheNextRunRetriesIt)
{
    test::TemporaryFolder folder;
    DatabasePool pool(folder.filePath(QStringLiteral("m.sqlite3")));
    std::vector<QString> log;
    bool failThird = true;
    const Migrator migrator = threeStepMigrator(&log, &failThird);
    try {
        migrator.migrate(pool);
        // FAIL returns from the test rather than throwing, so the handler below sees only errors
        // from `migrate`.
        FAIL() << "the orphan row went unnoticed";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), SQLITE_CONSTRAINT_FOREIGNKEY);
        EXPECT_TRUE(error.message().contains(QStringLiteral("v3_rename_parent"))) << error.what();
        EXPECT_TRUE(error.message().contains(QStringLiteral("child"))) << error.what();
    }
    // The steps that succeeded stay applied when a later one fails, so the next run starts at v3.
    EXPECT_EQ(migrator.appliedIdentifiers(pool), QSet<QString>({"v1_parent", "v2_child"}));
    // The orphan was rolled back with its step, which leaves the table empty.
    pool.read([](Database& db) {
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM child")), 0);
    });
    // Enforcement is back on after the failure.
    EXPECT_THROW(pool.write([](Database& db) { db.execute(QStringLiteral("INSERT INTO child VALUES ('x', 'none')")); }),
        DatabaseError);

    failThird = false;
    migrator.migrate(pool);
    EXPECT_EQ(migrator.appliedIdentifiers(pool).size(), 3);
    // The log is not rolled back with the database: it now holds v1, v2, v3, v3, one v3 for each
    // attempt.
    EXPECT_EQ(log.back(), QStringLiteral("v3_rename_parent"));
}

TEST(Migrator, RefusesAnIdentifierTwice)
{
    Migrator migrator;
    migrator.registerMigration(QStringLiteral("v1"), [](Database&) {});
    // The duplicate is refused at registration, before any database is involved.
    EXPECT_THROW(migrator.registerMigration(QStringLiteral("v1"), [](Database&) {}), DatabaseError);
}

}  // namespace
}  // namespace wendril
