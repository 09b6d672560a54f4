/*
 * Sorts a grid's non-fixed rows by one column and converts between display rows and real rows.
 * sortGridRows builds the new row order with a stable sort of row indexes, using the caller's
 * comparer or compareCellTexts. It then buffers every row's cells, height and hidden flag in that
 * order and writes them back from the first non-fixed row, lifting and re-applying any active
 * filter around the move. gridRowsAscending checks order with the same comparison, and the
 * display-row helpers count unhidden rows from row 0, so shown fixed rows count as well.
 */
#include "ui/GridSort.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "core/MyLog.h"
#include "ui/Control.h"
#include "ui/GridFilter.h"

namespace ui {

namespace {

// A set comparer replaces the automatic order completely; without one, the two cells' texts are
// compared.
int compareRows(const Grid& grid, int col, int a, int b, const GridRowComparer& compare) {
    if (compare) return compare(grid, col, a, b);
    return compareCellTexts(grid.cellText(col, a), grid.cellText(col, b));
}

}  // namespace

int compareCellTexts(const std::string& a, const std::string& b) {
    // Empty cells come first: ("", "5") gives -1, ("5", "") gives 1 and two empty cells give 0.
    if (a.empty() || b.empty()) return a.empty() ? (b.empty() ? 0 : -1) : 1;
    const auto va = GridFilter::valueOf(a);
    const auto vb = GridFilter::valueOf(b);
    if (va && vb) return *va < *vb ? -1 : (*va > *vb ? 1 : 0);
    // Only one side has a value: that side sorts first, so "12" comes before "abc".
    if (va || vb) return va ? -1 : 1;
    // Texts compare byte by byte after lowercasing, and a prefix sorts first: "AB" equals "ab",
    // and "ab" comes before "abc".
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool sortGridRows(Grid& grid, int col, bool ascending, const GridRowComparer& compare) {
    if (col < 0 || col >= grid.colCount()) return false;
    // Clamped so a grid with fewer rows than fixedRows gets an empty order and moves nothing.
    const int first = std::min(grid.fixedRows, grid.rowCount());
    std::vector<int> order;
    for (int r = first; r < grid.rowCount(); ++r) order.push_back(r);
    try {
        // Descending swaps the arguments instead of negating the result, so equal rows stay
        // not-less both ways and the stable sort keeps their order.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return ascending ? compareRows(grid, col, a, b, compare) < 0 : compareRows(grid, col, b, a, compare) < 0;
        });
    } catch (const std::exception& e) {
        // Nothing has moved yet, so a throwing comparer leaves the grid as it was.
        mlog::exception("Sort of " + grid.name, e);
        return false;
    }
    grid.beginUpdate();
    // Without the filter a hidden row is one hidden by hand.
    const bool filtered = grid.filterActive();
    if (filtered) grid.removeFilter();
    struct Row {
        std::vector<GridCell> cells;
        float height = -1;
        bool hidden = false;
    };
    std::vector<Row> rows;
    rows.reserve(order.size());
    // A selection in a fixed row is kept as is; a selection among the sorted rows starts at -1 and
    // gets its new index in the loop below.
    int selected = grid.selectedRow() >= first ? -1 : grid.selectedRow();
    for (int r : order) {
        Row row;
        // Rows are copied into a buffer before anything is written back, because writing in place
        // would overwrite rows not yet read. Example: with first 1 and order [3, 1, 2], new row 1
        // takes row 3's cells.
        for (int c = 0; c < grid.colCount(); ++c) row.cells.push_back(std::move(grid.cell(c, r)));
        row.height = grid.rowHeight(r);
        row.hidden = grid.isRowHidden(r);
        // The new index is first plus the row's place in the order: with first 1, a row placed
        // third becomes row 3.
        if (r == grid.selectedRow()) selected = first + static_cast<int>(rows.size());
        rows.push_back(std::move(row));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = first + static_cast<int>(i);
        for (int c = 0; c < grid.colCount(); ++c) grid.cell(c, r) = std::move(rows[i].cells[c]);
        // A height equal to the grid's default is written back as -1 rather than as that number.
        grid.setRowHeight(r, rows[i].height == grid.defaultRowHeight ? -1 : rows[i].height);
        if (rows[i].hidden)
            grid.hideRow(r);
        else
            grid.unhideRow(r);
    }
    // Re-applied after the move so that rows hidden by the filter are worked out at their new
    // places.
    if (filtered) grid.applyFilter();
    grid.selectRow(selected);
    // Cell controls follow their rows.
    for (int r = first; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.colCount(); ++c)
            if (Control* ctl = grid.cell(c, r).control) {
                const RectF cr = grid.cellRect(c, r);
                ctl->setBounds(cr.left, cr.top, cr.width(), cr.height());
            }
    grid.endUpdate();
    grid.repaint();
    return true;
}

bool gridRowsAscending(const Grid& grid, int col, const GridRowComparer& compare) {
    // Each adjacent pair of non-fixed rows is compared, and equal neighbours still count as
    // ascending. A grid with at most one non-fixed row is ascending.
    for (int r = grid.fixedRows + 1; r < grid.rowCount(); ++r)
        if (compareRows(grid, col, r - 1, r, compare) > 0) return false;
    return true;
}

int displayRow(const Grid& grid, int real) {
    if (real < 0 || real >= grid.rowCount() || grid.isRowHidden(real)) return -1;
    int n = 0;
    // With row 2 hidden among rows 0 to 4, real row 4 has display index 3.
    for (int r = 0; r < real; ++r)
        if (!grid.isRowHidden(r)) ++n;
    return n;
}

int realRow(const Grid& grid, int display) {
    if (display < 0) return -1;
    for (int r = 0; r < grid.rowCount(); ++r)
        if (!grid.isRowHidden(r) && display-- == 0) return r;
    return -1;
}

int topDisplayRow(const Grid& grid) {
    // The search starts at topRow, but never above the fixed rows. When no row from there on is
    // shown, it falls back to fixedRows.
    for (int r = std::max(grid.topRow, grid.fixedRows); r < grid.rowCount(); ++r)
        if (!grid.isRowHidden(r)) return displayRow(grid, r);
    return grid.fixedRows;
}

}  // namespace ui
