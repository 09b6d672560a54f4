// The riders' value models on the riding screen: flagged changes reach the table or the tiles
// and rings, headers, alternative texts, targets, speed rounding and the growing ring scale.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/MyTranslate.h"
#include "mainform/display/ZoneRings.h"
#include "model/Rider.h"
#include "model/RiderGrid.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

const std::string kPct = "\xD9\xAA";

class RiderGridsTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->findChild("btPause")->enabled = false;
        run().ftp1 = 250;
        run().maxBPM1 = 190;
        grid().hasWatt = true;
        grid().hasRPM = true;
        grid().hasBPM = true;
        grid().hasSpeed = true;
        grid().lRiderName = form->findChild("lRider1Name");
        control<ui::Control>("sgRider1").visible = true;
        form->rideDisplay.initRiderGrids(control<ui::Grid>("sgRider1"));
    }
    WorkoutRun& run() { return form->workoutRun; }
    TRiderGrid& grid() { return run().riderGrid1; }
    std::string text(const char* name) { return control<ui::TextControl>(name).text; }

    void tileView() {
        control<ui::Control>("pRider1").visible = false;
        control<ui::Control>("rRider1").visible = true;
        form->rideDisplay.rearrangeRiderGridLabels(grid(), 1);
    }
    void tableView() {
        control<ui::Control>("pRider1").visible = true;
        control<ui::Control>("rRider1").visible = false;
    }
    void setCell(int col, int row, const std::string& text, std::int32_t value, TAlphaColor color = 0xFF00FF00) {
        TRiderGridCell cell;
        cell.textX = text;
        cell.value = value;
        cell.color = color;
        grid().setCell(col, row, cell);
    }
    void display(TDateTime time = 0) { form->rideDisplay.displayRiderGridVal(1, true, time); }
    int zoneOverlays(const std::string& tag) {
        int n = 0;
        for (ui::Control* c : control<ui::Control>("rRider1").children())
            if (dynamic_cast<TZoneRingOverlay*>(c) && c->tagString == tag) ++n;
        return n;
    }
};

// A grid without any change flag is neither redrawn nor stamped. The special-header flag alone
// does not trigger drawing either. Drawing happens once a row flag is set, and its time then goes
// into lastDisplay.
TEST_F(RiderGridsTest, AModelWithoutFlagsLeavesControlsAndTimeAlone) {
    tableView();
    display(1);
    setCell(0, 0, "180", 180);
    // The sentinel 5 shows whether display() overwrote lastDisplay.
    grid().lastDisplay = 5;
    control<ui::Grid>("sgRider1").setCellText(1, 1, "kept");
    display(7);
    EXPECT_EQ(control<ui::Grid>("sgRider1").cellText(1, 1), "kept");
    EXPECT_EQ(grid().lastDisplay, 5);
    // Only the special header flag: waits for another flag.
    grid().hasSpecialChanges = true;
    display(8);
    EXPECT_TRUE(grid().hasSpecialChanges);
    EXPECT_EQ(grid().lastDisplay, 5);
    // Model cell (0,0) appears at table cell (1,1). Row 0 and column 0 of the table hold titles,
    // so each model cell lands one row and one column further on.
    grid().hasRow0Changes = true;
    display(9);
    EXPECT_EQ(control<ui::Grid>("sgRider1").cellText(1, 1), "180");
    EXPECT_EQ(grid().lastDisplay, 9);
}

// In the table, hasHeaderChanges stays set, so headers are rewritten on each call and repair any
// overwritten title. In the tile view, the flag is cleared after the first write.
TEST_F(RiderGridsTest, HeadersAreRewrittenOnEveryCallInTheTableAndOnceInTheTiles) {
    tableView();
    grid().setHeader(TRiderGrid::Header::Rider, "Anna");
    grid().setHeader(TRiderGrid::Header::Watt, "Watt");
    grid().setHeader(TRiderGrid::Header::WattInfo, "105%");
    grid().hasHeaderChanges = true;
    display();
    auto& sg = control<ui::Grid>("sgRider1");
    EXPECT_EQ(sg.cellText(0, 0), "Anna");
    // The Watt header and the WattInfo header are joined into a single title cell as "Watt(105%)".
    EXPECT_EQ(sg.cellText(1, 0), "Watt(105%)");
    EXPECT_TRUE(grid().hasHeaderChanges);
    sg.setCellText(0, 0, "overwritten");
    display();
    EXPECT_EQ(sg.cellText(0, 0), "Anna");

    tileView();
    grid().setHeader(TRiderGrid::Header::Rider, "ERG");
    // No rider is named, so the mode word "ERG" must not replace the name label.
    run().rider1 = nullptr;
    control<ui::TextControl>("lRider1Name").setText("before");
    display();
    EXPECT_FALSE(grid().hasHeaderChanges);
    EXPECT_EQ(text("lRider1Name"), "before") << "a mode word without a named rider keeps the label";
    // The tile type labels take lower-case unit words. Model column 2 (heart rate) feeds tile 4.
    EXPECT_EQ(text("lRider1Type1"), "watt");
    EXPECT_EQ(text("lRider1Type2"), "rpm");
    EXPECT_EQ(text("lRider1Type4"), "bpm");
    control<ui::TextControl>("lRider1Type2").setText("x");
    grid().hasRow0Changes = true;
    display();
    // Only the row 0 flag is set here, and it does not rewrite tile headers once they have been
    // written.
    EXPECT_EQ(text("lRider1Type2"), "x") << "tile headers are written once";
}

TEST_F(RiderGridsTest, TileTextsOfCurrentAndTargetValues) {
    struct Case {
        const char* name;
        bool alt;
        bool run;
        int col, row;
        std::string cell;
        int value;
        int maxBPM;
        const char* label;
        std::string expected;
    };
    // With alt set, power shows the part after the dash, and a range shows its upper bound instead
    // of its lower one. Pace on a run becomes threshold over pace: 250/300 gives "83%". Heart-rate
    // targets of -1 or 0 blank the label. Speed drops decimals, rounding a half to even (27.5
    // gives 28, 26.5 gives 26), and reads a comma like a point. On a run, speed is shown as
    // written.
    const std::vector<Case> cases = {
        {"power with the alternative", true, false, 0, 0, "230-92" + kPct, 230, 190, "lRider1Value1", "92" + kPct},
        {"power without it", false, false, 0, 0, "230-92" + kPct, 230, 190, "lRider1Value1", "230"},
        {"pace in per cent of the threshold", true, true, 0, 0, "5:00", 300, 190, "lRider1Value1", "83%"},
        {"pace as written", false, true, 0, 0, "5:00", 300, 190, "lRider1Value1", "5:00"},
        {"no power target", false, false, 0, 1, "-", -1, 190, "lRider1Value1Lap", "-"},
        {"power range, alternative", true, false, 0, 1, "120-150", 120, 190, "lRider1Value1Lap", "150"},
        {"power range", false, false, 0, 1, "120-150", 120, 190, "lRider1Value1Lap", "120"},
        {"heart-rate target none", false, false, 2, 1, "-", -1, 190, "lRider1Value4Lap", ""},
        {"heart-rate target 0", false, false, 2, 1, "0", 0, 190, "lRider1Value4Lap", ""},
        {"heart-rate target -1", false, false, 2, 1, "x", -1, 190, "lRider1Value4Lap", ""},
        {"heart-rate target with maximum", false, false, 2, 1, "140", 140, 190, "lRider1Value4Lap", "140"},
        {"heart-rate target without maximum", false, false, 2, 1, "140", 140, 0, "lRider1Value4Lap", "140" + kPct},
        {"heart-rate range alternative", true, false, 2, 1, "140-150", 140, 190, "lRider1Value4Lap", "150"},
        {"speed with a comma", false, false, 3, 0, "27,45", -1, 190, "lRider1Value3", "27"},
        {"speed half up to even", false, false, 3, 0, "27.5", -1, 190, "lRider1Value3", "28"},
        {"speed half down to even", false, false, 3, 0, "26.5", -1, 190, "lRider1Value3", "26"},
        {"speed on a run", false, true, 3, 0, "26.5", -1, 190, "lRider1Value3", "26.5"},
        {"speed without decimals", false, false, 3, 0, "31", -1, 190, "lRider1Value3", "31"},
    };
    // Each case resets run mode, maximum heart rate and the view, so no setting leaks from the
    // case before.
    for (const Case& c : cases) {
        form->runDisplay = c.run;
        run().maxBPM1 = c.maxBPM;
        tileView();
        grid().altTextVisible = c.alt;
        // The "stale" text makes any write, including an empty one, detectable.
        control<ui::TextControl>(c.label).setText("stale");
        setCell(c.col, c.row, c.cell, c.value);
        (c.row == 0 ? grid().hasRow0Changes : grid().hasRow1Changes) = true;
        display();
        EXPECT_EQ(text(c.label), c.expected) << c.name;
        // Drawing the tiles clears the row flags it consumed.
        EXPECT_FALSE(grid().hasRow0Changes || grid().hasRow1Changes) << c.name;
    }
}

// Model (2,2) lands in table cell (3,3) and model (3,3) lands in (4,4), with each cell's colour as
// its fill. The title column keeps a gradient fill and a bold font.
TEST_F(RiderGridsTest, TableCellsCarryTextAndFillColour) {
    tableView();
    setCell(2, 2, "150", 150, 0xFF123456);
    setCell(3, 3, "31.2", -1, 0xFF654321);
    grid().hasRow2Changes = true;
    grid().hasRow3Changes = true;
    display();
    auto& sg = control<ui::Grid>("sgRider1");
    EXPECT_EQ(sg.cellText(3, 3), "150");
    EXPECT_EQ(sg.cellText(4, 4), "31.2");
    EXPECT_EQ(sg.cellLayout(3, 3).fill.color, 0xFF123456u);
    EXPECT_EQ(sg.cellLayout(4, 4).fill.color, 0xFF654321u);
    EXPECT_EQ(sg.cellLayout(0, 2).fill.kind, ui::BrushKind::Gradient);
    EXPECT_TRUE(sg.cellLayout(0, 2).font.bold);
}

// A power of 300 above the scale of 250 lifts maxValue to 330, that is 300 × 1.1, and rebuilds the
// zone overlays. A second draw with the same value keeps both the scale and the overlay count, so
// the rings are not rebuilt again.
TEST_F(RiderGridsTest, APowerAboveTheScaleLiftsItAndRebuildsTheRingsOnce) {
    tileView();
    grid().maxValue = 250;
    setCell(0, 0, "300", 300);
    grid().hasRow0Changes = true;
    display();
    EXPECT_EQ(grid().maxValue, 330);
    EXPECT_GT(zoneOverlays("pRider1Out_Watt"), 0);
    const int overlays = zoneOverlays("pRider1Out_Watt");
    const float inner = control<ui::ProgressRing>("pRider1In").value;
    EXPECT_GT(inner, 0);
    // The inner ring takes the cell's own colour, which is setCell's default.
    EXPECT_EQ(control<ui::ProgressRing>("pRider1In").color, 0xFF00FF00u) << "the current colour";
    grid().hasRow0Changes = true;
    display();
    EXPECT_EQ(grid().maxValue, 330);
    EXPECT_EQ(zoneOverlays("pRider1Out_Watt"), overlays);
}

// A target value moves and recolours the outer ring only while curGpxData is -1. With a course
// loaded (3), the ring keeps its sentinel value and colour.
TEST_F(RiderGridsTest, TheTargetMovesTheOuterRingOnlyOutsideACourse) {
    struct Case {
        const char* name;
        int curGpx;
        bool moves;
    };
    for (const Case c : {Case{"workout", -1, true}, Case{"course", 3, false}}) {
        tileView();
        run().curGpxData = c.curGpx;
        auto& out = control<ui::ProgressRing>("pRider1Out");
        out.value = 1;
        out.color = 0xFF000001;
        setCell(0, 1, "200", 200);
        grid().hasRow1Changes = true;
        display();
        EXPECT_EQ(out.value != 1, c.moves) << c.name;
        EXPECT_EQ(out.color == 0xFF9C23C2, c.moves) << c.name;
    }
}

// With power off, cadence in column 1 drives the inner ring. With a zero scale, a value of 0 puts
// the ring at 0. Cadence 90 then lifts the scale to 99 (90 × 1.1), and the ring shows 90/99 of it,
// rounded to 91.
TEST_F(RiderGridsTest, CadenceRingWithoutAScaleStaysAtZero) {
    grid().hasWatt = false;
    tileView();
    grid().maxValue = 0;
    auto& in = control<ui::ProgressRing>("pRider1In");
    in.value = 40;
    setCell(1, 0, "0", 0);
    grid().hasRow0Changes = true;
    display();
    EXPECT_EQ(in.value, 0);
    setCell(1, 0, "90", 90);
    grid().hasRow0Changes = true;
    display();
    EXPECT_EQ(grid().maxValue, 99);
    EXPECT_EQ(in.value, 91);
}

TEST_F(RiderGridsTest, RiderLabelsAndTitles) {
    // Without a rider, the label is the translated word followed by the rider number. A named
    // rider gives just the name.
    EXPECT_EQ(form->rideDisplay.getRiderLabel(nullptr, 2), translation::get(1594, "User") + " 2");
    TRider named;
    named.name = "Bea";
    EXPECT_EQ(form->rideDisplay.getRiderLabel(&named, 1), "Bea");

    setCell(0, 0, "200", 200);
    grid().hasRow0Changes = false;
    // An enabled pause button counts as a running ride, and titles are then left untouched.
    form->findChild("btPause")->enabled = true;
    form->rideDisplay.setRiderGridTitles(grid());
    EXPECT_EQ(grid().getCellText(0, 0), "200") << "nothing while a ride runs";
    EXPECT_FALSE(grid().hasRow0Changes);

    form->findChild("btPause")->enabled = false;
    TRider runner;
    runner.name = "Cleo";
    runner.typeStr = "Run";
    // A run-type rider resets cell (0,0) to empty text, value -1 and white, renames the headers,
    // and sets the row 0, row 3 and header flags.
    run().rider1 = &runner;
    form->rideDisplay.setRiderGridTitles(grid());
    EXPECT_EQ(grid().getCellText(0, 0), "");
    EXPECT_EQ(grid().getCell(0, 0).value, -1);
    EXPECT_EQ(grid().getCell(0, 0).color, 0xFFFFFFFFu);
    EXPECT_EQ(grid().header(TRiderGrid::Header::Rider), "Cleo");
    EXPECT_EQ(grid().header(TRiderGrid::Header::Watt), translation::getUnit(1762, form->metricSystem));
    EXPECT_EQ(text("lRider1Type1"), translation::getUnit(1762, form->metricSystem));
    EXPECT_TRUE(grid().hasRow0Changes && grid().hasRow3Changes && grid().hasHeaderChanges);
    // The runner is a local object, so the pointer is cleared before it goes out of scope.
    run().rider1 = nullptr;
}

// A click swaps the table for the tiles and draws them at once, which stamps lastDisplay.
TEST_F(RiderGridsTest, AClickOnTheTableSwitchesToTheTiles) {
    tableView();
    setCell(0, 0, "210", 210);
    form->rideDisplay.sgRider1Click(nullptr);
    EXPECT_FALSE(control<ui::Control>("pRider1").visible);
    EXPECT_TRUE(control<ui::Control>("rRider1").visible);
    EXPECT_FALSE(grid().tableVisible);
    EXPECT_GT(grid().lastDisplay, 0);
}

// step40RiderGrids consumes rider 1's row flag only while riderGridDisplayEnabled is set.
TEST_F(RiderGridsTest, TheTickDrawsBothRidersWhileEnabled) {
    tableView();
    setCell(0, 0, "190", 190);
    for (bool enabled : {false, true}) {
        grid().hasRow0Changes = true;
        form->rideDisplay.riderGridDisplayEnabled = enabled;
        form->rideDisplay.step40RiderGrids();
        EXPECT_EQ(grid().hasRow0Changes.load(), !enabled);
    }
}

}  // namespace
