#pragma once
// Sorting a grid's rows by a column, and display rows (rows shown) against real rows (all).

#include <functional>
#include <string>

namespace ui {

class Grid;

// Compares two rows for a sort by `col`: below 0, 0 or above 0.
using GridRowComparer = std::function<int(const Grid& grid, int col, int rowA, int rowB)>;

// The automatic order of two cell texts: empty cells first, then durations "h:mm:ss" and numbers by value, before
// texts; texts without regard to case.
int compareCellTexts(const std::string& a, const std::string& b);

// Stable sort of the non-fixed rows by `col` (the automatic order without a comparer). Cells,
// row heights, hidden rows and the selection move with their rows; an active filter is applied
// again. False when the column does not exist or the comparer threw.
bool sortGridRows(Grid& grid, int col, bool ascending, const GridRowComparer& compare = {});

// True when the non-fixed rows already stand in ascending order by `col`.
bool gridRowsAscending(const Grid& grid, int col, const GridRowComparer& compare = {});

// Display rows count only the rows shown (header included); real rows are the indexes of all
// rows. -1 when the real row is not shown, or no shown row has that display index.
int displayRow(const Grid& grid, int realRow);
int realRow(const Grid& grid, int displayRow);
// Display index of the first row shown at or below the grid's top row.
int topDisplayRow(const Grid& grid);

}  // namespace ui
