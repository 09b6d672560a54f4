// Captions and hints of the power controls per rider state, the quick panel's rider, watt or
// shift arrows and the course mini view.

#include <gtest/gtest.h>

#include <array>

#include "model/Rider.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Suffix on slope captions, compared byte for byte.
const std::string kSlope = "\xc9\x85";

class WattCaptionsTest : public RunFixture {
protected:
    // Reads the caption of a named text control.
    std::string text(const char* name) { return control<ui::TextControl>(name).text; }
    // Captions of the eight quick buttons, minus before plus, for the steps 1, 10, 25 and 50 by
    // name.
    std::array<std::string, 8> quick() {
        const char* names[8] = {"btQuickMinus1",  "btQuickPlus1",  "btQuickMinus10", "btQuickPlus10",
                                "btQuickMinus25", "btQuickPlus25", "btQuickMinus50", "btQuickPlus50"};
        std::array<std::string, 8> out;
        for (int k = 0; k < 8; ++k) out[k] = text(names[k]);
        return out;
    }
    // Hints of the given rider's four arrows, from double up to double down.
    std::array<std::string, 4> arrowHints(int rider) {
        const char* arrows[4] = {"DoubleUp", "Up", "Down", "DoubleDown"};
        std::array<std::string, 4> out;
        for (int k = 0; k < 4; ++k)
            out[k] = control<ui::Control>(("btRider" + std::to_string(rider) + arrows[k]).c_str()).hint;
        return out;
    }
};

// gpxUse goes to useOfGPXData, forced to forceSIMMode2, watt to rider 2's wattAdjustMode, and
// profile false removes rider 2's profile; the rest are the expected corner captions, arrow hints
// and corner hints.
struct PanelCase {
    const char* name;
    int gpxUse;
    bool forced;
    bool runDisplay;
    bool watt;
    bool profile;
    std::array<std::string, 2> corner;
    std::array<std::string, 4> arrows;
    std::array<std::string, 2> cornerHints;
};

class RiderPanelCaptionTest : public WattCaptionsTest, public ::testing::WithParamInterface<PanelCase> {};

// Checks rider 2's corner buttons and arrows; translations are marked ready so that hints are
// written.
TEST_P(RiderPanelCaptionTest, CaptionsAndHintsPerRiderState) {
    const PanelCase& c = GetParam();
    form->translationInitialised = true;
    run().useOfGPXData = c.gpxUse;
    run().forceSIMMode2 = c.forced;
    form->runDisplay = c.runDisplay;
    riders[1].wattAdjustMode = c.watt;
    if (!c.profile) run().rider2 = nullptr;
    run().updateWattButtons();
    EXPECT_EQ(text("btWattMinus2"), c.corner[0]) << c.name;
    EXPECT_EQ(text("btWattPlus2"), c.corner[1]) << c.name;
    EXPECT_EQ(arrowHints(2), c.arrows) << c.name;
    EXPECT_EQ(control<ui::Control>("btWattMinus2").hint, c.cornerHints[0]) << c.name;
    EXPECT_EQ(control<ui::Control>("btWattPlus2").hint, c.cornerHints[1]) << c.name;
}

const std::array<std::string, 2> kSlopeHints = {"Decrease the slope", "Increase the slope"};
const std::array<std::string, 2> kWattHints = {"Decrease the target resistance", "Increase the target resistance"};
const std::array<std::string, 2> kRunHints = {"", "Increase Speed"};

INSTANTIATE_TEST_SUITE_P(
    States, RiderPanelCaptionTest,
    ::testing::Values(
        PanelCase{"course", 0, true, false, true, true, {"-10 %", "+10 %"}, {"+10 %", "+1 %", "-1 %", "-10 %"},
                  kSlopeHints},
        PanelCase{"forced SIM",
                  -1,
                  true,
                  false,
                  true,
                  true,
                  {"-3% " + kSlope, "+3% " + kSlope},
                  {"+3% " + kSlope, "+1% " + kSlope, "-1% " + kSlope, "-3% " + kSlope},
                  kSlopeHints},
        PanelCase{"run watt mode",
                  -1,
                  false,
                  true,
                  true,
                  true,
                  {"-0.5km/h", "+0.5km/h"},
                  {"+0.5km/h", "+0.1km/h", "-0.1km/h", "-0.5km/h"},
                  kRunHints},
        PanelCase{"run without profile",
                  -1,
                  false,
                  true,
                  false,
                  false,
                  {"-0.5km/h", "+0.5km/h"},
                  {"+0.5km/h", "+0.1km/h", "-0.1km/h", "-0.5km/h"},
                  kRunHints},
        PanelCase{"run per cent", -1, false, true, false, true, {"-3 %", "+3 %"}, {"+3 %", "+1 %", "-1 %", "-3 %"},
                  kRunHints},
        PanelCase{"watt mode", -1, false, false, true, true, {"-10 W", "+10 W"}, {"+10 W", "+1 W", "-1 W", "-10 W"},
                  kWattHints},
        PanelCase{"no profile", -1, false, false, false, false, {"-10 W", "+10 W"},
                  {"+10 W", "+1 W", "-1 W", "-10 W"}, kWattHints},
        PanelCase{"per cent", -1, false, false, false, true, {"-10 %", "+10 %"}, {"+10 %", "+1 %", "-1 %", "-10 %"},
                  kWattHints}));

// Before translations are ready the caption is still set, but the hint keeps its empty text.
TEST_F(WattCaptionsTest, HintsWaitForTheTranslations) {
    form->translationInitialised = false;
    control<ui::Control>("btWattPlus1").hint = "";
    riders[0].wattAdjustMode = true;
    run().updateWattButtons();
    EXPECT_EQ(text("btWattPlus1"), "+10 W");
    EXPECT_EQ(control<ui::Control>("btWattPlus1").hint, "");
}

// Same fields as PanelCase, applied to rider 1 and the quick panel.
struct QuickCase {
    const char* name;
    int gpxUse;
    bool forced;
    bool runDisplay;
    bool watt;
    std::array<std::string, 8> captions;
    std::array<std::string, 2> hints;
};

class QuickCaptionTest : public WattCaptionsTest, public ::testing::WithParamInterface<QuickCase> {};

TEST_P(QuickCaptionTest, QuickCaptionsOfTheSelectedRider) {
    const QuickCase& c = GetParam();
    form->translationInitialised = true;
    run().useOfGPXData = c.gpxUse;
    run().forceSIMMode1 = c.forced;
    form->runDisplay = c.runDisplay;
    riders[0].wattAdjustMode = c.watt;
    // Selecting rider 1 makes the quick panel show rider 1's captions.
    run().rbQuick1Click(nullptr);
    run().updateQuickButtons();
    EXPECT_EQ(quick(), c.captions) << c.name;
    EXPECT_EQ(control<ui::Control>("btQuickMinus25").hint, c.hints[0]) << c.name;
    EXPECT_EQ(control<ui::Control>("btQuickPlus25").hint, c.hints[1]) << c.name;
}

const std::array<std::string, 8> kPercent = {"-1 %", "+1 %", "-5 %", "+5 %", "-10 %", "+10 %", "-20 %", "+20 %"};

// The course case uses useOfGPXData 1 and still gets per cent steps; forced SIM gives 1, 2, 3 and
// 5 % with the suffix; watt mode steps by 1, 10, 25 and 50 W and per cent mode by 1, 5, 10 and 20
// %.
INSTANTIATE_TEST_SUITE_P(
    States, QuickCaptionTest,
    ::testing::Values(
        QuickCase{"course", 1, true, false, true, kPercent, kSlopeHints},
        QuickCase{"forced SIM",
                  -1,
                  true,
                  false,
                  true,
                  {"-1% " + kSlope, "+1% " + kSlope, "-2% " + kSlope, "+2% " + kSlope, "-3% " + kSlope,
                   "+3% " + kSlope, "-5% " + kSlope, "+5% " + kSlope},
                  kSlopeHints},
        QuickCase{"run watt mode",
                  -1,
                  false,
                  true,
                  true,
                  {"-0.1km/h", "+0.5km/h", "-1.0km/h", "+1.0km/h", "-3.0km/h", "+3.0km/h", "-5.0km/h", "+5.0km/h"},
                  kRunHints},
        QuickCase{"watt mode",
                  -1,
                  false,
                  false,
                  true,
                  {"-1 W", "+1 W", "-10 W", "+10 W", "-25 W", "+25 W", "-50 W", "+50 W"},
                  kWattHints},
        QuickCase{"run per cent", -1, false, true, false, kPercent, kRunHints},
        QuickCase{"per cent", -1, false, false, false, kPercent, kWattHints}));

// Switching the selected rider refreshes the captions at once: rider 2 without watt mode shows per
// cent, rider 1 with it shows watts, and the two radio flags follow the selection.
TEST_F(WattCaptionsTest, SelectingTheQuickRiderShowsThatRidersCaptions) {
    riders[0].wattAdjustMode = true;
    riders[1].wattAdjustMode = false;
    run().rbQuick2Click(nullptr);
    EXPECT_EQ(quick()[7], "+20 %");
    run().rbQuick1Click(nullptr);
    EXPECT_EQ(quick()[0], "-1 W");
    EXPECT_EQ(quick()[7], "+50 W");
    EXPECT_TRUE(run().rbQuick1Checked);
    EXPECT_FALSE(run().rbQuick2Checked);
    run().rbQuick2Click(nullptr);
    EXPECT_EQ(quick()[0], "-1 %");
    // Forced SIM for rider 1 only.
    riders[1].wattAdjustMode = true;
    run().forceSIMMode1 = true;
    run().rbQuick1Click(nullptr);
    EXPECT_EQ(quick()[0], "-1% " + kSlope);
    // Rider 2 is now in watt mode and not forced, so it shows watts.
    run().rbQuick2Click(nullptr);
    EXPECT_EQ(quick()[0], "-1 W");
}

// Arrows become shift buttons only when the trainer shifts and SIM is forced; a structured workout
// leg or a plain trainer keeps the watt arrows, and the last case checks the switch back; rider 2
// never shifts here.
TEST_F(WattCaptionsTest, ArrowsShiftOnCourseOrForcedSimWithAShiftingTrainer) {
    load(workout({{{{300, 80}}}}));
    auto device = simRig().trainer(ble::sim::kTrainerId, TProvider::STANDARD);
    form->sensorIntake.trainer1BLEDevice.store(device);
    auto& showAll = control<ui::CheckBox>("cbConfigShowAllControls");
    showAll.setChecked(false);
    struct Case {
        const char* name;
        bool deviceShifts;
        bool forced;
        bool shift;
    };
    for (const Case& c : {Case{"shifting trainer, forced SIM", true, true, true},
                          Case{"shifting trainer, structured leg", true, false, false},
                          Case{"plain trainer, forced SIM", false, true, false},
                          Case{"shifting trainer, forced SIM again", true, true, true}}) {
        device->virtShift = c.deviceShifts;
        run().forceSIMMode1 = c.forced;
        // resetWattButtons reads the device's shift flag and the forced flag again.
        run().resetWattButtons();
        EXPECT_EQ(run().virtShift1, c.shift) << c.name;
        EXPECT_EQ(control<ui::Image>("btRider1Up").bitmapName, c.shift ? "ShiftPlus" : "WattP") << c.name;
        EXPECT_EQ(control<ui::Image>("btRider1Down").bitmapName, c.shift ? "ShiftMinus" : "WattM") << c.name;
        EXPECT_EQ(control<ui::Control>("rRider1DoubleUp").visible, !c.shift) << c.name;
        EXPECT_EQ(control<ui::Control>("rRider1DoubleDown").visible, !c.shift) << c.name;
        // Without "Show all controls" a rider who does not shift has only the double arrows.
        EXPECT_EQ(control<ui::Control>("rRider1Up").visible, c.shift) << c.name;
        // The setup button gives way to the shift arrows.
        EXPECT_EQ(control<ui::Control>("rRider1SetupBt").visible, !c.shift) << c.name;
        EXPECT_FALSE(run().virtShift2);
    }
}

// The image name takes an F suffix while pressed, H while hovered and none after leaving; its base
// is ShiftPlus when rider 1 shifts and WattP otherwise.
TEST_F(WattCaptionsTest, ArrowImagesUnderTheMouse) {
    auto& up = control<ui::Image>("btRider1Up");
    struct Case {
        bool shift;
        std::string down, enter, leave;
    };
    for (const Case& c : {Case{false, "WattPF", "WattPH", "WattP"}, Case{true, "ShiftPlusF", "ShiftPlusH", "ShiftPlus"}}) {
        run().virtShift1 = c.shift;
        up.onMouseDown(&up, ui::MouseButton::Left, {}, 0, 0);
        EXPECT_EQ(up.bitmapName, c.down);
        up.onMouseEnter(&up);
        EXPECT_EQ(up.bitmapName, c.enter);
        up.onMouseLeave(&up);
        EXPECT_EQ(up.bitmapName, c.leave);
    }
    auto& doubleDown = control<ui::Image>("btRider2DoubleDown");
    doubleDown.onMouseEnter(&doubleDown);
    // Rider 2's double down arrow, hovered, shows WattMMH.
    EXPECT_EQ(doubleDown.bitmapName, "WattMMH");
}

// The watt handler is swapped for a recorder: a frame's click arrives as a click of its arrow, a
// quick button passes itself, and the form's modal result is set to -1.
TEST_F(WattCaptionsTest, FramesForwardTheirClickToTheArrow) {
    std::vector<std::string> pressed;
    run().manualChangeWatt = [&](ui::Control* sender) { pressed.push_back(sender->name); };
    run().form.modalResultGiven = 1;
    control<ui::Control>("rRider2DoubleUp").onClick(&control<ui::Control>("rRider2DoubleUp"));
    control<ui::Control>("btQuickPlus10").onClick(&control<ui::Control>("btQuickPlus10"));
    EXPECT_EQ(pressed, (std::vector<std::string>{"btRider2DoubleUp", "btQuickPlus10"}));
    EXPECT_EQ(run().form.modalResultGiven, -1);
}

TEST_F(WattCaptionsTest, ClearGpxRectFreesTheViewAndShowsTheWorkout) {
    auto& view = control<ui::Control>("gpxRect");
    // The child is parented to the view and must be gone after clearing.
    auto* child = new ui::Rectangle("courseLine");
    child->setParent(&view);
    view.visible = true;
    control<ui::Control>("rExercise").visible = false;
    // false only empties the view; true also hides it and shows the workout area again.
    run().clearGpxRect(false);
    EXPECT_EQ(view.childCount(), 0u);
    EXPECT_TRUE(view.visible);
    run().clearGpxRect(true);
    EXPECT_FALSE(view.visible);
    EXPECT_TRUE(control<ui::Control>("rExercise").visible);
}

}  // namespace
