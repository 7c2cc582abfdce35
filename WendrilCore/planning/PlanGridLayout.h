#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

// The 3 by 3 grid of plan mode. In the normal mode the first column holds
// the Big 3 and the other two the six places of Other; in evening mode all
// nine cells hold the Evening. A section's open rows beyond its cells are
// summed up in an overflow label.
namespace wendril::PlanGridLayout {

inline constexpr int columns = 3;
inline constexpr int rows = 3;

// One cell: its section (0 Big 3, 1 Other, 2 Evening) and which of that
// section's open rows it shows.
struct Cell {
    int pinnedType = 0;
    int position = 0;

    friend bool operator==(const Cell&, const Cell&) = default;
};

inline size_t qHash(const Cell& cell, size_t seed = 0)
{
    return qHashMulti(seed, cell.pinnedType, cell.position);
}

// The cell at a grid coordinate; `column` and `row` lie in 0..2.
Cell cell(int column, int row, bool eveningMode);
// The cells column by column, each column top to bottom.
std::array<std::array<Cell, rows>, columns> cells(bool eveningMode);

// The number of cells the section has in that mode; 0 for a section the
// mode does not show and for an unknown pinned type.
int capacity(int pinnedType, bool eveningMode);

// "+n more" for the open rows beyond the section's cells; absent when they
// all fit.
std::optional<QString> overflowLabel(int count, int pinnedType, bool eveningMode);

}  // namespace wendril::PlanGridLayout
