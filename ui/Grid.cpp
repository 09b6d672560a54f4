/*
 * Implements Grid, a focusable control that stores its cells row-major in one vector, with
 * parallel per-row vectors for heights, hidden flags and filter flags, each kept at rows_ entries.
 * Layout is computed on demand: fixed rows stack at the top, rows from fixedRows up to topRow are
 * scrolled away, and hidden or filtered rows take no space. A merged cell's spans live on its
 * top-left anchor, and mergeAnchor maps any covered cell back to it, so cellRect, cellAt and paint
 * all work on anchors. A std::exception thrown by a user handler is logged and not propagated.
 */
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <typeinfo>

#include "core/MyLog.h"
#include "ui/Control.h"
#include "ui/GridSpan.h"
#include "ui/GridFilter.h"
#include "ui/GridSort.h"

namespace ui {

namespace {

// An exact condition is compared whole, character by character, with no operators, wildcards or
// quotes; otherwise the condition goes through GridFilter::matches. For example, exact "a*"
// matches only the text a*, while non-exact "a*" matches any text starting with a.
bool conditionHolds(std::string_view text, const FilterCondition& f) {
    if (!f.exact) return GridFilter::matches(text, f.condition, f.caseSensitive);
    if (text.size() != f.condition.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char a = text[i], b = f.condition[i];
        if (f.caseSensitive ? a != b
                            : std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b)))
            return false;
    }
    return true;
}

}  // namespace

Grid::Grid(std::string controlName) : Control(std::move(controlName), Kind::Grid) {
    canFocus = true;
    // Opaque dark grey solid fill; cellLayout starts every cell from this fill.
    background = Fill{BrushKind::Solid, 0xFF272727, 0xFF272727, false};
}

void Grid::setColCount(int n) {
    n = std::max(0, n);
    if (n == cols_) return;
    // Changing the column count changes the row stride, so the vector is rebuilt rather than
    // resized. Each row's first min(n, cols_) cells move to r * n + c, and cells in dropped
    // columns are discarded. For example, shrinking 2 rows of 3 columns to 2 columns moves cell
    // (0, 1) from slot 3 to slot 2.
    std::vector<GridCell> cells(static_cast<std::size_t>(n) * rows_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < std::min(n, cols_); ++c)
            cells[static_cast<std::size_t>(r) * n + c] = std::move(cells_[index(c, r)]);
    cells_ = std::move(cells);
    cols_ = n;
    // New columns get -1, which columnWidth reads as defaultColumnWidth.
    colWidths_.resize(n, -1);
    repaint();
}

void Grid::setRowCount(int n) {
    n = std::max(0, n);
    if (n == rows_) return;
    rows_ = n;
    // Rows are the outer order, so resizing adds or drops whole rows at the end. The three per-row
    // vectors follow, so every row index stays valid in all of them.
    cells_.resize(static_cast<std::size_t>(n) * cols_);
    rowHeights_.resize(n, -1);
    hidden_.resize(n, 0);
    filtered_.resize(n, 0);
    if (selectedRow_ >= n) selectedRow_ = -1;
    repaint();
}

// Throws std::out_of_range naming the grid and the coordinates. cellIf is the non-throwing form,
// and cellText builds on it, giving an empty string outside the grid.
GridCell& Grid::cell(int col, int row) {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        throw std::out_of_range("Grid " + name + ": no cell " + std::to_string(col) + "," + std::to_string(row));
    return cells_[index(col, row)];
}

const GridCell* Grid::cellIf(int col, int row) const {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return nullptr;
    return &cells_[index(col, row)];
}

std::string Grid::cellText(int col, int row) const {
    const GridCell* c = cellIf(col, row);
    return c ? c->text : std::string();
}

void Grid::setCellText(int col, int row, std::string text) {
    cell(col, row).text = std::move(text);
    repaint();
}

void Grid::setCellBitmap(int col, int row, BitmapPtr bitmap) {
    cell(col, row).bitmap = std::move(bitmap);
    repaint();
}

// Parents the control to the grid and sizes it to the cell's current rectangle. That rectangle is
// empty when the row is hidden, filtered or scrolled away. A null control only clears the slot.
void Grid::setCellControl(int col, int row, Control* control) {
    GridCell& c = cell(col, row);
    c.control = control;
    if (control) {
        control->setParent(this);
        const RectF r = cellRect(col, row);
        control->setBounds(r.left, r.top, r.width(), r.height());
    }
}

// Deletes the controls in the removed rows, then drops the count to fixedRows (or keeps it when
// already fewer), so header rows and their controls remain.
void Grid::clearRows() {
    for (int r = fixedRows; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            if (Control* ctl = cells_[index(c, r)].control) delete ctl;
    setRowCount(std::min(rows_, fixedRows));
    selectedRow_ = -1;
}

void Grid::insertRows(int row, int count) {
    // row may equal rows_ to append. A selection at or after the insertion point shifts down by
    // count: selected 5 with 2 rows inserted at 3 becomes 7.
    if (count <= 0 || row < 0 || row > rows_) return;
    const auto at = static_cast<std::size_t>(row);
    cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(at * cols_), static_cast<std::size_t>(count) * cols_,
                  GridCell{});
    rowHeights_.insert(rowHeights_.begin() + row, count, -1);
    hidden_.insert(hidden_.begin() + row, count, 0);
    filtered_.insert(filtered_.begin() + row, count, 0);
    rows_ += count;
    if (selectedRow_ >= row) selectedRow_ += count;
    repaint();
}

void Grid::deleteRow(int row) {
    if (row < 0 || row >= rows_) return;
    for (int c = 0; c < cols_; ++c)
        if (Control* ctl = cells_[index(c, row)].control) delete ctl;
    // A row's cells are contiguous from index(0, row), so erasing cols_ cells removes exactly that
    // row.
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(index(0, row));
    cells_.erase(first, first + cols_);
    rowHeights_.erase(rowHeights_.begin() + row);
    hidden_.erase(hidden_.begin() + row);
    filtered_.erase(filtered_.begin() + row);
    --rows_;
    // A deleted selected row clears the selection; a later selected row moves up by one so it
    // keeps pointing at the same row.
    if (selectedRow_ == row) selectedRow_ = -1;
    else if (selectedRow_ > row) --selectedRow_;
    repaint();
}

void Grid::copyRow(int from, int to) {
    // Copies content, style and spans into an existing row. The target keeps its own control
    // pointer, checkBox and checked fields, and row heights and hidden flags are not copied.
    if (from < 0 || from >= rows_ || to < 0 || to >= rows_ || from == to) return;
    for (int c = 0; c < cols_; ++c) {
        const GridCell& src = cells_[index(c, from)];
        GridCell& dst = cells_[index(c, to)];
        dst.text = src.text;
        dst.bitmap = src.bitmap;
        dst.data = src.data;
        dst.controlStretched = src.controlStretched;
        dst.style = src.style;
        dst.colSpan = src.colSpan;
        dst.rowSpan = src.rowSpan;
    }
    repaint();
}

float Grid::columnWidth(int col) const {
    if (col < 0 || col >= cols_) return 0;
    // A negative stored width means unset and falls back to defaultColumnWidth; rowHeight treats
    // negative heights the same way.
    return colWidths_[col] < 0 ? defaultColumnWidth : colWidths_[col];
}

void Grid::setColumnWidth(int col, float w) {
    if (col < 0 || col >= cols_) return;
    colWidths_[col] = w;
    repaint();
}

float Grid::rowHeight(int row) const {
    if (row < 0 || row >= rows_) return 0;
    return rowHeights_[row] < 0 ? defaultRowHeight : rowHeights_[row];
}

void Grid::setRowHeight(int row, float h) {
    if (row < 0 || row >= rows_) return;
    rowHeights_[row] = h;
    repaint();
}

void Grid::hideRow(int row) {
    // hidden_ is independent of filtered_, and a row takes space only when neither flag is set. So
    // unhiding leaves filtered rows out, and unhideAllRows leaves the filter in place.
    if (row >= 0 && row < rows_) hidden_[row] = 1;
    repaint();
}

void Grid::unhideRow(int row) {
    if (row >= 0 && row < rows_) hidden_[row] = 0;
    repaint();
}

void Grid::unhideAllRows() {
    std::fill(hidden_.begin(), hidden_.end(), 0);
    repaint();
}

// For valid rows, isRowHidden and rowShown are exact opposites, but both return false outside the
// grid.
bool Grid::isRowHidden(int row) const { return row >= 0 && row < rows_ && (hidden_[row] || filtered_[row]); }

bool Grid::rowShown(int row) const { return row >= 0 && row < rows_ && !hidden_[row] && !filtered_[row]; }

int Grid::visibleRowCount() const {
    int n = 0;
    for (int r = 0; r < rows_; ++r)
        if (rowShown(r)) ++n;
    return n;
}

void Grid::applyFilter() {
    std::fill(filtered_.begin(), filtered_.end(), 0);
    // An item joined by OR with the one before it on its column forms one group with it; a row
    // stays when some item of every group holds.
    for (int r = fixedRows; r < rows_; ++r) {
        // Example: items A and B on column 1, with B marked orWithPrevious, then C on column 2,
        // keep a row when (A or B) and C. groupHolds starts true, so the first item never breaks.
        // When an item opens a new group while the previous group failed, the row is already out
        // and the loop stops. With no items nothing is filtered, and fixed rows are never
        // filtered.
        bool groupHolds = true;
        for (std::size_t i = 0; i < filter.size(); ++i) {
            const FilterCondition& f = filter[i];
            // orWithPrevious joins only adjacent items on the same column; after an item on
            // another column, it starts a new group, which acts as AND.
            const bool joins = f.orWithPrevious && i > 0 && filter[i - 1].column == f.column;
            if (!joins) {
                if (!groupHolds) break;
                groupHolds = false;
            }
            // Once one item of a group holds, the group's remaining items are not evaluated.
            if (!groupHolds && conditionHolds(cellText(f.column, r), f)) groupHolds = true;
        }
        if (!groupHolds) filtered_[r] = 1;
    }
    filterActive_ = true;
    // A selection that the filter has just hidden is dropped.
    if (selectedRow_ >= 0 && !rowShown(selectedRow_)) selectedRow_ = -1;
    repaint();
}

void Grid::removeFilter() {
    std::fill(filtered_.begin(), filtered_.end(), 0);
    filterActive_ = false;
    repaint();
}

void Grid::selectRow(int row) {
    // Out-of-range values, including those below -1, become -1 (no selection). The handler runs
    // only when the selection changes and always receives column 0.
    if (row < -1 || row >= rows_) row = -1;
    if (row == selectedRow_) return;
    selectedRow_ = row;
    repaint();
    if (onSelectCell) {
        try {
            onSelectCell(this, 0, row);
        } catch (const std::exception& e) {
            mlog::exception("Select cell of " + name, e);
        }
    }
}

void setRowSpansAllColumns(Grid& grid, int row, bool span) {
    // Returns early when the row already has the requested state. Unspanning resets the first cell
    // to 1 by 1, which also drops any row span it had.
    if (row < 0 || row >= grid.rowCount() || grid.colCount() == 0 || rowSpansAllColumns(grid, row) == span) return;
    grid.mergeCells(0, row, span ? Grid::kToLastColumn : 1, 1);
}

bool rowSpansAllColumns(const Grid& grid, int row) {
    const GridCell* first = grid.cellIf(0, row);
    return first && first->colSpan == Grid::kToLastColumn;
}

int Grid::spanColumns(const GridCell& anchor, int col) const {
    // Counts the columns an anchor covers from col, clipped to the grid edge. With 5 columns, an
    // anchor at column 3 with colSpan 4 covers 2, and so does kToLastColumn.
    return anchor.colSpan == kToLastColumn ? cols_ - col : std::min(anchor.colSpan, cols_ - col);
}

void Grid::mergeCells(int col, int row, int colSpan, int rowSpan) {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
    GridCell& a = cells_[index(col, row)];
    a.colSpan = colSpan == kToLastColumn ? kToLastColumn : std::max(1, colSpan);
    a.rowSpan = std::max(1, rowSpan);
    // merged_ and maxRowSpan_ are never lowered here, even when a span is reset to 1 by 1;
    // mergeAnchor uses them to skip or bound its search.
    if (a.colSpan != 1 || a.rowSpan != 1) merged_ = true;
    maxRowSpan_ = std::max(maxRowSpan_, a.rowSpan);
    repaint();
}

// Finds the anchor whose span covers (col, row), or leaves the cell itself. It scans rows upward
// at most maxRowSpan_ rows, since no anchor further up can reach this row, and each row leftward
// to column 0; the first hit wins. For example, an anchor at (1, 2) with colSpan 3 and rowSpan 2,
// queried at (2, 3), gives nothing in row 3; in row 2, 1 + 3 > 2 and 2 + 2 > 3 return (1, 2). The
// inputs are copies, so callers may pass the same variables as outputs.
void Grid::mergeAnchor(int col, int row, int& anchorCol, int& anchorRow) const {
    anchorCol = col;
    anchorRow = row;
    if (!merged_ || col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
    for (int r = row; r >= 0 && r > row - maxRowSpan_; --r)
        for (int c = col; c >= 0; --c) {
            const GridCell& g = cells_[index(c, r)];
            if (g.colSpan == 1 && g.rowSpan == 1) continue;
            if (r + g.rowSpan > row && c + spanColumns(g, c) > col) {
                anchorCol = c;
                anchorRow = r;
                return;
            }
        }
}

RectF Grid::cellRect(int col, int row) const {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return {};
    // Moves to the anchor first, so a covered cell reports the whole merged rectangle. The result
    // is empty when the anchor's row is hidden, filtered or scrolled above topRow.
    mergeAnchor(col, row, col, row);
    if (!rowShown(row)) return {};
    if (row >= fixedRows && row < topRow) return {};
    const GridCell& a = cells_[index(col, row)];
    float left = 0;
    // x positions never scroll here: column widths are summed from column 0.
    for (int c = 0; c < col; ++c) left += columnWidth(c);
    float cellWidth = 0;
    for (int c = col, n = spanColumns(a, col); c < col + n; ++c) cellWidth += columnWidth(c);
    float top = 0;
    // Fixed rows stack from the top, followed by the rows from topRow on; skipped rows add no
    // height.
    for (int r = 0; r < row; ++r) {
        if (!rowShown(r)) continue;
        if (r >= fixedRows && r < topRow) continue;
        top += rowHeight(r);
    }
    float cellHeight = 0;
    // The height sums only the shown rows of the span, clipped at the grid's last row.
    for (int r = row; r < std::min(rows_, row + a.rowSpan); ++r)
        if (rowShown(r)) cellHeight += rowHeight(r);
    return RectF::fromXYWH(left, top, cellWidth, cellHeight);
}

// Hit test in local coordinates. A point right of the last column, or below the last shown row,
// gives false; a hit returns the anchor of the merged cell under the point.
bool Grid::cellAt(PointF local, int& col, int& row) const {
    if (!localRect().contains(local)) return false;
    float left = 0;
    col = -1;
    for (int c = 0; c < cols_; ++c) {
        const float w = columnWidth(c);
        if (local.x >= left && local.x < left + w) {
            col = c;
            break;
        }
        left += w;
    }
    if (col < 0) return false;
    float top = 0;
    for (int r = 0; r < rows_; ++r) {
        if (!rowShown(r) || (r >= fixedRows && r < topRow)) continue;
        const float h = rowHeight(r);
        if (local.y >= top && local.y < top + h) {
            row = r;
            mergeAnchor(col, r, col, row);
            return true;
        }
        top += h;
    }
    return false;
}

CellLayout Grid::cellLayout(int col, int row) const {
    // The layout is built in three layers: grid defaults, then each set field of the cell's style,
    // then onGetCellLayout. That handler also gets state flags: CellFixed for fixed rows or
    // columns, and CellSelected only for the selected row when it is not fixed.
    CellLayout l;
    l.fill = background;
    l.stroke = Stroke{BrushKind::None, kBlack, 0, DashStyle::Solid};
    l.fontColor = kWhite;
    l.wordWrap = wordWrap;
    unsigned state = CellNormal;
    if (row < fixedRows || col < fixedCols) state |= CellFixed;
    if (row == selectedRow_ && row >= fixedRows) state |= CellSelected;
    if (const GridCell* g = cellIf(col, row)) {
        const CellStyle& s = g->style;
        if (s.fill) l.fill = Fill{BrushKind::Solid, *s.fill, *s.fill, false};
        if (s.fontColor) l.fontColor = *s.fontColor;
        if (s.fontSize) l.font.size = *s.fontSize;
        if (s.bold) l.font.bold = *s.bold;
        if (s.hAlign) l.hAlign = *s.hAlign;
        if (s.vAlign) l.vAlign = *s.vAlign;
    }
    if (onGetCellLayout) {
        try {
            onGetCellLayout(const_cast<Grid*>(this), col, row, l, state);
        } catch (const std::exception& e) {
            mlog::exception("Cell layout of " + name, e);
        }
    }
    return l;
}

void Grid::setTopRow(int row) {
    // Clamps into [fixedRows, rows_ - 1], with fixedRows winning when no scrollable rows exist.
    // With fixedRows 1 and 10 rows, 20 becomes 9 and 0 becomes 1.
    row = std::max(fixedRows, std::min(row, rows_ - 1));
    if (row == topRow) return;
    topRow = row;
    repaint();
    if (onTopLeftChanged) {
        try {
            onTopLeftChanged(this);
        } catch (const std::exception& e) {
            mlog::exception("Top row of " + name, e);
        }
    }
}

bool Grid::hasDropDownZone(int col) const {
    // A missing handler, a bad column or an exception all mean the column has no drop-down.
    if (!onNeedFilterDropDown || col < 0 || col >= cols_) return false;
    try {
        return onNeedFilterDropDown(const_cast<Grid*>(this), col);
    } catch (const std::exception& e) {
        mlog::exception("Drop-down zone of " + name, e);
        return false;
    }
}

bool Grid::sortByColumn(int col) {
    // Sorting needs an onCanSortColumn handler, which may set allow to false; a throwing handler
    // also cancels the sort.
    if (!onCanSortColumn || col < 0 || col >= cols_) return false;
    bool allow = true;
    try {
        onCanSortColumn(this, col, allow);
    } catch (const std::exception& e) {
        mlog::exception("Sort permission of " + name, e);
        return false;
    }
    if (!allow) return false;
    // If gridRowsAscending reports the rows already ascending on col, the sort goes descending;
    // otherwise it goes ascending. onSorted runs only when sortGridRows reports success.
    const bool ascending = !gridRowsAscending(*this, col, sortComparer);
    if (!sortGridRows(*this, col, ascending, sortComparer)) return false;
    if (onSorted) {
        try {
            onSorted(this, col);
        } catch (const std::exception& e) {
            mlog::exception("After sort of " + name, e);
        }
    }
    return true;
}

void Grid::clickAt(PointF local) {
    int col, row;
    // The order matters. First the row is selected, then its check box is toggled so
    // onCellCheckBoxClick sees the new value, then a header click is handled. Finally onCellClick
    // runs for every hit, fixed cells included.
    if (!isEnabledEffective() || !cellAt(local, col, row)) return;
    if (row >= fixedRows) selectRow(row);
    if (row >= fixedRows && cells_[index(col, row)].checkBox) {
        GridCell& box = cells_[index(col, row)];
        box.checked = !box.checked;
        if (onCellCheckBoxClick) {
            try {
                onCellCheckBoxClick(this, col, row);
            } catch (const std::exception& e) {
                mlog::exception("Check box of " + name, e);
            }
        }
    }
    // Only row 0, and only while it is fixed, acts as a header. A click within kDropDownZone of
    // the cell's right edge opens the drop-down when the column has one; any other header click
    // tries to sort.
    if (row == 0 && row < fixedRows) {
        const RectF cr = cellRect(col, row);
        if (local.x >= cr.right - kDropDownZone && hasDropDownZone(col)) {
            if (onFilterDropDown) {
                try {
                    onFilterDropDown(this, col);
                } catch (const std::exception& e) {
                    mlog::exception("Drop-down of " + name, e);
                }
            }
        } else {
            sortByColumn(col);
        }
    }
    if (onCellClick) {
        try {
            onCellClick(this, col, row);
        } catch (const std::exception& e) {
            mlog::exception("Cell click of " + name, e);
        }
    }
}

void Grid::dblClickAt(PointF local) {
    int col, row;
    if (!isEnabledEffective() || !cellAt(local, col, row)) return;
    if (onCellDblClick) {
        try {
            onCellDblClick(this, col, row);
        } catch (const std::exception& e) {
            mlog::exception("Cell double click of " + name, e);
        }
    }
}

void Grid::paintScrollBar(Canvas& canvas, float opacity) {
    // The track is the height below the fixed rows, and the bar appears only when the scrollable
    // rows exceed it. Example: height 200 and fixedH 20 give a track of 180. With scrollH 360 the
    // thumb is 180 * 180 / 360 = 90 high, and aboveH 90 puts it at 20 + 90 * 90 / 180 = 65.
    float fixedH = 0, scrollH = 0, aboveH = 0;
    for (int r = 0; r < rows_; ++r) {
        if (!rowShown(r)) continue;
        if (r < fixedRows)
            fixedH += rowHeight(r);
        else {
            scrollH += rowHeight(r);
            if (r < topRow) aboveH += rowHeight(r);
        }
    }
    const float track = height - fixedH;
    if (scrollH <= track || track <= 0) return;
    constexpr float kBarWidth = 6;
    const float thumbH = std::max(12.0f, track * track / scrollH);
    // min keeps the thumb inside the track once aboveH exceeds the scroll range, scrollH - track.
    const float thumbY = fixedH + std::min(track - thumbH, (track - thumbH) * aboveH / (scrollH - track));
    canvas.fill = Fill{BrushKind::Solid, 0x40FFFFFF, 0x40FFFFFF, false};
    canvas.fillRect(RectF::fromXYWH(width - kBarWidth, fixedH, kBarWidth, track), 0, 0, kAllCorners, opacity);
    canvas.fill = Fill{BrushKind::Solid, 0xC0FFFFFF, 0xC0FFFFFF, false};
    canvas.fillRect(RectF::fromXYWH(width - kBarWidth, thumbY, kBarWidth, thumbH), 3, 3, kAllCorners, opacity);
}

void Grid::paint(Canvas& canvas) {
    const float o = absoluteOpacity();
    canvas.fill = background;
    if (background.kind != BrushKind::None) canvas.fillRect(localRect(), 0, 0, kAllCorners, o);
    canvas.save();
    canvas.clipRect(localRect());
    float top = 0;
    // Paints rows top-down, clipped to the control, skipping hidden and scrolled rows and stopping
    // once past the control's height.
    for (int r = 0; r < rows_ && top < height; ++r) {
        if (!rowShown(r) || (r >= fixedRows && r < topRow)) continue;
        const float h = rowHeight(r);
        float left = 0;
        for (int c = 0; c < cols_ && left < width;) {
            int ac, ar;
            mergeAnchor(c, r, ac, ar);
            // A covered cell is drawn by its anchor, so here it only advances x; an anchor in an
            // earlier row has already painted down over this row.
            if (ac != c || ar != r) {
                left += columnWidth(c);
                ++c;
                continue;
            }
            const int n = spanColumns(cells_[index(c, r)], c);
            float w = 0;
            for (int k = c; k < c + n; ++k) w += columnWidth(k);
            float ch = 0;
            for (int k = r; k < std::min(rows_, r + cells_[index(c, r)].rowSpan); ++k)
                if (rowShown(k)) ch += rowHeight(k);
            const RectF cr = RectF::fromXYWH(left, top, w, ch);
            CellLayout l = cellLayout(c, r);
            // The handler gets a copy, so its changes apply to this paint only and never reach
            // cells_.
            GridCell cellCopy = cells_[index(c, r)];
            if (onGetCellProperties) {
                try {
                    onGetCellProperties(this, c, r, cellCopy);
                } catch (const std::exception& e) {
                    mlog::exception("Cell properties of " + name, e);
                }
            }
            canvas.fill = l.fill;
            if (l.fill.kind != BrushKind::None) canvas.fillRect(cr, 0, 0, kAllCorners, o);
            canvas.stroke = l.stroke;
            if (l.stroke.visible()) canvas.drawRect(cr, 0, 0, kAllCorners, o);
            if (cellCopy.bitmap && !cellCopy.bitmap->isEmpty()) {
                const auto& b = *cellCopy.bitmap;
                RectF dest = cr;
                if (!cellCopy.controlStretched) {
                    // Fits the bitmap inside the cell, keeping its aspect and centring it. A 50 by
                    // 50 bitmap in a 100 by 40 cell scales by min(2, 0.8) = 0.8 to 40 by 40,
                    // placed 30 in from the left.
                    const float s = std::min(w / b.width(), ch / b.height());
                    dest = RectF::fromXYWH(left + (w - b.width() * s) / 2, top + (ch - b.height() * s) / 2,
                                           b.width() * s, b.height() * s);
                }
                canvas.drawBitmap(b, RectF::fromXYWH(0, 0, b.width(), b.height()), dest, o);
            }
            if (cellCopy.checkBox) {
                // A square box in the cell's middle, a tick while checked.
                const float side = std::min({14.f, w - 4, ch - 4});
                if (side > 4) {
                    const RectF box = RectF::fromXYWH(left + (w - side) / 2, top + (ch - side) / 2, side, side);
                    canvas.fill = Fill{BrushKind::Solid, kWhite, kWhite, false};
                    canvas.fillRect(box, 2, 2, kAllCorners, o);
                    canvas.stroke = Stroke{BrushKind::Solid, l.fontColor, 1.5f, DashStyle::Solid};
                    canvas.drawRect(box, 2, 2, kAllCorners, o);
                    if (cellCopy.checked) {
                        canvas.stroke = Stroke{BrushKind::Solid, kBlack, 2.f, DashStyle::Solid};
                        canvas.drawLine({box.left + side * 0.2f, box.top + side * 0.55f},
                                        {box.left + side * 0.42f, box.top + side * 0.78f}, o);
                        canvas.drawLine({box.left + side * 0.42f, box.top + side * 0.78f},
                                        {box.left + side * 0.82f, box.top + side * 0.25f}, o);
                    }
                }
            }
            RectF textRect = cr.inflated(-textInset, 0);
            // The mark goes only on unmerged cells of a fixed row 0 that are wider than the zone.
            if (r == 0 && r < fixedRows && n == 1 && w > kDropDownZone && hasDropDownZone(c)) {
                // The drop-down zone's mark: a small arrow pointing down, the text kept clear of it.
                const float cx = cr.right - kDropDownZone / 2, cy = top + ch / 2;
                canvas.fill = Fill{BrushKind::Solid, l.fontColor, l.fontColor, false};
                canvas.fillPolygon({{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 3}}, o);
                textRect.right = std::min(textRect.right, cr.right - kDropDownZone);
            }
            if (!cellCopy.text.empty() && w > 0) {
                canvas.font = l.font;
                canvas.fill = Fill{BrushKind::Solid, l.fontColor, l.fontColor, false};
                canvas.fillText(textRect, cellCopy.text, {l.hAlign, l.vAlign, l.wordWrap}, o);
            }
            left += w;
            c += n;
        }
        top += h;
    }
    if (showScrollBars) paintScrollBar(canvas, o);
    // The place a dragged row would drop.
    if (dragging_ && dragTo_ >= fixedRows && dragTo_ != dragFrom_) {
        const RectF cr = cellRect(0, dragTo_);
        if (!cr.isEmpty()) {
            // The marker sits at the target's top edge when dragging up and at its bottom edge
            // when dragging down, which is where moveRow puts the row.
            const float y = dragTo_ < dragFrom_ ? cr.top + 1 : cr.bottom - 1;
            canvas.fill = Fill{BrushKind::Solid, kWhite, kWhite, false};
            canvas.fillRect(RectF::fromXYWH(0, y - 1, width, 3), 0, 0, kAllCorners, o);
        }
    }
    canvas.restore();
}

}  // namespace ui
