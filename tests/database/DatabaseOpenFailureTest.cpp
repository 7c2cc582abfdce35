#include "database/DatabaseManager.h"
#include "database/DatabaseOpenFailure.h"
#include "sql/Database.h"
#include "sql/DatabasePool.h"
#include "support/SpoiledFiles.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <string>

namespace wendril {
namespace {

// A planner file that must not be opened is refused for its cause before a
// byte of it changes, and a good file opens.
TEST(DatabaseOpenFailure, ADamagedOrNewerFileIsRefusedUnchanged)
{
    std::vector<test::RefusedFile> cases = test::refusedFiles();
    cases.push_back({{"nothing wrong", [](const QString&) {}}, DatabaseOpenFailure::Unreachable});
    test::TemporaryFolder folder;
    for (const test::RefusedFile& c : cases) {
        SCOPED_TRACE(c.file.name);
        const QString path = folder.filePath(QString::fromLatin1(c.file.name).replace(u' ', u'-') + QStringLiteral(".sqlite3"));
        DatabaseManager(path, std::nullopt);
        c.file.spoil(path);
        const QByteArray before = test::fileBytes(path);
        std::optional<DatabaseOpenFailure> failure;
        try {
            DatabaseManager opened(path, std::nullopt);
        } catch (const std::exception& error) {
            failure = databaseOpenFailureOf(error);
        }
        if (c.cause == DatabaseOpenFailure::Unreachable) {
            EXPECT_FALSE(failure);
            continue;
        }
        EXPECT_EQ(failure, c.cause);
        EXPECT_EQ(test::fileBytes(path), before);
    }
    EXPECT_EQ(databaseOpenFailureOf(DatabaseError(14, QStringLiteral("unable to open database file"))),
        DatabaseOpenFailure::Unreachable);
}

// Opened with its check beside, a file whose schema is current opens
// without it; the check then refuses it for its cause, and so does every
// write, which waits for it; a file still to be migrated (written at
// opening) is checked before anything else, as every file is without the
// check beside.
TEST(DatabaseOpenFailure, ACheckBesideTheOpeningWaitsOnlyForAFileOpeningLeavesUnchanged)
{
    test::TemporaryFolder folder;
    const struct {
        const char* name;
        std::optional<QString> migratedUpTo;
        DatabaseManager::FileCheck check;
        bool refusedAtOpening;
    } cases[] = {
        {"current, checked beside", std::nullopt, DatabaseManager::FileCheck::Beside, false},
        {"current, checked first", std::nullopt, DatabaseManager::FileCheck::BeforeOpening, true},
        {"to be migrated, checked beside", QStringLiteral("v34_start_indexes"), DatabaseManager::FileCheck::Beside, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".sqlite3"));
        {
            DatabasePool pool(path);
            DatabaseManager::buildMigrator().migrate(pool, c.migratedUpTo);
        }
        test::damagedTaskPage().spoil(path);
        const QByteArray before = test::fileBytes(path);
        std::optional<DatabaseOpenFailure> failure;
        std::string refusal;
        std::unique_ptr<DatabaseManager> opened;
        try {
            opened = std::make_unique<DatabaseManager>(path, std::nullopt, c.check);
        } catch (const std::exception& error) {
            failure = databaseOpenFailureOf(error);
            refusal = error.what();
        }
        if (c.refusedAtOpening) {
            EXPECT_EQ(failure, DatabaseOpenFailure::Damaged);
            EXPECT_EQ(test::fileBytes(path), before);
            continue;
        }
        ASSERT_TRUE(opened) << "refused at opening: " << refusal;
        EXPECT_TRUE(opened->checksBeside());
        int damageNotices = 0;
        opened->dbWriter().setDamageHandler([&](const DatabaseError&) { ++damageNotices; });
        try {
            opened->dbWriter().write([](Database& db) { db.execute(QStringLiteral("CREATE TABLE written (x)")); });
            ADD_FAILURE() << "a write went to the file before its check";
        } catch (const std::exception& error) {
            EXPECT_EQ(databaseOpenFailureOf(error), DatabaseOpenFailure::Damaged);
        }
        EXPECT_EQ(damageNotices, 1);
        try {
            opened->awaitFileCheck();
            ADD_FAILURE() << "the check found nothing";
        } catch (const std::exception& error) {
            EXPECT_EQ(databaseOpenFailureOf(error), DatabaseOpenFailure::Damaged);
        }
        opened.reset();
        EXPECT_EQ(test::fileBytes(path), before);
    }

    // A sound file passes and takes writes; one checked at opening has no
    // check to wait for.
    const QString sound = folder.filePath(QStringLiteral("sound.sqlite3"));
    DatabaseManager(sound, std::nullopt);
    EXPECT_FALSE(DatabaseManager(sound, std::nullopt).checksBeside());
    DatabaseManager beside(sound, std::nullopt, DatabaseManager::FileCheck::Beside);
    EXPECT_TRUE(beside.checksBeside());
    EXPECT_NO_THROW(beside.dbWriter().write([](Database& db) { db.execute(QStringLiteral("CREATE TABLE written (x)")); }));
    EXPECT_NO_THROW(beside.awaitFileCheck());
}

// Both read "Check that its data folder can be written", which sent the
// user to the wrong place.
TEST(DatabaseOpenFailure, AFolderInTheFilesPlaceAndAFullDiskAreTheirOwnCauses)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("wendril.sqlite3"));
    ASSERT_TRUE(QDir().mkpath(path));
    std::optional<DatabaseOpenFailure> failure;
    try {
        DatabaseManager opened(path, std::nullopt);
    } catch (const std::exception& error) {
        failure = databaseOpenFailureOf(error);
    }
    EXPECT_EQ(failure, DatabaseOpenFailure::FolderInPlace);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QDir(path).isEmpty()) << "nothing is made inside it";

    // SQLite's SQLITE_FULL, plain and extended.
    EXPECT_EQ(databaseOpenFailureOf(DatabaseError(13, QStringLiteral("database or disk is full"))),
        DatabaseOpenFailure::DiskFull);
    EXPECT_EQ(databaseOpenFailureOf(DatabaseError(13 | (1 << 8), QStringLiteral("database or disk is full"))),
        DatabaseOpenFailure::DiskFull);
}

}  // namespace
}  // namespace wendril
