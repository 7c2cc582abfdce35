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

}  // namespace
}  // namespace wendril
