/*
 * Tests moving grid rows by mouse and by moveRow. A press, a move past the drag distance and a
 * release move the pressed row to the row under the release, firing onRowDragged instead of a
 * click. onCanDragRow may refuse a row, and onBeforeRowDrop may redirect or refuse the target.
 * moveRow carries a row's height and selection with it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/Control.h"

using namespace ui;

namespace {

// A grid of one header row and five rows "A".."E", 20 pixels high, at the form's origin.
struct DragGrid : ::testing::Test {
    Form form{"TDragF"};
    Grid* grid = nullptr;
    std::vector<std::string> events;

    void SetUp() override {
        form.setClientSize(200, 200);
        grid = form.add<Grid>("sgRows");
        grid->setBounds(0, 0, 100, 120);
        grid->setColCount(1);
        grid->setRowCount(6);
        grid->defaultRowHeight = 20;
        grid->setCellText(0, 0, "No");
        for (int r = 1; r < 6; ++r) grid->setCellText(0, r, std::string(1, static_cast<char>('A' + r - 1)));
        // Row 3 cannot be dragged, so a drag started there ends as a click.
        grid->onCanDragRow = [](Grid*, int row) { return row != 3; };
        grid->onRowDragged = [this](Grid*, int from, int to) {
            events.push_back("dragged " + std::to_string(from) + ">" + std::to_string(to));
        };
        grid->onCellClick = [this](Grid*, int, int row) { events.push_back("click " + std::to_string(row)); };
    }
    std::string rows() const {
        std::string out;
        for (int r = 1; r < grid->rowCount(); ++r) out += grid->cellText(0, r);
        return out;
    }
    // Press in row `from`, move in steps, release at the y given.
    void drag(int from, float toY) {
        // Presses at the middle of row from; a first 5-pixel step heads toward the target before
        // the final jump.
        const float y = from * 20 + 10;
        form.mouseDown(MouseButton::Left, 0, 10, y);
        form.mouseMove(0, 10, y + (toY > y ? 5 : -5));
        form.mouseMove(0, 10, toY);
        form.mouseUp(MouseButton::Left, 0, 10, toY);
    }
};

TEST_F(DragGrid, ADroppedRowMovesAndIsNoClick) {
    drag(1, 90);  // onto row 4
    EXPECT_EQ(rows(), "BCDAE");
    EXPECT_EQ(events, std::vector<std::string>{"dragged 1>4"});
    EXPECT_EQ(grid->selectedRow(), -1);
    events.clear();
    drag(5, 30);  // E onto row 1
    EXPECT_EQ(rows(), "EBCDA");
    EXPECT_EQ(events, std::vector<std::string>{"dragged 5>1"});
    EXPECT_EQ(grid->dragRow(), -1);
}

TEST_F(DragGrid, RefusedOrShortMovesAreNoDrops) {
    struct Case {
        const char* what;
        int from;
        float toY;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"a row the handler refuses is no drag: the release clicks", 3, 90, {"click 4"}},
        {"a move below the drag distance is a click", 2, 52, {"click 2"}},
        {"a release outside the rows drops nothing", 2, 180, {}},
    };
    // Each case moves straight to the target in one step. A release at y 180 is below the six
    // 20-pixel rows, which end at 120.
    for (const Case& c : cases) {
        events.clear();
        const float y = c.from * 20 + 10;
        form.mouseDown(MouseButton::Left, 0, 10, y);
        form.mouseMove(0, 10, c.toY);
        form.mouseUp(MouseButton::Left, 0, 10, c.toY);
        EXPECT_EQ(rows(), "ABCDE") << c.what;
        EXPECT_EQ(events, c.events) << c.what;
    }
}

TEST_F(DragGrid, BeforeDropMayRedirectOrRefuse) {
    // The header is never a target: a drop there lands on the first row.
    drag(4, 5);
    // D, from row 4, lands on row 1 ahead of A.
    EXPECT_EQ(rows(), "DABCE");
    grid->onBeforeRowDrop = [](Grid*, int, int& to, bool& allow) {
        // Refuses any drop on row 5 and turns a drop on row 2 into one on row 4.
        allow = to != 5;
        to = to == 2 ? 4 : to;
    };
    events.clear();
    drag(1, 50);  // row 2 redirected to row 4
    EXPECT_EQ(rows(), "ABCDE");
    // The event reports the redirected row, and D goes from row 1 back to row 4, restoring ABCDE.
    EXPECT_EQ(events, std::vector<std::string>{"dragged 1>4"});
    events.clear();
    drag(1, 110);  // row 5 refused
    EXPECT_EQ(rows(), "ABCDE");
    EXPECT_TRUE(events.empty());
}

TEST_F(DragGrid, MoveRowCarriesHeightHiddenStateAndSelection) {
    grid->setRowHeight(2, 33);
    grid->hideRow(5);
    grid->selectRow(3);
    // B, 33 high, goes from row 2 to row 4; C and D shift up one, and hidden E at row 5 stays put.
    grid->moveRow(2, 4);
    EXPECT_EQ(rows(), "ACDBE");
    EXPECT_EQ(grid->rowHeight(4), 33);
    EXPECT_TRUE(grid->isRowHidden(5));
    EXPECT_EQ(grid->selectedRow(), 2);  // C moved up with the others
    grid->moveRow(4, 1);
    EXPECT_EQ(rows(), "BACDE");
    EXPECT_EQ(grid->rowHeight(1), 33);
    // Moving B back to row 1 pushes C down to row 3, and the selection follows it.
    EXPECT_EQ(grid->selectedRow(), 3);
    grid->moveRow(1, 9);  // outside: nothing
    EXPECT_EQ(rows(), "BACDE");
}

}  // namespace
