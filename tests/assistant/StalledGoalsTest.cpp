#include "assistant/StalledGoals.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace wendril;

namespace {

GoalStall stall(const QString& id, const QString& title, int days, const QString& day)
{
    return GoalStall{id, title, days, day};
}

}  // namespace

TEST(StalledGoals, NoStallsGiveNoBlock)
{
    EXPECT_TRUE(StalledGoals::promptBlock({}, true).isEmpty());
    EXPECT_TRUE(StalledGoals::promptBlock({}, false).isEmpty());
}

TEST(StalledGoals, BlockAsksEachGoalOnceWordForWord)
{
    const std::vector<GoalStall> stalls{stall("G1", "Run a marathon", 9, "2026-12-07"),
        stall("G2", "Ship the book", 12, "2026-12-04")};
    const QString block = StalledGoals::promptBlock(stalls, false);
    const QStringList lines = block.split(QLatin1Char('\n'));

    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), "<stalled_goals>");
    EXPECT_EQ(lines.last(), "</stalled_goals>");
    EXPECT_FALSE(block.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(lines[1],
        "Nothing linked to these focus goals was finished for 7 or more days. Ask about each goal once in this "
        "ritual, after STEP 7 (the plan is applied) and before STEP 8. One goal per message, and ask exactly this "
        "question, word for word (it counts as one question):");
    EXPECT_EQ(lines[2],
        "- goal_id G1: \"Nothing moved on Run a marathon for 9 days. What's in the way, and what's one step this "
        "week?\"");
    EXPECT_EQ(lines[9], "On the fast path (\"just plan it\") this question is skipped: never ask it there.");

    EXPECT_TRUE(StalledGoals::promptBlock(stalls, true)
                    .split(QLatin1Char('\n'))[1]
                    .contains("Ask about each goal once in this ritual, in the weekly review, right after STEP W4. "));
}

TEST(StalledGoals, KeyChangesWhenTheGoalMovesAgain)
{
    EXPECT_EQ(stall("G1", "x", 8, "2026-12-01").key(), "G1@2026-12-01");
    EXPECT_NE(stall("G1", "x", 8, "2026-12-01").key(), stall("G1", "x", 8, "2026-12-09").key());
}
