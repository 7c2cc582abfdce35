#pragma once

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

// The order number for a row put at `insertionIndex` among the section's
// other rows, whose order numbers (each optional) are `existing` in row
// order. A row without a number counts as its position.
Outcome sortIndex(int insertionIndex, const std::vector<std::optional<double>>& existing);

}  // namespace PinnedSlotMath

}  // namespace wendril
