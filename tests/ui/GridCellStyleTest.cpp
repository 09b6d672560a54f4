/*
 * Tests how the grid works out each cell's look and extent. A cell's own style feeds cellLayout,
 * and the onGetCellLayout handler then gets the last word. A merged range answers mergeAnchor,
 * cellRect, clicks and painting as its first cell, and a row span is a merge out to the last
 * column. The painted scroll bar depends on showScrollBars and on whether the rows fit. With 50 by
 * 20 cells, each expected rectangle is column times 50 and row times 20.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ui/Canvas.h"
#include "ui/Control.h"
#include "ui/GridSpan.h"

using namespace ui;

namespace {

// Four columns 50 wide, a header and five rows 20 high, every cell named by its place.
struct StyledGrid : ::testing::Test {
    Form form{"TStyleF"};
    Grid* grid = nullptr;

    void SetUp() override {
        form.setClientSize(300, 200);
        grid = form.add<Grid>("sgStyle");
        grid->setBounds(0, 0, 200, 120);
        grid->setColCount(4);
        grid->setRowCount(6);
        grid->defaultRowHeight = 20;
        grid->defaultColumnWidth = 50;
        // Each text is unique, so paintedTexts can key its map by text without one cell hiding
        // another.
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 4; ++c) grid->setCellText(c, r, std::to_string(c) + "," + std::to_string(r));
    }

    // Texts painted, with their boxes.
    std::map<std::string, RectF> paintedTexts() {
        RecordingCanvas canvas;
        grid->paint(canvas);
        std::map<std::string, RectF> texts;
        // A cell that paints no text, such as one covered by a merge, is simply absent from the
        // map.
        for (const auto& r : canvas.records)
            if (r.op == RecordingCanvas::Op::Text) texts[r.text] = r.rect;
        return texts;
    }
};

TEST_F(StyledGrid, ACellsOwnStyleComesBeforeTheLayoutHandler) {
    CellStyle& s = grid->cell(1, 2).style;
    s.fill = 0xFFA95DE4;
    s.fontColor = 0xFF000000;
    s.fontSize = 20;
    s.bold = true;
    s.hAlign = TextAlign::Trailing;
    s.vAlign = TextAlign::Leading;
    CellLayout l = grid->cellLayout(1, 2);
    EXPECT_EQ(l.fill.color, 0xFFA95DE4u);
    EXPECT_EQ(l.fontColor, 0xFF000000u);
    EXPECT_FLOAT_EQ(l.font.size, 20);
    EXPECT_TRUE(l.font.bold);
    EXPECT_EQ(l.hAlign, TextAlign::Trailing);
    EXPECT_EQ(l.vAlign, TextAlign::Leading);
    // Neighbours keep the grid's look.
    EXPECT_FALSE(grid->cellLayout(2, 2).font.bold);
    EXPECT_EQ(grid->cellLayout(2, 2).fill.color, grid->background.color);

    // The handler sees the cell's own look and has the last word.
    grid->onGetCellLayout = [](Grid*, int, int, CellLayout& layout, unsigned) {
        // This reads bold, so it passes only if the cell's own style is applied before the handler
        // runs; the fill it leaves alone keeps the cell's colour.
        layout.fontColor = layout.font.bold ? 0xFFFFFFFF : 0xFF808080;
        layout.font.size = 16;
    };
    l = grid->cellLayout(1, 2);
    EXPECT_EQ(l.fontColor, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(l.font.size, 16);
    EXPECT_TRUE(l.font.bold);
    EXPECT_EQ(l.fill.color, 0xFFA95DE4u);
    // Cell 0,2 has no bold style, so the same handler gives it grey.
    EXPECT_EQ(grid->cellLayout(0, 2).fontColor, 0xFF808080u);

    // The style moves with its row.
    grid->insertRows(1, 1);
    // Inserting one row at index 1 pushes row 2 down to 3, and the bold style goes with it.
    EXPECT_TRUE(grid->cellLayout(1, 3).font.bold);
    EXPECT_FALSE(grid->cellLayout(1, 2).font.bold);
}

TEST_F(StyledGrid, AMergedRangeIsOneCellForPlaceHitAndPaint) {
    grid->mergeCells(1, 2, 2, 3);  // columns 1-2, rows 2-4
    struct Case {
        int col, row;
        int anchorCol, anchorRow;
    } cases[] = {{1, 2, 1, 2}, {2, 2, 1, 2}, {1, 4, 1, 2}, {2, 3, 1, 2},
                 {0, 3, 0, 3}, {3, 3, 3, 3}, {1, 5, 1, 5}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        int ac = -1, ar = -1;
        grid->mergeAnchor(c.col, c.row, ac, ar);
        EXPECT_EQ(ac, c.anchorCol) << c.col << "," << c.row;
        EXPECT_EQ(ar, c.anchorRow) << c.col << "," << c.row;
        const RectF r = grid->cellRect(c.col, c.row);
        // Every cell inside the range reports the whole range. For example, 2,3 gives left 50
        // (column 1 × 50), width 100 (two columns), top 40 (row 2 × 20) and height 60 (three
        // rows).
        const bool merged = c.anchorCol == 1 && c.anchorRow == 2;
        EXPECT_FLOAT_EQ(r.left, merged ? 50 : c.col * 50.0f);
        EXPECT_FLOAT_EQ(r.width(), merged ? 100 : 50);
        EXPECT_FLOAT_EQ(r.top, merged ? 40 : c.row * 20.0f);
        EXPECT_FLOAT_EQ(r.height(), merged ? 60 : 20);
    }
    // A click anywhere inside is a click on the first cell.
    std::string clicks;
    grid->onCellClick = [&](Grid*, int col, int row) { clicks += std::to_string(col) + "," + std::to_string(row) + " "; };
    // x 140 is column 2 and y 90 is row 4, inside the range, so this click reports 1,2; x 160 is
    // column 3, outside, and reports 3,4.
    form.mouseDown(MouseButton::Left, 0, 140, 90);
    form.mouseUp(MouseButton::Left, 0, 140, 90);
    form.mouseDown(MouseButton::Left, 0, 160, 90);
    form.mouseUp(MouseButton::Left, 0, 160, 90);
    EXPECT_EQ(clicks, "1,2 3,4 ");

    auto texts = paintedTexts();
    ASSERT_TRUE(texts.count("1,2"));
    // The anchor's text box covers the merged height, 40 to 100, not just row 2.
    EXPECT_FLOAT_EQ(texts["1,2"].top, 40);
    EXPECT_FLOAT_EQ(texts["1,2"].bottom, 100);
    for (const char* covered : {"2,2", "1,3", "2,3", "1,4", "2,4"}) EXPECT_FALSE(texts.count(covered)) << covered;
    // Cells right of the range stay in their column.
    EXPECT_FLOAT_EQ(texts["3,3"].left, 150 + grid->textInset);

    // A hidden row inside the range shortens it.
    grid->hideRow(3);
    // Three rows of 20, less the hidden one, leave 40.
    EXPECT_FLOAT_EQ(grid->cellRect(1, 2).height(), 40);
    grid->unhideRow(3);

    // 1 by 1 ends the merge.
    grid->mergeCells(1, 2, 1, 1);
    texts = paintedTexts();
    EXPECT_TRUE(texts.count("2,3"));
    EXPECT_FLOAT_EQ(grid->cellRect(2, 3).left, 100);
}

TEST_F(StyledGrid, ARowSpanIsAMergeToTheLastColumn) {
    setRowSpansAllColumns(*grid, 3, true);
    EXPECT_TRUE(rowSpansAllColumns(*grid, 3));
    EXPECT_EQ(grid->cell(0, 3).colSpan, Grid::kToLastColumn);
    // Any column of the spanning row returns the span's rectangle: 4 columns × 50 = 200.
    EXPECT_FLOAT_EQ(grid->cellRect(2, 3).width(), 200);
    // The cell's data stays free for the caller.
    grid->cell(0, 3).data = 7;
    EXPECT_TRUE(rowSpansAllColumns(*grid, 3));
    setRowSpansAllColumns(*grid, 3, false);
    EXPECT_FALSE(rowSpansAllColumns(*grid, 3));
    EXPECT_FLOAT_EQ(grid->cellRect(2, 3).width(), 50);
}

TEST_F(StyledGrid, TheScrollBarShowsOnlyWhenAskedAndTheRowsDoNotFit) {
    auto barRects = [&] {
        RecordingCanvas canvas;
        grid->paint(canvas);
        int n = 0;
        for (const auto& r : canvas.records)
            if (r.op == RecordingCanvas::Op::FillRect && r.rect.left >= 194 && r.rect.width() <= 6) ++n;
        return n;
    };
    struct Case {
        bool show;
        float height;
        int bars;
    } cases[] = {{false, 60, 0}, {true, 60, 2}, {true, 120, 0}, {true, 200, 0}};
    // Six rows of 20 need 120. At height 60 they overflow and two narrow fills appear; at 120 or
    // more they fit and none do.
    for (const Case& c : cases) {
        grid->showScrollBars = c.show;
        grid->height = c.height;
        EXPECT_EQ(barRects(), c.bars) << c.show << " " << c.height;
    }
}

}  // namespace
