#pragma once

#include <QHashFunctions>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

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

// The open rows a section shows in `capacity` cells: its first ones, with
// the task `kept` (the one the panel shows) in the last cell when it is
// among the rows beyond them, so that it stays in sight and within the keys'
// reach; the overflow label still counts the rows beyond.
template <typename Task>
std::vector<Task> shownRows(const std::vector<Task>& open, size_t capacity, const std::optional<QString>& kept)
{
    std::vector<Task> shown(open.begin(), open.begin() + std::ptrdiff_t(std::min(capacity, open.size())));
    if (!kept || capacity == 0 || open.size() <= capacity)
        return shown;
    for (size_t i = capacity; i < open.size(); ++i)
        if (open[i].id == *kept) {
            shown.back() = open[i];
            break;
        }
    return shown;
}

}  // namespace wendril::PlanGridLayout
