/*
 * Checks when a task may be linked to the goal a brief proposes, and what such a link writes.
 * goalToLink is tried on lists of goals and projects, while its database form and linkIfUnset run
 * through a queue. A proposal is taken only if the goal is linkable and the task does not already
 * serve a linkable goal, directly or through its project. linkIfUnset follows the same rules and
 * returns whether it linked.
 */
#include "brief/BriefGoalLink.h"
#include "coding/Records.h"
#include "sql/DatabaseQueue.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::goal;
using test::project;

using test::utc;

const QDateTime created = utc(2026, 1, 5, 9, 0, 0);

// No goal is set on the task itself, so a goal it serves can only come from the project. The
// project need not exist.
WendrilTask inProject(const QString& id, const QString& projectId)
{
    WendrilTask t = test::task(id);
    t.parentableType = QStringLiteral("Project");
    t.parentableId = projectId;
    return t;
}

// open, done, dropped, deleted and blank goals, each under its own name.
std::vector<Goal> someGoals()
{
    Goal deleted = goal(QStringLiteral("deleted"));
    deleted.deletedAt = created;
    Goal blank = goal(QStringLiteral("blank"));
    // White space only, which shows that a goal needs visible text here, not merely a non-empty
    // string.
    blank.description = QStringLiteral("  \n");
    return {goal(QStringLiteral("open")), goal(QStringLiteral("other")), goal(QStringLiteral("done"), GoalStatus::Done),
        goal(QStringLiteral("dropped"), GoalStatus::Dropped), deleted, blank};
}

TEST(BriefGoalLink, OnlyALinkableProposalIsLinked)
{
    const WendrilTask plain = test::task(QStringLiteral("t1"));
    const std::vector<Goal> goals = someGoals();
    // Absent, empty, unknown, done, dropped, deleted and blank: each id fails for its own reason,
    // on a task that could take a link.
    for (const std::optional<QString>& id : std::initializer_list<std::optional<QString>>{std::nullopt, QString(),
             QStringLiteral("nowhere"), QStringLiteral("done"), QStringLiteral("dropped"), QStringLiteral("deleted"),
             QStringLiteral("blank")}) {
        EXPECT_EQ(BriefGoalLink::goalToLink(plain, id, {}, goals), std::nullopt)
            << id.value_or(QStringLiteral("<absent>")).toStdString();
    }
    // The same task accepts a good id, so the refusals above are due to the proposals and not to
    // the task.
    EXPECT_EQ(BriefGoalLink::goalToLink(plain, QStringLiteral("open"), {}, goals), QStringLiteral("open"));

    WendrilTask trashed = plain;
    // Trash blocks the link even though the proposed goal is linkable.
    trashed.trashedAt = created;
    EXPECT_EQ(BriefGoalLink::goalToLink(trashed, QStringLiteral("open"), {}, goals), std::nullopt);
}

TEST(BriefGoalLink, ATaskThatServesALinkableGoalKeepsIt)
{
    const std::vector<Goal> goals = someGoals();
    // withOpen serves "other" while the proposal is "open", so a task that already serves a goal
    // is seen to refuse even a different one.
    const std::vector<Project> projects = {project(QStringLiteral("withOpen"), QStringLiteral("other")),
        project(QStringLiteral("withDone"), QStringLiteral("done")), project(QStringLiteral("withNone"), std::nullopt)};
    WendrilTask ownOpen = test::task(QStringLiteral("t1"));
    ownOpen.goalId = QStringLiteral("other");
    WendrilTask ownDone = test::task(QStringLiteral("t2"));
    ownDone.goalId = QStringLiteral("done");
    struct Case {
        const char* name;
        WendrilTask task;
        // True when the proposal should be taken, false when the task keeps what it has.
        bool links;
    };
    // A done goal no longer counts as served, so the task is free for a new one. A project missing
    // from the list is treated like one without a goal.
    const Case cases[] = {
        {"own open goal", ownOpen, false},
        {"own done goal", ownDone, true},
        {"project with an open goal", inProject(QStringLiteral("t3"), QStringLiteral("withOpen")), false},
        {"project with a done goal", inProject(QStringLiteral("t4"), QStringLiteral("withDone")), true},
        {"project without a goal", inProject(QStringLiteral("t5"), QStringLiteral("withNone")), true},
        {"unlisted project", inProject(QStringLiteral("t6"), QStringLiteral("elsewhere")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> expected =
            c.links ? std::optional<QString>(QStringLiteral("open")) : std::nullopt;
        EXPECT_EQ(BriefGoalLink::goalToLink(c.task, QStringLiteral("open"), projects, goals), expected);
    }
}

TEST(BriefGoalLink, FocusGoalIdsAreTheFirstThreeLinkableStarredGoals)
{
    std::vector<Goal> goals;
    for (int i = 1; i <= 4; ++i) {
        Goal g = goal(QStringLiteral("f%1").arg(i), GoalStatus::Open, true);
        // Gives f4 the last place, so it is the one cut off by the limit of three.
        g.sortIndex = i;
        goals.push_back(g);
    }
    Goal doneFocus = goal(QStringLiteral("doneFocus"), GoalStatus::Done, true);
    // Sorts ahead of f1. If the limit were applied before done goals are left out, this goal would
    // take a place and f3 would be lost.
    doneFocus.sortIndex = 0;
    goals.push_back(doneFocus);
    EXPECT_EQ(BriefGoalLink::focusGoalIds(goals), (QSet<QString>{"f1", "f2", "f3"}));
}

TEST(BriefGoalLink, StoredLinkReadsNothingWithoutAGoalId)
{
    // No tables at all: any read would fail.
    DatabaseQueue empty;
    empty.read([](Database& db) {
        EXPECT_EQ(BriefGoalLink::goalToLink(db, test::task(QStringLiteral("t1")), std::nullopt), std::nullopt);
        EXPECT_EQ(BriefGoalLink::goalToLink(db, test::task(QStringLiteral("t1")), QString()), std::nullopt);
    });
    empty.write([](Database& db) {
        EXPECT_FALSE(BriefGoalLink::linkIfUnset(db, QStringLiteral("t1"), std::nullopt));
        // An empty id counts as absent and must be refused before the task is looked up, as that
        // lookup would throw here.
        EXPECT_FALSE(BriefGoalLink::linkIfUnset(db, QStringLiteral("t1"), QString()));
    });
}

TEST(BriefGoalLink, LinkIfUnsetWritesOnlyTheGoalLinkAndItsMark)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        for (const Goal& g : someGoals())
            Records::insert(db, g);
        Records::insert(db, project(QStringLiteral("withOpen"), QStringLiteral("other")));

        // One row carries both a done goal and a failed sync, so it can show that the goal is
        // replaceable and that linking clears the quarantine.
        WendrilTask quarantined = test::task(QStringLiteral("quarantined"));
        quarantined.goalId = QStringLiteral("done");
        quarantined.syncQuarantinedAt = created;
        quarantined.syncLastError = QStringLiteral("rejected");
        quarantined.updatedAt = created;
        Records::insert(db, quarantined);
        Records::insert(db, inProject(QStringLiteral("served"), QStringLiteral("withOpen")));

        // An unknown task is answered with false, not with an exception.
        EXPECT_FALSE(BriefGoalLink::linkIfUnset(db, QStringLiteral("missing"), QStringLiteral("open")));
        EXPECT_FALSE(BriefGoalLink::linkIfUnset(db, QStringLiteral("served"), QStringLiteral("open")));
        // The whole row is compared, so a refusal may not alter the sync marks or updatedAt
        // either.
        EXPECT_EQ(test::stored(db, QStringLiteral("served")), inProject(QStringLiteral("served"), QStringLiteral("withOpen")));
        EXPECT_FALSE(BriefGoalLink::linkIfUnset(db, QStringLiteral("quarantined"), QStringLiteral("dropped")));
        EXPECT_EQ(test::stored(db, QStringLiteral("quarantined")), quarantined);

        ASSERT_TRUE(BriefGoalLink::linkIfUnset(db, QStringLiteral("quarantined"), QStringLiteral("open")));
        // Starts from the old row, so whatever is not changed below must stay as it was. That
        // includes updatedAt, which the link does not move.
        WendrilTask expected = quarantined;
        expected.goalId = QStringLiteral("open");
        expected.goalIdDirty = true;
        expected.syncQuarantinedAt.reset();
        expected.syncLastError.reset();
        EXPECT_EQ(test::stored(db, QStringLiteral("quarantined")), expected);
        EXPECT_TRUE(test::history(db).empty());

        // Linked now, so a second proposal is refused.
        EXPECT_FALSE(BriefGoalLink::linkIfUnset(db, QStringLiteral("quarantined"), QStringLiteral("other")));
    });
}

}  // namespace
}  // namespace wendril
