/*
 * Checks how the exact flag of a FilterCondition changes which rows applyFilter hides below the
 * header.
 */
#include <gtest/gtest.h>

#include "ui/Control.h"

using namespace ui;

// An exact condition takes "*" and "?" as plain characters; a wildcard one widens.
TEST(Grid, ExactFilterTakesWildcardsLiterally) {
    Grid g("sgCodes");
    g.setColCount(1);
    g.setRowCount(5);
    const char* codes[] = {"Code", "A*", "AB", "a*", "A?"};
    for (int r = 0; r < 5; ++r) g.setCellText(0, r, codes[r]);
    struct Case {
        FilterCondition condition;
        std::vector<bool> hidden;  // rows 1..4
    };
    // In the first case 'A*' and 'a*' match literally. Setting the third field true also hides
    // 'a*' on letter case. With the last field false, 'A*' widens to every row.
    const Case cases[] = {
        {{0, "A*", false, true}, {false, true, false, true}},
        {{0, "A*", true, true}, {false, true, true, true}},
        {{0, "A?", false, true}, {true, true, true, false}},
        {{0, "A*", false, false}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        g.filter = {c.condition};
        g.applyFilter();
        EXPECT_FALSE(g.isRowHidden(0));
        for (int r = 1; r < 5; ++r)
            EXPECT_EQ(g.isRowHidden(r), c.hidden[r - 1]) << c.condition.condition << " exact " << c.condition.exact
                                                         << " row " << r;
    }
}
