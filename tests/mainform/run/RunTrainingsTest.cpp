// The rides of the riders at the start of a run: which rides are kept, freed and created,
// the devices and sport of a new ride and its first targets.

#include <gtest/gtest.h>

#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Rider 1's ride is created by start(); a second initTrainings after rider 2 is activated must
// keep that same ride object and add one for rider 2.
TEST_F(RunFixture, ARunningRideIsKeptAndANewlyActiveRiderGetsOne) {
    load(workout({{{{60, 50}, {60, 80}}}}));
    activate(1);
    start();
    auto first = run().ride(1);
    ASSERT_NE(first, nullptr);
    // Rider 2 is not active yet, so no ride is set for it.
    EXPECT_FALSE(run().trainingRider2Set);

    activate(2);
    run().initTrainings(nullptr);
    // Pointer equality shows that the running ride is kept and not rebuilt.
    EXPECT_EQ(run().ride(1), first);
    ASSERT_TRUE(run().trainingRider2Set);
    auto second = run().ride(2);
    ASSERT_NE(second, nullptr);
    // The ride's fields are read while holding its lock.
    auto guard = second->lock();
    ASSERT_NE(second->currentLap, nullptr);
    // 125 is the target derived for rider 2 from the first leg's value 50.
    EXPECT_EQ(second->currentLap->targetWatt, 125);
    // The new ride is not started even though rider 1's ride is running.
    EXPECT_FALSE(second->isStarted);
    // Each rider's ride draws into its own grid.
    EXPECT_EQ(second->riderGrid, &run().riderGrid2);
    EXPECT_TRUE(run().c.rbTrainingRider[1]->enabled);
}

// Each case puts rider 1's ride in one state, may deactivate the rider, runs initTrainings again
// and checks whether the ride is kept, replaced or freed; replaced means a stopped or
// never-started ride of an active rider gets a new one.
TEST_F(RunFixture, RidesThatAreOverOrUnwantedAreFreed) {
    struct Case {
        const char* name;
        bool started;
        bool stopped;
        bool stillActive;
        bool replaced;
    } cases[] = {
        {"StoppedRideOfAnActiveRider", true, true, true, true},
        {"RideNeverStarted", false, false, true, true},
        {"DeactivatedRider", true, false, false, false},
        {"RunningRide", true, false, true, false},
    };
    for (const Case& c : cases) {
        // Each case loads a fresh workout and ends with release(), so no ride leaks into the next
        // case.
        load(workout({{{{60, 50}}}}));
        activate(1);
        run().InitExercise();
        run().initTrainings(nullptr);
        auto old = run().ride(1);
        ASSERT_NE(old, nullptr) << c.name;
        if (c.started) old->start(core::Clock::now(), false);
        if (c.stopped) old->stop(run().getWorkoutInfo());
        // Marking the old ride as the loaded one shows whether initTrainings clears or swaps that
        // reference.
        form->rideHistory.loadedTraining = old;
        // Unchecking rider 1's connection box deactivates the rider.
        run().c.cbConnectionsRider[0]->setChecked(c.stillActive);
        run().initTrainings(nullptr);
        auto now = run().ride(1);
        EXPECT_EQ(run().trainingRider1Set.load(), c.stillActive) << c.name;
        // A deactivated rider loses its ride, its radio button is disabled and the loaded ride no
        // longer points at the freed one; whatever stands there instead must not be started.
        if (!c.stillActive) {
            EXPECT_EQ(now, nullptr) << c.name;
            EXPECT_FALSE(run().c.rbTrainingRider[0]->enabled) << c.name;
            // The freed ride is not kept as the loaded one (a planned ride may stand there).
            EXPECT_NE(form->rideHistory.loadedTraining, old) << c.name;
            if (form->rideHistory.loadedTraining) EXPECT_FALSE(form->rideHistory.loadedTraining->isStarted) << c.name;
        } else if (c.replaced) {
            EXPECT_NE(now, old) << c.name;
            EXPECT_NE(now, nullptr) << c.name;
            EXPECT_EQ(form->rideHistory.loadedTraining, nullptr) << c.name;
        } else {
            // A running ride of an active rider is the same object after the call.
            EXPECT_EQ(now, old) << c.name;
        }
        release();
    }
}

// Checked slots decide which of rider 1's device ids the ride receives: two cadence ids join as
// "C/C2", a second power id joins as "P/P2" only when the power slot is checked, and unchecked
// slots leave empty ids.
TEST_F(RunFixture, NewRideTakesTheDeviceIdsOfTheCheckedSlots) {
    struct Case {
        const char* name;
        bool bpm, rpm, rpmII, power, trainer;
        std::string power2nd;
        std::string bpmID, rpmID, powerID, trainerID;
    } cases[] = {
        {"AllSlots", true, true, true, true, true, "P2", "H", "C/C2", "P/P2", "T"},
        {"OnlySecondCadence", false, false, true, false, false, "P2", "", "C2", "", ""},
        {"PowerWithoutSecond", false, false, false, true, false, "", "", "", "P", ""},
        {"NothingChecked", false, false, false, false, false, "P2", "", "", "", ""},
    };
    for (const Case& c : cases) {
        TRider& r = riders[0];
        r.bpmDeviceID = "H";
        r.rpmDeviceID = "C";
        r.rpm2ndDeviceID = "C2";
        r.powerDeviceID = "P";
        // Only the second power id varies; an empty one yields plain "P".
        r.power2ndDeviceID = c.power2nd;
        r.trainerDeviceID = "T";
        load(workout({{{{60, 50}}}}));
        activate(1);
        run().c.cbConnectionsBPM[0]->setChecked(c.bpm);
        run().c.cbConnectionsRPM[0]->setChecked(c.rpm);
        run().c.cbConnectionsRPMII[0]->setChecked(c.rpmII);
        run().c.cbConnectionsPower[0]->setChecked(c.power);
        run().c.cbConnectionsTrainer[0]->setChecked(c.trainer);
        run().InitExercise();
        run().initTrainings(nullptr);
        auto ride = run().ride(1);
        ASSERT_NE(ride, nullptr) << c.name;
        EXPECT_EQ(ride->bpmDeviceID, c.bpmID) << c.name;
        EXPECT_EQ(ride->rpmDeviceID, c.rpmID) << c.name;
        EXPECT_EQ(ride->wattDeviceID, c.powerID) << c.name;
        EXPECT_EQ(ride->trainerDeviceID, c.trainerID) << c.name;
        // The grid's watt and heart rate columns follow whether the matching id is non-empty.
        EXPECT_EQ(run().riderGrid1.hasWatt, !c.powerID.empty()) << c.name;
        EXPECT_EQ(run().riderGrid1.hasBPM, !c.bpmID.empty()) << c.name;
        // Rider 1's first arrow is visible when the ride has a power or a trainer id.
        const bool arrows = !c.powerID.empty() || !c.trainerID.empty();
        EXPECT_EQ(run().c.riderArrows[0][0]->visible, arrows) << c.name;
        release();
    }
}

// ERG mode is allowed only when the power meter has an id other than the trainer's; a power device
// under the trainer's id, or none at all, leaves it off.
TEST_F(RunFixture, ErgModeNeedsAPowerMeterOfItsOwn) {
    struct Case {
        const char* name;
        const char* powerId;
        bool canUseERGMode;
    } cases[] = {
        {"SeparatePowerMeter", ble::sim::kPowerMeterId, true},
        {"TrainerIsThePowerMeter", ble::sim::kTrainerId, false},
        {"NoPowerMeter", nullptr, false},
    };
    for (const Case& c : cases) {
        auto device = simRig().trainer(ble::sim::kTrainerId, TProvider::STANDARD);
        form->sensorIntake.trainer1BLEDevice.store(device);
        if (c.powerId) form->sensorIntake.power1BLEDevice.store(simRig().power(c.powerId));
        load(workout({{{{60, 50}}}}));
        activate(1);
        run().InitExercise();
        run().initTrainings(nullptr);
        auto ride = run().ride(1);
        ASSERT_NE(ride, nullptr) << c.name;
        EXPECT_EQ(ride->canUseERGMode, c.canUseERGMode) << c.name;
        // In every case the ride's trainer is the stored trainer device.
        EXPECT_EQ(ride->getTrainerDevice(), device) << c.name;
        release();
    }
}

// The ride's sport comes from the power meter's rower or swim flag and is otherwise "Road", also
// for a "Run" workout; auto pause is on unless the workout is a run or the deactivate box is
// checked.
TEST_F(RunFixture, SportOfTheRideAndAutoPauseFollowThePowerMeter) {
    struct Case {
        const char* name;
        bool rower, swim;
        const char* workoutSport;
        bool deactivated;
        const char* rideSport;
        bool autoPause;
    } cases[] = {
        {"Bike", false, false, "Road", false, "Road", true},
        {"Rower", true, false, "Road", false, "ROWER", true},
        {"Swim", false, true, "Road", false, "SWIM", true},
        {"RunWorkout", false, false, "Run", false, "Road", false},
        {"AutoPauseSwitchedOff", false, false, "Road", true, "Road", false},
    };
    for (const Case& c : cases) {
        auto power = simRig().power(ble::sim::kPowerMeterId);
        power->isRower = c.rower;
        power->isSwim = c.swim;
        form->sensorIntake.power1BLEDevice.store(power);
        auto ex = workout({{{{60, 50}}}});
        ex->sportType = c.workoutSport;
        load(std::move(ex));
        activate(1);
        run().c.cbConfigDeactivateNewAutoPause->setChecked(c.deactivated);
        run().InitExercise();
        run().initTrainings(nullptr);
        auto ride = run().ride(1);
        ASSERT_NE(ride, nullptr) << c.name;
        EXPECT_EQ(ride->sportType, c.rideSport) << c.name;
        EXPECT_EQ(run().autoPauseCheck1, c.autoPause) << c.name;
        release();
    }
}

// Sequences 0 and 1 have one leg, 2 is empty and 3 has legs {90, 70} and {30, 80}; a position at
// sequence 2, leg 1 with 12 s gone moves to sequence 3, leg 0, where time gone resets to 0, the
// rest is that leg's 90 and the target follows its value 70.
TEST_F(RunFixture, APositionOnAnEmptySequenceMovesToTheNextWithLegs) {
    Log log;
    load(workout({{{{60, 50}}}, {{{60, 60}}}, {{}}, {{{90, 70}, {30, 80}}}}));
    activate(1);
    run().InitExercise();
    run().curSeqNr = 2;
    run().curLegNr = 1;
    run().legDurationGone = 12;
    run().legDurationGoneReal = 12;
    run().initTrainings(nullptr);
    // The search for a usable sequence is logged before the position moves.
    EXPECT_TRUE(log.has("initTrainings: search for useable sequence"));
    EXPECT_EQ(run().curSeqNr, 3);
    EXPECT_EQ(run().curLegNr, 0);
    EXPECT_EQ(run().curLeg, form->workoutLibrary.exercise->sequenceList[3]->legList[0]);
    EXPECT_DOUBLE_EQ(run().legDurationGone, 0);
    EXPECT_DOUBLE_EQ(run().legDurationRest, 90);
    auto ride = run().ride(1);
    auto guard = ride->lock();
    EXPECT_EQ(ride->currentLap->targetWatt, 175);
}

// A workout with one empty sequence still gets rider 1's ride, but the target step is skipped with
// a log line and setTargetValues never starts.
TEST_F(RunFixture, AnEmptyWorkoutGetsARideWithoutTargets) {
    Log log;
    load(workout({{{}}}));
    activate(1);
    run().InitExercise();
    run().initTrainings(nullptr);
    EXPECT_TRUE(run().trainingRider1Set);
    EXPECT_TRUE(log.has("initTrainings: can\xc2\xb4t setTargetValues for empty exercise"));
    EXPECT_FALSE(log.has("start setTargetValues"));
}

}  // namespace
