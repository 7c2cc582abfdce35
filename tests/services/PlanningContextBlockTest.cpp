/*
 * Checks the planning text made from a context record, comparing the whole block with a list of
 * expected lines joined by line feeds. The first test fills nearly every field, the second leaves
 * them at their defaults to show which lines remain, and the third covers the sections of today's
 * plan and the goals. Order, punctuation and rounding all count, so a change of wording has to be
 * made here as well.
 */
#include "services/PlanningMetrics.h"

#include "support/Printers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Share = PlanningContext::PillarShare;
using Item = PlanningContext::TitleDone;

TEST(PlanningContextBlock, WritesTheFixedLinesInOrder)
{
    PlanningContext context;
    context.activeTasks = 12;
    context.completionAvg7Day = 1.0;
    // Creation runs ahead of completion, 1.1 against 1.0, which adds the "backlog growing" remark;
    // the tests below use equal values and get none.
    context.creationVelocity = 1.1;
    // Percentages are cut, not rounded: 39.99 is printed as 39%, and the adherence of 2/3 below as
    // 66%.
    context.pillarDistribution = {Share{"Work", 60.0, 50}, Share{"Health", 39.99, 30}};
    context.recurringUncommitted = {{"Call the bank", 4}};
    context.big3Adherence = 2.0 / 3.0;
    context.big3DaysCompleted = 2;
    context.big3DaysTotal = 3;
    context.meetingCount = 1;
    context.meetingHours = 1.5;
    context.focusHoursToday = 2;
    context.unansweredInvites = 1;
    context.largestFreeBlock = QStringLiteral("13:00\u201317:00 (4.0h)");
    context.freeHoursToday = 6.5;
    // An unfinished task of today is marked [open], while one from yesterday's Big 3 is marked
    // [incomplete].
    context.todayEvening = {Item{"Read", false}};
    context.yesterdayBig3 = {Item{"Ship", true}, Item{"Plan", false}};
    context.staleTasks = {{"Fix bike", 20, "Home"}};

    // Neighbouring literals without a comma between them form one entry, so the long "Today" text
    // is a single line of output.
    const QStringList expected{
        "Planning context:",
        "- Active tasks: 12",
        "- 7-day completion avg: 1.0/day",
        "- Pillar distribution: Work 60%, Health 39% (targets: 50/30)",
        "- Recurring uncommitted: \"Call the bank\" (4 plans)",
        "- Creation velocity: 1.1/day (vs completion 1.0 \u2014 backlog growing)",
        "- Big 3 adherence: 66% (2 of 3 days all Big 3 completed)",
        "- Today: 1 meetings (1.5h busy, overlaps counted once), 2.0h of your own blocks (no guests \u2014 task time, "
        "not meetings), 1 unanswered invite(s) not counted, largest free block: 13:00\u201317:00 (4.0h), ~6.5h "
        "available before wrap-up",
        "- Today's current plan (ALREADY SET by the user \u2014 plan around it, don't re-propose these):",
        "  Evening: Read [open]",
        "- Dated for today, not yet in the plan: none",
        "- Yesterday's Big 3: Ship [done], Plan [incomplete]",
        "- Stale tasks (2+ weeks): \"Fix bike\" (20d, Home)",
    };
    EXPECT_EQ(context.formattedContextBlock(Calendar(QTimeZone::utc())), expected.join('\n'));
}

TEST(PlanningContextBlock, AnEmptyContextHasNoOptionalLines)
{
    PlanningContext context;
    context.completionAvg7Day = 1.0;
    context.creationVelocity = 1.0;
    // The lines on pillars, recurring tasks, yesterday and stale tasks vanish when they have
    // nothing to say, as do the parts on own blocks and invites. The "Dated for today" line stays
    // and says none.
    const QStringList expected{
        "Planning context:",
        "- Active tasks: 0",
        "- 7-day completion avg: 1.0/day",
        "- Creation velocity: 1.0/day (vs completion 1.0)",
        "- Big 3 adherence: 0% (0 of 0 days all Big 3 completed)",
        "- Today: 0 meetings (0.0h busy, overlaps counted once), largest free block: unknown, ~0.0h available before "
        "wrap-up",
        "- Today's current plan: EMPTY \u2014 nothing pinned yet, safe to build from scratch",
        "- Dated for today, not yet in the plan: none",
    };
    EXPECT_EQ(context.formattedContextBlock(Calendar(QTimeZone::utc())), expected.join('\n'));
}

// Each of today's sections that holds a task has its own line, and a goals
// block follows the rest after an empty line.
TEST(PlanningContextBlock, TodaysSectionsHaveALineEachAndTheGoalsFollowAfterAnEmptyLine)
{
    PlanningContext context;
    context.completionAvg7Day = 1.0;
    context.creationVelocity = 1.0;
    // Big 3 and Other hold tasks and Evening doesn't, so the plan shows two lines and no empty
    // Evening line.
    context.todayBig3 = {Item{"Ship", true}, Item{"Plan", false}};
    context.todayOther = {Item{"Call the bank", false}};
    GoalContextItem goal;
    goal.id = QStringLiteral("g1");
    goal.title = QStringLiteral("Run a marathon");
    goal.isFocus = true;
    context.goals = {goal};
    // The expected goals text comes from the goals formatter itself, so this test fixes where the
    // block stands and not how it is worded.
    const QString goals = GoalContext::formattedBlock(context.goals, GoalContext::pemmoHeader);
    // An empty block would make the comparison below say nothing about the goals.
    ASSERT_FALSE(goals.isEmpty());
    // The empty entry before the goals becomes the blank line: joining puts a line feed on either
    // side of it.
    const QStringList expected{
        "Planning context:",
        "- Active tasks: 0",
        "- 7-day completion avg: 1.0/day",
        "- Creation velocity: 1.0/day (vs completion 1.0)",
        "- Big 3 adherence: 0% (0 of 0 days all Big 3 completed)",
        "- Today: 0 meetings (0.0h busy, overlaps counted once), largest free block: unknown, ~0.0h available before "
        "wrap-up",
        "- Today's current plan (ALREADY SET by the user \u2014 plan around it, don't re-propose these):",
        "  Big 3: Ship [done], Plan [open]",
        "  Other: Call the bank [open]",
        "- Dated for today, not yet in the plan: none",
        "",
        goals,
    };
    EXPECT_EQ(context.formattedContextBlock(Calendar(QTimeZone::utc())), expected.join('\n'));
}

}  // namespace
}  // namespace wendril
