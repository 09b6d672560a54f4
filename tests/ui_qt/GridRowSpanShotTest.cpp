// A grid row spanning all columns painted through the Qt canvas: its wrapped text runs
// over the column borders, and the hidden cells of the other columns are not painted.

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "ui/Control.h"
#include "ui/GridSpan.h"
#include "ui/qt/QtCanvas.h"

namespace {

int darkIn(const ui::Bitmap& shot, int left, int top, int w, int h) {
    int n = 0;
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x) {
            const auto c = shot.pixel(x, y);
            if (ui::redOf(c) < 0x60 && ui::greenOf(c) < 0x60 && ui::blueOf(c) < 0x60) ++n;
        }
    return n;
}

TEST(GridRowSpanShot, TheSpanningTextCrossesTheColumns) {
    ensureQtApp();
    ui::Panel outer("outer");
    outer.setBounds(0, 0, 320, 200);
    outer.fill = ui::Fill{ui::BrushKind::Solid, 0xFFFFFFFF, 0xFFFFFFFF, false};
    auto* grid = new ui::Grid("grid");
    grid->setParent(&outer);
    grid->setBounds(10, 10, 300, 180);
    grid->setColCount(3);
    grid->setRowCount(3);
    grid->topRow = 1;
    for (int c = 0; c < 3; ++c) grid->setColumnWidth(c, 100);
    grid->setRowHeight(0, 30);
    grid->setRowHeight(1, 30);
    grid->setRowHeight(2, 110);
    const std::string words = "MMMM WWWW MMMM WWWW MMMM WWWW MMMM WWWW MMMM WWWW MMMM WWWW";
    grid->setCellText(0, 2, words);
    grid->setCellText(2, 2, "hidden cell");
    grid->onGetCellLayout = [](ui::Grid*, int col, int row, ui::CellLayout& l, unsigned) {
        l.font.size = 14;
        l.fontColor = 0xFF000000;
        l.fill = ui::Fill{ui::BrushKind::Solid, 0xFFFFFFFF, 0xFFFFFFFF, false};
        l.wordWrap = row == 2 && col == 0;
    };

    // Row 2 stands at y 70..180 of the panel; the columns at x 10, 110 and 210.
    // Without the span the text wraps inside the first column only.
    ui::Bitmap shot = ui::qt::renderControl(outer);
    EXPECT_EQ(darkIn(shot, 115, 75, 90, 100), 0);
    EXPECT_GT(darkIn(shot, 215, 75, 90, 100), 0);  // the third column's own text

    ui::setRowSpansAllColumns(*grid, 2, true);
    shot = ui::qt::renderControl(outer);
    EXPECT_GT(darkIn(shot, 115, 75, 90, 100), 20);

    // A short text leaves the rest of the row empty: the other cells are not painted.
    grid->setCellText(0, 2, "MM");
    shot = ui::qt::renderControl(outer);
    EXPECT_GT(darkIn(shot, 12, 75, 96, 100), 0);
    EXPECT_EQ(darkIn(shot, 115, 75, 190, 100), 0);
}

}  // namespace
