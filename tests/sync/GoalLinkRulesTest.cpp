/*
 * Table-driven checks of the rules that decide whether a task or project push carries its goal
 * link, and whether a finished push settles that link. Each rule has a row struct, a parameterized
 * fixture and one test body that feeds a row to GoalLinkRules and compares the result. The rows
 * share one set of unsynced goal ids, holding g-new, so g1 stands for a goal the backend already
 * has. Settle rows pair the record as it was sent with the record as it is now, to cover edits
 * made while a push was under way.
 */
#include "sync/GoalLinkRules.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wendril {

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of GoalLinkPush. Without it a failed comparison would not print as omit, send(null) or send(g1).
void PrintTo(const GoalLinkPush& push, std::ostream* out)
{
    // Checked first because an omitted push and a push of null must read differently: one leaves
    // the field out, the other clears the link.
    if (!push.sends)
        *out << "omit";
    else if (push.goalId)
        *out << "send(" << push.goalId->toStdString() << ")";
    else
        *out << "send(null)";
}

}  // namespace wendril

using namespace wendril;

namespace {

const QSet<QString> unsynced{QStringLiteral("g-new")};
const GoalLinkPush omit = GoalLinkPush::omit();
const GoalLinkPush sendNull = GoalLinkPush::send(std::nullopt);

GoalLinkPush send(const char* id)
{
    return GoalLinkPush::send(QString::fromLatin1(id));
}

// id("") yields an optional that holds an empty string, which is not equal to std::nullopt.
// Several rows depend on that difference.
std::optional<QString> id(const char* text)
{
    return QString::fromLatin1(text);
}

// --- A task push's link -----------------------------------------------------

struct TaskLinkCase {
    std::string name;
    std::optional<QString> goalId;
    bool goalIdDirty;
    bool isCreate;
    GoalModelSupport support;
    GoalLinkPush push;
};

class TaskGoalLinkPush : public testing::TestWithParam<TaskLinkCase> {};

// The unsynced set is the same for each row; only the goal, the dirty flag, create or update, and
// the support level vary.
TEST_P(TaskGoalLinkPush, SendsALinkOnlyWhenTheBackendCanHoldIt)
{
    const TaskLinkCase& row = GetParam();
    EXPECT_EQ(GoalLinkRules::goalLinkPush(row.goalId, row.goalIdDirty, row.isCreate, unsynced, row.support), row.push);
}

constexpr auto present = GoalModelSupport::Present;

// On an update a dirty missing or empty goal is sent as null, to remove the link, while a create
// with no goal omits it even when dirty. A create sends g1 although the flag is clean, but a clean
// update does not. A link to g-new is held back in both cases.
INSTANTIATE_TEST_SUITE_P(GoalLinkRules, TaskGoalLinkPush,
    testing::Values(
        TaskLinkCase{"support_unknown", id("g1"), true, false, GoalModelSupport::Unknown, omit},
        TaskLinkCase{"support_absent_create", id("g1"), false, true, GoalModelSupport::Absent, omit},
        TaskLinkCase{"clean_update", id("g1"), false, false, present, omit},
        TaskLinkCase{"create_without_goal", std::nullopt, false, true, present, omit},
        TaskLinkCase{"create_with_empty_goal", id(""), true, true, present, omit},
        TaskLinkCase{"update_removed_goal", std::nullopt, true, false, present, sendNull},
        TaskLinkCase{"update_emptied_goal", id(""), true, false, present, sendNull},
        TaskLinkCase{"dirty_link_to_unsynced_goal", id("g-new"), true, false, present, omit},
        TaskLinkCase{"create_with_unsynced_goal", id("g-new"), false, true, present, omit},
        TaskLinkCase{"dirty_link", id("g1"), true, false, present, send("g1")},
        TaskLinkCase{"create_with_goal", id("g1"), false, true, present, send("g1")}),
    test::RowName());

// --- Whether a task push settled its link -----------------------------------

WendrilTask linked(const std::optional<QString>& goalId)
{
    // Both sides of a settle row are built here with the same task id and a dirty link, so they
    // differ in goalId alone.
    WendrilTask task = test::task(QStringLiteral("t1"));
    task.goalId = goalId;
    task.goalIdDirty = true;
    return task;
}

struct TaskSettleCase {
    std::string name;
    GoalLinkPush sent;
    bool isCreate;
    // The goal on the task when it was pushed. It can be set while the push itself is omit, as
    // when the goal was held back.
    std::optional<QString> sentGoal;
    std::optional<QString> currentGoal;
    bool settles;
};

class TaskGoalLinkSettle : public testing::TestWithParam<TaskSettleCase> {};

TEST_P(TaskGoalLinkSettle, SettlesOnlyWhatWentOutAndDidNotChange)
{
    const TaskSettleCase& row = GetParam();
    EXPECT_EQ(GoalLinkRules::pushSettlesGoalLink(row.sent, row.isCreate, linked(row.sentGoal), linked(row.currentGoal)),
        row.settles);
}

// An omitted link settles a create if the goal was missing or empty, since there was nothing to
// send, but not if it was g-new, which still has to go out. An omitted link on an update settles
// nothing. The comparison is exact here: nullopt that became "" counts as a change.
INSTANTIATE_TEST_SUITE_P(GoalLinkRules, TaskGoalLinkSettle,
    testing::Values(
        TaskSettleCase{"sent_link_unchanged", send("g1"), false, id("g1"), id("g1"), true},
        TaskSettleCase{"sent_null_unchanged", sendNull, false, std::nullopt, std::nullopt, true},
        TaskSettleCase{"relinked_meanwhile", send("g1"), false, id("g1"), id("g2"), false},
        TaskSettleCase{"unlinked_meanwhile", send("g1"), false, id("g1"), std::nullopt, false},
        TaskSettleCase{"absent_became_empty", sendNull, false, std::nullopt, id(""), false},
        TaskSettleCase{"create_without_goal", omit, true, std::nullopt, std::nullopt, true},
        TaskSettleCase{"create_with_empty_goal", omit, true, id(""), id(""), true},
        TaskSettleCase{"create_whose_goal_was_held", omit, true, id("g-new"), id("g-new"), false},
        TaskSettleCase{"update_omitted", omit, false, id("g1"), id("g1"), false},
        TaskSettleCase{"update_omitted_without_goal", omit, false, std::nullopt, std::nullopt, false}),
    test::RowName());

// --- A project's link -------------------------------------------------------

Project projectLinked(const std::optional<QString>& goalId, bool dirty)
{
    Project project = test::project(QStringLiteral("p1"), goalId);
    project.goalIdDirty = dirty;
    return project;
}

struct ProjectLinkCase {
    std::string name;
    Project project;
    GoalModelSupport support;
    GoalLinkPush push;
};

class ProjectGoalLinkPush : public testing::TestWithParam<ProjectLinkCase> {};

TEST_P(ProjectGoalLinkPush, SendsADirtyLinkToASyncedGoal)
{
    const ProjectLinkCase& row = GetParam();
    EXPECT_EQ(GoalLinkRules::projectGoalLinkPush(row.project, unsynced, row.support), row.push);
}

// Unlike tasks, projects have no create case, so the dirty flag gates each row: a clean link to g1
// is omitted even with support present.
INSTANTIATE_TEST_SUITE_P(GoalLinkRules, ProjectGoalLinkPush,
    testing::Values(ProjectLinkCase{"clean_link", projectLinked(id("g1"), false), present, omit},
        ProjectLinkCase{"support_absent", projectLinked(id("g1"), true), GoalModelSupport::Absent, omit},
        ProjectLinkCase{"support_unknown", projectLinked(id("g1"), true), GoalModelSupport::Unknown, omit},
        ProjectLinkCase{"unsynced_goal", projectLinked(id("g-new"), true), present, omit},
        ProjectLinkCase{"dirty_link", projectLinked(id("g1"), true), present, send("g1")},
        ProjectLinkCase{"dirty_without_goal", projectLinked(std::nullopt, true), present, sendNull},
        ProjectLinkCase{"dirty_empty_goal", projectLinked(id(""), true), present, sendNull}),
    test::RowName());

struct ProjectSettleCase {
    std::string name;
    Project sent;
    Project current;
    bool settles;
};

class ProjectGoalLinkSettle : public testing::TestWithParam<ProjectSettleCase> {};

TEST_P(ProjectGoalLinkSettle, SettlesWhenTheDirtyLinkIsStillWhatWasSent)
{
    EXPECT_EQ(GoalLinkRules::projectPushSettlesGoalLink(GetParam().sent, GetParam().current), GetParam().settles);
}

// Missing and empty goals count as the same link here, in either direction, where the task rule
// tells them apart. A current project whose flag is already clean gives false even though g1
// matches, as no dirty link is left to settle.
INSTANTIATE_TEST_SUITE_P(GoalLinkRules, ProjectGoalLinkSettle,
    testing::Values(
        ProjectSettleCase{"unchanged", projectLinked(id("g1"), true), projectLinked(id("g1"), true), true},
        ProjectSettleCase{"sent_empty_stored_absent", projectLinked(id(""), true), projectLinked(std::nullopt, true),
            true},
        ProjectSettleCase{"sent_absent_stored_empty", projectLinked(std::nullopt, true), projectLinked(id(""), true),
            true},
        ProjectSettleCase{"relinked_meanwhile", projectLinked(id("g1"), true), projectLinked(id("g2"), true), false},
        ProjectSettleCase{"already_clean", projectLinked(id("g1"), true), projectLinked(id("g1"), false), false}),
    test::RowName());

}  // namespace
