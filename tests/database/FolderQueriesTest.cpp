#include "database/FolderQueries.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The pillars come in the order the user gave them, lowest sort index
// first, whatever order they were written in; a deleted one is left out.
TEST(FolderQueries, LivePillarsComeInTheirSortOrder)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Folder gone = test::pillar(QStringLiteral("gone"), QStringLiteral("Gone"), 0.5);
        gone.deletedAt = test::utc(2026, 2, 1, 9, 0, 0);
        Records::insert(db, test::pillar(QStringLiteral("home"), QStringLiteral("Home"), 3));
        Records::insert(db, test::pillar(QStringLiteral("work"), QStringLiteral("Work"), 1));
        Records::insert(db, gone);
        Records::insert(db, test::pillar(QStringLiteral("health"), QStringLiteral("Health"), 2));
    });
    queue->read([](Database& db) {
        QStringList names;
        for (const Folder& folder : FolderQueries::livePillarsInOrder(db))
            names << folder.name;
        names.removeAll(QStringLiteral("Inbox"));
        EXPECT_EQ(names, (QStringList{"Work", "Health", "Home"}));
    });
}

// The open projects in the user's order: lowest sort index first; a
// finished, archived or deleted project is left out.
TEST(FolderQueries, OpenProjectsComeInTheirSortOrder)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        const auto project = [&](const char* id, double sortIndex, void (*change)(Project&)) {
            Project p = test::project(QString::fromLatin1(id), std::nullopt);
            p.sortIndex = sortIndex;
            change(p);
            Records::insert(db, p);
        };
        project("third", 3, [](Project&) {});
        project("finished", 0, [](Project& p) { p.completed = true; });
        project("first", 1, [](Project&) {});
        project("archived", 0, [](Project& p) { p.archived = true; });
        project("deleted", 0, [](Project& p) { p.deletedAt = test::utc(2026, 2, 1, 9, 0, 0); });
        project("second", 2, [](Project&) {});
    });
    queue->read([](Database& db) {
        EXPECT_EQ(test::ids(FolderQueries::openProjectsInOrder(db)), (QStringList{"first", "second", "third"}));
    });
}

}  // namespace
}  // namespace wendril
