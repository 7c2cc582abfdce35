#include "goals/HalfYearReview.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using HalfYearReview::GoalUpdate;

GoalUpdate update(const QString& goalId, std::optional<bool> focus, std::optional<GoalStatus> status = {})
{
    GoalChange change;
    change.isFocus = focus;
    change.status = status;
    return GoalUpdate{goalId, change};
}

TEST(HalfYearReview, WriteOrderPutsNewStarsLastAndKeepsEachGroupsOrder)
{
    const GoalUpdate starA = update("a", true);
    const GoalUpdate closeB = update("b", std::nullopt, GoalStatus::Done);
    const GoalUpdate starC = update("c", true);
    const GoalUpdate keepD = update("d", false);
    EXPECT_EQ(HalfYearReview::writeOrder({starA, closeB, starC, keepD}),
        (std::vector<GoalUpdate>{closeB, keepD, starA, starC}));
    EXPECT_EQ(HalfYearReview::writeOrder({}), std::vector<GoalUpdate>{});
}

}  // namespace
}  // namespace wendril
