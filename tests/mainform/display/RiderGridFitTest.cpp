// Value cells of the rider table: a text wider than its column gets a smaller font instead
// of being cut; titles and texts that fit keep the table's font.
#include <gtest/gtest.h>

#include "tests/mainform/shell/ShellFormFixture.h"
#include "ui/TextMetrics.h"

namespace {

class RiderGridFit : public ShellFormFixture {};

}  // namespace

TEST_F(RiderGridFit, WideValuesShrinkToTheirColumn) {
    form->xwidth = 1280;
    auto& grid = control<ui::Grid>("sgRider1");
    form->rideDisplay.initRiderGrids(grid);
    ASSERT_TRUE(grid.onGetCellLayout);
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    const struct {
        int col, row;
        const char* text;
        float colWidth;
        bool shrinks;
    } cases[] = {
        {1, 1, "230-92%", 40, true},   {1, 2, "250-100%", 30, true}, {1, 1, "230", 40, false},
        {2, 1, "92", 37, false},       {1, 1, "230-92%", 200, false}, {0, 1, "Cur", 10, false},
        {1, 3, "1234567890123", 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.colWidth));
        grid.setColumnWidth(c.col, c.colWidth);
        grid.setCellText(c.col, c.row, c.text);
        ui::CellLayout layout;
        grid.onGetCellLayout(&grid, c.col, c.row, layout, 0);
        const float full = c.col == 0 ? 11.f : 14.f;
        if (!c.shrinks) {
            EXPECT_FLOAT_EQ(layout.font.size, full);
            continue;
        }
        EXPECT_LT(layout.font.size, full);
        EXPECT_GE(layout.font.size, 8.f);
        // Fits, or stands at the smallest size.
        if (layout.font.size > 8.f) {
            EXPECT_LE(metrics.textWidth(c.text, layout.font), c.colWidth - 4);
            ui::Font larger = layout.font;
            larger.size += 0.5f;
            EXPECT_GT(metrics.textWidth(c.text, larger), c.colWidth - 4);
        }
    }
}
