/*
 * Checks that the first day recorded for an event stays, and that asking without an event gives
 * the latest of the recorded days. Each test records and reads inside one write block on a
 * migrated in-memory database.
 */
#include "database/GoalsModelStart.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using GoalsModelStart::Event;

TEST(GoalsModelStart, KeepsTheFirstDayPerEventAndAnswersTheLatest)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        EXPECT_EQ(GoalsModelStart::day(db), std::nullopt);
        GoalsModelStart::record(Event::Backend, QStringLiteral("2026-02-10"), db);
        GoalsModelStart::record(Event::Migrated, QStringLiteral("2026-01-05"), db);
        // If this replaced the January day, the overall answer below would become 2026-03-01
        // instead of the Backend day.
        GoalsModelStart::record(Event::Migrated, QStringLiteral("2026-03-01"), db);  // ignored
        EXPECT_EQ(GoalsModelStart::day(Event::Migrated, db), QStringLiteral("2026-01-05"));
        EXPECT_EQ(GoalsModelStart::day(Event::Backend, db), QStringLiteral("2026-02-10"));
        EXPECT_EQ(GoalsModelStart::day(db), QStringLiteral("2026-02-10"));
    });
    EXPECT_EQ(GoalsModelStart::eventFromRawValue(QStringLiteral("backend")), Event::Backend);
    // Case matters: "backend" gives an event, a capital M gives none.
    EXPECT_EQ(GoalsModelStart::eventFromRawValue(QStringLiteral("Migrated")), std::nullopt);
}

TEST(GoalsModelStart, AnEventNotYetRecordedHasNoDay)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        GoalsModelStart::record(Event::Migrated, QStringLiteral("2026-04-01"), db);
        EXPECT_EQ(GoalsModelStart::day(Event::Backend, db), std::nullopt);
        // The event without a day does not hold back the answer; the one recorded day is the
        // latest.
        EXPECT_EQ(GoalsModelStart::day(db), QStringLiteral("2026-04-01"));
    });
}

}  // namespace
}  // namespace wendril
