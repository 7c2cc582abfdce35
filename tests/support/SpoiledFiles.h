#pragma once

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

}  // namespace wendril::test
