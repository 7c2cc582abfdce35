/*
 * Checks the counts read at launch by taking one in-memory database through a row of states:
 * empty, a deleted goal only, pillars with goals, and pillars only. Each state is written in one
 * block and read in the next, and it starts from the rows the state before it left.
 */
#include "database/LaunchQueries.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// What the app's opening reads: the live goals and every pillar row, and
// whether the database holds any pillar or goal at all (a first sync
// failure holds the opening back only then).
TEST(LaunchQueries, CountLiveGoalsAndEveryPillarAndTellAnEmptyPlanner)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // Clears whatever pillars and goals the migrated database starts with, so that the zeros
        // below do not depend on them.
        db.execute(QStringLiteral("DELETE FROM folder"));
        db.execute(QStringLiteral("DELETE FROM goal"));
    });
    queue->read([](Database& db) {
        EXPECT_EQ(LaunchQueries::pillarCount(db), 0);
        EXPECT_EQ(LaunchQueries::liveGoalCount(db), 0);
        EXPECT_TRUE(LaunchQueries::holdsNoPillarsOrGoals(db));
    });

    queue->write([](Database& db) {
        Goal gone = test::goal(QStringLiteral("gone"));
        gone.deletedAt = test::utc(2026, 2, 1, 9, 0, 0);
        Records::insert(db, gone);
    });
    queue->read([](Database& db) {
        EXPECT_EQ(LaunchQueries::liveGoalCount(db), 0) << "a deleted goal is not counted";
        EXPECT_FALSE(LaunchQueries::holdsNoPillarsOrGoals(db)) << "a goal row, even deleted";
    });

    queue->write([](Database& db) {
        // Removes the deleted goal of the step before, so the goal count below rests on "run" and
        // "read" alone.
        db.execute(QStringLiteral("DELETE FROM goal"));
        Folder gone = test::pillar(QStringLiteral("gone"), QStringLiteral("Gone"), 1);
        // A deleted pillar still counts, unlike a deleted goal: with "work" the pillar count is 2.
        gone.deletedAt = test::utc(2026, 2, 1, 9, 0, 0);
        Records::insert(db, gone);
        Records::insert(db, test::pillar(QStringLiteral("work"), QStringLiteral("Work"), 2));
        Records::insert(db, test::goal(QStringLiteral("run")));
        Records::insert(db, test::goal(QStringLiteral("read")));
    });
    queue->read([](Database& db) {
        EXPECT_EQ(LaunchQueries::pillarCount(db), 2) << "every pillar row, the deleted one too";
        EXPECT_EQ(LaunchQueries::liveGoalCount(db), 2);
        EXPECT_FALSE(LaunchQueries::holdsNoPillarsOrGoals(db));
    });
    // The two pillar rows stay behind, so the answer must come from them with no goal left.
    queue->write([](Database& db) { db.execute(QStringLiteral("DELETE FROM goal")); });
    queue->read([](Database& db) { EXPECT_FALSE(LaunchQueries::holdsNoPillarsOrGoals(db)) << "pillars alone"; });
}

}  // namespace
}  // namespace wendril
