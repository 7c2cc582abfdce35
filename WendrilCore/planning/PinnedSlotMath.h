#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace wendril {

// The arithmetic of putting a task at a position inside a day-plan section.
// Order numbers are floating-point so that a new row can usually take the
// midpoint of its neighbours and leave every other row untouched.
namespace PinnedSlotMath {

// The order number for the new row, either to use as it is or to use after
// the section's rows have been renumbered 0, 2, 4, ... (the only way to make
// room once two neighbours have no number left between them).
struct Outcome {
    enum class Kind { Value, Renormalize };

    Kind kind = Kind::Value;
    double number = 0;

    static Outcome value(double number) { return {Kind::Value, number}; }
    static Outcome renormalize(double number) { return {Kind::Renormalize, number}; }

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Whether dropping at `insertionIndex` leaves the section as it is: the
// dragged row sits at `currentIndex` of this same section (absent when it
// comes from elsewhere), and a drop just before or just after itself keeps
// the order.
bool isSameLocation(int insertionIndex, std::optional<int> currentIndex);

// The drop index among the section's rows once the dragged row is taken out:
// one less when the row came from a smaller index of the same section.
int adjustedInsertionIndex(int insertionIndex, std::optional<int> currentIndex);

// Whether a drop into a section overflows the Big 3: the target is the Big 3
// (pinned type 0), it already holds three or more rows, and the dragged task
// is not one of them (its pinned type is absent or another one).
bool isBig3Overflow(qint64 targetPinnedType, int targetSectionCount, std::optional<qint64> draggedPinnedType);

// The order number for a row put at `insertionIndex` among the section's
// other rows, whose order numbers (each optional) are `existing` in row
// order. A row without a number counts as its position.
Outcome sortIndex(int insertionIndex, const std::vector<std::optional<double>>& existing);

}  // namespace PinnedSlotMath

}  // namespace wendril
