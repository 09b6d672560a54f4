/*
 * Row dragging for Grid. dragStart arms a drag on a movable row when onCanDragRow allows it.
 * dragMove turns the press into a drag once the pointer moves vertically by kDragDistance, then
 * tracks the target row, and dragEnd drops the row through moveRow. dragFrom_, dragTo_, dragging_
 * and dragStartY_ carry the state between these calls, and paint reads them to draw the drop
 * marker.
 */
#include <algorithm>
#include <cmath>

#include "core/MyLog.h"
#include "ui/Control.h"

namespace ui {

namespace {
// Pixels the mouse must move before a press becomes a drag.
constexpr float kDragDistance = 4;

template <typename T>
void moveBlock(std::vector<T>& v, std::size_t first, std::size_t size, std::size_t target) {
    // Moves v[first, first + size) so that it starts at target (in the final order).
    const auto b = v.begin();
    if (target < first)
        std::rotate(b + static_cast<std::ptrdiff_t>(target), b + static_cast<std::ptrdiff_t>(first),
                    b + static_cast<std::ptrdiff_t>(first + size));
    else if (target > first)
        std::rotate(b + static_cast<std::ptrdiff_t>(first), b + static_cast<std::ptrdiff_t>(first + size),
                    b + static_cast<std::ptrdiff_t>(target + size));
}
}  // namespace

void Grid::moveRow(int from, int to) {
    if (from < 0 || from >= rows_ || to < 0 || to >= rows_ || from == to) return;
    const auto n = static_cast<std::size_t>(cols_);
    // The whole cell block of a row moves as one unit, and each per-row vector moves by the same
    // rotation, so they stay in step.
    moveBlock(cells_, static_cast<std::size_t>(from) * n, n, static_cast<std::size_t>(to) * n);
    moveBlock(rowHeights_, from, 1, to);
    moveBlock(hidden_, from, 1, to);
    moveBlock(filtered_, from, 1, to);
    // The selection follows the moved row, and the rows between shift one step toward the vacated
    // slot.
    if (selectedRow_ == from)
        selectedRow_ = to;
    else if (from < selectedRow_ && selectedRow_ <= to)
        --selectedRow_;
    else if (to <= selectedRow_ && selectedRow_ < from)
        ++selectedRow_;
    // Controls in cells follow their rows.
    for (int r = std::min(from, to); r <= std::max(from, to); ++r)
        for (int c = 0; c < cols_; ++c)
            if (Control* ctl = cells_[index(c, r)].control) {
                const RectF cr = cellRect(c, r);
                ctl->setBounds(cr.left, cr.top, cr.width(), cr.height());
            }
    repaint();
}

void Grid::dragStart(PointF local) {
    dragging_ = false;
    dragFrom_ = dragTo_ = -1;
    int col, row;
    // A drag starts only on a non-fixed row and only when onCanDragRow returns true; a throw
    // counts as a refusal.
    if (!onCanDragRow || !isEnabledEffective() || !cellAt(local, col, row) || row < fixedRows) return;
    bool can = false;
    try {
        can = onCanDragRow(this, row);
    } catch (const std::exception& e) {
        mlog::exception("Row drag of " + name, e);
    }
    if (!can) return;
    dragFrom_ = row;
    dragStartY_ = local.y;
}

void Grid::dragMove(PointF local) {
    if (dragFrom_ < 0) return;
    // Only vertical distance counts, and only until the drag has started.
    if (!dragging_ && std::fabs(local.y - dragStartY_) < kDragDistance) return;
    dragging_ = true;
    int col, row;
    const int before = dragTo_;
    // x is clamped into the grid so a pointer beside it still picks a row. Above the grid targets
    // the first movable row, the empty space below the last row targets the last row, and below
    // the grid cancels with -1.
    if (cellAt({std::clamp(local.x, 0.f, std::max(0.f, width - 1)), local.y}, col, row))
        dragTo_ = row;
    else if (local.y < 0)
        dragTo_ = fixedRows;
    else if (local.y < height)
        dragTo_ = rows_ - 1;  // the free space below the last row
    else
        dragTo_ = -1;
    if (dragTo_ != before) repaint();
}

bool Grid::dragEnd(PointF local) {
    if (dragFrom_ < 0) return false;
    // The final position updates the target, and the state is cleared before any handler runs. The
    // method returns false only when no drag had begun; true means the press was a drag, whether
    // or not anything dropped.
    dragMove(local);
    const bool wasDragging = dragging_;
    const int from = dragFrom_;
    int to = dragTo_;
    dragging_ = false;
    dragFrom_ = dragTo_ = -1;
    repaint();
    if (!wasDragging) return false;
    if (to < 0) return true;  // released outside the rows: no drop
    if (to < fixedRows) to = fixedRows;
    bool allow = true;
    try {
        // onBeforeRowDrop may set allow to false, and a throw also cancels the drop.
        if (onBeforeRowDrop) onBeforeRowDrop(this, from, to, allow);
    } catch (const std::exception& e) {
        mlog::exception("Row drop of " + name, e);
        allow = false;
    }
    if (!allow || to < fixedRows || to >= rows_ || to == from) return true;
    moveRow(from, to);
    if (onRowDragged) {
        try {
            onRowDragged(this, from, to);
        } catch (const std::exception& e) {
            mlog::exception("Row dragged of " + name, e);
        }
    }
    return true;
}

}  // namespace ui
