// One leg's targets for one rider: what reaches the trainer, what the lap keeps, the target
// cells, the correction text and the manual power buttons.

#include <gtest/gtest.h>

#include <optional>

#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Suffix that the expected power and heart-rate cells put after the ratio.
const std::string kPct = "\xd9\xaa";

// Defaults describe a ratio workout with a threshold of 250 W and a leg at level 80 with no
// resistance level (-99). The expected defaults are a 200 W target, no end watts, no heart-rate
// target and an empty correction text.
struct TargetCase {
    const char* name;
    // With ratio off the level is taken as watts: 180 W out of 250 is shown as 72.
    bool ratio = true;
    // With a threshold of 0 the level 80 is sent as 80 W, and the cell shows it without a ratio.
    int ftp = 250;
    // A 5 s reference of 900 at level 150 gives 900 × 150 % = 1350 W, and the cell ends in "s".
    int ftp5s = -1;
    // A 1 min reference of 400 at level 110 gives 440 W, and the cell ends in "m".
    int ftp1m = -1;
    int maxBPM = 190;
    int levelRatio = 80;
    // An end level of 90 sets the ramp's end at 250 × 90 % = 225 W, while the trainer gets the
    // start value of 200 W.
    int levelRatioEnd = -1;
    int levelRatio5s = -1;
    int levelRatio1m = -1;
    // -100 still rides ERG. A positive value such as 4 is sent as setResistance 40, and the lap
    // keeps the 200 W.
    int levelResistance = -99;
    // A range of 60-70 with a maximum of 190 targets the middle, 65 % of 190 = 123.5, rounded to
    // 124. Without a maximum only the ratio is shown.
    int bpmMin = 0;
    int bpmMax = 0;
    // +10 sends 210 W while the lap keeps the 200 W; in percent, 90 sends 180 W.
    int wattRatio = 0;
    bool inPercent = false;
    // Expected.
    std::vector<std::string> commands;
    // Left empty when the lap watts are not to be checked.
    std::optional<int> lapWatt{};  // none: not checked
    int wattEnd = -1;
    std::string powerCell;
    std::string wattInfo{};
    std::string bpmCell = "-";
    int lapBPM = -1;
};

class TargetTest : public RunFixture, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetTest, LegBecomesTheTargetsOfRideTrainerAndGrid) {
    const TargetCase& c = GetParam();
    auto ex = workout({{{{300, c.levelRatio}}}}, c.ratio);
    load(std::move(ex));
    TLeg leg;
    leg.duration = 300;
    leg.levelRatio = c.levelRatio;
    leg.levelRatioEnd = c.levelRatioEnd;
    leg.levelRatio5s = c.levelRatio5s;
    leg.levelRatio1m = c.levelRatio1m;
    leg.levelResistance = c.levelResistance;
    leg.bpmMin = c.bpmMin;
    leg.bpmMax = c.bpmMax;
    auto trainer = std::make_shared<RecordingTrainer>();
    auto ride = recordedRide(1, trainer);
    ride->wattRatio = c.wattRatio;
    ride->isWattRatioInPercent = c.inPercent;
    // Commands sent while the ride was set up are dropped, so only setTargetValues' commands are
    // compared.
    trainer->commands.clear();
    // The display tick draws the grid (else the target setting draws it at once).
    form->rideDisplay.riderGridDisplayEnabled = true;

    run().setTargetValues(run().riderGrid1, ride, &leg, c.ftp, c.ftp5s, c.ftp1m, c.maxBPM, false, true, false, false);

    EXPECT_EQ(trainer->commands, c.commands);
    auto guard = ride->lock();
    ASSERT_NE(ride->currentLap, nullptr);
    if (c.lapWatt) {
        EXPECT_EQ(ride->currentLap->targetWatt, *c.lapWatt);
    }
    EXPECT_EQ(ride->currentLap->targetBPM, c.lapBPM);
    const TTrainingValue* entry = TTraining::getTargetEntry(*ride->currentLap->trainingValueList);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->wattEnd, c.wattEnd);
    EXPECT_EQ(run().riderGrid1.getCellText(0, 1), c.powerCell);
    EXPECT_EQ(run().riderGrid1.getCellText(2, 1), c.bpmCell);
    EXPECT_EQ(run().riderGrid1.wattInfo, c.wattInfo);
    EXPECT_TRUE(run().riderGrid1.hasRow1Changes);
}

// A level of -1 means no power target: nothing is sent and the cell stays "-", but the correction
// text is still shown.
INSTANTIATE_TEST_SUITE_P(
    Legs, TargetTest,
    ::testing::Values(
        TargetCase{.name = "RampOfEightyToNinety", .levelRatioEnd = 90, .commands = {"setWatt 200"}, .lapWatt = 200,
                   .wattEnd = 225, .powerCell = "200-80" + kPct},
        TargetCase{.name = "FiveSecondReference", .ftp5s = 900, .levelRatio = 100, .levelRatio5s = 150,
                   .commands = {"setWatt 1350"}, .lapWatt = 1350, .wattEnd = 1350, .powerCell = "1350-150s"},
        TargetCase{.name = "OneMinuteReference", .ftp1m = 400, .levelRatio = 100, .levelRatio1m = 110,
                   .commands = {"setWatt 440"}, .lapWatt = 440, .wattEnd = 440, .powerCell = "440-110m"},
        TargetCase{.name = "PlusTenWatts", .wattRatio = 10, .commands = {"setWatt 210"}, .lapWatt = 200,
                   .powerCell = "210-80" + kPct, .wattInfo = "+10w"},
        TargetCase{.name = "NinetyPercent", .wattRatio = 90, .inPercent = true, .commands = {"setWatt 180"},
                   .lapWatt = 200, .powerCell = "180-80" + kPct, .wattInfo = "90%"},
        // A leg without a power target stays without one, whatever the correction.
        TargetCase{.name = "NoTargetWithHalf", .levelRatio = -1, .wattRatio = 50, .inPercent = true,
                   .commands = {}, .powerCell = "-", .wattInfo = "50%"},
        TargetCase{.name = "NoTargetPlusTen", .levelRatio = -1, .wattRatio = 10, .commands = {},
                   .powerCell = "-", .wattInfo = "+10w"},
        TargetCase{.name = "LevelMinusHundredRidesErg", .levelResistance = -100, .commands = {"setWatt 200"},
                   .lapWatt = 200, .powerCell = "200-80" + kPct},
        TargetCase{.name = "SlopeFour", .levelResistance = 4, .commands = {"setResistance 40"}, .lapWatt = 200,
                   .powerCell = "200-80" + kPct, .wattInfo = "\xc9\x85" "4.0%"},
        TargetCase{.name = "WithoutThreshold", .ftp = 0, .commands = {"setWatt 80"}, .lapWatt = 80, .powerCell = "80"},
        TargetCase{.name = "AbsoluteWatts", .ratio = false, .levelRatio = 180, .commands = {"setWatt 180"},
                   .lapWatt = 180, .powerCell = "180-72" + kPct},
        TargetCase{.name = "HeartRateRange", .bpmMin = 60, .bpmMax = 70, .commands = {"setWatt 200"}, .lapWatt = 200,
                   .powerCell = "200-80" + kPct, .bpmCell = "124-65" + kPct, .lapBPM = 124},
        TargetCase{.name = "HeartRateWithoutMaximum", .maxBPM = 0, .bpmMin = 60, .bpmMax = 70,
                   .commands = {"setWatt 200"}, .lapWatt = 200, .powerCell = "200-80" + kPct,
                   .bpmCell = "65" + kPct}),
    [](const auto& info) { return std::string(info.param.name); });

// In a race the targets still go to the trainer, but neither target cell changes and no row change
// is flagged.
TEST_F(RunFixture, RaceWritesNoCellsButSendsTheTargets) {
    auto ex = workout({{{{300, 80}}}});
    ex->exerciseType = TExerciseType::RACE;
    load(std::move(ex));
    TLeg leg;
    leg.levelRatio = 80;
    leg.rpm = 90;
    auto trainer = std::make_shared<RecordingTrainer>();
    auto ride = recordedRide(1, trainer);
    trainer->commands.clear();
    const std::string before = run().riderGrid1.getCellText(0, 1);
    run().setTargetValues(run().riderGrid1, ride, &leg, 250, -1, -1, 190, false, true, false, false);
    EXPECT_EQ(trainer->commands, std::vector<std::string>{"setWatt 200"});
    EXPECT_EQ(run().riderGrid1.getCellText(0, 1), before);
    EXPECT_EQ(run().riderGrid1.getCellText(1, 1), before);
    EXPECT_FALSE(run().riderGrid1.hasRow1Changes);
}

// With the ninth argument false, the lap and the cell take the ride's current 230 W instead of the
// level: 230 / 250 = 92.
TEST_F(RunFixture, TargetsNotFromLevelsKeepWhatTheRiderRidesNow) {
    load(workout({{{{300, 80}}}}));
    TLeg leg;
    leg.levelRatio = 80;
    auto ride = recordedRide(1, std::make_shared<RecordingTrainer>());
    {
        auto guard = ride->lock();
        ride->currentWatt = 230;
    }
    run().setTargetValues(run().riderGrid1, ride, &leg, 250, -1, -1, 190, false, false, false, false);
    auto guard = ride->lock();
    EXPECT_EQ(ride->currentLap->targetWatt, 230);
    EXPECT_EQ(run().riderGrid1.getCellText(0, 1), "230-92" + kPct);
}

// With the eighth argument true, a ride that has not started and a started ride that is paused
// both leave early. Neither sends a command, and both log, which makes two log entries.
TEST_F(RunFixture, OnlyWhenRunningLeavesARideThatDoesNotRide) {
    Log log;
    load(workout({{{{300, 80}}}}));
    TLeg leg;
    leg.levelRatio = 80;
    for (bool started : {false, true}) {
        auto trainer = std::make_shared<RecordingTrainer>();
        auto ride = recordedRide(1, trainer, started);
        if (started) ride->isPause = true;
        trainer->commands.clear();
        run().setTargetValues(run().riderGrid1, ride, &leg, 250, -1, -1, 190, true, true, false, false);
        EXPECT_TRUE(trainer->commands.empty()) << started;
    }
    EXPECT_EQ(log.count("exit setTargetValues"), 2);
}

// Under the run display, a level of 0 sends nothing and the cell stays "-".
TEST_F(RunFixture, RunDisplayWithALevelOfZeroHasNoPace) {
    load(workout({{{{300, 0}}}}));
    form->runDisplay = true;
    TLeg leg;
    leg.levelRatio = 0;
    auto trainer = std::make_shared<RecordingTrainer>();
    auto ride = recordedRide(1, trainer);
    trainer->commands.clear();
    run().setTargetValues(run().riderGrid1, ride, &leg, 300, -1, -1, 190, false, true, false, false);
    EXPECT_TRUE(trainer->commands.empty());
    EXPECT_EQ(run().riderGrid1.getCellText(0, 1), "-");
}

// For a slope leg with rider 1 shifting virtually, the quick power controls are disabled and rider
// 1's middle arrows become shift images. Rider 2 keeps watt images. A power leg enables the
// controls and switches the images to their other names. The ride is null in both calls.
TEST_F(RunFixture, PowerButtonsFollowWhetherTheTrainerFollowsPower) {
    load(workout({{{{300, 80}}}}));
    TLeg slope;
    slope.levelRatio = 80;
    slope.levelResistance = 3;
    TLeg power;
    power.levelRatio = 80;
    run().virtShift1 = true;
    run().setTargetValues(run().riderGrid1, nullptr, &slope, 250, -1, -1, 190, false, true, false, false);
    EXPECT_FALSE(run().c.pQuick->enabled);
    EXPECT_FALSE(run().c.btWattPlus1->enabled);
    EXPECT_FALSE(run().c.riderArrows[0][0]->enabled);
    EXPECT_EQ(run().c.riderArrows[0][0]->bitmapName, "WattPPG");
    EXPECT_EQ(run().c.riderArrows[0][1]->bitmapName, "ShiftPlusD");
    EXPECT_EQ(run().c.riderArrows[1][1]->bitmapName, "WattPG");
    run().setTargetValues(run().riderGrid1, nullptr, &power, 250, -1, -1, 190, false, true, false, false);
    EXPECT_TRUE(run().c.pQuick->enabled);
    EXPECT_TRUE(run().c.btWattPlus1->enabled);
    EXPECT_TRUE(run().c.riderArrows[1][3]->enabled);
    EXPECT_EQ(run().c.riderArrows[0][0]->bitmapName, "WattPP");
    EXPECT_EQ(run().c.riderArrows[0][2]->bitmapName, "ShiftMinus");
    EXPECT_EQ(run().c.riderArrows[1][2]->bitmapName, "WattM");
    // Without a ride the grid is still written.
    EXPECT_EQ(run().riderGrid1.getCellText(0, 1), "200-80" + kPct);
}

// The header shows ERG for a plain leg, BPM when the workout uses heart-rate ERG, and SIM for a
// slope leg or a course. Forced SIM leaves the preset text alone.
TEST_F(RunFixture, ModeTextOfTheRiderWithATrainer) {
    struct Case {
        const char* name;
        int levelResistance;
        bool course;
        bool bpmErg;
        bool forceSIM;
        const char* header;
    } cases[] = {
        {"Erg", -99, false, false, false, "ERG"},
        {"HeartRateErg", -99, false, true, false, "BPM"},
        {"Slope", 1, false, false, false, "SIM"},
        {"Course", -99, true, false, false, "SIM"},
        {"ForcedSimKeepsItsText", -99, false, false, true, "kept"},
    };
    auto device = simRig().trainer(ble::sim::kTrainerId, TProvider::STANDARD);
    form->sensorIntake.trainer1BLEDevice.store(device);
    for (const Case& c : cases) {
        auto ex = workout({{{{300, 80}}}});
        ex->bpmErg = c.bpmErg;
        if (c.course) ex->sequenceList[0]->gpxList = course({{1000, 100}});
        load(std::move(ex));
        run().InitExercise();
        // Each row starts from resistance 0 and the header "kept", so a value left by the previous
        // row cannot pass as a result.
        run().curResistance1 = 0;
        run().riderGrid1.riderHeader = "kept";
        auto ride = recordedRide(1, std::make_shared<RecordingTrainer>());
        TLeg leg;
        leg.levelRatio = 80;
        leg.levelResistance = c.levelResistance;
        run().setTargetValues(run().riderGrid1, ride, &leg, 250, -1, -1, 190, false, true, c.course, c.forceSIM);
        EXPECT_EQ(run().riderGrid1.riderHeader, c.header) << c.name;
    }
}

}  // namespace
