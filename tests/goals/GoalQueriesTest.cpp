/*
 * Checks the goal queries against a migrated database held in memory. Each test opens its own
 * database, inserts rows through Records and runs the queries inside the same write call, so tests
 * share no rows. GoalQueries covers the ordered list, the check whether a goal can be linked to,
 * and the latest review; GoalPanelQueries gathers goals with their linked projects and tasks, plus
 * the day from which links are tracked.
 */
#include "coding/Records.h"
#include "database/GoalsModelStart.h"
#include "goals/GoalQueries.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;

// createdDay is a day in January 2026. Without a sortIndex the goal falls back to its creation
// time in the list.
Goal goal(const QString& id, int createdDay, std::optional<double> sortIndex = std::nullopt)
{
    Goal g;
    g.id = id;
    g.description = QStringLiteral("Goal ") + id;
    g.createdAt = utc(2026, 1, createdDay, 9, 0, 0);
    g.sortIndex = sortIndex;
    return g;
}

WendrilTask task(const QString& id)
{
    return test::task(id, QStringLiteral("Task ") + id, utc(2026, 1, 1, 9, 0, 0));
}

// Keeps the order of the records, so comparing the result checks order as well as content.
std::vector<QString> ids(const auto& records)
{
    std::vector<QString> result;
    for (const auto& record : records)
        result.push_back(record.id);
    return result;
}

TEST(GoalQueries, LiveGoalsComeInListOrder)
{
    auto queue = test::migratedMemoryDatabase();
    // Goals with an index come first, lowest index first, although both were created last; the
    // others follow by creation, 2 before 9 January. The deleted goal has the lowest index and the
    // earliest creation, so it would lead the list if it were not filtered out.
    queue->write([](Database& db) {
        Records::insert(db, goal(QStringLiteral("late"), 9));
        Records::insert(db, goal(QStringLiteral("early"), 2));
        Records::insert(db, goal(QStringLiteral("indexed"), 20, 2.0));
        Records::insert(db, goal(QStringLiteral("first"), 21, 1.0));
        Goal deleted = goal(QStringLiteral("deleted"), 1, 0.0);
        deleted.deletedAt = utc(2026, 2, 1, 0, 0, 0);
        Records::insert(db, deleted);
        EXPECT_EQ(ids(GoalQueries::fetchOrdered(db)),
            (std::vector<QString>{"first", "indexed", "early", "late"}));
    });
}

TEST(GoalQueries, LinkableIsOnlyAnOpenLiveTitledGoal)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::insert(db, goal(QStringLiteral("open"), 1));
        Goal done = goal(QStringLiteral("done"), 1);
        done.status = GoalStatus::Done;
        Records::insert(db, done);
        Goal dropped = goal(QStringLiteral("dropped"), 1);
        dropped.status = GoalStatus::Dropped;
        Records::insert(db, dropped);
        Goal deleted = goal(QStringLiteral("deleted"), 1);
        deleted.deletedAt = utc(2026, 2, 1, 0, 0, 0);
        Records::insert(db, deleted);
        Goal blank = goal(QStringLiteral("blank"), 1);
        blank.description = QStringLiteral(" \n ");
        Records::insert(db, blank);

        EXPECT_EQ(GoalQueries::linkable(db, QStringLiteral("open"))->id, QStringLiteral("open"));
        // An absent id, an empty id and an unknown id give the same answer as a goal that exists
        // but cannot be linked.
        for (const std::optional<QString>& id : {std::optional<QString>(), std::optional<QString>(QString()),
                 std::optional<QString>(QStringLiteral("done")), std::optional<QString>(QStringLiteral("dropped")),
                 std::optional<QString>(QStringLiteral("deleted")), std::optional<QString>(QStringLiteral("blank")),
                 std::optional<QString>(QStringLiteral("missing"))})
            EXPECT_EQ(GoalQueries::linkable(db, id), std::nullopt) << id.value_or(QStringLiteral("<none>")).toStdString();
    });
}

TEST(GoalQueries, LatestReviewIsTheNewestPushedOrNot)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        EXPECT_EQ(GoalQueries::latestReviewedAt(db), std::nullopt);
        Records::insert(db, GoalReview{QStringLiteral("r1"), utc(2026, 1, 1, 9, 0, 0), false});
        // The newest is inserted in the middle and is the only one with its flag set, so neither
        // insertion order nor the flag decides.
        Records::insert(db, GoalReview{QStringLiteral("r2"), utc(2026, 7, 1, 9, 0, 0), true});
        Records::insert(db, GoalReview{QStringLiteral("r3"), utc(2026, 3, 1, 9, 0, 0), false});
        EXPECT_EQ(GoalQueries::latestReviewedAt(db), utc(2026, 7, 1, 9, 0, 0));
    });
}

TEST(GoalPanelQueries, LinksTasksDirectlyOrThroughTheirProjectNeverFromTrash)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::insert(db, goal(QStringLiteral("g1"), 1));
        for (const char* projectId : {"linked", "deleted-linked", "unlinked", "empty-link"}) {
            Project p;
            p.id = QString::fromUtf8(projectId);
            p.name = p.id;
            p.createdAt = utc(2026, 1, 1, 9, 0, 0);
            // Two ways of having no link: goalId left absent, or present as an empty string.
            // Neither project may appear in the links.
            if (p.id != QLatin1String("unlinked"))
                p.goalId = p.id == QLatin1String("empty-link") ? QString() : QStringLiteral("g1");
            if (p.id == QLatin1String("deleted-linked"))
                p.deletedAt = utc(2026, 2, 1, 0, 0, 0);
            Records::insert(db, p);
        }
        WendrilTask own = task(QStringLiteral("own"));
        own.goalId = QStringLiteral("g1");
        // A completed task stays linked, unlike a trashed one.
        own.completed = true;
        WendrilTask inProject = task(QStringLiteral("in-project"));
        inProject.parentableType = QStringLiteral("Project");
        inProject.parentableId = QStringLiteral("linked");
        // A copy of inProject, so apart from the id only trashedAt sets it apart from a task that
        // is linked.
        WendrilTask trashed = inProject;
        trashed.id = QStringLiteral("trashed");
        trashed.trashedAt = utc(2026, 2, 1, 0, 0, 0);
        WendrilTask elsewhere = task(QStringLiteral("elsewhere"));
        elsewhere.parentableType = QStringLiteral("Project");
        elsewhere.parentableId = QStringLiteral("unlinked");
        WendrilTask emptyGoal = task(QStringLiteral("empty-goal"));
        emptyGoal.goalId = QString();
        for (const WendrilTask& t : {own, inProject, trashed, elsewhere, emptyGoal})
            Records::insert(db, t);

        const GoalPanelQueries::Links links = GoalPanelQueries::links(db);
        EXPECT_EQ(ids(links.goals), (std::vector<QString>{"g1"}));
        // The deleted project is still listed, unlike a deleted goal in fetchOrdered.
        EXPECT_EQ(ids(links.projects), (std::vector<QString>{"linked", "deleted-linked"}));
        // Sorted first, so the test does not fix the order in which linked tasks are returned.
        std::vector<QString> taskIds = ids(links.linkedTasks);
        std::sort(taskIds.begin(), taskIds.end());
        EXPECT_EQ(taskIds, (std::vector<QString>{"in-project", "own"}));

        EXPECT_EQ(GoalPanelQueries::snapshot(db).linksStartDay, std::nullopt);
        GoalsModelStart::record(GoalsModelStart::Event::Migrated, QStringLiteral("2026-01-05"), db);
        const GoalPanelQueries::Snapshot snapshot = GoalPanelQueries::snapshot(db);
        EXPECT_EQ(snapshot.linksStartDay, QStringLiteral("2026-01-05"));
        EXPECT_EQ(snapshot.linkedTasks, links.linkedTasks);
        // Snapshots compare by value: two reads of unchanged data are equal.
        EXPECT_EQ(snapshot, GoalPanelQueries::snapshot(db));
    });
}

}  // namespace
}  // namespace wendril
