/*
 * Checks which goal a task counts toward. The task's own goal link is tried first; if it gives no
 * usable goal, the goal of the project the task belongs to is used, and the result records which
 * of the two supplied it. Goals and projects are passed in as plain lists, so an id leads nowhere
 * unless its entry is listed. An optional flag also lets closed goals count.
 */
#include "goals/EffectiveGoal.h"

#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::goal;
using test::project;

// Makes a task that differs only in its goal link and parent; with the defaults it has no parent
// at all.
WendrilTask task(const std::optional<QString>& goalId, const std::optional<QString>& parentableType = std::nullopt,
    const std::optional<QString>& parentableId = std::nullopt)
{
    WendrilTask t = test::task(QStringLiteral("t1"), QStringLiteral("Stretch"), QDateTime());
    t.goalId = goalId;
    t.parentableType = parentableType;
    t.parentableId = parentableId;
    return t;
}

// Reduces a result to its goal's id so that tables can state just an id; where the goal came from
// is dropped.
std::optional<QString> goalIdOf(const std::optional<EffectiveGoal>& effective)
{
    if (!effective)
        return std::nullopt;
    return effective->goal.id;
}

TEST(EffectiveGoal, ProjectIdNeedsExactlyProjectAndANonEmptyId)
{
    const QString p1 = QStringLiteral("p1");
    // The type is compared exactly, including case, and an id without a type is not enough. An
    // empty id counts as no project, so it is never looked up.
    EXPECT_EQ(EffectiveGoal::projectId(task(std::nullopt, QStringLiteral("Project"), p1)), p1);
    EXPECT_EQ(EffectiveGoal::projectId(task(std::nullopt, QStringLiteral("project"), p1)), std::nullopt);
    EXPECT_EQ(EffectiveGoal::projectId(task(std::nullopt, QStringLiteral("Folder"), p1)), std::nullopt);
    EXPECT_EQ(EffectiveGoal::projectId(task(std::nullopt, std::nullopt, p1)), std::nullopt);
    EXPECT_EQ(EffectiveGoal::projectId(task(std::nullopt, QStringLiteral("Project"), QString())), std::nullopt);
}

TEST(EffectiveGoal, OwnLinkWinsAndAClosedOneFallsThroughUnlessClosedCount)
{
    // The expected results below refer to these goals by position, so their order matters.
    const std::vector<Goal> goals = {goal(QStringLiteral("own")), goal(QStringLiteral("done"), GoalStatus::Done),
        goal(QStringLiteral("fromProject"))};
    const std::vector<Project> projects = {project(QStringLiteral("p1"), QStringLiteral("fromProject"))};

    const WendrilTask ownInProject = task(QStringLiteral("own"), QStringLiteral("Project"), QStringLiteral("p1"));
    EXPECT_EQ(EffectiveGoal::resolve(ownInProject, projects, goals),
        (EffectiveGoal{goals[0], EffectiveGoal::Source::Task}));

    const WendrilTask doneInProject = task(QStringLiteral("done"), QStringLiteral("Project"), QStringLiteral("p1"));
    // The task's own goal is done, so the search goes on to project p1 and returns its goal,
    // marked as coming from the project.
    EXPECT_EQ(EffectiveGoal::resolve(doneInProject, projects, goals),
        (EffectiveGoal{goals[2], EffectiveGoal::Source::Project}));
    // With the flag set, the done goal is accepted and the own link wins again.
    EXPECT_EQ(EffectiveGoal::resolve(doneInProject, projects, goals, true),
        (EffectiveGoal{goals[1], EffectiveGoal::Source::Task}));
}

TEST(EffectiveGoal, ProjectGoalComesOnlyFromAListedProjectOfTheTask)
{
    // Marked as deleted by its time stamp only; it stays in the list, so the lookup must check for
    // this.
    Goal gone = goal(QStringLiteral("gone"));
    gone.deletedAt = test::utc(2026, 2, 1, 0, 0, 0);
    // Project p1 is listed twice, first with goal g and then without one. Getting g for it shows
    // that the later entry does not override the earlier.
    const std::vector<Goal> goals = {goal(QStringLiteral("g")), gone};
    // The first project with the id counts.
    const std::vector<Project> projects = {project(QStringLiteral("p1"), QStringLiteral("g")),
        project(QStringLiteral("p1"), std::nullopt), project(QStringLiteral("p2"), std::nullopt),
        project(QStringLiteral("p3"), QStringLiteral("gone"))};
    struct Case {
        const char* name;
        WendrilTask task;
        std::optional<QString> expected;
    };
    // An own link still works when the task's project is not listed. In the last case both the own
    // link and the project lead to the deleted goal, so nothing is left.
    const Case cases[] = {
        {"listed project", task(std::nullopt, QStringLiteral("Project"), QStringLiteral("p1")), QStringLiteral("g")},
        {"lower-case type", task(std::nullopt, QStringLiteral("project"), QStringLiteral("p1")), std::nullopt},
        {"no type", task(std::nullopt, std::nullopt, QStringLiteral("p1")), std::nullopt},
        {"project without goal", task(std::nullopt, QStringLiteral("Project"), QStringLiteral("p2")), std::nullopt},
        {"unlisted project", task(QStringLiteral("g"), QStringLiteral("Project"), QStringLiteral("p9")),
            QStringLiteral("g")},
        {"both deleted", task(QStringLiteral("gone"), QStringLiteral("Project"), QStringLiteral("p3")), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(goalIdOf(EffectiveGoal::resolve(c.task, projects, goals)), c.expected);
        // Letting closed goals count changes none of these results: the flag does not bring
        // deleted goals back.
        EXPECT_EQ(goalIdOf(EffectiveGoal::resolve(c.task, projects, goals, true)), c.expected);
    }
}

TEST(EffectiveGoal, ResolveFromIdsTreatsEmptyIdsAsNone)
{
    const std::vector<Goal> goals = {goal(QStringLiteral("g"))};
    // This overload takes the task's goal id, then the project's goal id. The empty first id is
    // passed over, so g is found through the second.
    EXPECT_EQ(EffectiveGoal::resolve(QString(), QStringLiteral("g"), goals),
        (EffectiveGoal{goals[0], EffectiveGoal::Source::Project}));
    // An id that no listed goal has, followed by an empty one, gives no result.
    EXPECT_EQ(EffectiveGoal::resolve(QStringLiteral("missing"), QString(), goals), std::nullopt);
}

}  // namespace
}  // namespace wendril
