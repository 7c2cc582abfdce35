#include "database/DatabaseManager.h"
#include "database/DatabaseOpenFailure.h"
#include "sql/Database.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace wendril {
namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A planner file that must not be opened is refused for its cause before a
// byte of it changes, and a good file opens.
TEST(DatabaseOpenFailure, ADamagedOrNewerFileIsRefusedUnchanged)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path)> spoil;
        DatabaseOpenFailure cause;
    };
    const std::vector<Case> cases{
        {"a page overwritten",
            [](const QString& path) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_GT(file.size(), 8 * 4096);
                file.seek(3 * 4096);
                file.write(QByteArray(5 * 4096, '\xa5'));
            },
            DatabaseOpenFailure::Damaged},
        {"not a database at all",
            [](const QString& path) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(8192, 'x'));
            },
            DatabaseOpenFailure::Damaged},
        {"a migration this version does not know",
            [](const QString& path) {
                Database::open(path, Database::Mode::ReadWrite)
                    ->execute(QStringLiteral("INSERT INTO schema_migrations (identifier) VALUES ('v999_from_the_future')"));
            },
            DatabaseOpenFailure::FromANewerVersion},
        {"nothing wrong", [](const QString&) {}, DatabaseOpenFailure::Unreachable},
    };
    test::TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".sqlite3"));
        DatabaseManager(path, std::nullopt);
        c.spoil(path);
        const QByteArray before = fileBytes(path);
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
        EXPECT_EQ(fileBytes(path), before);
    }
    EXPECT_EQ(databaseOpenFailureOf(DatabaseError(14, QStringLiteral("unable to open database file"))),
        DatabaseOpenFailure::Unreachable);
}

}  // namespace
}  // namespace wendril
