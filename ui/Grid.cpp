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
    background = Fill{BrushKind::Solid, 0xFF272727, 0xFF272727, false};
}

void Grid::setColCount(int n) {
    n = std::max(0, n);
    if (n == cols_) return;
    std::vector<GridCell> cells(static_cast<std::size_t>(n) * rows_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < std::min(n, cols_); ++c)
            cells[static_cast<std::size_t>(r) * n + c] = std::move(cells_[index(c, r)]);
    cells_ = std::move(cells);
    cols_ = n;
    colWidths_.resize(n, -1);
    repaint();
}

void Grid::setRowCount(int n) {
    n = std::max(0, n);
    if (n == rows_) return;
    rows_ = n;
    cells_.resize(static_cast<std::size_t>(n) * cols_);
    rowHeights_.resize(n, -1);
    hidden_.resize(n, 0);
    filtered_.resize(n, 0);
    if (selectedRow_ >= n) selectedRow_ = -1;
    repaint();
}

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

void Grid::setCellControl(int col, int row, Control* control) {
    GridCell& c = cell(col, row);
    c.control = control;
    if (control) {
        control->setParent(this);
        const RectF r = cellRect(col, row);
        control->setBounds(r.left, r.top, r.width(), r.height());
    }
}

void Grid::clearRows() {
    for (int r = fixedRows; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            if (Control* ctl = cells_[index(c, r)].control) delete ctl;
    setRowCount(std::min(rows_, fixedRows));
    selectedRow_ = -1;
}

void Grid::insertRows(int row, int count) {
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
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(index(0, row));
    cells_.erase(first, first + cols_);
    rowHeights_.erase(rowHeights_.begin() + row);
    hidden_.erase(hidden_.begin() + row);
    filtered_.erase(filtered_.begin() + row);
    --rows_;
    if (selectedRow_ == row) selectedRow_ = -1;
    else if (selectedRow_ > row) --selectedRow_;
    repaint();
}

void Grid::copyRow(int from, int to) {
    if (from < 0 || from >= rows_ || to < 0 || to >= rows_ || from == to) return;
    for (int c = 0; c < cols_; ++c) {
        const GridCell& src = cells_[index(c, from)];
        GridCell& dst = cells_[index(c, to)];
        dst.text = src.text;
        dst.bitmap = src.bitmap;
        dst.data = src.data;
        dst.controlStretched = src.controlStretched;
    }
    repaint();
}

float Grid::columnWidth(int col) const {
    if (col < 0 || col >= cols_) return 0;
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
        bool groupHolds = true;
        for (std::size_t i = 0; i < filter.size(); ++i) {
            const FilterCondition& f = filter[i];
            const bool joins = f.orWithPrevious && i > 0 && filter[i - 1].column == f.column;
            if (!joins) {
                if (!groupHolds) break;
                groupHolds = false;
            }
            if (!groupHolds && conditionHolds(cellText(f.column, r), f)) groupHolds = true;
        }
        if (!groupHolds) filtered_[r] = 1;
    }
    filterActive_ = true;
    if (selectedRow_ >= 0 && !rowShown(selectedRow_)) selectedRow_ = -1;
    repaint();
}

void Grid::removeFilter() {
    std::fill(filtered_.begin(), filtered_.end(), 0);
    filterActive_ = false;
    repaint();
}

void Grid::selectRow(int row) {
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
    if (row < 0 || row >= grid.rowCount() || grid.colCount() == 0 || rowSpansAllColumns(grid, row) == span) return;
    GridCell& first = grid.cell(0, row);
    if (span)
        first.data = SpanAllColumns{};
    else
        first.data.reset();
    grid.repaint();
}

bool rowSpansAllColumns(const Grid& grid, int row) {
    const GridCell* first = grid.cellIf(0, row);
    return first && first->data.type() == typeid(SpanAllColumns);
}

RectF Grid::cellRect(int col, int row) const {
    if (col < 0 || col >= cols_ || !rowShown(row)) return {};
    if (row >= fixedRows && row < topRow) return {};
    float left = 0;
    float cellWidth = columnWidth(col);
    if (rowSpansAllColumns(*this, row)) {
        cellWidth = 0;
        for (int c = 0; c < cols_; ++c) cellWidth += columnWidth(c);
    } else {
        for (int c = 0; c < col; ++c) left += columnWidth(c);
    }
    float top = 0;
    for (int r = 0; r < row; ++r) {
        if (!rowShown(r)) continue;
        if (r >= fixedRows && r < topRow) continue;
        top += rowHeight(r);
    }
    return RectF::fromXYWH(left, top, cellWidth, rowHeight(row));
}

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
            if (rowSpansAllColumns(*this, r)) col = 0;
            return true;
        }
        top += h;
    }
    return false;
}

CellLayout Grid::cellLayout(int col, int row) const {
    CellLayout l;
    l.fill = background;
    l.stroke = Stroke{BrushKind::None, kBlack, 0, DashStyle::Solid};
    l.fontColor = kWhite;
    l.wordWrap = wordWrap;
    unsigned state = CellNormal;
    if (row < fixedRows || col < fixedCols) state |= CellFixed;
    if (row == selectedRow_ && row >= fixedRows) state |= CellSelected;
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
    if (!onNeedFilterDropDown || col < 0 || col >= cols_) return false;
    try {
        return onNeedFilterDropDown(const_cast<Grid*>(this), col);
    } catch (const std::exception& e) {
        mlog::exception("Drop-down zone of " + name, e);
        return false;
    }
}

bool Grid::sortByColumn(int col) {
    if (!onCanSortColumn || col < 0 || col >= cols_) return false;
    bool allow = true;
    try {
        onCanSortColumn(this, col, allow);
    } catch (const std::exception& e) {
        mlog::exception("Sort permission of " + name, e);
        return false;
    }
    if (!allow) return false;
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
    if (!isEnabledEffective() || !cellAt(local, col, row)) return;
    if (row >= fixedRows) selectRow(row);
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

void Grid::paint(Canvas& canvas) {
    const float o = absoluteOpacity();
    canvas.fill = background;
    if (background.kind != BrushKind::None) canvas.fillRect(localRect(), 0, 0, kAllCorners, o);
    canvas.save();
    canvas.clipRect(localRect());
    float top = 0;
    for (int r = 0; r < rows_ && top < height; ++r) {
        if (!rowShown(r) || (r >= fixedRows && r < topRow)) continue;
        const float h = rowHeight(r);
        float left = 0;
        const bool span = rowSpansAllColumns(*this, r);
        float spanWidth = 0;
        if (span)
            for (int c = 0; c < cols_; ++c) spanWidth += columnWidth(c);
        for (int c = 0; c < (span ? 1 : cols_) && left < width; ++c) {
            const float w = span ? spanWidth : columnWidth(c);
            const RectF cr = RectF::fromXYWH(left, top, w, h);
            CellLayout l = cellLayout(c, r);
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
                    const float s = std::min(w / b.width(), h / b.height());
                    dest = RectF::fromXYWH(left + (w - b.width() * s) / 2, top + (h - b.height() * s) / 2,
                                           b.width() * s, b.height() * s);
                }
                canvas.drawBitmap(b, RectF::fromXYWH(0, 0, b.width(), b.height()), dest, o);
            }
            RectF textRect = cr.inflated(-textInset, 0);
            if (r == 0 && r < fixedRows && !span && w > kDropDownZone && hasDropDownZone(c)) {
                // The drop-down zone's mark: a small arrow pointing down, the text kept clear of it.
                const float cx = cr.right - kDropDownZone / 2, cy = top + h / 2;
                canvas.fill = Fill{BrushKind::Solid, l.fontColor, l.fontColor, false};
                canvas.fillPolygon({{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 3}}, o);
                textRect.right = std::min(textRect.right, cr.right - kDropDownZone);
            }
            if (!cellCopy.text.empty()) {
                canvas.font = l.font;
                canvas.fill = Fill{BrushKind::Solid, l.fontColor, l.fontColor, false};
                canvas.fillText(textRect, cellCopy.text, {l.hAlign, l.vAlign, l.wordWrap}, o);
            }
            left += w;
        }
        top += h;
    }
    // The place a dragged row would drop.
    if (dragging_ && dragTo_ >= fixedRows && dragTo_ != dragFrom_) {
        const RectF cr = cellRect(0, dragTo_);
        if (!cr.isEmpty()) {
            const float y = dragTo_ < dragFrom_ ? cr.top + 1 : cr.bottom - 1;
            canvas.fill = Fill{BrushKind::Solid, kWhite, kWhite, false};
            canvas.fillRect(RectF::fromXYWH(0, y - 1, width, 3), 0, 0, kAllCorners, o);
        }
    }
    canvas.restore();
}

}  // namespace ui
