#include <gtest/gtest.h>

#include <string>

#include "ui/Control.h"
#include "ui/GridSpan.h"

using namespace ui;

namespace {

// Three columns 40, 60, 100 wide; a header and three rows 20 high; row 2 spans.
struct SpanGrid : ::testing::Test {
    Form form{"TSpanF"};
    Grid* grid = nullptr;
    std::string clicks;

    void SetUp() override {
        form.setClientSize(300, 200);
        grid = form.add<Grid>("sgSpan");
        grid->setBounds(0, 0, 200, 100);
        grid->setColCount(3);
        grid->setRowCount(4);
        grid->defaultRowHeight = 20;
        grid->setColumnWidth(0, 40);
        grid->setColumnWidth(1, 60);
        grid->setColumnWidth(2, 100);
        for (int r = 0; r < 4; ++r) grid->setCellText(0, r, "R" + std::to_string(r));
        setRowSpansAllColumns(*grid, 2, true);
        grid->onCellClick = [this](Grid*, int col, int row) {
            clicks += std::to_string(col) + "," + std::to_string(row) + " ";
        };
    }
};

TEST_F(SpanGrid, ASpanningRowIsOneCellOverAllColumns) {
    EXPECT_TRUE(rowSpansAllColumns(*grid, 2));
    EXPECT_FALSE(rowSpansAllColumns(*grid, 1));
    EXPECT_FALSE(rowSpansAllColumns(*grid, 9));
    for (int col = 0; col < 3; ++col) {
        const RectF r = grid->cellRect(col, 2);
        EXPECT_FLOAT_EQ(r.left, 0) << col;
        EXPECT_FLOAT_EQ(r.width(), 200) << col;
        EXPECT_FLOAT_EQ(r.top, 40) << col;
    }
    // Other rows keep their columns.
    EXPECT_FLOAT_EQ(grid->cellRect(2, 1).left, 100);
    EXPECT_FLOAT_EQ(grid->cellRect(2, 1).width(), 100);
    // A click on the span's right part is a click on its first column.
    form.mouseDown(MouseButton::Left, 0, 150, 50);
    form.mouseUp(MouseButton::Left, 0, 150, 50);
    form.mouseDown(MouseButton::Left, 0, 150, 30);
    form.mouseUp(MouseButton::Left, 0, 150, 30);
    EXPECT_EQ(clicks, "0,2 2,1 ");
}

TEST_F(SpanGrid, TheSpanFollowsItsRowThroughInsertMoveAndDelete) {
    grid->insertRows(1, 1);
    EXPECT_TRUE(rowSpansAllColumns(*grid, 3));
    EXPECT_FALSE(rowSpansAllColumns(*grid, 2));
    grid->moveRow(3, 1);
    EXPECT_EQ(grid->cellText(0, 1), "R2");
    EXPECT_TRUE(rowSpansAllColumns(*grid, 1));
    EXPECT_FALSE(rowSpansAllColumns(*grid, 3));
    // A copy of the row spans too; deleting both leaves no span.
    grid->copyRow(1, 4);
    EXPECT_TRUE(rowSpansAllColumns(*grid, 4));
    grid->deleteRow(4);
    grid->deleteRow(1);
    for (int r = 0; r < grid->rowCount(); ++r) EXPECT_FALSE(rowSpansAllColumns(*grid, r)) << r;
    // Rows made again after a clear span nothing.
    setRowSpansAllColumns(*grid, 2, true);
    grid->clearRows();
    grid->setRowCount(4);
    EXPECT_FALSE(rowSpansAllColumns(*grid, 2));
    setRowSpansAllColumns(*grid, 2, true);
    setRowSpansAllColumns(*grid, 2, false);
    EXPECT_FLOAT_EQ(grid->cellRect(1, 2).width(), 60);
}

}  // namespace
