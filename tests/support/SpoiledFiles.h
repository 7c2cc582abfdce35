#pragma once

#include "database/DatabaseOpenFailure.h"
#include "sql/Database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace wendril::test {

// A planner database file spoiled as a disk, another program or a newer
// version of this one leaves it.
struct SpoiledFile {
    const char* name;
    std::function<void(const QString& path)> spoil;
};

// Damage that reading the schema and its migrations does not meet: the
// task table's first page overwritten, found by the check or by the first
// read of a task.
inline SpoiledFile damagedTaskPage()
{
    return {"the task table's first page overwritten", [](const QString& path) {
                qint64 page = 0;
                qint64 pageSize = 0;
                {
                    const std::unique_ptr<Database> db = Database::open(path, Database::Mode::ReadOnly);
                    page = db->fetchValue<qint64>(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'task'"))
                               .value_or(0);
                    pageSize = db->fetchValue<qint64>(QStringLiteral("PRAGMA page_size")).value_or(0);
                }
                ASSERT_GT(page, 1);
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_GE(file.size(), page * pageSize);
                file.seek((page - 1) * pageSize);
                file.write(QByteArray(int(pageSize), '\xa5'));
            }};
}

inline std::vector<SpoiledFile> damagedFiles()
{
    return {
        damagedTaskPage(),
        {"a page overwritten",
            [](const QString& path) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_GT(file.size(), 8 * 4096);
                file.seek(3 * 4096);
                file.write(QByteArray(5 * 4096, '\xa5'));
            }},
        {"not a database at all",
            [](const QString& path) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(8192, 'x'));
            }},
    };
}

inline SpoiledFile fileOfANewerVersion()
{
    return {"a migration this version does not know", [](const QString& path) {
                Database::open(path, Database::Mode::ReadWrite)
                    ->execute(QStringLiteral("INSERT INTO schema_migrations (identifier) VALUES ('v999_from_the_future')"));
            }};
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every spoiled file with the cause it must be refused for.
struct RefusedFile {
    SpoiledFile file;
    DatabaseOpenFailure cause;
};

inline std::vector<RefusedFile> refusedFiles()
{
    std::vector<RefusedFile> files;
    for (const SpoiledFile& file : damagedFiles())
        files.push_back({file, DatabaseOpenFailure::Damaged});
    files.push_back({fileOfANewerVersion(), DatabaseOpenFailure::FromANewerVersion});
    return files;
}

}  // namespace wendril::test
