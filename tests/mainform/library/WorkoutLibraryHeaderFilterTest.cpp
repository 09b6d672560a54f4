// The workout grid's header drop-downs: the values each column offers and the filter a chosen
// value becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainform/library/Sort.h"
#include "model/LibraryFilters.h"
#include "tests/mainform/library/WorkoutLibraryFixture.h"
#include "ui/Canvas.h"

namespace {

// The full library is read in SetUp so the grid rows and the drop-down values exist before any
// test runs.
class WorkoutLibraryHeaderFilterTest : public WorkoutLibraryTest {
protected:
    void SetUp() override {
        WorkoutLibraryTest::SetUp();
        lib().readAllExercises(nullptr);
    }
    // The popup is looked up among the grid's children; it is null while no drop-down has been
    // opened.
    ui::PopupMenu* menu() { return grid().findChildAs<ui::PopupMenu>("sgExercisesFilterDropDown"); }
    std::vector<std::string> menuTexts() {
        std::vector<std::string> out;
        for (const ui::MenuItem& i : menu()->items) out.push_back(i.text);
        return out;
    }
    // Returns 1 when the value is found and its click is handled, 0 when it is found but the click
    // returns false, and -1 when the menu lacks the value. ASSERT_EQ(..., 1) therefore tells a
    // missing value apart from a refused click.
    int clickValue(const std::string& text) {
        for (std::size_t i = 0; i < menu()->items.size(); ++i)
            if (menu()->items[i].text == text) return menu()->clickItem({static_cast<int>(i)}) ? 1 : 0;
        return -1;
    }
};

}  // namespace

// The result always begins with "(All)" and adds the leading family of each group, e.g.
// "freeMedia" for "freeMedia\\Road\\Alps". "My" appears twice, and "Week" is added for
// "My\\Week_1". An empty input gives "(All)" alone.
TEST_F(WorkoutLibraryHeaderFilterTest, GroupValuesAddTheirFamilies) {
    EXPECT_EQ(library::groupDropDown({"freeMedia\\Road\\Alps", "My\\Week_1", "Standard", "My"}),
              (std::vector<std::string>{"(All)", "freeMedia", "freeMedia\\Road\\Alps", "My", "My", "My\\Week_1",
                                        "Standard", "Week"}));
    // A sport combination comes in when the word alone is not there yet... which it always is.
    EXPECT_EQ(library::groupDropDown({"noMedia\\Kayak"}),
              (std::vector<std::string>{"(All)", "noMedia", "noMedia\\Kayak"}));
    EXPECT_EQ(library::groupDropDown({}), (std::vector<std::string>{"(All)"}));
}

TEST_F(WorkoutLibraryHeaderFilterTest, WhichColumnsOfferADropDown) {
    // Columns 2, 7 and 8 never offer values. Setting removeExercisesGroup also turns off column 1,
    // and then the drop-down for it does not open either.
    for (int col : {0, 1, 3, 4, 5, 6}) EXPECT_TRUE(workoutlibrary::sgExercisesNeedFilterDropDown(lib(), col)) << col;
    for (int col : {2, 7, 8}) EXPECT_FALSE(workoutlibrary::sgExercisesNeedFilterDropDown(lib(), col)) << col;
    lib().removeExercisesGroup = true;
    EXPECT_FALSE(workoutlibrary::sgExercisesNeedFilterDropDown(lib(), 1));
    EXPECT_FALSE(workoutlibrary::showExerciseFilterDropDown(lib(), 1));
}

// rowCount includes header row 0. After the "<=060 min" filter only the header and one ride are
// visible, and the header reads "Name (1/N)", where N is the data row count; with 12 rows that is
// "Name (1/11)". "(All)" restores every row and disables the clear button.
TEST_F(WorkoutLibraryHeaderFilterTest, DurationClassFiltersAndAllRemovesIt) {
    ASSERT_TRUE(workoutlibrary::showExerciseFilterDropDown(lib(), 5));
    const std::vector<std::string> values = menuTexts();
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), "(All)");
    EXPECT_NE(std::find(values.begin(), values.end(), "<=030 min"), values.end());
    EXPECT_NE(std::find(values.begin(), values.end(), "<=060 min"), values.end());
    const int rows = grid().rowCount();
    ASSERT_EQ(clickValue("<=060 min"), 1);
    // 0:50:01 .. 1:00:00: the sweet spot ride only.
    EXPECT_EQ(grid().visibleRowCount(), 2);
    EXPECT_FALSE(grid().isRowHidden(rowOf("Sweet Spot 3x10")));
    EXPECT_EQ(grid().cellText(0, 0), "Name (1/" + std::to_string(rows - 1) + ")");
    EXPECT_TRUE(control<ui::Control>("btExercisesClearFilter").enabled);
    ASSERT_TRUE(workoutlibrary::showExerciseFilterDropDown(lib(), 5));
    ASSERT_EQ(clickValue("(All)"), 1);
    EXPECT_EQ(grid().visibleRowCount(), rows);
    EXPECT_FALSE(control<ui::Control>("btExercisesClearFilter").enabled);
}

TEST_F(WorkoutLibraryHeaderFilterTest, GroupAndNameChoices) {
    ASSERT_TRUE(workoutlibrary::showExerciseFilterDropDown(lib(), 3));
    // Filters on different columns combine: level "Advanced" stays in force while a group is
    // chosen.
    ASSERT_EQ(clickValue("Advanced"), 1);
    ASSERT_TRUE(workoutlibrary::showExerciseFilterDropDown(lib(), 1));
    const std::vector<std::string> groups = menuTexts();
    EXPECT_NE(std::find(groups.begin(), groups.end(), "My"), groups.end());
    ASSERT_EQ(clickValue("Standard"), 1);
    // Advanced rides of the Standard group.
    for (int r = 1; r < grid().rowCount(); ++r)
        if (!grid().isRowHidden(r)) {
            EXPECT_EQ(grid().cellText(1, r), "Standard");
            EXPECT_EQ(grid().cellText(3, r), "Advanced");
        }
    EXPECT_FALSE(grid().isRowHidden(rowOf("VO2max 5x3")));
    // A name drops every other column's filter.
    ASSERT_TRUE(workoutlibrary::showExerciseFilterDropDown(lib(), 0));
    ASSERT_EQ(clickValue("Plain Own"), 1);
    EXPECT_EQ(grid().visibleRowCount(), 2);
    EXPECT_FALSE(grid().isRowHidden(rowOf("Plain Own")));
    ASSERT_EQ(grid().filter.size(), 1u);
    EXPECT_EQ(grid().filter[0].column, 0);
}

TEST_F(WorkoutLibraryHeaderFilterTest, AClickAtTheHeaderCellsRightEdgeOpensTheDropDown) {
    // firstResizeDone and the style lookup give the header cells a real size; without them
    // cellRect could be empty.
    form->firstResizeDone = true;
    lib().sgExercisesApplyStyleLookup(nullptr);
    auto& g = grid();
    const ui::RectF cell = g.cellRect(3, 0);
    ASSERT_FALSE(cell.isEmpty());
    const std::vector<std::string> before = column(0);
    // Near the right edge: the values, no sort.
    g.clickAt({cell.right - 5, cell.top + 5});
    ASSERT_TRUE(menu());
    EXPECT_EQ(menuTexts().front(), "(All)");
    EXPECT_EQ(column(0), before);
    // In the middle: a sort.
    g.clickAt({cell.left + 5, cell.top + 5});
    EXPECT_NE(column(0), before);
}

TEST_F(WorkoutLibraryHeaderFilterTest, HeaderCellsMarkTheirDropDownZoneAndTextsKeepFiveUnitsInset) {
    form->firstResizeDone = true;
    lib().sgExercisesApplyStyleLookup(nullptr);
    auto& g = grid();
    // Cell texts are kept 5 units inside the cell edges.
    EXPECT_EQ(g.textInset, 5);
    ui::RecordingCanvas canvas;
    g.paint(canvas);
    // One mark per shown column offering values (0, 1, 3, 4, 5, 6), none over 2, 7 and 8.
    std::vector<int> offering;
    // Only columns wider than kDropDownZone can show a mark, so the expected list leaves narrower
    // ones out. At least five must qualify for the test to mean anything.
    for (int col : {0, 1, 3, 4, 5, 6})
        if (g.columnWidth(col) > ui::Grid::kDropDownZone) offering.push_back(col);
    ASSERT_GE(offering.size(), 5u);
    std::vector<int> marked;
    for (const auto& r : canvas.records) {
        if (r.op != ui::RecordingCanvas::Op::FillPolygon || r.points.empty()) continue;
        int col = -1, row = -1;
        // Each filled polygon is located by its first point, which must fall in header row 0. The
        // column order of the marks must match the order in which the columns are painted.
        ASSERT_TRUE(g.cellAt(r.points[0], col, row));
        EXPECT_EQ(row, 0);
        marked.push_back(col);
    }
    EXPECT_EQ(marked, offering);
}
