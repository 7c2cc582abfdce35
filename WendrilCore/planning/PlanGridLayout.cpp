/*
 * Maps grid coordinates to places in a section's list of open rows, filling each column downwards
 * before the next. `cell` and `capacity` split the grid the same way and must change together, or
 * overflow labels would disagree with the cells shown.
 */
#include "planning/PlanGridLayout.h"

#include "planning/DayPlanBuckets.h"

namespace wendril::PlanGridLayout {

namespace {

constexpr int big3 = int(DayPageSection::big3);
constexpr int other = int(DayPageSection::other);
constexpr int evening = int(DayPageSection::evening);

}  // namespace

Cell cell(int column, int row, bool eveningMode)
{
    if (eveningMode)
        return {evening, column * rows + row};
    if (column == 0)
        return {big3, row};
    // Other starts at the second column, hence the minus one: column 2, row 1 shows position 4.
    return {other, (column - 1) * rows + row};
}

std::array<std::array<Cell, rows>, columns> cells(bool eveningMode)
{
    std::array<std::array<Cell, rows>, columns> grid;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row)
            grid[column][row] = cell(column, row, eveningMode);
    }
    return grid;
}

int capacity(int pinnedType, bool eveningMode)
{
    if (eveningMode)
        return pinnedType == evening ? columns * rows : 0;
    if (pinnedType == big3)
        return rows;
    if (pinnedType == other)
        return (columns - 1) * rows;
    return 0;
}

std::optional<QString> overflowLabel(int count, int pinnedType, bool eveningMode)
{
    // A section hidden in this mode has capacity 0, so its whole count is reported as over.
    const int over = count - capacity(pinnedType, eveningMode);
    if (over < 1)
        return std::nullopt;
    return QStringLiteral("+") + QString::number(over) + QStringLiteral(" more");
}

}  // namespace wendril::PlanGridLayout
