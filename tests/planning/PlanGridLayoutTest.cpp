/*
 * Pins how grid positions map to the open rows of the sections, once for the normal grid and once
 * for the evening grid. Single cells are checked against a table, then the whole grid is checked
 * against the section capacities, and finally the capacities and the overflow text are checked
 * against fixed numbers. The grid test compares cells() with both cell() and capacity(), so
 * changing one of them without the others makes it fail.
 */
#include "planning/PlanGridLayout.h"
#include "support/Printers.h"

#include <QSet>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using PlanGridLayout::Cell;

TEST(PlanGridLayout, CellsByMode)
{
    // In the normal grid columns 1 and 2 both show section 1, so column 2, row 2 is position 3 + 2
    // = 5. In the evening the three columns run through section 2, so column 1, row 1 is position
    // 3 + 1 = 4.
    struct Case {
        int column;
        int row;
        bool evening;
        Cell cell;
    } cases[] = {
        {0, 0, false, {0, 0}},
        {0, 2, false, {0, 2}},
        {1, 0, false, {1, 0}},
        {1, 2, false, {1, 2}},
        {2, 0, false, {1, 3}},
        {2, 2, false, {1, 5}},
        {0, 0, true, {2, 0}},
        {0, 2, true, {2, 2}},
        {1, 1, true, {2, 4}},
        {2, 2, true, {2, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanGridLayout::cell(c.column, c.row, c.evening), c.cell)
            << "column " << c.column << " row " << c.row << (c.evening ? " evening" : "");
}

// Every cell of the grid shows a different open row, and together the cells
// show each section's first rows up to its capacity.
TEST(PlanGridLayout, CellsCoverEachSectionUpToItsCapacity)
{
    for (const bool evening : {false, true}) {
        const auto grid = PlanGridLayout::cells(evening);
        QSet<Cell> seen;
        for (int column = 0; column < PlanGridLayout::columns; ++column) {
            for (int row = 0; row < PlanGridLayout::rows; ++row) {
                EXPECT_EQ(grid[column][row], PlanGridLayout::cell(column, row, evening));
                seen.insert(grid[column][row]);
            }
        }
        // A set drops duplicates, so a row shown in two cells would leave seen smaller than the
        // nine expected: 3 + 6 + 0 normally, 0 + 0 + 9 in the evening.
        QSet<Cell> expected;
        for (int type = 0; type <= 2; ++type) {
            for (int position = 0; position < PlanGridLayout::capacity(type, evening); ++position)
                expected.insert(Cell{type, position});
        }
        EXPECT_EQ(seen, expected) << (evening ? "evening" : "normal");
    }
}

TEST(PlanGridLayout, CapacityAndOverflowLabel)
{
    // An unknown type such as 7 has capacity 0.
    struct Case {
        int type;
        bool evening;
        int capacity;
    } capacities[] = {
        {0, false, 3}, {1, false, 6}, {2, false, 0}, {0, true, 0}, {1, true, 0}, {2, true, 9}, {7, false, 0},
    };
    for (const Case& c : capacities)
        EXPECT_EQ(PlanGridLayout::capacity(c.type, c.evening), c.capacity) << "type " << c.type << c.evening;

    const std::optional<QString> none;
    // The label counts the rows beyond the capacity: 8 rows of type 1 against 6 cells give "+2
    // more". An exact fit gives no label.
    struct Label {
        int count;
        int type;
        bool evening;
        std::optional<QString> label;
    } labels[] = {
        {3, 0, false, none},
        {4, 0, false, QStringLiteral("+1 more")},
        {0, 0, false, none},
        {8, 1, false, QStringLiteral("+2 more")},
        {6, 1, false, none},
        {2, 0, true, QStringLiteral("+2 more")},  // the Big 3 has no cells in the evening
        {9, 2, true, none},
        {12, 2, true, QStringLiteral("+3 more")},
        {1, 2, false, QStringLiteral("+1 more")},
    };
    for (const Label& c : labels)
        EXPECT_EQ(PlanGridLayout::overflowLabel(c.count, c.type, c.evening), c.label)
            << c.count << " rows of type " << c.type << (c.evening ? " in the evening" : "");
}

}  // namespace
}  // namespace wendril
