// The simple editor's rules: captions of the value buttons, what the buttons do to a leg,
// and the guards of a paused ride.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Exercises.h"
#include "model/LegGrid.h"
#include "model/SimpleEditor.h"

namespace {

// Pulls the captions out in button order, so a whole row of sixteen buttons compares as one
// vector.
std::vector<std::string> captionsOf(const std::vector<editor::ButtonCaption>& list) {
    std::vector<std::string> out;
    for (const auto& b : list) out.push_back(b.caption);
    return out;
}

TEST(SimpleEditorCaptions, EveryKindWritesSixteenButtons) {
    EXPECT_EQ(captionsOf(editor::inclineCaptions()),
              (std::vector<std::string>{"0%", "1%", "2%", "3%", "4%", "5%", "7%", "10%", "-5%", "-3%", "-2%", "-1%",
                                        "+1%", "+2%", "+3%", "+5%"}));
    // In the incline row, slots 0 to 7 set a value, 8 to 11 lower it and 12 to 15 raise it; the
    // hints of the raising slots name the step.
    const auto incline = editor::inclineCaptions();
    EXPECT_EQ(incline[12].hint, "increase the inclination of the current segment by 1%");
    EXPECT_EQ(incline[15].hint, "increase the inclination of the current segment by 5%");
    const auto run = editor::percentCaptions(true);
    EXPECT_EQ(captionsOf(run), (std::vector<std::string>{"75%", "85%", "95%", "100%", "105%", "110%", "-1%", "+1%",
                                                         "Ʌ0%", "Ʌ1%", "Ʌ2%", "Ʌ3%", "Ʌ4%", "Ʌ5%", "-Ʌ1%", "+Ʌ1%"}));
    EXPECT_EQ(run[0].hint, "set the resistance of the current segment to 75% of your T-pace");
    // Button names are fixed per slot and do not follow the caption: slot 15 of the run row is
    // btSEWattPlus25 while it shows "+Ʌ1%".
    EXPECT_EQ(run[15].button, "btSEWattPlus25");
    // For a bike the percent row shows bare numbers, with -25 and +25 steps in slots 8 and 15.
    const auto bike = editor::percentCaptions(false);
    EXPECT_EQ(bike[0].caption, "55");
    EXPECT_EQ(bike[8].caption, "-25");
    EXPECT_EQ(bike[15].caption, "+25");
    EXPECT_EQ(bike[15].hint, "increase the resistance of the current segment by 25");
}

TEST(SimpleEditorCaptions, AbsoluteValuesFollowTheThreshold) {
    struct Case {
        int threshold;
        std::vector<std::string> firstRow;
    };
    // Steps rounded to 5: T = 300 gives 16, which becomes 15.
    for (const Case& k : {Case{200, {"110", "120", "130", "140", "150", "160", "170", "180"}},
                          Case{250, {"140", "150", "160", "170", "180", "190", "200", "210"}},
                          Case{300, {"160", "175", "190", "205", "220", "235", "250", "265"}}}) {
        SCOPED_TRACE(k.threshold);
        // Only the first eight captions, the value buttons, are compared. They rise by a fixed
        // step from a start that depends on the threshold: 10 for 200 and 250, 15 for 300.
        const auto list = editor::absoluteCaptions(false, true, k.threshold);
        std::vector<std::string> first(8);
        for (int i = 0; i < 8; ++i) first[i] = list[i].caption;
        EXPECT_EQ(first, k.firstRow);
        EXPECT_EQ(list[0].hint, "set the resistance of the current segment to " + k.firstRow[0] + " watt");
    }
    // A run at 240 s/km: paces around the threshold, per kilometre and per mile.
    const auto km = editor::absoluteCaptions(true, true, 240);
    EXPECT_EQ(km[0].caption, "5:12");  // 240 + 3 x 24
    // Slot 3 is the threshold itself and slot 5 is 240 - 2 x 24 = 192 s, shown as 3:12. The pace
    // row falls by 24 s per slot.
    EXPECT_EQ(km[3].caption, "4:00");
    EXPECT_EQ(km[5].caption, "3:12");
    EXPECT_EQ(km[6].caption, "-3s");
    EXPECT_EQ(km[8].caption, "Ʌ0%");
    // The incline buttons of the pace row carry no hint, unlike the value buttons.
    EXPECT_TRUE(km[8].hint.empty());
    const auto miles = editor::absoluteCaptions(true, false, 240);
    EXPECT_EQ(miles[3].caption, "6:26");  // Round(240 x 1.60973) = 386
}

// One button press: the context and button, the caption it shows, and the leg's levelRatio and
// levelResistance before and after.
struct Intensity {
    const char* what;
    editor::IntensityContext context;
    const char* button;
    const char* caption;
    int ratio, resistance;
    int ratioAfter, resistanceAfter;
};

TEST(SimpleEditorButtons, IntensityButtons) {
    // The contexts differ one flag at a time: paceKm and paceMiles in the third, runRatio and
    // paceKm in the second, bike and sim in the fourth.
    const editor::IntensityContext bike{false, true, true, false};
    const editor::IntensityContext sim{false, true, true, true};
    const editor::IntensityContext runRatio{true, true, true, false};
    const editor::IntensityContext paceMiles{true, false, false, false};
    const editor::IntensityContext paceKm{true, false, true, false};
    // The caption, not the button name, gives the value: btSEWatt55 captioned "75%" sets 75.
    // Results are clamped, e.g. 10 - 25 gives 0 and a slope of 24 + 5 gives 25. In run contexts, a
    // resistance of -99 becomes 0. For miles, "+3s" adds Round(3 / 1.60973) = 2 s/km, and "8:03" =
    // 483 s/mile becomes 300 s/km.
    const Intensity cases[] = {
        {"bike value", bike, "btSEWatt90", "90", 70, -99, 90, -99},
        {"bike step floor", bike, "btSEWattMinus25", "-25", 10, -99, 0, -99},
        {"run step", runRatio, "btSEWatt90", "+1%", 100, -99, 101, 0},
        {"run value", runRatio, "btSEWatt55", "75%", 100, -99, 75, 0},
        {"run incline set", runRatio, "btSEWattPlus5", "Ʌ5%", 100, -99, 100, 5},
        {"run incline down", runRatio, "btSEWattPlus10", "-Ʌ1%", 100, 0, 100, 0},
        {"run incline up", runRatio, "btSEWattPlus25", "+Ʌ1%", 100, 2, 100, 3},
        {"imperial pace step", paceMiles, "btSEWatt90", "+3s", 300, -99, 302, 0},
        {"imperial pace value", paceMiles, "btSEWatt60", "8:03", 0, -99, 300, 0},
        {"pace step", paceKm, "btSEWatt85", "-3s", 300, 1, 297, 1},
        {"slope step cap", sim, "btSEWattPlus25", "+5%", 0, 24, 0, 25},
        {"slope step floor", sim, "btSEWattMinus25", "-5%", 0, 2, 0, 0},
        {"slope value", sim, "btSEWatt90", "10%", 0, 2, 0, 10},
        {"other button", bike, "btSERPM60", "60", 70, -99, 70, -99},
    };
    for (const Intensity& k : cases) {
        SCOPED_TRACE(k.what);
        TLeg leg;
        leg.levelRatio = k.ratio;
        leg.levelResistance = k.resistance;
        // Unknown buttons such as btSERPM60 leave both fields as they were.
        editor::applyIntensityButton(leg, k.button, k.caption, k.context);
        EXPECT_EQ(leg.levelRatio, k.ratioAfter);
        EXPECT_EQ(leg.levelResistance, k.resistanceAfter);
    }
    // A ramp is cancelled; a run % step lands in the next band.
    TLeg leg;
    leg.levelRatio = 100;
    leg.levelRatioEnd = 120;
    editor::applyIntensityButton(leg, "btSEWatt90", "+1%", runRatio);
    // Any intensity change ends a ramp by resetting levelRatioEnd to -1.
    EXPECT_EQ(leg.levelRatioEnd, -1);
    editor::syncLevelAndRatio(leg, false, true);
    EXPECT_EQ(leg.legLevel, TLegLevel::XL);
}

TEST(SimpleEditorButtons, CadenceHeartRateAndDuration) {
    // Cadence values and steps depend on the sport and the direction: a Rower steps down by one
    // but not below 5, a Ski goes up by 5 and down by 1, and a Bike goes down by 5.
    EXPECT_EQ(editor::cadenceButtonValue(0, true, "Bike"), 130);
    EXPECT_EQ(editor::cadenceButtonValue(5, false, "Ski"), 55);
    EXPECT_EQ(editor::cadenceButtonValue(2, false, "Swim"), 24);
    EXPECT_EQ(editor::cadenceButtonValue(4, false, "Bike"), 100);
    EXPECT_EQ(editor::cadenceStep(7, false, "Rower"), 6);
    EXPECT_EQ(editor::cadenceStep(6, false, "Rower"), 5);
    EXPECT_EQ(editor::cadenceStep(5, false, "Rower"), 5);
    EXPECT_EQ(editor::cadenceStep(30, true, "Ski"), 35);
    EXPECT_EQ(editor::cadenceStep(30, false, "Ski"), 29);
    EXPECT_EQ(editor::cadenceStep(90, false, "Bike"), 85);

    TLeg leg;
    leg.bpmMin = 52;
    leg.bpmMax = 95;
    // Stepping down snaps to the multiple of 5 below (52 to 50) or takes a full step of 5 (95 to
    // 90).
    editor::heartRateStep(leg, false);
    EXPECT_EQ(leg.bpmMin, 50);
    EXPECT_EQ(leg.bpmMax, 90);
    leg.bpmMin = 98;
    leg.bpmMax = 100;
    // Stepping up from 98 and 100 both give 100, so the value is capped there.
    editor::heartRateStep(leg, true);
    EXPECT_EQ(leg.bpmMin, 100);
    EXPECT_EQ(leg.bpmMax, 100);

    // Durations are in seconds and never drop below 1: 200 - 300 would be negative and gives 1.
    EXPECT_EQ(editor::durationStep(200, "-5m"), 1);
    EXPECT_EQ(editor::durationStep(1, "-1s"), 1);
    EXPECT_EQ(editor::durationStep(60, "+10s"), 70);
    EXPECT_EQ(editor::durationStep(60, "+1m"), 120);
}

TEST(SimpleEditorGuards, PausedRideAtLegThreeOfSequenceOne) {
    // Riding sequence 1 (index 0) at leg position 3 (index 2).
    editor::EditGuard g{true, 0, 0, 0, 2, 0, 2};
    // With the ride at index 2, the ridden leg and those before it are locked. Delete and move
    // down need a leg after index 2, move up needs one after index 3, and adding is allowed from
    // index 2 on.
    for (int leg = 0; leg < 6; ++leg) {
        SCOPED_TRACE(leg);
        g.editLegNr = leg;
        EXPECT_EQ(g.canMoveLegUp(), leg > 3);
        EXPECT_EQ(g.canMoveLegDown(), leg > 2);
        EXPECT_EQ(g.canDeleteLeg(), leg > 2);
        EXPECT_EQ(g.canAddLeg(), leg >= 2);
    }
    // Legs of another sequence are not restricted by the ride's position.
    g.editSeqNr = 1;
    g.editLegNr = 0;
    EXPECT_TRUE(g.canMoveLegUp() && g.canMoveLegDown() && g.canDeleteLeg() && g.canAddLeg());
    g.editSeqNr = 0;
    EXPECT_TRUE(g.canDecreaseSequenceLoops());
    // Loops can no longer be decreased once curLoopNr is 1, while a ride is running.
    g.curLoopNr = 1;
    EXPECT_FALSE(g.canDecreaseSequenceLoops());
    // Without a ride every guard allows the change again.
    g.riding = false;
    EXPECT_TRUE(g.canDecreaseSequenceLoops() && g.canMoveLegUp() && g.canDeleteLeg());
}

}  // namespace
