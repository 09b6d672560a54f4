#pragma once
// A grid row that shows its first cell across all columns: the first cell's data holds the
// marker, so the span moves, copies and goes with its row.

#include "ui/Control.h"

namespace ui {

struct SpanAllColumns {};

void setRowSpansAllColumns(Grid& grid, int row, bool span);
bool rowSpansAllColumns(const Grid& grid, int row);

}  // namespace ui
