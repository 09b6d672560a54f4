// The rider area stage: diagram strip height, tiles in both views, ring thicknesses and
// sizes, the value grids with their buttons and columns, and the side menu's size.

#include <gtest/gtest.h>

#include <string>

#include "tests/mainform/layout/LayoutFixture.h"

namespace {

// Fixture for the rider-area checks; the two helpers return a named control as a ring or a grid,
// so assertions can read ring thickness, margin and grid columns directly.
class RiderArea : public LayoutFixture {
protected:
    ui::ProgressRing& ring(const char* name) { return control<ui::ProgressRing>(name); }
    ui::Grid& grid(const char* name) { return control<ui::Grid>(name); }
};

TEST_F(RiderArea, DiagramStripIsAFifthOfTheClientHeightAtLeast143) {
    struct Case {
        float clientHeight;
        float strip;
    };
    // The strip is a fifth of the client height, never below 143. Client heights 600 and 715 give
    // 120 and 143, and both end at 143; 720 gives 144 and 1000 gives 200. The rider 2 tile is 1.5
    // times the strip, so a 160 strip makes it 240 wide.
    for (const Case k : {Case{600, 143}, Case{715, 143}, Case{720, 144}, Case{800, 160}, Case{1000, 200}}) {
        sizeTo(1280, k.clientHeight);
        form->resizeRiderArea();
        EXPECT_FLOAT_EQ(form->rExerciseHeight, k.strip) << k.clientHeight;
        EXPECT_FLOAT_EQ(c("rExercise").height, k.strip);
        EXPECT_FLOAT_EQ(c("rExercise").y, 2);
        EXPECT_FLOAT_EQ(c("pRider1").height, k.strip);
        EXPECT_FLOAT_EQ(c("rRider2").width, 1.5f * k.strip);
        EXPECT_FALSE(c("iExercise").visible);
    }
}

TEST_F(RiderArea, TheReconnectButtonOrStripTakesItsHeightFromTheDiagram) {
    struct Case {
        bool button;
        bool strip;
        float diagram;
    };
    // At a client height of 800 the diagram would be 160. A visible reconnect button takes 30 off
    // it and wins over the strip. The strip alone takes off its own height of 34. With neither
    // shown the diagram keeps the full 160.
    for (const Case k : {Case{true, true, 160 - 30}, Case{false, true, 160 - 34}, Case{false, false, 160}}) {
        sizeTo(1280, 800);
        c("btReconnectSome").visible = k.button;
        c("pReconnectSome").visible = k.strip;
        c("pReconnectSome").setSize(644, 34);
        form->resizeRiderArea();
        EXPECT_FLOAT_EQ(c("rExercise").height, k.diagram) << k.button << k.strip;
    }
}

TEST_F(RiderArea, AHeldDiagramHeightChangesOnlyForAFarCandidate) {
    struct Case {
        float clientHeight;  // candidate = a fifth of it
        float strip;
    };
    // The candidate is the raw fifth, before the 143 floor, since 400 and 395 would otherwise both
    // become 143. With 180 held, 1250 (candidate 250, 70 away) and 400 (candidate 80, 100 away)
    // keep 175. 1450 (290, 110 away) and 395 (79, 101 away) replace it, and 79 then rises to the
    // floor 143.
    for (const Case k : {Case{1250, 175}, Case{1450, 290}, Case{400, 175}, Case{395, 143}}) {
        sizeTo(1280, 875);
        // A held value of 0 lets the first pass set 175 from 875 freely, which gives a known start
        // for the held case.
        form->rExerciseHeightOld = 0;
        form->resizeRiderArea();
        ASSERT_FLOAT_EQ(form->rExerciseHeight, 175);
        // Sets the held value that the next pass compares its candidate against.
        form->rExerciseHeightOld = 180;
        sizeTo(1280, k.clientHeight);
        form->resizeRiderArea();
        EXPECT_FLOAT_EQ(form->rExerciseHeight, k.strip) << k.clientHeight;
        form->rExerciseHeightOld = 0;
    }
}

TEST_F(RiderArea, RingThicknessesSwitchWithTheView) {
    struct Case {
        bool phone;
        float out, in, margin, pause;
        float backOut, backIn, backMargin, backPause;
    };
    // Each case lists the compressed values first and the normal-view values after. On the phone
    // the compressed rings are 5 and 8 thick with margin 13; on the desktop they are 8 and 14 with
    // margin 18. Both views go back to a 3-thick outer ring and a 30-high pause button in the
    // normal view.
    for (const Case k : {Case{true, 5, 8, 13, 50, 3, 5, 10, 30}, Case{false, 8, 14, 18, 50, 3, 8, 11, 30}}) {
        sizeTo(1280, 800);
        form->settingsHelp.isPhoneMode = k.phone;
        // Starting in the normal view and then switching makes the second pass a real view change.
        form->inCompressedView = false;
        form->resizeRiderArea();
        form->inCompressedView = true;
        form->resizeRiderArea();
        EXPECT_FLOAT_EQ(ring("pRider1Out").thickness, k.out);
        EXPECT_FLOAT_EQ(ring("pRider1In").thickness, k.in);
        EXPECT_FLOAT_EQ(ring("pRider1In").margin, k.margin);
        EXPECT_FLOAT_EQ(c("btRider1Pause").height, k.pause);
        // The derived rings follow rider 1's.
        EXPECT_FLOAT_EQ(ring("pRider2Out").thickness, k.out);
        EXPECT_FLOAT_EQ(ring("pRider2In").unfinishedThickness, k.in);
        EXPECT_FLOAT_EQ(ring("pRider2In").margin, k.margin);
        EXPECT_FLOAT_EQ(ring("pRider1Balance").thickness, k.in);
        // The FTP ring is the inner ring's thickness plus its margin less the outer ring's margin;
        // on the desktop that is 14 + 18 minus the outer margin.
        EXPECT_FLOAT_EQ(ring("pRider1FTP").thickness, k.in + k.margin - ring("pRider1Out").margin);
        EXPECT_FLOAT_EQ(ring("pRider2FTP").margin, ring("pRider1Out").margin);
        EXPECT_FLOAT_EQ(c("btRider2Pause").width, k.pause);
        EXPECT_FLOAT_EQ(c("btRider1Pause").width, k.pause);

        // A pass that keeps the view keeps a changed thickness.
        ring("pRider1In").thickness = 7;
        form->resizeRiderArea();
        EXPECT_FLOAT_EQ(ring("pRider1In").thickness, 7);

        form->inCompressedView = false;
        form->resizeRiderArea();
        EXPECT_FLOAT_EQ(ring("pRider1Out").thickness, k.backOut);
        EXPECT_FLOAT_EQ(ring("pRider1In").thickness, k.backIn);
        EXPECT_FLOAT_EQ(ring("pRider1In").margin, k.backMargin);
        EXPECT_FLOAT_EQ(c("btRider1Pause").height, k.backPause);
        // The same check after switching back to the normal view.
        ring("pRider1In").thickness = 7;
        form->resizeRiderArea();
        EXPECT_FLOAT_EQ(ring("pRider1In").thickness, 7);
    }
}

TEST_F(RiderArea, CompressedTilesShareThePanelWidth) {
    struct Case {
        bool both;
        float width;
    };
    // At 1280 the panel is 1280 - 160 - 12 = 1108 wide. A tab control height of 600 makes the tile
    // height (600 - 49 - 15) / 2 = 268.
    sizeTo(1280, 800);
    form->TabControl->setSize(form->TabControl->width, 600);
    form->inCompressedView = true;
    const float panel = 1280 - 160 - 12;
    // With both riders each tile is 0.3 of the panel less 6, so 0.3 × 1102 = 330.6. With one rider
    // the two tiles split the panel less a gap of 3, so (1108 - 3) / 2 = 552.5.
    for (const Case k : {Case{true, 0.3f * (panel - 6)}, Case{false, (panel - 3) / 2}}) {
        form->pExercise->setSize(panel, 300);
        c("rRider2").visible = k.both;
        form->displayTrainingInCompressedView = k.both;
        form->resizeRiderArea();
        const float tileHeight = (600 - 49 - 15) / 2.0f;
        EXPECT_EQ(c("rRider1").boundsRect(), ui::RectF::fromXYWH(c("rRider1").x, 0, k.width, tileHeight)) << k.both;
        EXPECT_FLOAT_EQ(c("rRider2").width, k.width);
        EXPECT_EQ(c("pRider1").boundsRect(), c("rRider1").boundsRect());
        // The diagram sits 3 below the tiles and spans the whole panel width, with height (600 -
        // 49) / 2 = 275.5. The picture control copies its bounds and shows only when both riders
        // train.
        EXPECT_FLOAT_EQ(form->rExerciseHeight, (600 - 49) / 2.0f);
        EXPECT_EQ(c("rExercise").boundsRect(), ui::RectF::fromXYWH(0, tileHeight + 3, panel, form->rExerciseHeight));
        EXPECT_EQ(c("iExercise").boundsRect(), c("rExercise").boundsRect());
        EXPECT_EQ(c("iExercise").visible, k.both);
        EXPECT_FLOAT_EQ(c("rGPXZoom").y, tileHeight + 3);
        // Rings: the smaller of 0.8 of the tile height and half its width, 10 from its right.
        const float size = std::min(0.8f * tileHeight, 0.5f * k.width);
        EXPECT_FLOAT_EQ(ring("pRider1In").width, size);
        EXPECT_FLOAT_EQ(ring("pRider1Out").x, k.width - size - 10);
    }
}

TEST_F(RiderArea, RingsAreSquaresAtTheRightOfTheTileAndExtraRingsFollowThem) {
    for (const bool phone : {false, true}) {
        sizeTo(1280, 800);
        form->settingsHelp.isPhoneMode = phone;
        // Extra rings are matched by name. One ending in _Watt copies the outer ring's bounds and
        // thickness, and one ending in _BPM copies the inner ring's bounds and margin. One with
        // another suffix keeps its own bounds of 1, 1, 5, 5.
        auto* watt = c("rRider1").add<ui::ProgressRing>("pRider1Out_Watt");
        auto* bpm = c("rRider1").add<ui::ProgressRing>("pRider1In_BPM");
        auto* other = c("rRider1").add<ui::ProgressRing>("pRider1Out_Other");
        other->setBounds(1, 1, 5, 5);
        form->resizeRiderArea();
        // At 800 the strip is 160, so rings are 0.7 × 160 = 112 on the desktop and 0.75 × 160 =
        // 120 on the phone. Each ring sits 2 from the right of a 240-wide tile.
        const float size = (phone ? 0.75f : 0.7f) * 160;
        for (const char* name : {"pRider1Out", "pRider1In", "pRider1FTP", "pRider1Balance", "pRider2Out", "pRider2In",
                                 "pRider2FTP", "pRider2Balance"}) {
            EXPECT_FLOAT_EQ(ring(name).width, size) << name;
            EXPECT_FLOAT_EQ(ring(name).height, size) << name;
            EXPECT_FLOAT_EQ(ring(name).x, 240 - size - 2) << name;
        }
        EXPECT_EQ(watt->boundsRect(), ring("pRider1Out").boundsRect());
        EXPECT_FLOAT_EQ(watt->thickness, ring("pRider1Out").thickness);
        EXPECT_EQ(bpm->boundsRect(), ring("pRider1In").boundsRect());
        EXPECT_FLOAT_EQ(bpm->margin, ring("pRider1In").margin);
        EXPECT_EQ(other->boundsRect(), ui::RectF::fromXYWH(1, 1, 5, 5));
        // Removed before the next round adds rings with the same names again.
        delete watt;
        delete bpm;
        delete other;
    }
}

TEST_F(RiderArea, GridsTakeTwoThirdsOfThePanelAtLeast113AndTheButtonsTheRest) {
    struct Case {
        float clientHeight;
        float grid;
        float buttons;
    };
    // The cases fit 0.65 of the strip with a floor of 113. A client height of 1000 gives a 200
    // strip and a 130 grid, and 1100 gives 220 and 143. For 750, the 150 strip would give 97.5,
    // which is raised to 113. The buttons take the strip less the grid less 2, so 200 - 130 - 2 =
    // 68, and the grid starts one below them.
    for (const Case k : {Case{750, 113, 35}, Case{1000, 130, 68}, Case{1100, 143, 75}}) {
        sizeTo(1280, k.clientHeight);
        form->resizeRiderArea();
        for (const char* n : {"1", "2"}) {
            const std::string r = n;
            const ui::Grid& g = grid(("sgRider" + r).c_str());
            EXPECT_FLOAT_EQ(g.height, k.grid) << k.clientHeight;
            EXPECT_FLOAT_EQ(g.y, k.buttons + 1);
            for (const char* b : {"btWattPlus", "btWattMinus", "btLap"})
                EXPECT_FLOAT_EQ(c((b + r).c_str()).height, k.buttons) << b << r;
            EXPECT_FLOAT_EQ(c(("btRider" + r + "Play").c_str()).height, k.buttons);
            const ui::Control& plus = c(("btWattPlus" + r).c_str());
            // The plus button ends exactly at the rider panel's right edge.
            EXPECT_FLOAT_EQ(plus.x + plus.width, c(("pRider" + r).c_str()).width);
        }
    }
}

TEST_F(RiderArea, WatchColumnGainsFromTheOthersWhileTheThirdIsWider) {
    // The grid is shaped 50, -, 37, 68, 43 before the fit, whatever it had; a 150-high panel
    // is 225 wide: column 1 gets what the other four leave (27), then one from each of them
    // until the third is no longer wider.
    for (const float start : {31.0f, 90.0f}) {
        sizeTo(1280, 750);
        ui::Grid& g = grid("sgRider1");
        // Every column gets the same start width, so the two runs show that the fit ignores
        // earlier widths.
        for (int i = 0; i < 5; ++i) g.setColumnWidth(i, start);
        form->resizeRiderArea();
        // Column 1 starts at 225 - (50 + 37 + 68 + 43) = 27. Each round moves one from each of the
        // other four columns to it. After nine rounds column 3 is 59 and column 1 is 63, so the
        // loop stops, leaving 50 - 9, 27 + 36, 37 - 9, 68 - 9 and 43 - 9.
        const float expected[] = {41, 63, 28, 59, 34};
        for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(g.columnWidth(i), expected[i]) << "column " << i << " from " << start;
        // The grid width is 1.5 times the 150-high panel.
        EXPECT_FLOAT_EQ(g.width, 225);
    }
}

TEST_F(RiderArea, TheSideMenuIsSizedWhenItExists) {
    std::vector<std::string> calls;
    // Each callback records its call, so both the values and the order height, width, resize can
    // be compared.
    form->settingsHelp.setMenuPanelHeight = [&](float h) { calls.push_back("height " + std::to_string(int(h))); };
    form->settingsHelp.setMenuPanelWidth = [&](float w) { calls.push_back("width " + std::to_string(int(w))); };
    form->settingsHelp.resizeMenu = [&] { calls.push_back("resize"); };
    sizeTo(640, 480);
    form->resizeRiderArea();
    // The menu height is the client height; its width is 100 at 640 and 240 at 1920.
    EXPECT_EQ(calls, (std::vector<std::string>{"height 480", "width 100", "resize"}));
    calls.clear();
    sizeTo(1920, 1080);
    form->resizeRiderArea();
    EXPECT_EQ(calls, (std::vector<std::string>{"height 1080", "width 240", "resize"}));
    calls.clear();
    // With the menu item list reset, no callback runs, so the menu is sized only when that list
    // exists.
    form->settingsHelp.menuItemList.reset();
    form->resizeRiderArea();
    EXPECT_TRUE(calls.empty());
}

}  // namespace
