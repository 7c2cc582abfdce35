/*
 * Checks which single prompt follows from the four flags of a day, and how the prompts are worded.
 * A parameterised test runs resolve over a table of flag combinations whose expected values give
 * the order of precedence: goal review, weekly review, finished, closed, then nothing. Two plain
 * tests pin the texts and compare the overload that takes a context with the one that takes the
 * bare flag.
 */
#include "brief/DayStateSentence.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using DayStateSentence::Action;
using DayStateSentence::Prompt;

// Stands in for the chip context: the sentence reads only this field.
struct Context {
    bool isWeeklyReviewPending = false;
    int carryCount = 4;
};

struct Row {
    std::string name;
    bool weeklyReviewPending;
    bool dayFinished;
    bool dayClosed;
    bool goalReviewOpen;
    // Empty when no rule holds and there is nothing to say.
    std::optional<Prompt> expected;
};

class Resolve : public testing::TestWithParam<Row> {};

TEST_P(Resolve, TakesTheFirstRuleThatHolds)
{
    const Row& row = GetParam();
    EXPECT_EQ(DayStateSentence::resolve(
                  Context{row.weeklyReviewPending, 0}, row.dayFinished, row.dayClosed, row.goalReviewOpen),
        row.expected);
}

// The text is spelled out instead of taken from goalReviewLabel, so a changed label fails the
// table as well.
const Prompt goalReview = Prompt::link(QStringLiteral("Goal review is open \u203A"), Action::StartGoalReview);
const Prompt weeklyReview = Prompt::link(QStringLiteral("Weekly review is due \u203A"), Action::WeeklyReview);

// The flags stand in the order weekly review, finished, closed, goal review. With {true, true,
// true, false} three rules hold, and weekly review wins because it is tried before the other two.
INSTANTIATE_TEST_SUITE_P(DayStateSentence, Resolve,
    testing::Values(Row{"NothingToSay", false, false, false, false, std::nullopt},
        Row{"GoalReviewAlone", false, false, false, true, goalReview},
        Row{"GoalReviewHidesWeeklyReview", true, false, false, true, goalReview},
        Row{"GoalReviewHidesEverything", true, true, true, true, goalReview},
        Row{"WeeklyReviewAlone", true, false, false, false, weeklyReview},
        Row{"WeeklyReviewHidesFinishedAndClosed", true, true, true, false, weeklyReview},
        Row{"FinishedAndClosedShowsFinish", false, true, true, false, Prompt::finish()},
        Row{"FinishedOnly", false, true, false, false, Prompt::finish()},
        Row{"ClosedNotFinished", false, false, true, false,
            Prompt::note(QStringLiteral("Day closed. See you tomorrow."))}),
    test::RowName());

TEST(DayStateSentence, TextsAreExact)
{
    EXPECT_EQ(DayStateSentence::goalReviewLabel, QStringLiteral("Goal review is open \u203A"));
    EXPECT_EQ(DayStateSentence::weeklyReviewLabel, QStringLiteral("Weekly review is due \u203A"));
    EXPECT_EQ(DayStateSentence::finishLine, QStringLiteral("That's the day"));
    EXPECT_EQ(DayStateSentence::dayClosedLine, QStringLiteral("Day closed. See you tomorrow."));
    EXPECT_TRUE(DayStateSentence::weeklyReviewLabel.endsWith(QStringLiteral(" \u203A")));
}

TEST(DayStateSentence, TheContextFormAndTheFlagFormAgree)
{
    // With only the closed flag set, pending decides between the weekly review link and the
    // closing note. A context form that ignored its field would differ in one of the two rounds.
    for (bool pending : {false, true})
        EXPECT_EQ(DayStateSentence::resolve(Context{pending, 9}, false, true, false),
            DayStateSentence::resolve(pending, false, true, false));
}

}  // namespace
}  // namespace wendril
