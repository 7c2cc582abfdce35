#include "planning/PinnedSlotMath.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wendril {
namespace {

const std::optional<int> outside;  // the dragged row comes from another section

TEST(PinnedSlotMath, DropArithmeticTable)
{
    struct Case {
        int index;
        std::optional<int> current;
        bool sameLocation;
        int adjusted;
    } cases[] = {
        {2, 2, true, 2},     // just before itself
        {3, 2, true, 2},     // just after itself
        {1, 2, false, 1},    // above: the rows above do not move
        {4, 2, false, 3},    // below: taking the row out shifts the drop up
        {0, 0, true, 0},
        {5, 0, false, 4},
        {0, outside, false, 0},
        {3, outside, false, 3},
    };
    for (const Case& c : cases) {
        const std::string name = "drop " + std::to_string(c.index) + " from "
            + (c.current ? std::to_string(*c.current) : std::string("elsewhere"));
        EXPECT_EQ(PinnedSlotMath::isSameLocation(c.index, c.current), c.sameLocation) << name;
        EXPECT_EQ(PinnedSlotMath::adjustedInsertionIndex(c.index, c.current), c.adjusted) << name;
    }
}

TEST(PinnedSlotMath, Big3OverflowsOnlyForATaskFromOutsideAFullBig3)
{
    const std::optional<qint64> unplaced;
    struct Case {
        qint64 target;
        int count;
        std::optional<qint64> dragged;
        bool overflows;
    } cases[] = {
        {0, 3, unplaced, true},
        {0, 4, 1, true},
        {0, 3, 2, true},
        {0, 2, unplaced, false},  // room for a third
        {0, 3, 0, false},         // reordering inside the Big 3
        {0, 5, 0, false},
        {1, 9, unplaced, false},  // only the Big 3 has a limit
        {2, 9, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PinnedSlotMath::isBig3Overflow(c.target, c.count, c.dragged), c.overflows)
            << "target " << c.target << ", " << c.count << " rows";
}

TEST(PinnedSlotMath, SortIndexOfAReorderFallsBetweenTheNewNeighbours)
{
    // Moving the row at 0 to just before the row at 3 of [1, 2, 3, 4]: the
    // other rows are [2, 3, 4] and the new place lies between 3 and 4.
    const int adjusted = PinnedSlotMath::adjustedInsertionIndex(3, 0);
    EXPECT_EQ(PinnedSlotMath::sortIndex(adjusted, {2.0, 3.0, 4.0}), PinnedSlotMath::Outcome::value(3.5));
    EXPECT_EQ(PinnedSlotMath::sortIndex(0, {5.0}), PinnedSlotMath::Outcome::value(4.0));
    EXPECT_EQ(PinnedSlotMath::sortIndex(1, {1.0, 1.0}), PinnedSlotMath::Outcome::renormalize(1.0));
    EXPECT_NE(PinnedSlotMath::Outcome::value(1.0), PinnedSlotMath::Outcome::renormalize(1.0));
}

}  // namespace
}  // namespace wendril
