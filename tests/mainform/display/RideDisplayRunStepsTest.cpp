// The ride display's share of the run: the resistance ramp of the tick, the step-forward
// button and the riders' laps and targets of a leg change.

#include <gtest/gtest.h>

#include "ride/RideTime.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Fixture for the start ramp. It puts simulated trainers into the sensor intake's trainer slots,
// writes a ramp's start, goal and step into the run, and drives the ride display's ramp one tick
// at a time on the fake clock.
class RampTest : public RunFixture {
protected:
    // Slot 0 is stored as trainer 1 and slot 1 as trainer 2; a slot left empty reads as 0 in
    // tickAfter.
    std::shared_ptr<TBluetoothLETrainer> trainers[2];
    // A count of 1 installs only the standard trainer; a count of 2 adds the Bkool one as the
    // second trainer.
    void withTrainers(int count) {
        const char* ids[2] = {ble::sim::kTrainerId, ble::sim::kBkoolTrainerId};
        const TProvider families[2] = {TProvider::STANDARD, TProvider::BKOOL};
        for (int k = 0; k < count; ++k) {
            trainers[k] = simRig().trainer(ids[k], families[k]);
            (k == 0 ? form->sensorIntake.trainer1BLEDevice : form->sensorIntake.trainer2BLEDevice).store(trainers[k]);
        }
    }
    // The from values go into nextResistance and the goals into curResistance for each trainer.
    // The check is due at once, so the first tick sends the first step without waiting.
    void ramp(int from1, int goal1, int from2, int goal2, int step) {
        run().nextResistance1 = from1;
        run().curResistance1 = goal1;
        run().nextResistance2 = from2;
        run().curResistance2 = goal2;
        run().startWithResistanceDiff = step;
        run().startWithResistanceFirstSeg = 2;
        run().nextResistanceCheck = core::Clock::now();
        run().startWithResistance = true;
    }
    // One tick of the ride display `ms` later; what each trainer holds afterwards.
    std::pair<int, int> tickAfter(std::int64_t ms) {
        clock->advanceMs(ms);
        form->rideDisplay.stepStartRamp(core::Clock::now());
        // Reads what each trainer holds, not what this tick sent, so a tick that sends nothing
        // shows the earlier value.
        return {trainers[0] ? trainers[0]->currentResistance.load() : 0,
                trainers[1] ? trainers[1]->currentResistance.load() : 0};
    }
};

// Traced from 0 in steps of 20 toward 50: the first tick sends 20, and one second later nothing
// new is due. Two seconds after the first, 40 goes out. The next step of 60 would pass 50, so 50
// is sent and the ramp ends with nextResistance1 at 50.
TEST_F(RampTest, RampSendsItsStepsOneIntervalApartAndEndsAtTheGoal) {
    withTrainers(1);
    ramp(0, 50, 0, 0, 20);
    EXPECT_EQ(tickAfter(0).first, 20);
    EXPECT_EQ(tickAfter(1000).first, 20);
    EXPECT_EQ(tickAfter(1000).first, 40);
    EXPECT_TRUE(run().startWithResistance);
    EXPECT_EQ(tickAfter(2000).first, 50);
    EXPECT_FALSE(run().startWithResistance);
    EXPECT_EQ(run().nextResistance1, 50);
}

// 0 plus 20 is past the goal of 10, so the first tick sends 10 and closes the ramp.
TEST_F(RampTest, AStepPastTheGoalSendsTheGoalAtOnce) {
    withTrainers(1);
    ramp(0, 10, 0, 0, 20);
    EXPECT_EQ(tickAfter(0).first, 10);
    EXPECT_FALSE(run().startWithResistance);
}

// A negative step ramps down the same way: 80 falls to 40, and two seconds later to the goal 0,
// which ends the ramp.
TEST_F(RampTest, DownwardRampGoesInStepsOfFourLevels) {
    withTrainers(1);
    ramp(80, 0, 0, 0, -40);
    EXPECT_EQ(tickAfter(0).first, 40);
    EXPECT_EQ(tickAfter(2000).first, 0);
    EXPECT_FALSE(run().startWithResistance);
}

// Trainer 1 reaches 20 in the first tick and holds it while trainer 2 goes 20, 40, 60, two seconds
// apart. The ramp stays on until the second goal is reached too.
TEST_F(RampTest, WithTwoTrainersTheRampEndsWhenBothReachedTheirGoals) {
    withTrainers(2);
    ramp(0, 20, 0, 60, 20);
    EXPECT_EQ(tickAfter(0), (std::pair{20, 20}));
    EXPECT_TRUE(run().startWithResistance);
    EXPECT_EQ(tickAfter(2000), (std::pair{20, 40}));
    EXPECT_EQ(tickAfter(2000), (std::pair{20, 60}));
    EXPECT_FALSE(run().startWithResistance);
}

TEST_F(RampTest, NotDueOrNotRunningDoesNothing) {
    withTrainers(1);
    ramp(0, 60, 0, 0, 20);
    // The check lies 500 ms ahead, so the immediate tick finds nothing due and the trainer keeps
    // the reading it started with. With the ramp flag off, even a due tick a second later sends
    // nothing.
    run().nextResistanceCheck = ride::plusMs(core::Clock::now(), 500);
    EXPECT_EQ(tickAfter(0).first, -990);
    run().startWithResistance = false;
    EXPECT_EQ(tickAfter(1000).first, -990);
}

// Here setTargetValues starts the ramp itself. The leg's first step goes straight to the recorded
// ride's trainer, and the later steps come from the ticks to the simulated trainer, up to 80 for a
// level of 8.
TEST_F(RampTest, LegOfEightPercentStartsWithTwoAndRampsUpThenDownInFours) {
    withTrainers(1);
    load(workout({{{{60, 50}}}}));
    run().InitExercise();
    auto recorder = std::make_shared<RecordingTrainer>();
    auto ride = recordedRide(1, recorder);
    recorder->commands.clear();
    TLeg up;
    up.levelRatio = 80;
    up.levelResistance = 8;
    run().setTargetValues(run().riderGrid1, ride, &up, 250, -1, -1, 190, false, true, false, false);
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"setResistance 20"});
    EXPECT_EQ(run().riderGrid1.riderHeader, "SIM");
    // One second after the leg change no step is due yet. The steps then follow two seconds apart:
    // 40, 60, 80.
    EXPECT_EQ(tickAfter(1000).first, -990);
    EXPECT_EQ(tickAfter(1000).first, 40);
    EXPECT_EQ(tickAfter(2000).first, 60);
    EXPECT_EQ(tickAfter(2000).first, 80);
    EXPECT_FALSE(run().startWithResistance);

    recorder->commands.clear();
    TLeg down;
    down.levelRatio = 80;
    down.levelResistance = 0;
    // The downward leg starts from 80, so its first command is 40, and the next due tick reaches
    // the goal 0.
    run().setTargetValues(run().riderGrid1, ride, &down, 250, -1, -1, 190, false, true, false, false);
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"setResistance 40"});
    EXPECT_EQ(tickAfter(2000).first, 0);
    EXPECT_FALSE(run().startWithResistance);
}

// Each case sets group session, free training and the pause button, whose enabled state stands for
// a running workout. It then clears the step-forward controls and marks the button's bitmap as
// "kept", so a case that leaves the controls alone shows them untouched.
TEST_F(RunFixture, StepForwardIsOffOnlyOnTheVeryLastLeg) {
    struct Case {
        const char* name;
        int seq, loop, leg;
        bool guest;
        bool free;
        bool running;
        const char* image;
        bool enabled;
    } cases[] = {
        {"LastLegOfTheLastLoop", 1, 1, 1, false, false, true, "StepForwardD", false},
        {"SameLegInAnEarlierLoop", 1, 0, 1, false, false, true, "StepForwardA", true},
        {"GuestLeavesItAlone", 0, 0, 0, true, false, true, "kept", false},
        {"FreeTrainingLeavesItAlone", 0, 0, 0, false, true, true, "kept", false},
        {"StoppedRunLeavesItAlone", 0, 0, 0, false, false, false, "kept", false},
    };
    for (const Case& c : cases) {
        // The second sequence has two legs and two loops, so sequence 1, loop 1, leg 1 is its last
        // leg. As the first case expects, the empty third sequence adds no later leg.
        load(workout({{{{60, 50}}}, {{{60, 70}, {60, 80}}, 2}, {{}}}));
        run().InitExercise();
        form->groupRemote.isGroupSession = c.guest;
        run().simpleExercise = c.free;
        run().c.btPause->enabled = c.running;
        run().c.btStepForward->enabled = false;
        run().c.rStepForward->enabled = false;
        run().c.btStepForward->bitmapName = "kept";
        form->rideDisplay.displayLegInfo(c.seq, c.loop, c.leg, true, false, false, true, false, false);
        EXPECT_EQ(run().c.btStepForward->bitmapName, c.image) << c.name;
        EXPECT_EQ(run().c.btStepForward->enabled, c.enabled) << c.name;
        EXPECT_EQ(run().c.rStepForward->enabled, c.enabled) << c.name;
        // Reset so that the next case starts from a plain run.
        form->groupRemote.isGroupSession = false;
        run().simpleExercise = false;
    }
}

// The change to the second leg sets the target watt and sends it to the trainer in both cases.
// Only with the rider's auto-lap box checked does it also close a lap.
TEST_F(RunFixture, LegChangeClosesTheLapOfARiderWithAutoLapAndSetsTargets) {
    for (bool autoLap : {false, true}) {
        load(workout({{{{60, 50}, {60, 80}}}}));
        run().InitExercise();
        auto recorder = std::make_shared<RecordingTrainer>();
        auto ride = recordedRide(1, recorder);
        run().c.cbConnectionsAutoLap[0]->setChecked(autoLap);
        clock->advanceMs(5000);
        recorder->commands.clear();
        // The lap count is read under the ride's lock, the same way as the check after the change.
        const int lapsBefore = [&] {
            auto guard = ride->lock();
            return ride->lapList->count();
        }();
        run().curLegNr = 1;
        form->rideDisplay.displayLegInfo(0, 0, 1, true, false, true, true, true, false);
        auto guard = ride->lock();
        EXPECT_EQ(ride->lapList->count(), lapsBefore + (autoLap ? 1 : 0)) << autoLap;
        EXPECT_EQ(ride->currentLap->targetWatt, 200) << autoLap;
        EXPECT_EQ(recorder->commands, std::vector<std::string>{"setWatt 200"}) << autoLap;
        release();
    }
}

// None of these calls may reach the trainer: one has the target-setting flags off, one names leg
// 5, which the one-sequence workout lacks, and one names sequence -1.
TEST_F(RunFixture, DisplayOnlyLegInformationSetsNoTargets) {
    load(workout({{{{60, 50}, {60, 80}}}}));
    run().InitExercise();
    auto recorder = std::make_shared<RecordingTrainer>();
    auto ride = recordedRide(1, recorder);
    recorder->commands.clear();
    form->rideDisplay.displayLegInfo(0, 0, 1, true, false, false, false, false, false);
    form->rideDisplay.displayLegInfo(0, 0, 5, true, false, true, true, true, false);
    form->rideDisplay.displayLegInfo(-1, 0, 1, true, false, true, true, true, false);
    EXPECT_TRUE(recorder->commands.empty());
}

}  // namespace
