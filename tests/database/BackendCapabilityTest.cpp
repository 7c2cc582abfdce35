/*
 * Records one capability as present twice and then as absent in a migrated in-memory database, and
 * checks that the stored time moves only when the presence does. Looking a capability up by its
 * raw name is checked last, without the database.
 */
#include "database/BackendCapability.h"
#include "support/TestDatabase.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

TEST(BackendCapability, PresenceIsStoredAndSeenAtMovesOnlyOnChange)
{
    auto db = test::migratedMemoryDatabase();
    const QDateTime first(QDate(2026, 3, 5), QTime(8, 0), QTimeZone::utc());
    const QDateTime second = first.addSecs(60);
    const QDateTime third = first.addSecs(120);
    db->write([&](Database& db) {
        // With nothing recorded yet, a capability reads as absent instead of failing.
        for (BackendCapability capability : BackendCapabilities::all)
            EXPECT_FALSE(BackendCapabilities::isPresent(capability, db));

        BackendCapabilities::record(BackendCapability::TaskSharing, true, db, first);
        BackendCapabilities::record(BackendCapability::TaskSharing, true, db, second);
        EXPECT_TRUE(BackendCapabilities::isPresent(BackendCapability::TaskSharing, db));
        EXPECT_FALSE(BackendCapabilities::isPresent(BackendCapability::FollowUpAPI, db));
        const auto seenAt = [&] {
            return db.fetchValue<QDateTime>(QStringLiteral("SELECT seen_at FROM backend_capability WHERE name = 'task_sharing'"));
        };
        // The second record came 60 seconds later but repeated the same presence, so 08:00 stands;
        // the one at 08:02 below turns it to absent and moves the time.
        EXPECT_EQ(seenAt(), first);

        BackendCapabilities::record(BackendCapability::TaskSharing, false, db, third);
        EXPECT_FALSE(BackendCapabilities::isPresent(BackendCapability::TaskSharing, db));
        EXPECT_EQ(seenAt(), third);
    });
    EXPECT_EQ(BackendCapabilities::fromRawValue(QStringLiteral("folder_project_api")), BackendCapability::FolderProjectAPI);
    EXPECT_EQ(BackendCapabilities::fromRawValue(QStringLiteral("calendar")), std::nullopt);
}

}  // namespace
}  // namespace wendril
