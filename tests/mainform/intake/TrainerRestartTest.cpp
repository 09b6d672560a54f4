// A trainer bound while its rider's ride runs takes up the ride: the lap's target, or in
// forced SIM resistance 0 with the rider grid showing SIM.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Clock.h"
#include "model/RiderGrid.h"
#include "platform/ble/sim/Devices.h"
#include "ride/Training.h"
#include "tests/mainform/intake/BindingFixture.h"

namespace {

using namespace bindingtest;

// Prefix that the rider grid's WattInfo header puts before the slope percentage in SIM mode; the
// tests compare it byte for byte.
const std::string kSlope = "\xc9\x85";

class TrainerRestart : public BindingFixture {
protected:
    // Rider 1's ride, started, its lap at `target` W.
    std::shared_ptr<TTraining> runningRide(std::int32_t target) {
        // Started at the fixture clock's current time, so the ride counts as running by the time
        // the trainer is bound.
        auto ride = std::make_shared<TTraining>("r", "Rider", "", "", "", "", "", 190, 250, 750, 1800, nullptr, true,
                                                nullptr);
        ride->start(core::Clock::now(), false);
        {
            // The lap target is written under the ride's own lock, and the null check leaves the
            // ride as it is if start made no lap.
            auto guard = ride->lock();
            if (ride->currentLap) ride->currentLap->targetWatt = target;
        }
        // The stored pointer and the Set flag together mark rider 1's ride as running; TearDown
        // clears both again.
        form->workoutRun.trainingRider1.store(ride);
        form->workoutRun.trainingRider1Set = true;
        return ride;
    }
    ble::sim::FitnessMachineTrainer& simTrainer() {
        return *sim->peripheralAs<ble::sim::FitnessMachineTrainer>(ble::sim::kTrainerId);
    }
    void bind() {
        configureRider1();
        reconnectAllToTheEnd();
        const auto trainer = form->sensorIntake.trainer1BLEDevice.load();
        // ASSERT in a void helper returns only from bind, so the calling test goes on to its own
        // checks after a failed bind.
        ASSERT_TRUE(trainer && trainer->finishedInitialisation);
        deliver();
    }
    void TearDown() override {
        form->workoutRun.trainingRider1Set = false;
        // Reset before the base teardown, so the next test starts without a running rider-1 ride.
        form->workoutRun.trainingRider1.store(nullptr);
        BindingFixture::TearDown();
    }
};

TEST_F(TrainerRestart, ARunningRideGivesTheTrainerTheLapTarget) {
    const auto ride = runningRide(180);
    ASSERT_TRUE(ride->currentLap);
    bind();
    // The logged target is the 180 W that runningRide wrote into the lap.
    EXPECT_TRUE(hasLine("Reconnect and set watt to 180"));
    EXPECT_EQ(form->sensorIntake.trainer1BLEDevice.load()->currentWatt.load(), 180);
    EXPECT_FALSE(ride->forceSimMode);
    EXPECT_NE(form->workoutRun.riderGrid1.header(TRiderGrid::Header::Rider), "SIM");
}

TEST_F(TrainerRestart, ForcedSimHoldsResistanceZeroAndTheGridShowsSim) {
    const auto ride = runningRide(180);
    form->workoutRun.forceSIMMode1 = true;
    bind();
    EXPECT_TRUE(hasLine("Reconnect and set watt to 180"));
    EXPECT_TRUE(ride->forceSimMode);
    // SIM: the trainer follows a slope, not a power target.
    EXPECT_EQ(simTrainer().targetPower(), 0);
    // In SIM the WattInfo header shows the slope prefix with 0% rather than a wattage.
    EXPECT_EQ(form->workoutRun.riderGrid1.header(TRiderGrid::Header::WattInfo), kSlope + " 0%");
    EXPECT_EQ(form->workoutRun.riderGrid1.header(TRiderGrid::Header::Rider), "SIM");
    EXPECT_TRUE(form->workoutRun.riderGrid1.hasHeaderChanges.load());
    form->workoutRun.forceSIMMode1 = false;
}

TEST_F(TrainerRestart, WithoutARideTheTrainerStartsAtZeroWatt) {
    bind();
    EXPECT_FALSE(hasLineStarting("Reconnect and set watt to"));
    // With no running ride, no watt line is logged and the trainer's target stays at 0.
    EXPECT_EQ(simTrainer().targetPower(), 0);
}

}  // namespace
