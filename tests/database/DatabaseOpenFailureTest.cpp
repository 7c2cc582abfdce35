#include "database/DatabaseManager.h"
#include "database/DatabaseOpenFailure.h"
#include "sql/Database.h"
#include "support/SpoiledFiles.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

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
