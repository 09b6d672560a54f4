#pragma once
// Table models of the riding screen (one value table per rider) and of the
// group-session participants, filled by worker threads and painted by the UI
// thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/StringLists.h"

namespace ui {
class Control;
}

using TAlphaColor = std::uint32_t;

// One cell: its text, colour and the text as a whole number.
class TRiderGridCell {
public:
    TRiderGridCell() = default;
    // `value` is the text as a whole number when it is one (digits only, in the
    // 32-bit range), else -1.
    TRiderGridCell(const std::string& text, TAlphaColor pcolor);

    TAlphaColor color = 0xFFFFFFFF;
    std::string textX;
    std::int32_t value = -1;
    std::int32_t value2 = 0;
};

// One measure of a rider's table: four cells (current, target, lap, total).
class TRiderGridColumn : public core::ObjectList<TRiderGridCell> {
public:
    TRiderGridColumn();
};

// One participant of a group session.
class TRiderGridRow : public core::ObjectList<TRiderGridCell> {
public:
    TRiderGridRow() : core::ObjectList<TRiderGridCell>(true) {}

    // Appends a cell made as TRiderGridCell(text, color).
    void addCell(const std::string& text, TAlphaColor color);

    std::int32_t userStatus = 0;
};

// A rider's value table. Columns: 0 power (runners: pace), 1 cadence, 2 heart
// rate, 3 speed; rows: 0 current, 1 target, 2 lap, 3 total. The ride writes cells
// on its sample thread, the ride display on the UI thread; cells are read and
// written under the grid's lock, by copy. The other fields belong to the UI
// thread, except the change flags, which any thread sets.
class TRiderGrid {
public:
    static constexpr int kColumns = 4;
    static constexpr int kRows = 4;

    TRiderGrid();
    TRiderGrid(const TRiderGrid&) = delete;
    TRiderGrid& operator=(const TRiderGrid&) = delete;

    int count() const { return columns_.count(); }
    // Indices outside the table throw std::out_of_range.
    TRiderGridCell getCell(int column, int row) const;
    std::string getCellText(int column, int row) const;
    void setCell(int column, int row, const TRiderGridCell& cell);
    // Sets the text only; colour and numbers stay.
    void setCellText(int column, int row, const std::string& text);
    void setCellColor(int column, int row, TAlphaColor color);
    // Every cell at one moment, [column][row].
    std::vector<std::vector<TRiderGridCell>> snapshot() const;

    bool visible = true;
    // Which value kinds the table shows; raised by the sensor intake (service thread).
    std::atomic<bool> hasWatt{false};
    std::atomic<bool> hasRPM{false};
    std::atomic<bool> hasBPM{false};
    std::atomic<bool> hasSpeed{false};
    std::atomic<bool> hasCoreOrSmo2{false};
    std::atomic<bool> hasBalance{false};
    bool tableVisible = false;
    bool altTextVisible = false;
    TDateTime lastDisplay = 0;
    std::string wattHeader;   // "Watt", or the pace unit for runners
    std::string wattInfo;     // power adjustment ("+10w", "105%"); empty without one
    std::string speedHeader;  // the speed unit
    std::string riderHeader;  // the rider's name line
    TAlphaColor wattHeaderFontColor = 0;
    std::atomic<std::int32_t> maxValue{0};  // scale of the progress display
    std::atomic<std::int32_t> balanceValue{0};
    // The header texts above under the grid's lock, for writers and readers on different
    // threads.
    enum class Header { Watt, WattInfo, Speed, Rider };
    std::string header(Header which) const;
    void setHeader(Header which, const std::string& text);
    // Rows or headers changed since the last paint.
    std::atomic<bool> hasRow0Changes{false};
    std::atomic<bool> hasRow1Changes{false};
    std::atomic<bool> hasRow2Changes{false};
    std::atomic<bool> hasRow3Changes{false};
    std::atomic<bool> hasHeaderChanges{false};
    std::atomic<bool> hasSpecialChanges{false};
    // A rearrangement of the labels was queued to the UI thread and has not run yet.
    std::atomic<bool> rearrangePending{false};
    // Labels of the compact display, not owned.
    ui::Control* lRiderName = nullptr;
    ui::Control* lRiderWattInfo = nullptr;
    ui::Control* lRiderWattType = nullptr;
    ui::Control* lRiderRPMType = nullptr;
    ui::Control* lRiderBPMType = nullptr;
    ui::Control* lRiderSpeedType = nullptr;
    ui::Control* lRiderWattValue = nullptr;
    ui::Control* lRiderRPMValue = nullptr;
    ui::Control* lRiderBPMValue = nullptr;
    ui::Control* lRiderSpeedValue = nullptr;
    ui::Control* lRiderWattLap = nullptr;
    ui::Control* lRiderRPMLap = nullptr;
    ui::Control* lRiderBPMLap = nullptr;

private:
    TRiderGridCell& cellAt(int column, int row) const;

    mutable std::mutex mutex_;
    core::ObjectList<TRiderGridColumn> columns_{true};
};

// The participants table of a group session. The worker thread replaces all
// rows at once; the UI thread paints them through a PaintScope. Rows are never
// freed while a PaintScope is open, and a painter never sees a half-built table.
class TRiderGroupSessionGrid {
public:
    using Rows = std::vector<std::unique_ptr<TRiderGridRow>>;

    // Held by the painter for the time of one paint (inPaint and inUpdate are
    // set meanwhile); the rows it shows stay valid until it closes. While it is
    // open, this thread reads the rows through it, not through the grid's count().
    class PaintScope {
    public:
        explicit PaintScope(TRiderGroupSessionGrid& grid);
        ~PaintScope();
        PaintScope(const PaintScope&) = delete;
        PaintScope& operator=(const PaintScope&) = delete;

        int count() const { return static_cast<int>(grid_.rows_.size()); }
        // Throws std::out_of_range outside the table.
        const TRiderGridRow& items(int index) const {
            return *grid_.rows_.at(static_cast<std::size_t>(index));
        }

    private:
        TRiderGroupSessionGrid& grid_;
        std::unique_lock<std::mutex> lock_;
    };

    // Held by the worker for the time of one query of the session table (inQuery
    // is set meanwhile); opening it waits until no paint runs.
    class QueryScope {
    public:
        explicit QueryScope(TRiderGroupSessionGrid& grid);
        ~QueryScope();
        QueryScope(const QueryScope&) = delete;
        QueryScope& operator=(const QueryScope&) = delete;

    private:
        TRiderGroupSessionGrid& grid_;
    };

    TRiderGroupSessionGrid() = default;
    TRiderGroupSessionGrid(const TRiderGroupSessionGrid&) = delete;
    TRiderGroupSessionGrid& operator=(const TRiderGroupSessionGrid&) = delete;

    // Worker: clears readyToPaint, swaps the new rows in once no paint runs,
    // frees the replaced rows and sets readyToPaint.
    void replaceRows(Rows newRows);
    int count() const;

    std::atomic<bool> readyToPaint{false};  // the rows are complete
    std::atomic<bool> inPaint{false};       // a paint runs
    std::atomic<bool> inQuery{false};       // the worker queries the session table
    std::atomic<bool> inUpdate{false};      // the painting side uses the rows

private:
    // Locks the rows, logging once when a paint holds them.
    std::unique_lock<std::mutex> lockRows(const char* waitLine);

    mutable std::mutex mutex_;  // guards rows_; held by an open PaintScope
    Rows rows_;
};
