// The progress area with its ring, play row and labels, the next-info box, the workout
// times over the diagram, and the icon button sizes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/Exercises.h"
#include "tests/mainform/layout/LayoutFixture.h"

namespace {

// Builds a workout with one sequence holding one leg. The leg's targetMeter is 1000 when distance
// is set and 0 otherwise, which is the only difference the play-row test needs between a distance
// workout and a timed one.
std::shared_ptr<TExercise> workoutWithDistance(bool distance) {
    auto workout = std::make_shared<TExercise>();
    auto* seq = new TSequence;
    auto* leg = new TLeg;
    leg->targetMeter = distance ? 1000 : 0;
    seq->legList.add(leg);
    workout->sequenceList.add(seq);
    return workout;
}

// Before each test the form is sized to 1280x800 and btBackward is set to 40x40, so the layouts
// below start from the same sizes. area() returns rProgress, the control whose bounds most of
// these tests check.
class Progress : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        sizeTo(1280, 800);
        c("btBackward").setSize(40, 40);
    }
    ui::Control& area() { return c("rProgress"); }
};

TEST_F(Progress, AreaWidthForStructuredAndSimpleWorkouts) {
    struct Case {
        bool simple;
        float strip;
        float width;
    };
    // A structured workout keeps the area 334 wide at both strip heights, 200 and 143. A simple
    // workout makes the area as wide as the strip is high, 200 for 200, but a 100 strip still
    // gives 114.
    for (const Case k : {Case{false, 200, 334}, Case{false, 143, 334}, Case{true, 200, 200}, Case{true, 100, 114}}) {
        form->workoutLibrary.simpleExercise = k.simple ? std::make_shared<TExercise>() : nullptr;
        form->rExerciseHeight = k.strip;
        float small = 0;
        // Captures the height that resizeTimer1 hands to setMenuPanelHeightSmall. It must equal
        // the riding panel's top plus the area's top before the resize, plus the strip height,
        // plus 4.
        form->settingsHelp.setMenuPanelHeightSmall = [&](float h) { small = h; };
        const float oldTop = area().y;
        form->resizeTimer1();
        EXPECT_FLOAT_EQ(area().width, k.width) << k.simple << " " << k.strip;
        EXPECT_FLOAT_EQ(area().height, k.strip);
        // The area's right edge keeps 8 clear of the folded menu; with a 334 area, x = 1280 - 334
        // - fold - 8.
        EXPECT_FLOAT_EQ(area().x, 1280 - k.width - form->menuFoldWidth() - 8);  // beside the folded menu
        EXPECT_FLOAT_EQ(area().y, c("rExercise").y);
        EXPECT_FLOAT_EQ(small, form->pExercise->y + oldTop + k.strip + 4);
        // The leg ring: as wide as rider 1's outer ring, centred or in the left half.
        const ui::ProgressRing& ring = control<ui::ProgressRing>("pOut");
        const float r = c("pRider1Out").width;
        EXPECT_FLOAT_EQ(ring.width, r);
        EXPECT_FLOAT_EQ(ring.height, r);
        // For a simple 200-wide area the ring is centred: x = (200 - r) / 2. For the 334-wide area
        // it is centred in the left half and then moved 10 left: x = (167 - r) / 2 - 10.
        EXPECT_FLOAT_EQ(ring.x, k.simple ? (k.width - r) / 2 : (k.width / 2 - r) / 2 - 10);
        EXPECT_FLOAT_EQ(ring.y, c("pRider1Out").y);
        const auto& in = control<ui::ProgressRing>("pRider1In");
        // The leg ring's stroke equals rider 1's inner stroke plus the inner margin, minus the
        // outer ring's margin. Its unfinished part is drawn just as thick.
        EXPECT_FLOAT_EQ(ring.thickness, in.thickness + in.margin - control<ui::ProgressRing>("pRider1Out").margin);
        EXPECT_FLOAT_EQ(ring.unfinishedThickness, ring.thickness);
    }
}

TEST_F(Progress, TheRidingPanelStandsBesideTheSideMenuInTheLayout) {
    // The fold width is stubbed at 60, so every case below must place the riding panel at x 60.
    form->settingsHelp.getFoldWidth = [] { return 60.0f; };
    struct Case {
        bool fullScreen;
        bool pageArea;
    };
    // Covers windowed with the page area, fullscreen with the page area, and windowed without it;
    // all three give the same x.
    for (const Case k : {Case{false, true}, Case{true, true}, Case{false, false}}) {
        form->inFullscreenMode = k.fullScreen;
        form->maximized = k.pageArea;
        form->pExercise->setPosition(0, 0);
        form->resizeTimer1();
        EXPECT_FLOAT_EQ(form->pExercise->x, 60) << k.fullScreen << k.pageArea;
    }
    // In a tab the riding panel keeps its place.
    form->pExerciseParent = "PLAYER";
    form->pExercise->setPosition(0, 0);
    form->resizeTimer1();
    EXPECT_FLOAT_EQ(form->pExercise->x, 0);
}

TEST_F(Progress, CompressedAreaStandsBetweenTheTiles) {
    form->inCompressedView = true;
    // In compressed view the area fills the gap between the tiles. It starts at rider 1's right
    // edge (300). With rider 2 shown it is 1000 - 300 - 250 = 450 wide; with rider 2 hidden it is
    // 300 wide. It always takes rider 1's height of 200.
    form->pExercise->setSize(1000, 300);
    c("rRider1").setBounds(0, 0, 300, 200);
    for (const bool both : {true, false}) {
        c("rRider2").visible = both;
        c("rRider2").setSize(250, 200);
        form->resizeTimer1();
        EXPECT_EQ(area().boundsRect(), ui::RectF::fromXYWH(300, 0, both ? 1000 - 300 - 250 : 300, 200)) << both;
    }
}

TEST_F(Progress, RingLabelsAreSymmetricAboutTheRingsCentre) {
    form->rExerciseHeight = 200;
    form->resizeTimer1();
    const auto& ring = control<ui::ProgressRing>("pOut");
    const ui::Control& info = c("lLegInfo");
    const ui::Control& watt = c("lWattLeg");
    const ui::Control& time = c("lTimeLeg");
    const float centre = ring.height / 2;
    // s is one sixteenth of the ring's inner diameter, that is, its height less two margins and
    // two strokes. The info label ends 3s above the centre, the time label starts 3s below it, and
    // the watt label is centred on it.
    const float s = (ring.height - 2 * ring.margin - 2 * ring.thickness) / 16;
    EXPECT_FLOAT_EQ(centre - (info.y + info.height), 3 * s);
    EXPECT_FLOAT_EQ(time.y - centre, 3 * s);
    EXPECT_FLOAT_EQ(watt.y + watt.height / 2, centre);
    for (const ui::Control* l : {&info, &watt, &time}) {
        EXPECT_FLOAT_EQ(l->x, 0);
        EXPECT_FLOAT_EQ(l->width, ring.width);
    }
    // The upcoming values sit level with the current ones, right of the area's middle.
    form->arrangeRiderValueLabels();
    EXPECT_FLOAT_EQ(c("lNextLegInfo").y, ring.y + info.y);
    EXPECT_FLOAT_EQ(c("lNextTimeType").y, ring.y + time.y);
    EXPECT_FLOAT_EQ(c("lRider1Value1").y, ring.y + watt.y);
    EXPECT_FLOAT_EQ(c("lRider2Type3").y, ring.y + watt.y);
    EXPECT_FLOAT_EQ(c("lRider2Value4Lap").y, ring.y + time.y);
    EXPECT_FLOAT_EQ(c("lRider1Name").y, 3);
    EXPECT_FLOAT_EQ(c("lNextInfo").x, 334 / 2.0f);
    EXPECT_FLOAT_EQ(c("lNextTimeLeg").x + c("lNextTimeLeg").width, 334 - 3);
    EXPECT_FLOAT_EQ(c("lNextWattLeg").width, c("lNextTimeLeg").width);
}

TEST_F(Progress, PlayRowRectanglesBySettingAndWorkout) {
    struct Case {
        bool showAll;
        bool distance;
        bool simple;
        int shown;  // rectangles visible besides play, pause and stop
    };
    // With all controls shown, a timed workout shows all four extra rectangles. A distance workout
    // drops to 2, as does turning the setting off. A simple workout shows none.
    const Case cases[] = {{true, false, false, 4}, {true, true, false, 2}, {false, false, false, 2}, {true, false, true, 0}};
    for (const Case& k : cases) {
        control<ui::CheckBox>("cbConfigShowAllControls").setChecked(k.showAll);
        form->workoutLibrary.exercise = workoutWithDistance(k.distance);
        form->workoutLibrary.simpleExercise = k.simple ? std::make_shared<TExercise>() : nullptr;
        form->rExerciseHeight = 200;
        form->resizeTimer1();
        const float a = area().width;
        int shown = 0;
        for (const char* r : {"rStepBackward", "rBackward", "rForward", "rStepForward"}) shown += c(r).visible ? 1 : 0;
        EXPECT_EQ(shown, k.shown) << k.showAll << k.distance << k.simple;
        // In a simple workout, play and stop each take half the area. btPlay sits at (a - 2w) / 4,
        // which centres it in the left half.
        if (k.simple) {
            EXPECT_FLOAT_EQ(c("rPlay").width, a / 2);
            EXPECT_FLOAT_EQ(c("rStop").x, a / 2);
            EXPECT_FLOAT_EQ(c("btPlay").x, (a - 2 * c("btPlay").width) / 4);
            continue;
        }
        // Twenty is set aside and the rest is split into shown + 2 equal parts; play and stop each
        // get 10 more. So the row sums exactly to a and step-forward ends at the right edge. For
        // example, a = 334 with 4 shown gives w = 314 / 6 ≈ 52.33, and play and stop are 62.33
        // wide.
        const float w = (a - 20) / static_cast<float>(k.shown + 2);
        EXPECT_FLOAT_EQ(c("rStepBackward").width, w);
        EXPECT_FLOAT_EQ(c("rPlay").width, w + 10);
        EXPECT_FLOAT_EQ(c("rStop").width, w + 10);
        EXPECT_FLOAT_EQ(c("rPause").x, c("rPlay").x);
        EXPECT_FLOAT_EQ(c("rStepForward").x + c("rStepForward").width, a);
        EXPECT_FLOAT_EQ(c("rStop").x, c("rPlay").x + w + 10);
        // Each rectangle's first child, its image, must be centred horizontally in the rectangle.
        for (const char* r : {"rStepBackward", "rPlay", "rStop", "rStepForward"}) {
            const ui::Control& rect = c(r);
            const ui::Control* image = rect.child(0);
            EXPECT_FLOAT_EQ(image->x + image->width / 2, rect.width / 2) << r;
        }
    }
}

TEST_F(Progress, LegTimesUnderTheRingAboveThePlayImages) {
    struct Case {
        bool simple;
        bool compressed;
    };
    for (const Case k : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        form->workoutLibrary.simpleExercise = k.simple ? std::make_shared<TExercise>() : nullptr;
        form->inCompressedView = k.compressed;
        form->rExerciseHeight = 200;
        form->resizeTimer1();
        // arrangePlayRow runs after the resize so that the leg time labels can be checked against
        // the final play-row positions.
        form->arrangePlayRow();
        const float a = area().width;
        const auto& gone = control<ui::TextControl>("lGoneTimeLeg");
        const auto& rest = control<ui::TextControl>("lResTimeLeg");
        const ui::Control& ring = c("pOut");
        const float playTop = c("pPlay").y + c("btPlay").y;
        // The elapsed leg time is a third of the area less 9 wide. It sits at 0.82 of the ring's
        // height and ends exactly where the play button's image starts.
        EXPECT_FLOAT_EQ(gone.width, (a - 9) / 3);
        EXPECT_FLOAT_EQ(gone.y + gone.height, playTop);
        EXPECT_NEAR(gone.y, ring.y + 0.82f * ring.height, 1e-3);
        EXPECT_FLOAT_EQ(rest.y, gone.y);
        EXPECT_FLOAT_EQ(c("lRider1Info1").y, gone.y);
        // In compressed view the elapsed time is centred under the play button. Otherwise it
        // starts at 2, and the remaining time is right-aligned 2 short of the area's edge (simple)
        // or of its middle (structured).
        if (k.compressed) {
            EXPECT_EQ(gone.textSettings.hAlign, ui::TextAlign::Center);
            EXPECT_FLOAT_EQ(gone.x + gone.width / 2, c("rPlay").x + c("btPlay").x + c("btPlay").width / 2);
        } else {
            EXPECT_FLOAT_EQ(gone.x, 2);
            EXPECT_EQ(rest.textSettings.hAlign, ui::TextAlign::Trailing);
            EXPECT_FLOAT_EQ(rest.x + rest.width, k.simple ? a - 2 : a / 2 - 2) << k.simple;
        }
        // The play row level with rider 1's power buttons.
        EXPECT_FLOAT_EQ(c("pPlay").y, c("rRider1Watt").y);
        EXPECT_FLOAT_EQ(c("pPlay").width, a);
        EXPECT_FLOAT_EQ(c("btStop").y, c("btRider1DoubleUp").y);
    }
}

TEST_F(Progress, WorkoutTimesOverTheDiagram) {
    struct Case {
        bool compressed;
        bool lowered;  // description shown or course parts
        float top;
        float margin;
        float font;
    };
    c("rExercise").setBounds(250, 2, 500, 160);
    // The diagram is at x 250, y 2, 500 wide. The labels start 4 in, at 254. A visible description
    // lowers them by 80 + 2, or by 80 + 4 in compressed view. Compressed view also adds 7 to the
    // top, widens the right margin from 4 to 10 and raises the font from 18 to 24.
    const Case cases[] = {{false, false, 2, 4, 18}, {false, true, 2 + 80 + 2, 4, 18},
                          {true, false, 2 + 7, 10, 24}, {true, true, 2 + 80 + 4, 10, 24}};
    for (const Case& k : cases) {
        form->inCompressedView = k.compressed;
        c("rExerciseDescription").visible = k.lowered;
        form->arrangeExerciseTimeLabels();
        const auto& gone = control<ui::TextControl>("lGoneTimeExercise");
        const auto& rest = control<ui::TextControl>("lResTimeExercise");
        EXPECT_FLOAT_EQ(gone.y, k.top) << k.compressed << k.lowered;
        EXPECT_FLOAT_EQ(rest.y, k.top);
        EXPECT_FLOAT_EQ(gone.x, 254);
        EXPECT_FLOAT_EQ(rest.x + rest.width, 750 - k.margin);
        EXPECT_FLOAT_EQ(gone.effectiveFont().size, k.font);
        EXPECT_FLOAT_EQ(rest.effectiveFont().size, k.font);
    }
}

TEST_F(Progress, NextInfoBoxFitsItsLines) {
    struct Case {
        std::string text;
        bool compressed;
        float boxWidth;
        float boxHeight;
    };
    const std::string longLine(120, 'x');
    // For the 16-point font, lines are 1.6 × 16 = 25.6 high plus 5 of padding. Characters are half
    // the font wide, so "short" is 5 × 8 + 40 = 80 wide. The 120-character line measures 960
    // against 360 allowed (400 - 40), which gives 3 lines.
    const Case cases[] = {
        {longLine, false, 400, 16 * 1.6f * 3 + 5},                 // 960 estimated, 360 allowed: 3 lines
        {"short", false, 5 * 8 + 40, 16 * 1.6f + 5},               // narrow box around a short line
        {"a\nb\nc\nd", false, 0.5f * 16 + 40, 16 * 1.6f * 4 + 5},  // four lines
        {longLine + "\n" + longLine, false, 400, 0.8f * 160},      // too many lines: 0.8 of the diagram
        {"short", true, 5 * 12 + 40, 24 * 1.6f + 5},               // compressed view: font 24
    };
    c("rExercise").setBounds(250, 2, 500, 160);
    for (const Case& k : cases) {
        form->inCompressedView = k.compressed;
        auto& memo = control<ui::Memo>("mNextInfoT");
        memo.setPosition(0, 0);
        memo.setText(k.text);
        ui::Control& box = c("mNextInfo");
        box.visible = true;
        form->fitNextInfoMemo();
        EXPECT_FLOAT_EQ(box.width, k.boxWidth) << k.text.substr(0, 10);
        EXPECT_FLOAT_EQ(box.height, k.boxHeight) << k.text.substr(0, 10);
        // Whatever its size, the box is centred on the diagram: x = 250 + 500 / 2 = 500 and y = 2
        // + 160 / 2 = 82. The memo fills the box from its own origin.
        EXPECT_FLOAT_EQ(box.x + box.width / 2, 500);
        EXPECT_FLOAT_EQ(box.y + box.height / 2, 82);
        EXPECT_EQ(memo.boundsRect(), ui::RectF::fromXYWH(0, 0, box.width, box.height));
        EXPECT_FLOAT_EQ(memo.textSettings.font.size, k.compressed ? 24 : 16);
    }
}

TEST_F(Progress, AnEmptyNextInfoHidesTheBoxAndAVisibleRidingPanelOwesOneMoreFitting) {
    for (const bool compressed : {false, true}) {
        form->inCompressedView = compressed;
        auto& memo = control<ui::Memo>("mNextInfoT");
        c("mNextInfo").visible = true;
        // In both views, an empty text hides the box and sets the display timer showNextInfoTTL
        // back to 0.
        form->showNextInfoTTL = 45000.7;
        memo.setText("");
        form->fitNextInfoMemo();
        EXPECT_FALSE(c("mNextInfo").visible);
        EXPECT_EQ(form->showNextInfoTTL, 0);
    }
    struct Case {
        bool ridingPanel;
        int before;
        int after;
    };
    // With text present, a zero resizeInfoMemo becomes 1 only while the riding panel is visible. A
    // count that is already 2 stays 2.
    for (const Case k : {Case{true, 0, 1}, Case{false, 0, 0}, Case{true, 2, 2}}) {
        form->pExercise->visible = k.ridingPanel;
        form->resizeInfoMemo = k.before;
        control<ui::Memo>("mNextInfoT").setText("next: 5 min at 200 W");
        form->fitNextInfoMemo();
        EXPECT_EQ(form->resizeInfoMemo, k.after);
    }
}

// ---- Icon buttons

TEST_F(LayoutFixture, IconButtonsFollowTheReferenceIcon) {
    struct Case {
        float icon;
        float rect;
        float gap;
        float fold;
    };
    // Icon 32 gives 50-wide rectangles with no gap and a fold of 32. Icon 45 gives 50, gap 15 and
    // fold 44. Icon 64 gives 64, gap 20 and fold 44. Across these cases the rectangle never drops
    // below 50 and the fold never exceeds 44.
    for (const Case k : {Case{32, 50, 0, 32}, Case{45, 50, 15, 44}, Case{64, 64, 20, 44}}) {
        c("btRider1DoubleDown").setSize(k.icon, k.icon);
        form->resizeIconButtons();
        for (const char* image : {"btPlay", "btStepForward", "iPlayerPause", "iBrowserSetup", "iVideoChatReload",
                                  "iPlayLMute", "iPlaylistShuffle", "iTrainingsShare"}) {
            EXPECT_FLOAT_EQ(c(image).width, k.icon) << image;
            EXPECT_FLOAT_EQ(c(image).height, k.icon) << image;
        }
        for (const char* rect : {"bBrowserStop", "bVideoChatReload", "btPlayerPlay", "btPlayLUnmute", "btTrainingsUpload"}) {
            EXPECT_FLOAT_EQ(c(rect).width, k.rect) << rect;
            EXPECT_FLOAT_EQ(c(rect).height, k.rect) << rect;
        }
        EXPECT_FLOAT_EQ(c("eBrowserUrl").height, k.rect);
        EXPECT_FLOAT_EQ(c("iTrainingLapFold").width, k.fold);
        EXPECT_FLOAT_EQ(c("iEditorFoldSimple").height, k.fold);
        // Player row from 5, the pause button over the play button.
        EXPECT_FLOAT_EQ(c("btPlayerOpenListFold").x, 5);
        EXPECT_FLOAT_EQ(c("btPlayerStepBackward").x, 5 + k.rect + k.gap) << k.icon;
        EXPECT_FLOAT_EQ(c("btPlayerPlay").x, 5 + 2 * (k.rect + k.gap));
        EXPECT_FLOAT_EQ(c("btPlayerPause").x, c("btPlayerPlay").x);
        EXPECT_FLOAT_EQ(c("btPlayerStepForward").x, 5 + 3 * (k.rect + k.gap));
        // Ride results: a row of five from 5, the bar as wide as the row.
        EXPECT_FLOAT_EQ(c("btTrainingsShare").x, 5 + 4 * (k.rect + k.gap));
        // The result bar spans the five-button row from 5: 5 + 5 × rect + 4 × gap. For icon 45
        // that is 5 + 250 + 60 = 315.
        EXPECT_FLOAT_EQ(c("pTrainingControl").width, 5 + 5 * k.rect + 4 * k.gap);
        EXPECT_FLOAT_EQ(c("pTrainingControl").height, k.rect);
        const ui::Control& rider = c("rbTrainingRider1");
        EXPECT_FLOAT_EQ(rider.y + rider.height / 2, c("btTrainingsSave").y + k.rect / 2);
        EXPECT_FLOAT_EQ(c("btTrainingLap").y, rider.y);
        EXPECT_FLOAT_EQ(c("pTrainingInformation").y, c("pTrainingControl").y + k.rect);
        // The info panel is tall enough for the control bar, the information panel below it, and 9
        // more.
        EXPECT_FLOAT_EQ(c("pTrainingsInfo").height, c("pTrainingControl").y + k.rect + c("pTrainingInformation").height + 9);
    }
}

TEST_F(LayoutFixture, TheResultPageIsRedoneOnlyForAChosenView) {
    for (const int view : {-1, 0, 3}) {
        // -2 is a sentinel for "not called". displayRBTraining must get the stored view for 0 and
        // 3, and must not be called for -1.
        int redone = -2;
        form->rideHistory.displayRBTraining = [&](int v) {
            redone = v;
            return false;
        };
        form->lastFromPlayValue = view;
        form->resizeIconButtons();
        EXPECT_EQ(redone, view < 0 ? -2 : view);
    }
}

}  // namespace
