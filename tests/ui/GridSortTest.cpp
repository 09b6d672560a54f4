/*
 * Tests sortGridRows and its helpers on a two-column grid whose header row never moves. It covers
 * ordering by value, stability, a pluggable GridRowComparer, and rows keeping their height, hidden
 * state, data and selection. After a sort the active filter is applied again. displayRow, realRow
 * and topDisplayRow map real row indices to positions among the shown rows and back.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/GridSort.h"

using namespace ui;

namespace {

// A header row and rows of two columns: a text and a second value, 20 pixels high.
struct SortGrid : ::testing::Test {
    Form form{"TSortF"};
    Grid* grid = nullptr;

    void SetUp() override {
        form.setClientSize(300, 300);
        grid = form.add<Grid>("sgRows");
        grid->setBounds(0, 0, 200, 200);
        grid->setColCount(2);
        grid->defaultRowHeight = 20;
        grid->defaultColumnWidth = 100;
    }
    void fill(const std::vector<std::pair<std::string, std::string>>& rows) {
        // Adds one extra row for the header, which fill writes at row 0.
        grid->setRowCount(static_cast<int>(rows.size()) + 1);
        grid->setCellText(0, 0, "Name");
        grid->setCellText(1, 0, "Value");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            grid->setCellText(0, static_cast<int>(i) + 1, rows[i].first);
            grid->setCellText(1, static_cast<int>(i) + 1, rows[i].second);
        }
    }
    std::string column(int col) const {
        std::string out;
        for (int r = 1; r < grid->rowCount(); ++r) out += (r > 1 ? "," : "") + grid->cellText(col, r);
        return out;
    }
};

TEST_F(SortGrid, AutomaticOrderTakesDurationsAndNumbersByValueAndIsStable) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> rows;
        int col;
        bool ascending;
        std::string names;
    };
    // '10:00' sorts before '0:45:00', and '25,5' falls between 9 and 100, so these are ordered as
    // values, not text. In the descending case the y rows still keep b before d.
    const Case cases[] = {
        {"durations as durations", {{"a", "1:00:00"}, {"b", "0:45:00"}, {"c", "10:00"}}, 1, true, "c,b,a"},
        {"numbers as numbers", {{"a", "100"}, {"b", "9"}, {"c", "25,5"}}, 1, true, "b,c,a"},
        {"values before texts, texts without case", {{"a", "beta"}, {"b", "Alpha"}, {"c", "3"}}, 1, true, "c,b,a"},
        {"equal keys keep their order", {{"a", "x"}, {"b", "y"}, {"c", "x"}, {"d", "y"}}, 1, true, "a,c,b,d"},
        {"descending keeps equal keys in order too", {{"a", "x"}, {"b", "y"}, {"c", "x"}, {"d", "y"}}, 1, false,
         "b,d,a,c"},
        {"empty cells first", {{"a", "5"}, {"b", ""}, {"c", "1"}}, 1, true, "b,c,a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.rows);
        ASSERT_TRUE(sortGridRows(*grid, c.col, c.ascending));
        EXPECT_EQ(column(0), c.names);
        EXPECT_EQ(grid->cellText(0, 0), "Name");
    }
}

TEST_F(SortGrid, RowsKeepTheirStateAndTheSelectionFollows) {
    fill({{"c", "3"}, {"a", "1"}, {"b", "2"}});
    grid->setRowHeight(1, 40);
    grid->hideRow(3);
    grid->selectRow(1);
    grid->cell(0, 1).data = std::string("first");
    ASSERT_TRUE(sortGridRows(*grid, 0, true));
    EXPECT_EQ(column(0), "a,b,c");
    // Row c moved from 1 to 3, taking its selection, height and data; b, hidden at row 3, is now
    // row 2.
    EXPECT_EQ(grid->selectedRow(), 3);
    EXPECT_EQ(grid->rowHeight(3), 40);
    EXPECT_EQ(std::any_cast<std::string>(grid->cell(0, 3).data), "first");
    EXPECT_TRUE(grid->isRowHidden(2));  // "b" was hidden
    EXPECT_FALSE(grid->isRowHidden(3));
}

TEST_F(SortGrid, PluggableComparerAndAscendingCheck) {
    fill({{"a", "2"}, {"b", "1"}, {"c", "3"}});
    EXPECT_TRUE(gridRowsAscending(*grid, 0));
    EXPECT_FALSE(gridRowsAscending(*grid, 1));
    // Column 0 sorted by the text of column 1.
    const GridRowComparer byValue = [](const Grid& g, int, int a, int b) {
        // Ignores the column argument and orders by column 1, whose values 2, 1, 3 put the rows b,
        // a, c.
        return compareCellTexts(g.cellText(1, a), g.cellText(1, b));
    };
    EXPECT_TRUE(sortGridRows(*grid, 0, true, byValue));
    EXPECT_EQ(column(0), "b,a,c");
    // The same comparer, passed to gridRowsAscending, sees the new order as ascending.
    EXPECT_TRUE(gridRowsAscending(*grid, 0, byValue));
    EXPECT_FALSE(sortGridRows(*grid, 5, true));
    const GridRowComparer throwing = [](const Grid&, int, int, int) -> int { throw std::runtime_error("bad"); };
    // A throwing comparer makes the sort fail and leaves the order it found.
    EXPECT_FALSE(sortGridRows(*grid, 0, true, throwing));
    EXPECT_EQ(column(0), "b,a,c");
}

TEST_F(SortGrid, FilteredRowsAreFilteredAgainAfterTheSort) {
    fill({{"c", "x"}, {"a", "y"}, {"b", "x"}});
    grid->filter = {{1, "x"}};
    grid->applyFilter();
    ASSERT_TRUE(sortGridRows(*grid, 0, true));
    EXPECT_EQ(column(0), "a,b,c");
    // Row a, holding 'y', now sits at row 1 and is hidden again by the filter on 'x'.
    EXPECT_TRUE(grid->isRowHidden(1));
    EXPECT_FALSE(grid->isRowHidden(2));
    EXPECT_FALSE(grid->isRowHidden(3));
    EXPECT_TRUE(grid->filterActive());
}

TEST_F(SortGrid, DisplayAndRealRowsSkipHiddenRows) {
    fill({{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}});
    grid->hideRow(2);
    grid->filter = {{0, "!d"}};
    grid->applyFilter();
    // Shown: 0 (header), 1 "a", 3 "c".
    EXPECT_EQ(displayRow(*grid, 0), 0);
    EXPECT_EQ(displayRow(*grid, 1), 1);
    // Real row 3 is the third shown row, display index 2; hidden row 2 and filtered row 4 have
    // none.
    EXPECT_EQ(displayRow(*grid, 3), 2);
    EXPECT_EQ(displayRow(*grid, 2), -1);
    EXPECT_EQ(displayRow(*grid, 4), -1);
    // realRow inverts displayRow; display index 3 and -1 lie outside the shown rows and give -1.
    EXPECT_EQ(realRow(*grid, 2), 3);
    EXPECT_EQ(realRow(*grid, 1), 1);
    EXPECT_EQ(realRow(*grid, 3), -1);
    EXPECT_EQ(realRow(*grid, -1), -1);
}

TEST_F(SortGrid, TopDisplayRowSkipsHiddenRows) {
    fill({{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}});
    grid->hideRow(1);
    grid->hideRow(2);
    grid->topRow = 1;
    EXPECT_EQ(topDisplayRow(*grid), 1);  // "c" is the first row shown
    grid->topRow = 4;
    // Shown rows are 0, 3 and 4, so real top row 4 is display index 2.
    EXPECT_EQ(topDisplayRow(*grid), 2);
}

}  // namespace
