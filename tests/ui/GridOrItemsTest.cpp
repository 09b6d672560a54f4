// Filter items joined by OR on one column, AND across columns.
#include <gtest/gtest.h>

#include "ui/Control.h"

using namespace ui;

TEST(Grid, OrItemsOnOneColumnAndAcrossColumns) {
    Grid g("sgCodes");
    g.setColCount(2);
    g.setRowCount(5);
    const char* rows[][2] = {{"Code", "Type"}, {"A1", "Test"}, {"B2", "Power"}, {"C3", "Test"}, {"D4", "HIIT"}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 2; ++c) g.setCellText(c, r, rows[r][c]);
    struct Case {
        const char* name;
        std::vector<FilterCondition> filter;
        std::vector<bool> hidden;  // rows 1..4
    };
    const Case cases[] = {
        {"two codes", {{0, "A1", true, true}, {0, "C3", true, true, true}}, {false, true, false, true}},
        {"three codes", {{0, "A1", true, true}, {0, "B2", true, true, true}, {0, "D4", true, true, true}},
         {false, false, true, false}},
        {"codes and a type", {{0, "A1", true, true}, {0, "B2", true, true, true}, {1, "Test", true, false}},
         {false, true, true, true}},
        {"a type then codes", {{1, "Test", true, false}, {0, "B2", true, true}, {0, "C3", true, true, true}},
         {true, true, false, true}},
        // Without the join, two codes on one column both must hold: no row.
        {"and on one column", {{0, "A1", true, true}, {0, "C3", true, true}}, {true, true, true, true}},
        // An OR item after another column's item starts a group of its own.
        {"or after another column", {{1, "Test", true, false}, {0, "C3", true, true, true}},
         {true, true, false, true}},
        {"no match", {{0, "Z9", true, true}, {0, "Y8", true, true, true}}, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        g.filter = c.filter;
        g.applyFilter();
        EXPECT_FALSE(g.isRowHidden(0));
        for (int r = 1; r < 5; ++r) EXPECT_EQ(g.isRowHidden(r), c.hidden[r - 1]) << c.name << " row " << r;
    }
}
