/*
 * Tests that GoalStore keeps the list of live goals current and answers each write with either its
 * result or a Failure that carries a sentence for the user. Writes are checked in the table
 * through the fixture, independently of the list the store holds, which catches up through the
 * event loop. Beyond the refusals, the tests cover a failing database, the id and user given to a
 * new goal, and goals whose id has been replaced.
 */
#include "stores/GoalStore.h"

#include "app/stores/StoreFixtures.h"
#include "api/KeychainHelper.h"
#include "goals/GoalQueries.h"
#include "platform/MemoryKeychain.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QScopeGuard>

namespace wendril {
namespace {

// Three focus goals, one closed goal, one deleted goal, and a deleted pillar.
struct GoalFixture : test::StoreDatabase {
    // "f1", "f2" and "f3" already use up the three focus places. "f2" is inserted before "f1" but
    // has the higher sortIndex, so insertion order can't pass for list order.
    GoalFixture()
    {
        Goal gone = test::goal("gone");
        gone.deletedAt = test::utc(2026, 3, 1, 9, 0, 0);
        Goal second = test::goal("f2", GoalStatus::Open, true);
        second.sortIndex = 2;
        Goal first = test::goal("f1", GoalStatus::Open, true);
        first.sortIndex = 1;
        Folder health = test::pillar("health", "Health");
        health.deletedAt = test::utc(2026, 3, 1, 9, 0, 0);
        insert(health, second, gone, first, test::goal("f3", GoalStatus::Open, true),
            test::goal("done", GoalStatus::Done));
    }

    // Finds deleted goals too, which the store's list leaves out, so a test can look at deletedAt.
    std::optional<Goal> stored(const QString& id)
    {
        return db.dbWriter().read([&](Database& database) { return Records::fetchByKey<Goal>(database, id); });
    }
};

// A success gives an empty string. A case that should be refused but goes through then fails the
// comparison of sentences instead of throwing.
QString reasonOf(const std::variant<QString, GoalStore::Failure>& result)
{
    const auto* failure = std::get_if<GoalStore::Failure>(&result);
    return failure ? failure->reason : QString();
}

TEST(GoalStore, HoldsTheLiveGoalsInListOrderFromTheStart)
{
    GoalFixture f;
    GoalStore store(f.db, f.clock);
    EXPECT_EQ(test::ids(store.goals()), (QStringList{"f1", "f2", "f3", "done"}));
}

TEST(GoalStore, RefusalsAnswerWithTheSentenceAndWriteNothing)
{
    GoalFixture f;
    GoalStore store(f.db, f.clock);
    struct Case {
        const char* name;
        // Run only inside the loop, so a wrong answer is reported under the name of its own case.
        std::function<QString()> write;
        QString reason;
    };
    // "health" is a deleted pillar whose row still exists, so the sentence can name it, while
    // "nowhere" has no row and gets the general wording. The fourth star is refused because three
    // open goals are focus goals already.
    const std::vector<Case> cases = {
        {"blank title", [&] { return reasonOf(store.createGoal(QStringLiteral("  \n"), std::nullopt, GoalStatus::Open, 2026, false)); },
            QStringLiteral("A goal needs a title.")},
        {"a fourth star", [&] { return reasonOf(store.createGoal(QStringLiteral("Run"), std::nullopt, GoalStatus::Open, 2026, true)); },
            QStringLiteral("You already have 3 focus goals. Unstar one first.")},
        {"a deleted pillar by its name", [&] {
             return reasonOf(store.createGoal(QStringLiteral("Run"), QStringLiteral("health"), GoalStatus::Open, 2026, false)); },
            QStringLiteral("Couldn't find the pillar “Health”.")},
        {"an unknown pillar", [&] {
             GoalChange change;
             change.folderId = QStringLiteral("nowhere");
             const GoalStore::Result result = store.update(QStringLiteral("f1"), change);
             return std::get<GoalStore::Failure>(result).reason; },
            QStringLiteral("Couldn't find this pillar.")},
        {"no such goal", [&] {
             const auto result = store.deleteGoal(QStringLiteral("missing"));
             return std::get<GoalStore::Failure>(result).reason; },
            QStringLiteral("No goal found with that id.")},
        {"a star on a closed goal", [&] { return store.setFocus(QStringLiteral("done"), true)->reason; },
            QStringLiteral("Only an open goal can be a focus goal.")},
        {"a star on a missing goal", [&] { return store.setFocus(QStringLiteral("missing"), true)->reason; },
            QStringLiteral("No goal found with that id.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.write(), c.reason);
    }
    // "f1", "f2", "f3" and "done" are the four live goals. A fifth would mean that a refused
    // createGoal had still written its row.
    EXPECT_EQ(f.db.dbWriter().read([](Database& db) { return GoalQueries::live(db).size(); }), 4u);
    EXPECT_FALSE(f.stored(QStringLiteral("done"))->isFocus);
}

TEST(GoalStore, ADatabaseFailureIsLoggedAndWorded)
{
    GoalFixture f;
    GoalStore store(f.db, f.clock);
    // Aborts updates of goal in SQLite. Both writes below are valid, so they pass the store's own
    // checks and fail in the database.
    f.db.dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON goal BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    GoalChange rename;
    rename.description = QStringLiteral("Run a marathon");
    const GoalStore::Result result = store.update(QStringLiteral("f1"), rename);
    ASSERT_TRUE(std::holds_alternative<GoalStore::Failure>(result));
    EXPECT_EQ(std::get<GoalStore::Failure>(result), GoalStore::Failure::database());
    EXPECT_EQ(std::get<GoalStore::Failure>(result).reason, QStringLiteral("The goal could not be saved."));
    // setFocus returns a Failure or nothing, so a failed write is recognised by comparing with the
    // same database failure that update gives.
    EXPECT_EQ(store.setFocus(QStringLiteral("f1"), false), GoalStore::Failure::database());
}

TEST(GoalStore, ANewGoalGetsALowercaseIdTheSignedInUserAndArrivesThroughTheObservation)
{
    GoalFixture f;
    // The keychain store is global to the process, so the guard below resets it even if an ASSERT
    // leaves the test early.
    KeychainHelper::setStore(std::make_shared<MemoryKeychain>());
    KeychainHelper::saveUserId(QStringLiteral("user-1"));
    const auto restore = qScopeGuard([] { KeychainHelper::setStore(nullptr); });
    GoalStore store(f.db, f.clock);
    const auto created = store.createGoal(QStringLiteral("  Read 12 books "), std::nullopt, GoalStatus::Open, 2026, false);
    ASSERT_TRUE(std::holds_alternative<QString>(created));
    const QString id = std::get<QString>(created);
    // A lowercase UUID without braces, grouped 8-4-4-4-12. An uppercase letter or a brace would
    // fail the match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    EXPECT_EQ(f.stored(id)->description, QStringLiteral("Read 12 books"));
    EXPECT_EQ(f.stored(id)->userId, QStringLiteral("user-1"));
    // The fixture's four live goals plus this one. The row is in the table at once, but the list
    // is only refreshed when events are processed.
    ASSERT_TRUE(test::processEventsUntil([&] { return store.goals().size() == 5; }));
}

TEST(GoalStore, AnIdTheServerReplacedStillReachesItsGoal)
{
    GoalFixture f;
    GoalStore store(f.db, f.clock);
    f.db.dbWriter().write([](Database& db) { db.execute(QStringLiteral("UPDATE goal SET id = 'server-f3' WHERE id = 'f3'")); });
    // After the UPDATE no row has the id "f3" any more. This entry is what leads callers still
    // holding the old id to the new row; without it the writes below would find no goal.
    store.recordRekey(QStringLiteral("f3"), QStringLiteral("server-f3"));
    GoalChange rename;
    rename.description = QStringLiteral("Swim 20 km");
    ASSERT_TRUE(std::holds_alternative<GoalWrites::Change>(store.update(QStringLiteral("f3"), rename)));
    EXPECT_EQ(f.stored(QStringLiteral("server-f3"))->description, QStringLiteral("Swim 20 km"));
    EXPECT_EQ(store.setFocus(QStringLiteral("f3"), false), std::nullopt);
    EXPECT_FALSE(f.stored(QStringLiteral("server-f3"))->isFocus);
    ASSERT_TRUE(std::holds_alternative<Goal>(store.deleteGoal(QStringLiteral("f3"))));
    // Deleting marks the row with deletedAt and keeps it, which is why it can still be read here.
    EXPECT_TRUE(f.stored(QStringLiteral("server-f3"))->deletedAt.has_value());
}

}  // namespace
}  // namespace wendril
