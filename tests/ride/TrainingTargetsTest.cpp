/*
 * Checks how TTraining handles targets. setTargets fills a lap's targets and a target entry and
 * sends trainer commands. Also covered are renewWatt's timed correction of power, changeWatt,
 * setWatt, changeResistance, changeWattRatio, changeGpxRatio, the current-watt differences, the
 * wrong-gear check and getDiffInPercent. Each test freezes time with core::FakeClock and moves it
 * with advanceMs. A RecordingTrainer attached through trainerLink records every call as a string
 * in commands, and the ride reads its watt, level and mode fields. Most cases call start(0, true)
 * first, because several methods act only while a ride runs unpaused. nextWattCheck is a
 * TDateTime, so tests scale it by kTestMsPerDay to compare milliseconds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "tests/ride/RideLinksFake.h"
#include "tests/support/TestSupport.h"

namespace {

// One setTargets case. The first group sets the ride and the arguments. lapTarget, hasEntry and
// the entry fields are the expected results. commands is what the trainer should receive, and the
// last two fields are the expected values before the pause.
struct TargetCase {
    const char* name;
    bool run;
    bool percent;
    std::int32_t ratio;
    std::int32_t targetWatt, targetWattEnd, targetResistance;
    bool wattMode, wontSentWatt, paused;
    std::int32_t lapTarget;
    bool hasEntry;
    std::int32_t entryWatt, entryWattEnd, entryClimb;
    std::vector<std::string> commands;
    std::int32_t wattBeforePause, resistanceBeforePause;
};

class TrainingSetTargetsTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TrainingSetTargetsTest, LapEntryAndTrainer) {
    const TargetCase& c = GetParam();
    // The clock stays at this fixed time until advanceMs moves it, so every time value below is
    // exact.
    core::FakeClock clock(45000.5);
    // c.run selects makeRide's run variant. The expected numbers show that a run applies the ratio
    // in the opposite direction to a bike.
    auto ride = makeRide(c.run);
    auto trainer = std::make_shared<RecordingTrainer>();
    ride->trainerLink = trainer;
    ride->isWattRatioInPercent = c.percent;
    ride->wattRatio = c.ratio;
    ride->start(0, true);
    ride->isPause = c.paused;
    // Both values before the pause start at 7, so a case expecting 7 proves that setTargets left
    // them alone.
    ride->wattBeforePause = 7;
    ride->resistanceBeforePause = 7;
    clock.advanceMs(3000);
    // Argument order, as the checks below show: BPM, watt, ramp end watt, resistance, RPM, planned
    // duration, distance, watt mode, the no-send flag, then the workout info.
    ride->setTargets(120, c.targetWatt, c.targetWattEnd, c.targetResistance, 90, 300, 0, c.wattMode,
                     c.wontSentWatt, std::make_unique<TWorkoutInfo>());
    TLap& lap = *ride->currentLap;
    EXPECT_EQ(lap.targetWatt, c.lapTarget);
    EXPECT_EQ(lap.targetBPM, 120);
    EXPECT_EQ(lap.targetRPM, 90);
    EXPECT_EQ(lap.targetResistance, c.targetResistance);
    EXPECT_EQ(lap.wattMode, c.wattMode);
    // Every case expects -1 here, including the ramp case with an end watt of 300.
    EXPECT_EQ(lap.targetWattRamp, -1);
    // currentWatt always receives the watt as passed, never the lap target derived through the
    // ratio.
    EXPECT_EQ(ride->currentWatt, c.targetWatt);
    TTrainingValue* entry = TTraining::getTargetEntry(*lap.trainingValueList);
    ASSERT_EQ(entry != nullptr, c.hasEntry);
    if (entry) {
        EXPECT_EQ(entry->watt, c.entryWatt);
        EXPECT_EQ(entry->wattEnd, c.entryWattEnd);
        // Only the run cases expect the resistance as climb (2 and 1). Bike entries keep -1.
        EXPECT_EQ(entry->climb, c.entryClimb);
        EXPECT_EQ(entry->bpm, 120);
        EXPECT_EQ(entry->durationPlanned, 300);
        EXPECT_EQ(entry->milliseconds, 0);  // the lap's start while the list is young
        EXPECT_EQ(entry->reason, "Target");
        EXPECT_TRUE(entry->toDisplay);
    }
    // A resistance is sent as ten times its value (1 gives 10, 4 gives 40) and goes out before
    // setWatt. While paused, nothing is sent.
    EXPECT_EQ(trainer->commands, c.commands);
    // While paused, a watt-mode target is kept as wattBeforePause (180) and a resistance target as
    // resistanceBeforePause (3 gives 30). A paused run stores both (330 and 20).
    EXPECT_EQ(ride->wattBeforePause, c.wattBeforePause);
    EXPECT_EQ(ride->resistanceBeforePause, c.resistanceBeforePause);
}

// Worked rows: at 110 % on a bike, 220 W gives lap and entry 200 (220·100/110). At 80 %, 200 and
// 300 give 250 and 375. A run at 110 % gives lap 330 (300·110/100) but entry 273 (about
// 300·100/110). With 30 W on a bike, 20 and 50 give lap -10, entry 0 and end 20. A run with 30 W
// gives lap 330 and entry 270. At 0 % the lap holds 20000 and no entry is written, as also happens
// for 12000 W. A -1 watt target sends nothing, not even its resistance.
INSTANTIATE_TEST_SUITE_P(Cases, TrainingSetTargetsTest,
                         ::testing::Values(TargetCase{"BikePercent110",
                                                      false,
                                                      true,
                                                      110,
                                                      220,
                                                      -1,
                                                      -99,
                                                      true,
                                                      false,
                                                      false,
                                                      200,
                                                      true,
                                                      200,
                                                      -1,
                                                      -1,
                                                      {"setWatt 220"},
                                                      7,
                                                      7},
                                           TargetCase{"BikePercentRamp",
                                                      false,
                                                      true,
                                                      80,
                                                      200,
                                                      300,
                                                      -99,
                                                      true,
                                                      false,
                                                      false,
                                                      250,
                                                      true,
                                                      250,
                                                      375,
                                                      -1,
                                                      {"setWatt 200"},
                                                      7,
                                                      7},
                                           TargetCase{"RunPercent110",
                                                      true,
                                                      true,
                                                      110,
                                                      300,
                                                      -1,
                                                      2,
                                                      false,
                                                      false,
                                                      false,
                                                      330,
                                                      true,
                                                      273,
                                                      -1,
                                                      2,
                                                      {"setWatt 300"},
                                                      7,
                                                      7},
                                           TargetCase{"BikeWatts30",
                                                      false,
                                                      false,
                                                      30,
                                                      20,
                                                      50,
                                                      -99,
                                                      true,
                                                      false,
                                                      false,
                                                      -10,
                                                      true,
                                                      0,
                                                      20,
                                                      -1,
                                                      {"setWatt 20"},
                                                      7,
                                                      7},
                                           TargetCase{"RunWatts30",
                                                      true,
                                                      false,
                                                      30,
                                                      300,
                                                      -1,
                                                      1,
                                                      true,
                                                      false,
                                                      false,
                                                      330,
                                                      true,
                                                      270,
                                                      -1,
                                                      1,
                                                      {"setResistance 10", "setWatt 300"},
                                                      7,
                                                      7},
                                           TargetCase{"ZeroPercentNeverDivides",
                                                      false,
                                                      true,
                                                      0,
                                                      200,
                                                      -1,
                                                      -99,
                                                      true,
                                                      false,
                                                      false,
                                                      20000,
                                                      false,
                                                      0,
                                                      0,
                                                      0,
                                                      {"setWatt 200"},
                                                      7,
                                                      7},
                                           TargetCase{"TooHighForEntry",
                                                      false,
                                                      true,
                                                      100,
                                                      12000,
                                                      -1,
                                                      -99,
                                                      true,
                                                      false,
                                                      false,
                                                      12000,
                                                      false,
                                                      0,
                                                      0,
                                                      0,
                                                      {"setWatt 12000"},
                                                      7,
                                                      7},
                                           TargetCase{"NoResistanceNoWatt",
                                                      false,
                                                      true,
                                                      100,
                                                      150,
                                                      -1,
                                                      -99,
                                                      false,
                                                      false,
                                                      false,
                                                      150,
                                                      true,
                                                      150,
                                                      -1,
                                                      -1,
                                                      {},
                                                      7,
                                                      7},
                                           TargetCase{"ResistanceTarget",
                                                      false,
                                                      true,
                                                      100,
                                                      150,
                                                      -1,
                                                      4,
                                                      false,
                                                      false,
                                                      false,
                                                      150,
                                                      true,
                                                      150,
                                                      -1,
                                                      -1,
                                                      {"setResistance 40"},
                                                      7,
                                                      7},
                                           TargetCase{"WontSentWatt",
                                                      false,
                                                      true,
                                                      100,
                                                      150,
                                                      -1,
                                                      -99,
                                                      true,
                                                      true,
                                                      false,
                                                      150,
                                                      true,
                                                      150,
                                                      -1,
                                                      -1,
                                                      {},
                                                      7,
                                                      7},
                                           TargetCase{"NegativeTargetSendsNothing",
                                                      false,
                                                      true,
                                                      100,
                                                      -1,
                                                      -1,
                                                      4,
                                                      false,
                                                      false,
                                                      false,
                                                      -1,
                                                      true,
                                                      -1,
                                                      -1,
                                                      -1,
                                                      {},
                                                      7,
                                                      7},
                                           TargetCase{"PausedWattTarget",
                                                      false,
                                                      true,
                                                      100,
                                                      180,
                                                      -1,
                                                      -99,
                                                      true,
                                                      false,
                                                      true,
                                                      180,
                                                      true,
                                                      180,
                                                      -1,
                                                      -1,
                                                      {},
                                                      180,
                                                      7},
                                           TargetCase{"PausedResistanceTarget",
                                                      false,
                                                      true,
                                                      100,
                                                      180,
                                                      -1,
                                                      3,
                                                      false,
                                                      false,
                                                      true,
                                                      180,
                                                      true,
                                                      180,
                                                      -1,
                                                      -1,
                                                      {},
                                                      7,
                                                      30},
                                           TargetCase{"PausedRun",
                                                      true,
                                                      true,
                                                      100,
                                                      330,
                                                      -1,
                                                      2,
                                                      false,
                                                      false,
                                                      true,
                                                      330,
                                                      true,
                                                      330,
                                                      -1,
                                                      2,
                                                      {},
                                                      330,
                                                      20}),
                         [](const auto& info) { return std::string(info.param.name); });

// The trainer already holds 200 W, so setting 200 in watt mode sends nothing and leaves
// nextWattCheck at -1. Setting 210 sends it and schedules the next check 10000 ms ahead.
TEST(TrainingTargetsTest, SameWattInWattModeIsNotResent) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    auto trainer = std::make_shared<RecordingTrainer>();
    ride->trainerLink = trainer;
    trainer->watt = 200;
    ride->setTargets(0, 200, -1, -99, 0, 60, 0, true, false, nullptr);
    EXPECT_TRUE(trainer->commands.empty());
    EXPECT_DOUBLE_EQ(ride->nextWattCheck, -1);
    ride->setTargets(0, 210, -1, -99, 0, 60, 0, true, false, nullptr);
    EXPECT_EQ(trainer->commands, std::vector<std::string>{"setWatt 210"});
    EXPECT_NEAR((ride->nextWattCheck - core::Clock::now()) * kTestMsPerDay, 10000, 1);
}

// Before start, setTargets creates the list's only entry, a target at 0.
TEST(TrainingTargetsTest, TargetEntryPositionInTheLap) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    ride->setTargets(0, 100, -1, -99, 0, 60, 0, true, false, nullptr);  // before start: at 0
    TTrainingValueList& list = *ride->currentLap->trainingValueList;
    ASSERT_EQ(list.count(), 1);
    ride->start(0, true);
    clock.advanceMs(2000);
    ride->addBPM(core::Clock::now(), 120);
    // With two entries and the target first, that target is rewritten in place: watt and planned
    // duration change, but the passed distance of 500 is not taken.
    ride->setTargets(0, 150, -1, -99, 0, 90, 500, true, false,
                     nullptr);  // 2 entries, target first: overwritten
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.items(0)->watt, 150);
    EXPECT_EQ(list.items(0)->durationPlanned, 90);
    EXPECT_DOUBLE_EQ(list.items(0)->distance, -1);  // distance of the overwritten entry stays

    for (int i = 0; i < 3; ++i) ride->addBPM(core::Clock::now(), 120);
    clock.advanceMs(1000);
    // Five entries no longer count as young, so a new target is appended at the current lap time.
    // That is 2000 + 1000 = 3000 ms after start, and it takes the passed distance of 400.
    ride->setTargets(0, 170, -1, -99, 0, 30, 400, true, false, nullptr);  // 5 entries: appended at now
    ASSERT_EQ(list.count(), 6);
    EXPECT_TRUE(list.items(5)->isTarget);
    EXPECT_EQ(list.items(5)->milliseconds, 3000);
    EXPECT_DOUBLE_EQ(list.items(5)->distance, 400);
    // getTargetEntry still returns the first target entry, not the newest one.
    EXPECT_EQ(TTraining::getTargetEntry(list), list.items(0));
}

// A target put in front of a merged young list: the next merge starts at the
// same entry as before, so finished entries stay as they are.
TEST(TrainingTargetsTest, TargetInFrontKeepsTheMergePosition) {
    // A static shared by every list, so the test sets it back to 3000 at its end.
    TTrainingValueList::combineBecauseOfTimeRatio = 1500;
    TTrainingValueList list(0, true);
    list.addBPMValue(0, 100, false);
    list.addBPMValue(2000, 120, false);
    // Combining the two readings leaves nextToCombineIndex at 1.
    list.combineValues(false, nullptr, core::fileFormatSettings(), 5);  // [Time, Prov]
    ASSERT_EQ(list.nextToCombineIndex, 1);
    // Inserting a target at the front moves the index to 2, so it still points at the same entry.
    TTraining::addTargets(list, 0, 120, 200, -1, 90, -1, 300, -1);
    EXPECT_EQ(list.nextToCombineIndex, 2);
    list.addBPMValue(4000, 140, false);
    // The forced combine merges 120 and 140 into one "Force" entry of 130, starting at 2000. The
    // earlier "Time" entry keeps bpm 100 and end 0.
    list.combineValues(true, nullptr, core::fileFormatSettings(), 5);
    ASSERT_EQ(list.count(), 3);
    EXPECT_TRUE(list.items(0)->isTarget);
    EXPECT_EQ(list.items(1)->reason, "Time");
    EXPECT_EQ(list.items(1)->bpm, 100);
    EXPECT_EQ(list.items(1)->millisecondsEnd, 0);
    EXPECT_EQ(list.items(2)->reason, "Force");
    EXPECT_EQ(list.items(2)->milliseconds, 2000);
    EXPECT_EQ(list.items(2)->bpm, 130);
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
}

TEST(TrainingTargetsTest, AddTargetsInsertsAtFrontOfAYoungList) {
    TTrainingValueList list(0, true);
    // A bare TTrainingValue added to the list, so the test can check that addTargets keeps the
    // same object behind the new front entry.
    auto* raw = new TTrainingValue();
    raw->bpm = 100;
    list.add(raw);
    // Arguments as the checks show: the 3rd is watt and the 6th is climb. The last argument is 0,
    // yet the new entry's distance is expected to be -1.
    TTraining::addTargets(list, 40, 1, 2, 3, 4, 5, 6, 0);
    ASSERT_EQ(list.count(), 2);
    EXPECT_TRUE(list.items(0)->isTarget);
    EXPECT_EQ(list.items(0)->climb, 5);
    EXPECT_DOUBLE_EQ(list.items(0)->distance, -1);
    EXPECT_EQ(list.items(1), raw);
    // A second call with 10001 W leaves the front entry's watt at 2.
    TTraining::addTargets(list, 40, 1, 10001, 3, 4, 5, 6, 0);
    EXPECT_EQ(list.items(0)->watt, 2);
}

// One renewWatt case: trainer mode flags, the target, the value last sent (pml) and the measured
// power, then the expected commands, the trainer level afterwards, and whether nextWattCheck
// moves.
struct RenewCase {
    const char* name;
    bool levelERG, canUseERG;
    std::int32_t target, sent, measured;
    std::vector<std::string> commands;
    std::int32_t levelAfter;
    bool checkMoved;
};

class TrainingRenewWattTest : public ::testing::TestWithParam<RenewCase> {};

TEST_P(TrainingRenewWattTest, Correction) {
    const RenewCase& c = GetParam();
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    ride->canUseERGMode = c.canUseERG;
    auto trainer = std::make_shared<RecordingTrainer>();
    ride->trainerLink = trainer;
    ride->start(0, true);
    trainer->wattMode = true;
    trainer->levelERG = c.levelERG;
    trainer->level = 50;
    trainer->watt = c.target;
    trainer->pml = c.sent;
    // Setting the check to now and then advancing 100 ms makes the correction due.
    ride->nextWattCheck = core::Clock::now();
    clock.advanceMs(100);
    ride->powerValueList->addValue(c.measured, core::Clock::now());
    const TDateTime before = ride->nextWattCheck;
    // renewWatt returns true in every row, including rows that send nothing.
    EXPECT_TRUE(ride->renewWatt());
    EXPECT_EQ(trainer->commands, c.commands);
    EXPECT_EQ(trainer->level, c.levelAfter);
    if (c.checkMoved)
        EXPECT_NEAR((ride->nextWattCheck - core::Clock::now()) * kTestMsPerDay, 10000, 1);
    else
        EXPECT_DOUBLE_EQ(ride->nextWattCheck, before);
}

// Level rows: 180 measured against 200 raises the level by 10, 212 lowers it by 5, and 40 against
// 20 lowers it by 10. 196 changes nothing but still moves the check. Without level mode, the pml
// sent is 200 + (200 − measured): 212 gives 188 and 190 gives 210. 230 and 180 end at 180 and 220.
// Without ERG, the target itself is resent. In SmallDiffKeepsCorrection, 208 resends the earlier
// 220 unchanged. A measured 0 sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingRenewWattTest,
    ::testing::Values(
        RenewCase{"LevelUp10", true, true, 200, 200, 180, {"renewWatt 200"}, 60, true},
        RenewCase{"LevelWithinFive", true, true, 200, 200, 196, {}, 50, true},
        RenewCase{"LevelDown5", true, true, 200, 200, 212, {"renewWatt 200"}, 45, true},
        RenewCase{"LevelDown10", true, true, 20, 20, 40, {"renewWatt 20"}, 40, true},
        RenewCase{"AboveTargetFloor", false, true, 200, 200, 230, {"renewWatt 180 pml"}, 50, false},
        RenewCase{"AboveTarget", false, true, 200, 200, 212, {"renewWatt 188 pml"}, 50, false},
        RenewCase{"BelowTargetCap", false, true, 200, 200, 180, {"renewWatt 220 pml"}, 50, false},
        RenewCase{"BelowTarget", false, true, 200, 200, 190, {"renewWatt 210 pml"}, 50, false},
        RenewCase{"NoErgResendsTarget", false, false, 200, 200, 190, {"renewWatt 200"}, 50, false},
        RenewCase{"SmallDiffNothing", false, false, 200, 200, 196, {}, 50, false},
        RenewCase{"SmallDiffKeepsCorrection", false, true, 200, 220, 208, {"renewWatt 220 pml"}, 50, false},
        RenewCase{"NoPowerNothing", false, true, 200, 200, 0, {}, 50, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrainingTargetsTest, RenewWattOnlyWhenDue) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    auto trainer = std::make_shared<RecordingTrainer>();
    trainer->wattMode = true;
    trainer->watt = trainer->pml = 200;
    ride->powerValueList->addValue(150, core::Clock::now());
    // Each false result below has one unmet condition: no trainer, ride not started, no check set,
    // check not due, paused, or trainer not in watt mode.
    EXPECT_FALSE(ride->renewWatt());  // no trainer
    ride->trainerLink = trainer;
    EXPECT_FALSE(ride->renewWatt());  // not started
    ride->start(0, true);
    EXPECT_FALSE(ride->renewWatt());  // no check set (-1)
    ride->nextWattCheck = addMs(core::Clock::now(), 500);
    EXPECT_FALSE(ride->renewWatt());  // not yet due
    clock.advanceMs(1000);
    ride->isPause = true;
    EXPECT_FALSE(ride->renewWatt());
    ride->isPause = false;
    trainer->wattMode = false;
    EXPECT_FALSE(ride->renewWatt());
    trainer->wattMode = true;
    EXPECT_TRUE(ride->renewWatt());
    // 150 measured against 200 would give 250 by the rule above, but 220 is expected.
    EXPECT_EQ(trainer->commands, std::vector<std::string>{"renewWatt 220 pml"});
}

// One changeWatt case: ride state, whether a trainer is attached and in level mode, the starting
// watt and the step, whether a check is set, then the expected watts and commands.
struct ChangeWattCase {
    const char* name;
    bool started, paused, withTrainer, levelERG;
    std::int32_t currentWatt, add;
    bool setCheck;
    std::int32_t currentAfter, beforePauseAfter;
    std::vector<std::string> commands;
};

class TrainingChangeWattTest : public ::testing::TestWithParam<ChangeWattCase> {};

TEST_P(TrainingChangeWattTest, ChangesTargetAndTrainer) {
    const ChangeWattCase& c = GetParam();
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    auto trainer = std::make_shared<RecordingTrainer>();
    trainer->levelERG = c.levelERG;
    if (c.withTrainer) ride->trainerLink = trainer;
    if (c.started) ride->start(0, true);
    ride->isPause = c.paused;
    ride->currentWatt = c.currentWatt;
    trainer->watt = c.currentWatt;
    ride->wattBeforePause = 100;
    // The third argument is true in every row.
    ride->changeWatt(c.add, c.setCheck, true);
    EXPECT_EQ(ride->currentWatt, c.currentAfter);
    EXPECT_EQ(ride->wattBeforePause, c.beforePauseAfter);
    EXPECT_EQ(trainer->commands, c.commands);
    // The check moves 10000 ms ahead only when requested and the ride runs unpaused. Otherwise it
    // stays at -1.
    if (c.setCheck && c.started && !c.paused)
        EXPECT_NEAR((ride->nextWattCheck - core::Clock::now()) * kTestMsPerDay, 10000, 1);
    else
        EXPECT_DOUBLE_EQ(ride->nextWattCheck, -1.0);
}

// A step of -50 from 30 stops at 0. In level mode, a step of +20 recalculates the level before
// sending, while +5 does not. When paused or not started, currentWatt stays at 200 and the step
// changes wattBeforePause instead (100 gives 110 or 90).
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingChangeWattTest,
    ::testing::Values(
        ChangeWattCase{"Up", true, false, true, false, 200, 10, true, 210, 100, {"setWatt 210"}},
        ChangeWattCase{"LimitedAtZero", true, false, true, false, 30, -50, false, 0, 100, {"setWatt 0"}},
        ChangeWattCase{"LevelResistanceRecalculated",
                       true,
                       false,
                       true,
                       true,
                       200,
                       20,
                       true,
                       220,
                       100,
                       {"calcLevel 220", "setWatt 220"}},
        ChangeWattCase{
            "SmallStepKeepsLevel", true, false, true, true, 200, 5, true, 205, 100, {"setWatt 205"}},
        ChangeWattCase{"WithoutTrainer", true, false, false, false, 200, 10, true, 210, 100, {}},
        ChangeWattCase{"PausedChangesRestoreValue", true, true, true, false, 200, 10, true, 200, 110, {}},
        ChangeWattCase{
            "NotStartedChangesRestoreValue", false, false, true, false, 200, -10, true, 200, 90, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrainingTargetsTest, SetWattAndResistanceOnlyWhileRiding) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    auto trainer = std::make_shared<RecordingTrainer>();
    ride->trainerLink = trainer;
    // With forceSimMode set, every command carries the " sim" suffix.
    ride->forceSimMode = true;
    ride->currentWatt = 150;
    ride->setWatt(180);
    ride->changeResistance(5);
    // Before start, neither setWatt nor changeResistance sends anything.
    EXPECT_TRUE(trainer->commands.empty());
    ride->start(0, true);
    trainer->resistance = 20;
    ride->setWatt(180);
    ride->changeResistance(5);
    // Resistance 20 plus 5 gives 25. Then 25 minus 40 stops at 0.
    ride->changeResistance(-40);
    EXPECT_EQ(trainer->commands,
              (std::vector<std::string>{"setWatt 180 sim", "setResistance 25 sim", "setResistance 0 sim"}));
    EXPECT_EQ(ride->currentWatt, 150);  // setWatt leaves the ride's target
    EXPECT_NEAR((ride->nextWattCheck - core::Clock::now()) * kTestMsPerDay, 10000, 1);
    ride->isPause = true;
    ride->setWatt(200);
    // While paused, setWatt adds no fourth command.
    EXPECT_EQ(trainer->commands.size(), 3u);
}

struct CurrentWattCase {
    const char* name;
    bool paused;
    std::int32_t currentWatt, beforePause, ramp;
    std::int32_t ext, diff, ratio;
};

TEST(TrainingTargetsTest, CurrentWattDifferencesAndRatios) {
    // With a ramp, diff is currentWatt − ramp and ratio is currentWatt·100/ramp: 220 against 200
    // gives 20 and 110, and 201 against 402 gives -201 and 50. A ramp of -1 gives 0 and 100. When
    // paused, ext returns wattBeforePause, but diff and ratio still use currentWatt.
    const std::vector<CurrentWattCase> cases{
        {"NoRamp", false, 220, 100, -1, 220, 0, 100},
        {"Ramp", false, 220, 100, 200, 220, 20, 110},
        {"RampHalf", false, 201, 100, 402, 201, -201, 50},
        {"Paused", true, 220, 100, 200, 100, 20, 110},
        // A fresh lap's ramp of 0 has no ratio.
        {"RampZero", false, 220, 100, 0, 220, 220, 100},
    };
    for (const CurrentWattCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto ride = makeRide();
        ride->isPause = c.paused;
        ride->currentWatt = c.currentWatt;
        ride->wattBeforePause = c.beforePause;
        ride->currentLap->targetWattRamp = c.ramp;
        EXPECT_EQ(ride->getCurrentWattExt(), c.ext);
        EXPECT_EQ(ride->getCurrentWattDiff(), c.diff);
        EXPECT_EQ(ride->getCurrentWattDiffRatio(), c.ratio);
    }
}

TEST(TrainingTargetsTest, GpxRatioKeepsLowestAndHighest) {
    testsupport::LogCapture log(2);
    auto ride = makeRide();
    // From 100: -10 gives 90, -10 gives 80, +30 gives 110. The lowest and highest values seen are
    // kept, and the log line holds the value before the change and the step.
    ride->changeGpxRatio(-10);
    ride->changeGpxRatio(-10);
    ride->changeGpxRatio(30);
    EXPECT_EQ(ride->gpxRatio, 110);
    EXPECT_EQ(ride->minGPXRatio, 80);
    EXPECT_EQ(ride->maxGPXRatio, 110);
    EXPECT_TRUE(log.contains("ChangeGpxRatio 80 30"));
    // -500 stops at 0, which also becomes the new lowest value.
    ride->changeGpxRatio(-500);
    EXPECT_EQ(ride->gpxRatio, 0);
    EXPECT_EQ(ride->minGPXRatio, 0);
}

// One changeWattRatio case: sport, the previous ratio mode and value, the lap target, ramp and
// current watt, then the step, the new mode, and the expected ratio and current watt.
struct WattRatioCase {
    const char* name;
    bool run, percentBefore;
    std::int32_t ratioBefore, lapTarget, ramp, currentWatt;
    std::int32_t add;
    bool percent;
    std::int32_t ratioAfter, currentAfter;
};

class TrainingWattRatioTest : public ::testing::TestWithParam<WattRatioCase> {};

TEST_P(TrainingWattRatioTest, NewTarget) {
    const WattRatioCase& c = GetParam();
    core::FakeClock clock(45000.5);
    auto ride = makeRide(c.run);
    auto trainer = std::make_shared<RecordingTrainer>();
    ride->trainerLink = trainer;
    ride->start(0, true);
    ride->isWattRatioInPercent = c.percentBefore;
    ride->wattRatio = c.ratioBefore;
    ride->currentLap->targetWatt = c.lapTarget;
    ride->currentLap->targetWattRamp = c.ramp;
    ride->currentWatt = c.currentWatt;
    trainer->watt = c.currentWatt;
    ride->changeWattRatio(c.add, c.percent);
    EXPECT_EQ(ride->isWattRatioInPercent, c.percent);
    EXPECT_EQ(ride->wattRatio, c.ratioAfter);
    EXPECT_EQ(ride->currentWatt, c.currentAfter);
    // The trainer receives the same watt as currentWatt.
    EXPECT_EQ(trainer->watt, c.currentAfter);
}

// In percent mode, the ramp is used when set (300 at 90 % gives 270), otherwise the lap target
// (200 at 110 % gives 220). A run divides (330·100/110 = 300), and at 0 % it keeps 330. In watt
// mode, the step adds to the lap target but the result does not go below 0, even with a ratio of
// -30. Switching mode restarts the ratio at 100 or 0 before adding the step: 105 gives 210, and 5
// gives 245.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingWattRatioTest,
    ::testing::Values(
        WattRatioCase{"PercentUp", false, true, 100, 200, -1, 200, 10, true, 110, 220},
        WattRatioCase{"PercentFromRamp", false, true, 100, 200, 300, 300, -10, true, 90, 270},
        WattRatioCase{"PercentBackTo100", false, true, 90, 200, -1, 180, 10, true, 100, 200},
        WattRatioCase{"RunPace", true, true, 100, 330, -1, 330, 10, true, 110, 300},
        WattRatioCase{"RunAtZeroKeepsPace", true, true, 10, 330, -1, 3300, -10, true, 0, 330},
        WattRatioCase{"Watts", false, false, 0, 200, -1, 200, 15, false, 15, 215},
        WattRatioCase{"WattsNotBelowZero", false, false, 0, 20, -1, 20, -30, false, -30, 0},
        WattRatioCase{"ModeChangeRestartsAt100", false, false, 25, 200, -1, 225, 5, true, 105, 210},
        WattRatioCase{"ModeChangeRestartsAt0", false, true, 120, 200, -1, 240, 5, false, 5, 245}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrainingTargetsTest, WrongGearFiresOncePerRide) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    auto trainer = std::make_shared<RecordingTrainer>();
    trainer->wattMode = true;
    trainer->watt = 120;
    ride->trainerLink = trainer;
    ride->start(0, true);
    const auto check = [&](std::int32_t measured) {
        clock.advanceMs(4000);  // a fresh 3.5-s window each time
        ride->powerValueList->addValue(measured, core::Clock::now());
        return ride->checkTargetCurrentDiffInWattForWrongGear();
    };
    // The trainer is at 120 and the rider at 140, 20 W above. Six readings in a row do not fire.
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(check(140));
    EXPECT_FALSE(check(135));  // 15 W above resets
    EXPECT_EQ(ride->xtimesLower15, 0);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(check(140));
    // The seventh reading in a row fires, and the counter becomes -1, so the ride never fires
    // again, even at 200 W.
    EXPECT_TRUE(check(140));
    EXPECT_EQ(ride->xtimesLower15, -1);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(check(200));

    // A new ride has its own counter. With the trainer at 160 and 250 measured, the counter never
    // leaves 0 across ten readings.
    auto high = makeRide();
    high->trainerLink = trainer;
    high->start(0, true);
    trainer->watt = 160;
    for (int i = 0; i < 10; ++i) {
        clock.advanceMs(4000);
        high->powerValueList->addValue(250, core::Clock::now());
        EXPECT_FALSE(high->checkTargetCurrentDiffInWattForWrongGear());
    }
    EXPECT_EQ(high->xtimesLower15, 0);
}

TEST(TrainingTargetsTest, DiffInPercentNeedsRidingTrainerInWattMode) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    auto trainer = std::make_shared<RecordingTrainer>();
    trainer->watt = 200;
    // The power value is added before start and is still read after start.
    ride->powerValueList->addValue(180, core::Clock::now());
    EXPECT_EQ(ride->getDiffInPercent(), 0);  // no trainer
    ride->trainerLink = trainer;
    ride->start(0, true);
    EXPECT_EQ(ride->getDiffInPercent(), 0);  // not in watt mode
    trainer->wattMode = true;
    // Trainer at 200, measured 180: (200 − 180)·100/200 = 10. At 190 the result is 5, from about
    // 5.26. A trainer at 0 gives 0, and pausing also gives 0.
    EXPECT_EQ(ride->getDiffInPercent(), 10);
    trainer->watt = 190;
    EXPECT_EQ(ride->getDiffInPercent(), 5);
    trainer->watt = 0;
    EXPECT_EQ(ride->getDiffInPercent(), 0);
    trainer->watt = 200;
    ride->isPause = true;
    EXPECT_EQ(ride->getDiffInPercent(), 0);
}

}  // namespace
