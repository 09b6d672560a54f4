// The grid's header row: sort permission and sort on a click, drop-down zones with their mark,
// the top-row event and the text inset.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/Canvas.h"
#include "ui/Control.h"

using namespace ui;

namespace {

// A header and three rows of two 100-wide columns, 20 high, so the header cells lie at y 0 to 20.
struct HeaderGrid : ::testing::Test {
    Form form{"THeaderF"};
    Grid* grid = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        form.setClientSize(400, 300);
        grid = form.add<Grid>("sgRows");
        grid->setBounds(0, 0, 300, 200);
        grid->setColCount(2);
        grid->defaultRowHeight = 20;
        grid->defaultColumnWidth = 100;
        grid->setRowCount(4);
        grid->setCellText(0, 0, "Name");
        grid->setCellText(1, 0, "Value");
        const char* names[] = {"b", "c", "a"};
        // As text, '10' would sort before '2'; by value, the order 1, 2, 10 puts the names a, b,
        // c.
        const char* values[] = {"2", "10", "1"};
        for (int r = 1; r < 4; ++r) {
            grid->setCellText(0, r, names[r - 1]);
            grid->setCellText(1, r, values[r - 1]);
        }
        grid->onCellClick = [this](Grid*, int col, int row) {
            log.push_back("click " + std::to_string(col) + "/" + std::to_string(row));
        };
    }
    std::string column(int col) const {
        std::string out;
        // Joins the column's data rows from row 1 with commas, so the header never appears.
        for (int r = 1; r < grid->rowCount(); ++r) out += (r > 1 ? "," : "") + grid->cellText(col, r);
        return out;
    }
    // A point inside header cell `col`, `fromRight` pixels left of its right edge.
    PointF header(int col, float fromRight) const { return {grid->cellRect(col, 0).right - fromRight, 10}; }
};

}  // namespace

TEST_F(HeaderGrid, AHeaderClickSortsOnlyWithPermission) {
    // Without the permission event nothing is sorted; the click is still reported.
    grid->clickAt(header(0, 50));
    EXPECT_EQ(column(0), "b,c,a");
    EXPECT_EQ(log, std::vector<std::string>{"click 0/0"});

    std::vector<int> asked;
    bool allow = true;
    // Records each column asked about and grants or refuses it by the case's allow.
    grid->onCanSortColumn = [&](Grid*, int col, bool& a) {
        asked.push_back(col);
        a = allow;
    };
    int sorted = 0;
    grid->onSorted = [&](Grid*, int) { ++sorted; };
    struct Case {
        int col;
        bool allow;
        const char* names;
    } cases[] = {
        {0, true, "a,b,c"},   // ascending first
        {0, true, "c,b,a"},   // then descending
        {1, false, "c,b,a"},  // refused: unchanged
        {1, true, "a,b,c"},   // numbers by value: 1, 2, 10
    };
    for (const Case& c : cases) {
        allow = c.allow;
        grid->clickAt(header(c.col, 50));
        EXPECT_EQ(column(0), c.names) << c.col << " " << c.allow;
    }
    // Every header click asks once, the refused one included.
    EXPECT_EQ(asked, (std::vector<int>{0, 0, 1, 1}));
    // Only the three granted sorts fire onSorted.
    EXPECT_EQ(sorted, 3);
    // A data row's click asks nothing.
    grid->clickAt({50, 30});
    // The point (50,30) lies in data row 1, so the permission handler was not called again.
    EXPECT_EQ(asked.size(), 4u);
}

TEST_F(HeaderGrid, TheComparerDecidesTheOrderAndAThrowingPermissionSortsNothing) {
    // A handler that leaves the flag untouched lets sortByColumn go ahead.
    grid->onCanSortColumn = [](Grid*, int, bool&) {};
    // Reverse text order.
    grid->sortComparer = [](const Grid& g, int col, int a, int b) {
        // Comparing b before a reverses the text order, so ascending gives c, b, a.
        return g.cellText(col, b).compare(g.cellText(col, a));
    };
    EXPECT_TRUE(grid->sortByColumn(0));
    EXPECT_EQ(column(0), "c,b,a");
    grid->onCanSortColumn = [](Grid*, int, bool&) { throw std::runtime_error("no"); };
    // A throwing handler and a column beyond the two both return false and leave the rows as they
    // were.
    EXPECT_FALSE(grid->sortByColumn(0));
    EXPECT_FALSE(grid->sortByColumn(7));
    EXPECT_EQ(column(0), "c,b,a");
}

TEST_F(HeaderGrid, TheDropDownZoneIsTheRightEighteenPixelsOfAnOfferingColumn) {
    std::vector<int> dropped;
    int asked = 0;
    // Counts permission requests without touching the flag.
    grid->onCanSortColumn = [&](Grid*, int, bool&) { ++asked; };
    grid->onNeedFilterDropDown = [](Grid*, int col) { return col == 0; };
    grid->onFilterDropDown = [&](Grid*, int col) { dropped.push_back(col); };
    struct Case {
        int col;
        float fromRight;
        bool drops;
    } cases[] = {{0, 1, true}, {0, 18, true}, {0, 19, false}, {0, 60, false}, {1, 1, false}};
    // Points 1 and 18 pixels from the right edge fall inside the zone and 19 falls outside, so the
    // zone is the rightmost 18 pixels; column 1 offers none.
    for (const Case& c : cases) {
        dropped.clear();
        const int before = asked;
        grid->clickAt(header(c.col, c.fromRight));
        EXPECT_EQ(dropped.size(), c.drops ? 1u : 0u) << c.col << " " << c.fromRight;
        // A drop-down click never sorts; any other header click asks for the sort.
        EXPECT_EQ(asked - before, c.drops ? 0 : 1) << c.col << " " << c.fromRight;
    }
    EXPECT_TRUE(grid->hasDropDownZone(0));
    EXPECT_FALSE(grid->hasDropDownZone(1));
    // A column index past the count has no zone.
    EXPECT_FALSE(grid->hasDropDownZone(5));
}

TEST_F(HeaderGrid, OfferingHeaderCellsShowTheZonesMarkAndKeepTheirTextClearOfIt) {
    grid->onNeedFilterDropDown = [](Grid*, int col) { return col == 1; };
    grid->textInset = 5;
    RecordingCanvas canvas;
    grid->paint(canvas);
    std::vector<RecordingCanvas::Record> marks;
    for (const auto& r : canvas.records)
        if (r.op == RecordingCanvas::Op::FillPolygon) marks.push_back(r);
    // One mark, inside column 1's header zone (x 182..200, y 0..20), pointing down.
    ASSERT_EQ(marks.size(), 1u);
    for (const PointF& p : marks[0].points) {
        EXPECT_GE(p.x, 200 - Grid::kDropDownZone);
        EXPECT_LE(p.x, 200);
        EXPECT_GT(p.y, 0);
        EXPECT_LT(p.y, 20);
    }
    ASSERT_EQ(marks[0].points.size(), 3u);
    // Y grows downward, so a third point below the first makes the mark point down.
    EXPECT_GT(marks[0].points[2].y, marks[0].points[0].y);
    for (const auto& r : canvas.records) {
        if (r.op != RecordingCanvas::Op::Text) continue;
        // Texts starting left of x 100 belong to column 0, the rest to column 1.
        const float cellLeft = r.rect.left < 100 ? 0 : 100;
        EXPECT_FLOAT_EQ(r.rect.left, cellLeft + 5) << r.text;
        if (r.text == "Value") {
            // The offering 'Value' header stops its text at the zone's left edge, not 5 pixels
            // before the cell's right edge.
            EXPECT_FLOAT_EQ(r.rect.right, 200 - Grid::kDropDownZone) << r.text;
        }
        else EXPECT_FLOAT_EQ(r.rect.right, cellLeft + 100 - 5) << r.text;
    }
}

TEST_F(HeaderGrid, SetTopRowStaysInsideTheRowsAndReportsOnlyChanges) {
    std::vector<int> tops;
    grid->onTopLeftChanged = [&](Grid* g) { tops.push_back(g->topRow); };
    struct Case {
        int set, top;
    } cases[] = {{2, 2}, {2, 2}, {9, 3}, {0, 1}, {-4, 1}};
    // The top row is clamped to the data rows 1 to 3, and onTopLeftChanged fires only on a change.
    // Setting 2 twice reports once, and -4 after 0 finds the row already at 1.
    for (const Case& c : cases) {
        grid->setTopRow(c.set);
        EXPECT_EQ(grid->topRow, c.top) << c.set;
    }
    EXPECT_EQ(tops, (std::vector<int>{2, 3, 1}));
    // A throwing handler is logged, the row is set.
    grid->onTopLeftChanged = [](Grid*) { throw std::runtime_error("x"); };
    grid->setTopRow(2);
    EXPECT_EQ(grid->topRow, 2);
}
