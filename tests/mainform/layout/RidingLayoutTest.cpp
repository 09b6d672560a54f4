// The riding screen's arrangement: which rider panels show, the exercise area between them,
// the value-grid rows, the power-button strips, the quick buttons and the setup panels.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mainform/shell/PedalzonBleForm.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Fixture for the ride display. It builds the BLE form and the checkbox list, and gives rider 1
// only a power device and rider 2 only a trainer device. Zoom rebuilds are counted instead of run,
// and the form width is set to 1280.
class RidingLayoutTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->bleForm = std::make_unique<TPedalzonBleForm>(*form);
        form->enableCheckBoxList = std::make_unique<TEnableCheckBoxList>(form->bleForm.get());
        rider1.name = "Ann";
        rider1.powerDeviceID = "P1";
        rider2.name = "Ben";
        rider2.trainerDeviceID = "T2";
        form->rideDisplay.recreateRGPXZoom = [this](std::int32_t, bool) { ++zoomRebuilds; };
        form->xwidth = 1280;
    }
    // Sets both connection boxes and points the workout run at the fixture's two riders.
    void riders(bool one, bool two) {
        check("cbConnectionsRider1", one);
        check("cbConnectionsRider2", two);
        form->workoutRun.rider1 = &rider1;
        form->workoutRun.rider2 = &rider2;
    }
    void check(const char* name, bool on) { control<ui::CheckBox>(name).setChecked(on); }
    bool visible(const char* name) { return control<ui::Control>(name).visible; }

    TRider rider1, rider2;
    int zoomRebuilds = 0;
};

TEST_F(RidingLayoutTest, WhichRiderPanelsShow) {
    struct Case {
        const char* name;
        bool one, two;
        bool eventForm;
        bool quick2Checked;
        bool r1, r2, diff, choices, playButtons;
        int chosen;  // the rider the quick buttons act on afterwards
    };
    // The pRider panels are always hidden, and the tiles and grids follow the boxes. The
    // difference label and the quick choices need both riders, and the play and pause buttons also
    // need no event form. The choice stays on rider 2 only if it was clicked with both riders
    // shown. It moves to 2 when rider 2 rides alone and is 1 otherwise.
    const std::vector<Case> cases = {
        {"both", true, true, false, false, true, true, true, true, true, 1},
        {"both, rider 2 chosen", true, true, false, true, true, true, true, true, true, 2},
        {"both after the event form", true, true, true, false, true, true, true, true, false, 1},
        {"rider 1 alone", true, false, false, false, true, false, false, false, false, 1},
        {"rider 2 alone, rider 2 was not chosen", false, true, false, false, false, true, false, false, false, 2},
        {"nobody", false, false, false, false, false, false, false, false, false, 1},
    };
    for (const Case& c : cases) {
        riders(c.one, c.two);
        form->groupRemote.eventFormCreated = c.eventForm;
        // Rider 2 chosen before, or no choice made yet.
        if (c.quick2Checked) form->workoutRun.rbQuick2Click(nullptr);
        else form->workoutRun.rbQuick1Checked = form->workoutRun.rbQuick2Checked = false;
        form->rideDisplay.configureRiderDisplay();
        EXPECT_FALSE(visible("pRider1")) << c.name;
        EXPECT_FALSE(visible("pRider2")) << c.name;
        EXPECT_EQ(visible("rRider1"), c.r1) << c.name;
        EXPECT_EQ(visible("rRider2"), c.r2) << c.name;
        EXPECT_EQ(visible("sgRider1"), c.r1) << c.name;
        EXPECT_EQ(form->workoutRun.riderGrid2.visible, c.r2) << c.name;
        // Rider grid 1's table stays hidden in every case.
        EXPECT_FALSE(form->workoutRun.riderGrid1.tableVisible) << c.name;
        EXPECT_EQ(visible("lRider2Diff"), c.diff) << c.name;
        EXPECT_EQ(visible("rbQuick1"), c.choices) << c.name;
        EXPECT_EQ(visible("rbQuick2"), c.choices) << c.name;
        for (const char* b : {"btRider1Play", "btRider1Pause", "btRider2Play", "btRider2Pause"})
            EXPECT_EQ(visible(b), c.playButtons) << c.name << " " << b;
        EXPECT_EQ(form->workoutRun.rbQuick1Checked, c.chosen == 1) << c.name;
        EXPECT_EQ(form->workoutRun.rbQuick2Checked, c.chosen == 2) << c.name;
        EXPECT_EQ(control<ui::RadioButton>("rbQuick1").isChecked(), c.chosen == 1) << c.name;
        EXPECT_EQ(control<ui::RadioButton>("rbQuick2").isChecked(), c.chosen == 2) << c.name;
        // A lone rider 2 takes rider 1's place at pRider1's x.
        if (c.r2 && !c.r1) {
            EXPECT_EQ(control<ui::Control>("rRider2").x, control<ui::Control>("pRider1").x) << c.name;
        }
    }
}

TEST_F(RidingLayoutTest, ARiderNeedsADeviceAndThePendingBoxStateWins) {
    riders(true, true);
    // Rider 2 now has no device in any slot, since its power device was never set.
    rider2.trainerDeviceID.clear();
    form->rideDisplay.configureRiderDisplay();
    EXPECT_FALSE(visible("rRider2")) << "no device in any slot";
    rider2.trainerDeviceID = "T2";
    // A queued unchecked state for rider 2's box hides the tile even though the box itself is
    // still checked.
    form->enableCheckBoxList->addNewElementStatus(form->findChild("cbConnectionsRider2"), false);
    form->rideDisplay.configureRiderDisplay();
    EXPECT_FALSE(visible("rRider2")) << "the queued unchecked state decides";
}

TEST_F(RidingLayoutTest, ExerciseAreaWidthAndTheRememberedWidth) {
    riders(true, true);
    auto& area = control<ui::Control>("rExercise");
    auto& p1 = control<ui::Control>("pRider1");
    auto& progress = control<ui::Control>("rProgress");
    // With rider 1's panel at 0 and 240 wide, the area always starts at 243.
    p1.setBounds(0, 2, 240, 160);
    progress.setSize(300, progress.height);
    const float fold = form->menuFoldWidth();
    // The natural width is the form width less the menu fold, the two 240 panels with 2 between
    // them, the 300-wide progress box and 16.
    const float natural = 1280 - fold - (2 * 240 + 2) - 300 - 0 - 16;
    struct Case {
        const char* name;
        float remembered;
        float xwidth;
        bool rebuilt;
        float width;
    };
    // The area is resized, and the zoom rebuilt once, only when the new width is at least 50 from
    // the remembered one. So 49 keeps the old 111 and 50 takes the natural width. With nothing
    // remembered the distance is measured from 0: a width of 40 keeps 111, and -50 changes it and
    // ends as 0.
    const std::vector<Case> cases = {
        {"49 away keeps the width", natural + 49, 1280, false, 111},
        {"50 away rebuilds", natural + 50, 1280, true, natural},
        {"no remembered width, small new width", 0, 1280 - natural + 40, false, 111},
        {"no remembered width, -50", 0, 1280 - natural - 50, true, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from x 5 and width 111, so a kept width shows as 111 while x still
        // moves to 243.
        area.setBounds(5, area.y, 111, area.height);
        form->rExerciseWidthOld = c.remembered;
        form->xwidth = c.xwidth;
        zoomRebuilds = 0;
        form->rideDisplay.arrangeExerciseArea();
        EXPECT_EQ(area.x, 243) << c.name;
        EXPECT_FLOAT_EQ(area.width, c.width) << c.name;
        EXPECT_EQ(zoomRebuilds, c.rebuilt ? 1 : 0) << c.name;
        EXPECT_EQ(control<ui::Control>("pReconnectSome").x, area.x) << c.name;
    }
    // The compressed view leaves the area alone but places the reconnect panel.
    form->inCompressedView = true;
    area.setBounds(17, area.y, 222, area.height);
    form->rideDisplay.arrangeExerciseArea();
    EXPECT_EQ(area.x, 17);
    EXPECT_EQ(area.width, 222);
    EXPECT_EQ(control<ui::Control>("pReconnectSome").width, 222);
}

TEST_F(RidingLayoutTest, RiderTwoPanelPlace) {
    struct Case {
        const char* name;
        bool compressed, rider1Shown;
        float expected;
    };
    auto& p1 = control<ui::Control>("pRider1");
    p1.setBounds(4, 2, 240, 160);
    auto& area = control<ui::Control>("rExercise");
    area.setBounds(247, 2, 500, 160);
    form->pExercise->setSize(1200, form->pExercise->height);
    // In the normal view rider 2 follows the area at 247 + 500 + 2 = 749. In the compressed view
    // it sits at 960, 240 short of the 1200-wide panel. When rider 1 is hidden it takes rider 1's
    // x of 4.
    for (const Case& c : {Case{"normal", false, true, 749}, Case{"normal alone", false, false, 4},
                          Case{"compressed", true, true, 960}, Case{"compressed alone", true, false, 4}}) {
        form->inCompressedView = c.compressed;
        control<ui::Control>("rRider1").visible = c.rider1Shown;
        form->rideDisplay.arrangeRider2Panel();
        EXPECT_EQ(control<ui::Control>("pRider2").x, c.expected) << c.name;
        EXPECT_EQ(control<ui::Control>("rRider2").x, c.expected) << c.name;
        if (!c.compressed) {
            // The difference label sits 242 right of rider 2's panel in the normal view.
            EXPECT_EQ(control<ui::Control>("lRider2Diff").x, c.expected + 242) << c.name;
        }
    }
}

TEST_F(RidingLayoutTest, GridRowsBalance) {
    struct Case {
        float height;
        float header, row1;
    };
    // d = row 1 - row 4 with 22-high rows: height 88 + 22 + d.
    const std::vector<Case> cases = {
        {200, 26, 96},          {88 + 22 + 24, 26, 30}, {88 + 22 + 18, 25, 28}, {88 + 22 + 12, 24, 26},
        {88 + 22 + 11.5f, 23, 29.5f}, {88 + 22 + 11, 22, 33}, {88 + 22 + 6, 22, 28},
    };
    // Row 1 takes what the four equal rows leave, so height 200 gives rows of 26 and row 1 of 200
    // - 4 × 26 = 96. The equal rows grow with d from 22 to at most 26: d of 11 gives 22, 11.5
    // gives 23, 12 gives 24, 18 gives 25 and 24 gives 26.
    auto& grid = control<ui::Grid>("sgRider1");
    for (const Case& c : cases) {
        grid.setSize(grid.width, c.height);
        form->rideDisplay.setRiderGridRowHeight(grid, true);
        EXPECT_FLOAT_EQ(grid.rowHeight(0), c.header) << c.height;
        for (int r : {2, 3, 4}) EXPECT_FLOAT_EQ(grid.rowHeight(r), c.header) << c.height;
        EXPECT_FLOAT_EQ(grid.rowHeight(1), c.row1) << c.height;
    }
}

TEST_F(RidingLayoutTest, ButtonStripArrangements) {
    auto& tile = control<ui::Control>("rRider1");
    // A 200-high tile makes the button size 0.23 × 200 = 46 and the strip 46 + 20 = 66 high, at
    // the tile's bottom.
    tile.setSize(300, 200);
    auto& grid = control<ui::Grid>("sgRider1");
    struct Case {
        const char* name;
        bool up, doubleUp, setup;
    };
    for (const Case& c : {Case{"all", true, true, true}, Case{"no setup", true, true, false},
                          Case{"setup, no up", false, true, true}, Case{"virtual shifting", false, false, false}}) {
        control<ui::Control>("rRider1Up").visible = c.up;
        control<ui::Control>("rRider1Down").visible = c.up;
        control<ui::Control>("rRider1DoubleUp").visible = c.doubleUp;
        control<ui::Control>("rRider1DoubleDown").visible = c.doubleUp;
        control<ui::Control>("rRider1SetupBt").visible = c.setup;
        form->rideDisplay.setRiderGridRowHeight(grid, false);
        const float b = control<ui::Control>("btRider1Down").width;
        EXPECT_FLOAT_EQ(b, 0.23f * 200) << c.name;
        auto& strip = control<ui::Control>("rRider1Watt");
        EXPECT_FLOAT_EQ(strip.height, b + 20) << c.name;
        EXPECT_FLOAT_EQ(strip.y, 200 - strip.height) << c.name;
        auto cellOf = [&](const char* k) -> ui::Control& { return control<ui::Control>((std::string("rRider1") + k).c_str()); };
        auto buttonLeft = [&](const char* k) {
            const ui::Control& cell = cellOf(k);
            return cell.x + control<ui::Control>((std::string("btRider1") + k).c_str()).x;
        };
        if (c.up && c.doubleUp && !c.setup) {
            // Four 46-wide buttons on 300 leave five gaps of (300 - 184) / 5 = 23.2.
            const float g = (300 - 4 * b) / 5;
            // Equal gaps between the four buttons and at both ends.
            EXPECT_NEAR(buttonLeft("DoubleUp"), g, 1e-3) << c.name;
            EXPECT_NEAR(buttonLeft("Up"), 2 * g + b, 1e-3) << c.name;
            EXPECT_NEAR(buttonLeft("Down"), 3 * g + 2 * b, 1e-3) << c.name;
            EXPECT_NEAR(buttonLeft("DoubleDown"), 4 * g + 3 * b, 1e-3) << c.name;
            EXPECT_NEAR(cellOf("DoubleDown").x + cellOf("DoubleDown").width, 300, 1e-3) << c.name;
        } else if (c.setup && !c.up) {
            // Three buttons leave four gaps of (300 - 138) / 4 = 40.5. The setup cell starts after
            // two buttons and three gaps, is one button and one gap wide, and holds its button at
            // its left.
            const float g = (300 - 3 * b) / 4;
            EXPECT_NEAR(cellOf("SetupBt").x, 2 * b + 3 * g, 1e-3) << c.name;
            EXPECT_NEAR(cellOf("SetupBt").width, b + g, 1e-3) << c.name;
            EXPECT_EQ(control<ui::Control>("btRider1SetupBt").x, 0) << c.name;
        } else if (c.setup) {
            // Five buttons leave six gaps of (300 - 230) / 6, about 11.67. The setup cell starts
            // after four buttons and 4.5 gaps.
            const float g = (300 - 5 * b) / 6;
            EXPECT_NEAR(cellOf("SetupBt").x, 4 * b + 4.5f * g, 1e-3) << c.name;
            EXPECT_NEAR(buttonLeft("SetupBt"), 5 * b + 4.5f * g + 0.7f * g - b, 1e-3) << c.name;
        } else {
            // Without the up and down cells the gear label hides, and the down cell still ends at
            // the tile's right edge.
            EXPECT_EQ(visible("lRider1Gear"), c.up) << c.name;
            EXPECT_NEAR(cellOf("Down").x + cellOf("Down").width, 300, 1e-3) << c.name;
        }
    }
}

TEST_F(RidingLayoutTest, QuickButtons) {
    struct Case {
        const char* name;
        float width;
        bool choices;
        float w, first, rb2;
        bool narrow;
    };
    // At 560 the buttons are 52 wide and start at 60, after the choices. At 543 the two 25 buttons
    // hide and six buttons share 543 - 142, about 66.83 each, which puts choice 2 at 60 + 6 ×
    // 68.83 + 18, about 491. Without choices the row starts at 5 with 50-wide buttons.
    const std::vector<Case> cases = {
        {"560 with choices", 560, true, 52, 60, 510, false},
        {"543 with choices", 543, true, (543 - 142) / 6.0f, 60, 60 + 6 * ((543 - 142) / 6.0f + 2) + 18, true},
        {"424 without choices", 424, false, 50, 5, 0, false},
    };
    for (const Case& c : cases) {
        auto& quick = control<ui::Control>("pQuick");
        quick.setSize(c.width, 60);
        control<ui::Control>("rbQuick1").visible = c.choices;
        control<ui::Control>("rbQuick2").visible = c.choices;
        form->rideDisplay.rearrangeQuickButtons();
        EXPECT_NEAR(control<ui::Control>("btQuickMinus50").width, c.w, 1e-3) << c.name;
        EXPECT_EQ(control<ui::Control>("btQuickMinus50").x, c.first) << c.name;
        EXPECT_EQ(visible("btQuickMinus25"), !c.narrow) << c.name;
        EXPECT_EQ(visible("btQuickPlus25"), !c.narrow) << c.name;
        // In a 60-high panel the buttons are 49 high and end at 59.
        EXPECT_EQ(control<ui::Control>("btQuickMinus1").height, 58 - 9) << c.name;
        EXPECT_EQ(control<ui::Control>("btQuickPlus50").y + control<ui::Control>("btQuickPlus50").height, 59) << c.name;
        if (c.choices) {
            EXPECT_NEAR(control<ui::Control>("rbQuick2").x, c.rb2, 1e-3) << c.name;
        }
    }
}

TEST_F(RidingLayoutTest, QuickPanelFollowsTheWorkoutAndThePhoneMode) {
    auto& quick = control<ui::Control>("pQuick");
    quick.visible = false;
    form->rExerciseHeight = 160;
    const float top = control<ui::Control>("rExercise").y;
    struct Case {
        const char* name;
        bool phone, simple;
        bool shown;
    };
    // The quick panel shows only in free training outside the phone mode.
    for (const Case& c : {Case{"free training", false, true, true}, Case{"phone", true, true, false},
                          Case{"structured", false, false, false}}) {
        quick.visible = !c.shown;
        form->settingsHelp.isPhoneMode = c.phone;
        form->workoutRun.simpleExercise = c.simple;
        form->rideDisplay.showQuickPanel();
        EXPECT_EQ(quick.visible, c.shown) << c.name;
        // The exercise panel reaches the diagram's top plus 160 and 4, plus the quick panel's
        // height + 1 when that panel shows.
        EXPECT_FLOAT_EQ(form->pExercise->height, top + 160 + 4 + (c.shown ? quick.height - 2 + 3 : 0)) << c.name;
        // A second call finds the wanted state and changes nothing.
        form->pExercise->setSize(form->pExercise->width, 999);
        form->rideDisplay.showQuickPanel();
        EXPECT_EQ(form->pExercise->height, 999) << c.name;
    }
}

TEST_F(RidingLayoutTest, SetupPanels) {
    struct Case {
        float height;
        float square, squareGap;
        float row, circle;
    };
    // A tile 140 high or more gets a 30 exit square 4 from the corner. At 139 the square is 0 and
    // at 100 it is 28, both 2 from the corner. Rows are 33 high with 25 circles, doubling to 66
    // and 50 only past 300.
    for (const Case c : {Case{140, 30, 4, 33, 25}, Case{139, 0, 2, 33, 25}, Case{100, 28, 2, 33, 25},
                         Case{301, 30, 4, 66, 50}, Case{300, 30, 4, 33, 25}}) {
        control<ui::Control>("rRider1").setBounds(0, 2, 240, c.height);
        control<ui::Control>("rRider2").setBounds(700, 2, 240, 180);
        // Rider 1 is arranged before rider 2, whose rows take rider 1's height.
        form->rideDisplay.arrangeRiderPanels(true);
        form->rideDisplay.arrangeRiderPanels(false);
        auto& square = control<ui::Control>("rRider1SetupExit");
        EXPECT_EQ(square.width, c.square) << c.height;
        EXPECT_EQ(square.x, 240 - c.square - c.squareGap) << c.height;
        EXPECT_EQ(square.y, c.squareGap) << c.height;
        EXPECT_EQ(control<ui::Control>("btRider1ERGSIM").height, c.row) << c.height;
        EXPECT_EQ(control<ui::Control>("cRider2SetupScopeMode_R").width, c.circle) << c.height;
        EXPECT_EQ(control<ui::Control>("btRider2ERGSIM").height, c.row) << "rider 2 takes rider 1's rows";
        // The three rows share the space under the square with four equal gaps, and the last row
        // ends one gap above the bottom.
        const float g = (c.height - 3 * c.row - (square.y + square.height)) / 4;
        EXPECT_NEAR(control<ui::Control>("btRider1ERGSIM").y + c.row + g, c.height, 1e-3) << c.height;
    }
    struct Font {
        float width, size;
    };
    // The label font follows rider 1's tile width less 20: 400 gives 22 and 401 gives 24, while
    // 160 gives 12 and 181 gives 16.
    for (const Font f : {Font{400, 22}, Font{401, 24}, Font{160, 12}, Font{181, 16}}) {
        control<ui::Control>("rRider1").setBounds(0, 2, f.width + 20, 200);
        form->rideDisplay.arrangeRiderPanels(true);
        EXPECT_EQ(control<ui::TextControl>("lRider2SetupChangeMode_R").textSettings.font.size, f.size) << f.width;
    }
}

// The compressed view: a fifth of the grid per header row, smaller buttons, the strips raised
// a little, the other pages' grids left alone.
TEST_F(RidingLayoutTest, CompressedViewRowsAndStrips) {
    form->inCompressedView = true;
    auto& exercises = control<ui::Grid>("sgExercises");
    // Known values that the compressed view must leave untouched.
    exercises.defaultRowHeight = 17;
    form->rideDisplay.bitmapWidthRound = 5;
    control<ui::Control>("rRider1").setBounds(0, 2, 240, 200);
    control<ui::Control>("rRider2").setBounds(700, 2, 240, 180);
    for (const bool phone : {false, true}) {
        form->settingsHelp.isPhoneMode = phone;
        auto& grid1 = control<ui::Grid>("sgRider1");
        grid1.setSize(grid1.width, 150);
        // A 150-high grid gives header rows of 30, and a 200-high tile gives square buttons of
        // 0.18 × 200 = 36.
        form->rideDisplay.setRiderGridRowHeight(grid1, true);
        EXPECT_FLOAT_EQ(grid1.rowHeight(0), 30);
        EXPECT_FLOAT_EQ(grid1.rowHeight(1), 30) << "d of 0 grows nothing";
        EXPECT_FLOAT_EQ(control<ui::Control>("btRider1DoubleDown").height, 0.18f * 200);
        EXPECT_FLOAT_EQ(control<ui::Control>("btRider1Up").width, 0.18f * 200) << "square buttons";
        const auto& strip1 = control<ui::Control>("rRider1Watt");
        EXPECT_FLOAT_EQ(strip1.height, 0.18f * 200 + 20);
        // The strip is raised by 0.05 of its height, or 0.025 on the phone.
        EXPECT_NEAR(strip1.y, 200 - strip1.height - (phone ? 0.025f : 0.05f) * strip1.height, 1e-3) << phone;
        auto& grid2 = control<ui::Grid>("sgRider2");
        form->rideDisplay.setRiderGridRowHeight(grid2, false);
        const auto& strip2 = control<ui::Control>("rRider2Watt");
        EXPECT_FLOAT_EQ(strip2.height, 0.18f * 180 + 20);
        // Rider 2's raise uses rider 1's strip height and 0.05, even on the phone.
        EXPECT_NEAR(strip2.y, 180 - strip2.height - 0.05f * strip1.height, 1e-3) << "rider 1's strip counts";
    }
    EXPECT_EQ(exercises.defaultRowHeight, 17);
    EXPECT_EQ(form->rideDisplay.bitmapWidthRound, 5);

    // The normal view takes the button size from rider 1's panel for the other pages' grids too.
    form->inCompressedView = false;
    form->rideDisplay.setRiderGridRowHeight(control<ui::Grid>("sgRider1"), true);
    // The normal view writes 0.23 × 200 = 46 as the bitmap size and 50 as the exercise grid's row
    // height.
    EXPECT_FLOAT_EQ(form->rideDisplay.bitmapWidthRound, 0.23f * 200);
    EXPECT_FLOAT_EQ(exercises.defaultRowHeight, 0.23f * 200 + 4);
    form->rideDisplay.setRiderGridRowHeight(control<ui::Grid>("sgRider2"), true);
    EXPECT_FLOAT_EQ(control<ui::Control>("btRider2DoubleDown").height, 0.23f * 200) << "rider 1's size";
    // Rider 2's strip sits at 180 - 66, because it uses rider 1's 46-wide buttons.
    EXPECT_FLOAT_EQ(control<ui::Control>("rRider2Watt").y, 180 - (0.23f * 200 + 20));
}

// Virtual shifting: the up and down cells over the double cells, the gear label between them.
TEST_F(RidingLayoutTest, VirtualShiftCellsAndGearLabel) {
    auto& tile = control<ui::Control>("rRider1");
    tile.setSize(300, 200);
    for (const bool up : {true, false}) {
        control<ui::Control>("rRider1Up").visible = up;
        control<ui::Control>("rRider1Down").visible = up;
        control<ui::Control>("rRider1DoubleUp").visible = false;
        control<ui::Control>("rRider1DoubleDown").visible = false;
        control<ui::Control>("rRider1SetupBt").visible = false;
        // With the double cells hidden, two buttons b leave three gaps g = (300 - 2b) / 3. The
        // double-up cell is b + 1.5g wide, and the up cell is 0.6 of it at the same x. The down
        // cell ends at the tile's right edge, and its button mirrors the up button's inset of half
        // a gap.
        form->rideDisplay.setRiderGridRowHeight(control<ui::Grid>("sgRider1"), false);
        const float b = control<ui::Control>("btRider1Down").width;
        const float g = (300 - 2 * b) / 3;
        const auto& doubleUp = control<ui::Control>("rRider1DoubleUp");
        const auto& cUp = control<ui::Control>("rRider1Up");
        const auto& cDown = control<ui::Control>("rRider1Down");
        const auto& bUp = control<ui::Control>("btRider1Up");
        EXPECT_NEAR(doubleUp.width, b + 1.5f * g, 1e-3);
        EXPECT_NEAR(cUp.width, 0.6f * doubleUp.width, 1e-3);
        EXPECT_EQ(cUp.x, doubleUp.x);
        EXPECT_NEAR(cDown.x, 300 - cUp.width, 1e-3);
        EXPECT_NEAR(bUp.x, 0.5f * g, 1e-3);
        EXPECT_NEAR(control<ui::Control>("btRider1Down").x, cDown.width - b - bUp.x, 1e-3) << "mirrored";
        const auto& gear = control<ui::Control>("lRider1Gear");
        EXPECT_EQ(gear.visible, up);
        // The gear label fills the space between the up and down cells at the buttons' height and
        // shows only with them.
        EXPECT_NEAR(gear.x, cUp.x + cUp.width, 1e-3);
        EXPECT_NEAR(gear.x + gear.width, cDown.x, 1e-3);
        EXPECT_EQ(gear.y, bUp.y);
        EXPECT_EQ(gear.height, bUp.height);
    }
}

TEST_F(RidingLayoutTest, RiderButtonsComeToTheFrontInOrder) {
    auto order = [this] {
        std::vector<std::string> names;
        for (const ui::Control* c : control<ui::Control>("rRider1").children()) names.push_back(c->name);
        return names;
    };
    const auto before = order();
    // There is no rider 3, so the order stays. For rider 1, its four rings end the child list in
    // this order.
    form->rideDisplay.bringRiderButtonsToFront(3);
    EXPECT_EQ(order(), before) << "no rider 3";
    form->rideDisplay.bringRiderButtonsToFront(1);
    const auto after = order();
    ASSERT_GE(after.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(after.end() - 4, after.end()),
              (std::vector<std::string>{"pRider1Out", "pRider1In", "pRider1FTP", "pRider1Balance"}));
}

// The setup rows' right halves mirror the left ones; the rows share the panel's width.
TEST_F(RidingLayoutTest, SetupRowsMirrorTheirRightHalf) {
    testsupport::LogCapture log(1);
    control<ui::Control>("rRider1").setBounds(0, 2, 320, 200);
    control<ui::Control>("rRider2").setBounds(700, 2, 260, 250);
    form->rideDisplay.arrangeRiderPanels(true);
    form->rideDisplay.arrangeRiderPanels(false);
    // The arrange pass logs a line for rider 1's ERGSIM width.
    EXPECT_TRUE(log.contains("btRider1ERGSIM.width: 300 200"));
    struct Rider {
        const char* n;
        float width, height;
    };
    for (const Rider r : {Rider{"1", 320, 200}, Rider{"2", 260, 250}}) {
        const std::string n = r.n;
        // Each row is the tile width less 20 and starts at 10. Its two labels split what the row
        // leaves after 45, so a 320 tile gives a 300 row and labels of 127.5.
        const float rowWidth = r.width - 20;
        const float labelWidth = (rowWidth - 45) / 2;
        for (const char* row : {"SetupChangeMode", "SetupScopeMode", "ERGSIM"}) {
            const std::string k = n + row;
            const auto& button = control<ui::Control>(("btRider" + k).c_str());
            EXPECT_EQ(button.x, 10) << k;
            EXPECT_EQ(button.width, rowWidth) << k;
            const auto& left = control<ui::Control>(("cRider" + k + "_L").c_str());
            const auto& right = control<ui::Control>(("cRider" + k + "_R").c_str());
            EXPECT_EQ(left.x, 8) << k;
            // The right circle mirrors the left one's inset of 8, sitting at the row width less
            // its width less 8.
            EXPECT_EQ(right.x, rowWidth - right.width - left.x) << k;
            EXPECT_EQ(right.y, left.y) << k;
            const auto& rightLabel = control<ui::Control>(("lRider" + k + "_R").c_str());
            EXPECT_EQ(control<ui::Control>(("lRider" + k + "_L").c_str()).width, labelWidth) << k;
            EXPECT_EQ(rightLabel.width, labelWidth) << k;
            EXPECT_EQ(rightLabel.x, right.x - labelWidth - 8) << k;
        }
        // Rows end the same gap above the bottom as between them.
        const auto& square = control<ui::Control>(("rRider" + n + "SetupExit").c_str());
        // With three 33-high rows the gap is (height - 99 - square bottom) / 4, and the first row
        // starts one gap under the square.
        const float gap = (r.height - 3 * 33 - (square.y + square.height)) / 4;
        EXPECT_NEAR(control<ui::Control>(("btRider" + n + "SetupChangeMode").c_str()).y, square.y + square.height + gap,
                    1e-3)
            << n;
    }
}

}  // namespace
