// Check-box cells of the grid: a click toggles the box and raises its event before the cell
// click; header cells and cells without a box never toggle; the box and its tick are painted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/Canvas.h"
#include "ui/Control.h"

using namespace ui;

namespace {

struct CheckGrid : ::testing::Test {
    Form form{"TCheckF"};
    Grid* grid = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        form.setClientSize(400, 300);
        grid = form.add<Grid>("sgChecks");
        grid->setBounds(0, 0, 300, 200);
        grid->setColCount(2);
        grid->defaultRowHeight = 20;
        grid->defaultColumnWidth = 100;
        grid->setRowCount(3);
        grid->cell(0, 0).checkBox = true;  // a header never toggles
        grid->cell(0, 1).checkBox = true;
        grid->setCellText(1, 1, "a");
        grid->setCellText(1, 2, "b");
        grid->onCellCheckBoxClick = [this](Grid* g, int col, int row) {
            log.push_back("box " + std::to_string(col) + "/" + std::to_string(row) + " " +
                          (g->cell(col, row).checked ? "on" : "off"));
        };
        grid->onCellClick = [this](Grid*, int col, int row) {
            log.push_back("click " + std::to_string(col) + "/" + std::to_string(row));
        };
    }
    void clickCell(int col, int row) {
        const RectF r = grid->cellRect(col, row);
        grid->clickAt({r.left + 5, r.top + 5});
    }
};

}  // namespace

TEST_F(CheckGrid, ClicksToggleOnlyBoxesOutsideTheHeader) {
    clickCell(0, 1);
    clickCell(0, 1);
    clickCell(0, 2);  // no box
    clickCell(0, 0);  // header
    EXPECT_EQ(log, (std::vector<std::string>{"box 0/1 on", "click 0/1", "box 0/1 off", "click 0/1", "click 0/2",
                                             "click 0/0"}));
    EXPECT_FALSE(grid->cell(0, 0).checked);
    EXPECT_FALSE(grid->cell(0, 2).checked);
    // A disabled grid does not toggle.
    grid->enabled = false;
    clickCell(0, 1);
    EXPECT_FALSE(grid->cell(0, 1).checked);
}

TEST_F(CheckGrid, TheTickIsPaintedOnlyWhileChecked) {
    auto lines = [this] {
        RecordingCanvas canvas;
        grid->paint(canvas);
        int n = 0;
        for (const auto& r : canvas.records) {
            if (r.op != RecordingCanvas::Op::Line) continue;
            // Inside the box of cell 0/1 (x 0..100, y 20..40).
            EXPECT_GE(r.points[0].x, 0);
            EXPECT_LE(r.points[1].x, 100);
            EXPECT_GE(r.points[0].y, 20);
            EXPECT_LE(r.points[1].y, 40);
            ++n;
        }
        return n;
    };
    EXPECT_EQ(lines(), 0);
    grid->cell(0, 1).checked = true;
    EXPECT_EQ(lines(), 2);
}
