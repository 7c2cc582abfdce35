/*
 * Works out where a dragged row lands and which order number it gets. The index tests take the
 * drop index with the dragged row still in place, whereas `sortIndex` expects the other rows only,
 * so an index within the same section goes through `adjustedInsertionIndex` first.
 */
#include "planning/PinnedSlotMath.h"

#include "planning/DayPlanBuckets.h"

namespace wendril::PinnedSlotMath {

bool isSameLocation(int insertionIndex, std::optional<int> currentIndex)
{
    return currentIndex && (insertionIndex == *currentIndex || insertionIndex == *currentIndex + 1);
}

int adjustedInsertionIndex(int insertionIndex, std::optional<int> currentIndex)
{
    // A row dragged from index 1 to index 4 lands at 3, because its removal moves the later rows
    // up by one.
    return currentIndex && *currentIndex < insertionIndex ? insertionIndex - 1 : insertionIndex;
}

bool isBig3Overflow(qint64 targetPinnedType, int targetSectionCount, std::optional<qint64> draggedPinnedType)
{
    constexpr qint64 big3 = qint64(DayPageSection::big3);
    return targetPinnedType == big3 && targetSectionCount >= DayPlanBuckets::big3Capacity
        && draggedPinnedType != big3;
}

Outcome sortIndex(int insertionIndex, const std::vector<std::optional<double>>& existing)
{
    const int count = static_cast<int>(existing.size());
    if (count == 0)
        return Outcome::value(0);
    if (insertionIndex <= 0)
        return Outcome::value(existing.front() ? *existing.front() - 1 : -1);
    if (insertionIndex >= count)
        return Outcome::value(existing.back() ? *existing.back() + 1 : 1);

    const double above = existing[insertionIndex - 1].value_or(insertionIndex - 1);
    const double below = existing[insertionIndex].value_or(insertionIndex);
    const double middle = (above + below) * 0.5;
    // The midpoint rounds onto a neighbour when the two numbers are equal or adjacent doubles, and
    // then it cannot separate the rows.
    if (middle != above && middle != below)
        return Outcome::value(middle);
    // No number left between the neighbours: after renumbering to 0, 2, 4, ...
    // the odd number 2i - 1 lies between rows i - 1 and i.
    return Outcome::renormalize(2.0 * insertionIndex - 1);
}

}  // namespace wendril::PinnedSlotMath
