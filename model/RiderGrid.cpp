/*
 * Builds the fixed four-by-four cell table of a rider's value grid and puts every cell and header
 * access behind one mutex, handing out copies so no caller keeps a reference past the lock. The
 * group-session grid swaps whole row sets under its own mutex. A PaintScope holds that mutex for a
 * whole paint, so replaceRows and a new QueryScope wait until the paint ends, and the replaced
 * rows are freed only after the swap has released the lock.
 */
#include "model/RiderGrid.h"

#include <stdexcept>
#include <utility>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"

// ---- Cells, columns, rows -------------------------------------------------------

TRiderGridCell::TRiderGridCell(const std::string& text, TAlphaColor pcolor) : color(pcolor), textX(text) {
    // value stays -1 unless both checks pass: "42" gives 42, while "4.2", "12a" or a digit string
    // too long for 32 bits leave -1.
    std::int32_t number = -1;
    // A digit string beyond the 32-bit range is no whole number of the cell.
    if (TStringUtils::isIntNumber(text) && core::tryStrToInt(text, number)) value = number;
}

// Each column gets exactly kRows default cells: white, empty text, value -1.
TRiderGridColumn::TRiderGridColumn() : core::ObjectList<TRiderGridCell>(true) {
    for (int i = 0; i < TRiderGrid::kRows; ++i) {
        auto cell = std::make_unique<TRiderGridCell>();
        // The cell is released only after add() returned, so if add() throws, the unique_ptr still
        // frees it.
        add(cell.get());
        cell.release();
    }
}

void TRiderGridRow::addCell(const std::string& text, TAlphaColor color) {
    auto cell = std::make_unique<TRiderGridCell>(text, color);
    add(cell.get());
    cell.release();
}

// ---- Rider grid ----------------------------------------------------------------

TRiderGrid::TRiderGrid() {
    for (int i = 0; i < kColumns; ++i) {
        auto column = std::make_unique<TRiderGridColumn>();
        columns_.add(column.get());
        column.release();
    }
}

// Takes no lock; every caller must already hold mutex_.
TRiderGridCell& TRiderGrid::cellAt(int column, int row) const { return *columns_.items(column)->items(row); }

// Returns a copy, so the caller can read it after the lock is gone without racing the sample
// thread.
TRiderGridCell TRiderGrid::getCell(int column, int row) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cellAt(column, row);
}

std::string TRiderGrid::getCellText(int column, int row) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cellAt(column, row).textX;
}

void TRiderGrid::setCell(int column, int row, const TRiderGridCell& cell) {
    std::lock_guard<std::mutex> lock(mutex_);
    cellAt(column, row) = cell;
}

void TRiderGrid::setCellText(int column, int row, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    cellAt(column, row).textX = text;
}

void TRiderGrid::setCellColor(int column, int row, TAlphaColor color) {
    std::lock_guard<std::mutex> lock(mutex_);
    cellAt(column, row).color = color;
}

// One lock over all sixteen cells, so they all come from the same moment; the outer index is the
// column.
std::vector<std::vector<TRiderGridCell>> TRiderGrid::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::vector<TRiderGridCell>> cells;
    for (const TRiderGridColumn* column : columns_) {
        auto& copy = cells.emplace_back();
        for (const TRiderGridCell* cell : *column) copy.push_back(*cell);
    }
    return cells;
}

std::string TRiderGrid::header(Header which) const {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (which) {
        case Header::Watt: return wattHeader;
        case Header::WattInfo: return wattInfo;
        case Header::Speed: return speedHeader;
        case Header::Rider: return riderHeader;
    }
    // Reached only for a Header value outside the four named ones.
    return {};
}

void TRiderGrid::setHeader(Header which, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (which) {
        case Header::Watt: wattHeader = text; break;
        case Header::WattInfo: wattInfo = text; break;
        case Header::Speed: speedHeader = text; break;
        case Header::Rider: riderHeader = text; break;
    }
}

// ---- Group-session grid ------------------------------------------------------------

TRiderGroupSessionGrid::PaintScope::PaintScope(TRiderGroupSessionGrid& grid)
    : grid_(grid), lock_(grid.mutex_) {
    // lock_ is taken in the initializer list before the flags are set. The destructor clears them
    // while lock_ is still held, because members are destroyed after the destructor body.
    grid_.inPaint = true;
    grid_.inUpdate = true;
}

TRiderGroupSessionGrid::PaintScope::~PaintScope() {
    grid_.inUpdate = false;
    grid_.inPaint = false;
}

// The unique_lock returned by lockRows is discarded at once, so opening a query only waits out a
// running paint and keeps nothing locked.
TRiderGroupSessionGrid::QueryScope::QueryScope(TRiderGroupSessionGrid& grid) : grid_(grid) {
    // Waits for a running paint; the query itself does not hold the rows.
    grid_.lockRows("wait gsGrid.inPaint true");
    grid_.inQuery = true;
}

TRiderGroupSessionGrid::QueryScope::~QueryScope() { grid_.inQuery = false; }

std::unique_lock<std::mutex> TRiderGroupSessionGrid::lockRows(const char* waitLine) {
    // The try_to_lock first means the wait line is logged only when a paint actually holds the
    // rows; then it blocks as usual.
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        mlog::info(waitLine);
        lock.lock();
    }
    return lock;
}

void TRiderGroupSessionGrid::replaceRows(Rows newRows) {
    // Cleared before waiting for the lock, so a painter that checks the flag skips the rows while
    // they are being replaced.
    readyToPaint = false;
    {
        std::unique_lock<std::mutex> lock = lockRows("wait gsGrid.inUpdate=false");
        // After the swap, newRows holds the old rows.
        rows_.swap(newRows);
    }
    // Freed outside the lock, so a painter waiting for the mutex is not held up by the deletion.
    newRows.clear();  // the replaced rows, no longer reachable by a painter
    readyToPaint = true;
}

// std::mutex is not recursive, so a thread with an open PaintScope must use the scope's count()
// instead, or it blocks on itself.
int TRiderGroupSessionGrid::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(rows_.size());
}
