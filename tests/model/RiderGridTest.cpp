/*
 * Tests the grid cells that show ride values, the fixed 4×4 TRiderGrid, and the
 * TRiderGroupSessionGrid whose rows a worker thread replaces while a painter reads them.
 * TRiderGridCell parses its text into a whole-number value when constructed. TRiderGrid hands out
 * copies and throws std::out_of_range outside its four columns and rows. On the session grid,
 * PaintScope raises inPaint and inUpdate for its lifetime, replaceRows waits for an open paint,
 * and QueryScope waits while painting. The threaded tests use waitForLine to detect the grid's own
 * "wait" log lines, so a test knows the other thread is blocked before it checks state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/MyLog.h"
#include "model/RiderGrid.h"
#include "tests/support/TestSupport.h"

namespace {

// Waits up to five seconds for a captured line ending in `text`.
bool waitForLine(testsupport::LogCapture& log, const std::string& text) {
    // Polls every 2 ms up to the deadline, so a thread that never logs fails the calling ASSERT
    // instead of hanging the test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& line : log.lines()) {
            // The size check comes first because the compare offset is unsigned and would wrap for
            // a line shorter than the text.
            if (line.size() >= text.size() &&
                line.compare(line.size() - text.size(), text.size(), text) == 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Each row gets the given text in cell 0 and its own index as text in cell 1, so cell 1's parsed
// value equals the row index (row 2 has value 2). The painter tests use cell 0 to tell generations
// apart.
TRiderGroupSessionGrid::Rows makeRows(int count, const std::string& text) {
    TRiderGroupSessionGrid::Rows rows;
    for (int i = 0; i < count; ++i) {
        auto row = std::make_unique<TRiderGridRow>();
        row->addCell(text, 0xFF00FF00);
        row->addCell(std::to_string(i), 0xFFFFFFFF);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

// Only unsigned decimal digits that fit in an int parse: "007" gives 7 and "2147483647" is the int
// maximum. A sign, a space, a decimal point, trailing letters, empty text or "99999999999" (beyond
// the int range) gives -1. The text and colour are kept as given either way.
TEST(RiderGridCellTest, ValueIsTheTextAsWholeNumber) {
    struct Case {
        const char* text;
        int value;
    };
    const std::vector<Case> cases = {
        {"42", 42}, {"0", 0},   {"007", 7},  {"2147483647", 2147483647}, {"4.2", -1}, {"-5", -1}, {"", -1},
        {"+5", -1}, {" 5", -1}, {"12a", -1}, {"99999999999", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TRiderGridCell cell(c.text, 0xFF123456);
        EXPECT_EQ(cell.value, c.value);
        EXPECT_EQ(cell.textX, c.text);
        EXPECT_EQ(cell.color, 0xFF123456u);
        EXPECT_EQ(cell.value2, 0);
    }
    // A default cell has empty text, value -1, the all-ones colour and value2 zero, the same as an
    // unparsable cell.
    TRiderGridCell plain;
    EXPECT_EQ(plain.color, 0xFFFFFFFFu);
    EXPECT_EQ(plain.textX, "");
    EXPECT_EQ(plain.value, -1);
    EXPECT_EQ(plain.value2, 0);
}

TEST(RiderGridTest, NewGridHasFourByFourDefaultCells) {
    TRiderGrid grid;
    ASSERT_EQ(grid.count(), 4);
    const auto cells = grid.snapshot();
    ASSERT_EQ(cells.size(), 4u);
    for (const auto& column : cells) {
        ASSERT_EQ(column.size(), 4u);
        for (const TRiderGridCell& cell : column) {
            EXPECT_EQ(cell.textX, "");
            EXPECT_EQ(cell.value, -1);
            EXPECT_EQ(cell.color, 0xFFFFFFFFu);
        }
    }
    EXPECT_TRUE(grid.visible);
    // The atomic flags are loaded into plain bools so one loop can check every flag, plain or
    // atomic.
    for (bool flag : {grid.hasWatt.load(), grid.hasRPM.load(), grid.hasBPM.load(), grid.hasSpeed.load(),
                      grid.hasCoreOrSmo2.load(), grid.hasBalance.load(), grid.tableVisible, grid.altTextVisible, grid.hasRow0Changes.load(),
                      grid.hasRow1Changes.load(), grid.hasRow2Changes.load(), grid.hasRow3Changes.load(),
                      grid.hasHeaderChanges.load(), grid.hasSpecialChanges.load()}) {
        EXPECT_FALSE(flag);
    }
    EXPECT_EQ(grid.lastDisplay, 0);
    EXPECT_EQ(grid.wattHeaderFontColor, 0u);
    EXPECT_EQ(grid.maxValue, 0);
    EXPECT_EQ(grid.balanceValue, 0);
    EXPECT_EQ(grid.lRiderName, nullptr);
    EXPECT_EQ(grid.lRiderBPMLap, nullptr);

    // A standalone column also holds four cells, the same as each column of the grid.
    TRiderGridColumn column;
    EXPECT_EQ(column.count(), 4);
}

TEST(RiderGridTest, CellsAreSetAndReadByCopy) {
    TRiderGrid grid;
    // setCell with a constructed cell parses "250" to 250, while setCellText below replaces only
    // the text.
    grid.setCell(0, 0, TRiderGridCell("250", 0xFF00FF00));
    grid.setCellText(3, 2, "31.4");
    grid.setCellColor(3, 2, 0xFFFF0000);

    const TRiderGridCell power = grid.getCell(0, 0);
    EXPECT_EQ(power.textX, "250");
    EXPECT_EQ(power.value, 250);
    EXPECT_EQ(power.color, 0xFF00FF00u);

    // A text change leaves the number of the cell as it was.
    grid.setCellText(0, 0, "260");
    EXPECT_EQ(grid.getCell(0, 0).value, 250);
    EXPECT_EQ(grid.getCellText(0, 0), "260");

    const auto cells = grid.snapshot();
    EXPECT_EQ(cells[3][2].textX, "31.4");
    EXPECT_EQ(cells[3][2].color, 0xFFFF0000u);
    EXPECT_EQ(cells[1][1].textX, "");

    // Each pair is one past the end or negative in a single coordinate; reads and writes must both
    // throw std::out_of_range.
    for (auto [column, row] : {std::pair{4, 0}, std::pair{0, 4}, std::pair{-1, 0}, std::pair{0, -1}}) {
        SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
        EXPECT_THROW(grid.getCell(column, row), std::out_of_range);
        EXPECT_THROW(grid.setCellText(column, row, "x"), std::out_of_range);
    }
}

TEST(RiderGroupSessionGridTest, NewGridAndRowReplacement) {
    TRiderGroupSessionGrid grid;
    EXPECT_EQ(grid.count(), 0);
    // readyToPaint stays false until the first replaceRows, so painters skip a grid that has never
    // been filled.
    EXPECT_FALSE(grid.readyToPaint);
    EXPECT_FALSE(grid.inPaint);
    EXPECT_FALSE(grid.inQuery);
    EXPECT_FALSE(grid.inUpdate);

    TRiderGridRow row;
    EXPECT_EQ(row.count(), 0);
    EXPECT_EQ(row.userStatus, 0);

    grid.replaceRows(makeRows(3, "first"));
    EXPECT_TRUE(grid.readyToPaint);
    {
        // The scope raises inPaint and inUpdate while alive and gives row access; both flags drop
        // when it closes.
        TRiderGroupSessionGrid::PaintScope paint(grid);
        EXPECT_TRUE(grid.inPaint);
        EXPECT_TRUE(grid.inUpdate);
        ASSERT_EQ(paint.count(), 3);
        EXPECT_EQ(paint.items(2).items(0)->textX, "first");
        EXPECT_EQ(paint.items(2).items(1)->value, 2);
        // Row access is bounds-checked: index 3 of a three-row table throws.
        EXPECT_THROW(paint.items(3), std::out_of_range);
    }
    EXPECT_FALSE(grid.inPaint);
    EXPECT_FALSE(grid.inUpdate);

    // An empty replacement is allowed and leaves zero rows.
    grid.replaceRows({});
    EXPECT_EQ(grid.count(), 0);
    {
        TRiderGroupSessionGrid::QueryScope query(grid);
        EXPECT_TRUE(grid.inQuery);
    }
    EXPECT_FALSE(grid.inQuery);
}

// The worker's replacement waits for the paint; the painter's rows stay valid.
TEST(RiderGroupSessionGridTest, ThreadReplacementWaitsForOpenPaint) {
    testsupport::LogCapture log(1);
    TRiderGroupSessionGrid grid;
    grid.replaceRows(makeRows(2, "old"));

    std::thread worker;
    {
        TRiderGroupSessionGrid::PaintScope paint(grid);
        // The worker's replaceRows must block while this paint is open. Waiting for its log line
        // guarantees it has reached the wait before the checks run.
        worker = std::thread([&] { grid.replaceRows(makeRows(5, "new")); });
        ASSERT_TRUE(waitForLine(log, " INFO wait gsGrid.inUpdate=false"));
        // readyToPaint is already false while the worker waits, yet the open paint still sees the
        // old two rows unchanged.
        EXPECT_FALSE(grid.readyToPaint);
        ASSERT_EQ(paint.count(), 2);
        EXPECT_EQ(paint.items(1).items(0)->textX, "old");
    }
    // The join happens after the paint scope has closed; joining inside it would deadlock, because
    // the worker waits for that paint to end.
    worker.join();
    EXPECT_TRUE(grid.readyToPaint);
    TRiderGroupSessionGrid::PaintScope paint(grid);
    ASSERT_EQ(paint.count(), 5);
    EXPECT_EQ(paint.items(4).items(0)->textX, "new");
}

TEST(RiderGroupSessionGridTest, ThreadQueryWaitsWhilePainting) {
    testsupport::LogCapture log(1);
    TRiderGroupSessionGrid grid;
    std::atomic<bool> queried{false};
    std::thread worker;
    {
        TRiderGroupSessionGrid::PaintScope paint(grid);
        worker = std::thread([&] {
            TRiderGroupSessionGrid::QueryScope query(grid);
            queried = grid.inQuery.load();
        });
        // The worker's QueryScope logs and blocks while the paint is open, so inQuery and queried
        // stay false until the scope closes.
        ASSERT_TRUE(waitForLine(log, " INFO wait gsGrid.inPaint true"));
        EXPECT_FALSE(grid.inQuery);
        EXPECT_FALSE(queried);
    }
    worker.join();
    EXPECT_TRUE(queried);
    EXPECT_FALSE(grid.inQuery);
}

// Painters never see a half-built or freed table while the worker keeps
// replacing it.
TEST(RiderGroupSessionGridTest, ThreadConcurrencyPainterSeesWholeTables) {
    TRiderGroupSessionGrid grid;
    // Generation g has 1 + g % 7 rows (1 to 7), each with the text of g in cell 0, so a table
    // mixing generations shows a wrong count or a foreign text.
    constexpr int kGenerations = 300;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int g = 1; g <= kGenerations; ++g) grid.replaceRows(makeRows(1 + g % 7, std::to_string(g)));
        done = true;
    });
    int paints = 0;
    bool mixed = false;
    // The loop runs until the worker is done and at least one paint has happened, so the checks
    // are never vacuous.
    while (!done || paints == 0) {
        if (!grid.readyToPaint) continue;
        TRiderGroupSessionGrid::PaintScope paint(grid);
        // An empty table is skipped because items(0) would throw.
        if (paint.count() == 0) continue;
        const std::string generation = paint.items(0).items(0)->textX;
        if (paint.count() != 1 + std::stoi(generation) % 7) mixed = true;
        for (int i = 0; i < paint.count(); ++i) {
            if (paint.items(i).items(0)->textX != generation) mixed = true;
        }
        ++paints;
    }
    worker.join();
    EXPECT_FALSE(mixed);
    TRiderGroupSessionGrid::PaintScope paint(grid);
    // The last generation is 300, and 300 % 7 is 6, so the final table has 7 rows, all with text
    // "300".
    ASSERT_EQ(paint.count(), 1 + kGenerations % 7);
    EXPECT_EQ(paint.items(0).items(0)->textX, std::to_string(kGenerations));
}

// The ride writes lap and total cells on its thread and raises the row flags;
// the display takes the flags and reads the cells.
TEST(RiderGridTest, ThreadConcurrencyRideWritesDisplayReads) {
    TRiderGrid grid;
    constexpr int kSamples = 3000;
    std::thread ride([&] {
        for (int i = 1; i <= kSamples; ++i) {
            // Sample i is written to the lap cell (3,2) before the total cell (3,3), and both
            // flags are raised only after both writes.
            grid.setCellText(3, 2, std::to_string(i));
            grid.setCellText(3, 3, std::to_string(i));
            grid.hasRow2Changes = true;
            grid.hasRow3Changes = true;
        }
    });
    int lastSeen = 0;
    bool backwards = false;
    bool torn = false;
    while (lastSeen < kSamples) {
        // exchange(false) takes each raise of the row 3 flag once; the row 2 flag is cleared
        // alongside it.
        if (!grid.hasRow3Changes.exchange(false)) continue;
        grid.hasRow2Changes = false;
        // The total is read before the lap. The lap is written first and read last, so lap < total
        // can only happen if a read sees a torn or reordered update.
        const int total = std::stoi(grid.getCellText(3, 3));
        const int lap = std::stoi(grid.getCellText(3, 2));
        if (total < lastSeen) backwards = true;
        if (lap < total) torn = true;  // the lap cell is written first
        // Writing a colour to another cell from this thread exercises concurrent writes next to
        // the ride's writes.
        grid.setCellColor(0, 0, static_cast<TAlphaColor>(total));
        lastSeen = total;
    }
    ride.join();
    EXPECT_FALSE(backwards);
    EXPECT_FALSE(torn);
    EXPECT_EQ(grid.getCellText(3, 3), std::to_string(kSamples));
}
