#pragma once

#include "database/DatabaseOpenFailure.h"
#include "sql/Database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <functional>
#include <vector>

namespace wendril::test {

// A planner database file spoiled as a disk, another program or a newer
// version of this one leaves it.
struct SpoiledFile {
    const char* name;
    std::function<void(const QString& path)> spoil;
};

inline std::vector<SpoiledFile> damagedFiles()
{
    return {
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
