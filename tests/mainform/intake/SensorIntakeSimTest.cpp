// The sensor intake against the simulator through the real service thread: two riders'
// sensors notify, the values reach the rides, the grids and the column flags.

#include <atomic>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

#include "tests/mainform/intake/IntakeRig.h"

using namespace intaketest;

namespace {

// The service thread may be waiting for this (the UI) thread: keep serving it while it ends.
template <class Service>
void endServiceThread(Service& service) {
    // Set by the helper thread once terminate returns; the loop below polls it.
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        // terminate runs off this thread because it may block until the service thread ends, and
        // that thread may first need this one to process its messages.
        service.terminate();
        stopped = true;
    });
    while (!stopped) {
        // Pumping messages here serves the service thread's requests to the UI thread; without it,
        // terminate could wait forever.
        ui::App::instance().processMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stopper.join();
}

}  // namespace

class SensorIntakeSimTest : public IntakeFixture {};

TEST_F(SensorIntakeSimTest, TwoRidersSensorsFillGridsAndRidesThroughTheServiceThread) {
    // A 5 ms service interval makes the thread poll often within the short test; it is set back to
    // 50 at the end.
    bleServiceInterval = 5;
    auto hr1 = strap(1);
    auto meter = powerMeter(1);
    auto csc = cadence(1);
    auto hr2 = strap(2, kStrap2Id);
    auto trainer2 = trainerIn(2, kTrainer2Id);
    // Rider 2's power comes from the trainer: a power object over the trainer's identifier, marked
    // initialised and stored as rider 2's power device.
    auto power2 = std::make_shared<TBluetoothLEPower>(&manager(), kTrainer2Id, *trainer2, nullptr, bleForm(),
                                                      TProvider::STANDARD);
    power2->finishedInitialisation = true;
    form->sensorIntake.power2BLEDevice.store(power2);
    // Each sensor must find its services and characteristics on the simulator before values can
    // arrive.
    for (TMyBluetoothLE* s : std::initializer_list<TMyBluetoothLE*>{hr1.get(), meter.get(), csc.get(), hr2.get(),
                                                                     power2.get()})
        ASSERT_TRUE(s->GetServiceAndCharacteristics()) << s->getIdentifier();
    simulator->peripheralAs<sim::HeartRateStrap>(sim::kHeartRateId)->setHeartRate(133);
    simulator->peripheralAs<sim::HeartRateStrap>(kStrap2Id)->setHeartRate(144);
    simulator->peripheralAs<sim::PowerMeter>(sim::kPowerMeterId)->setPower(210);
    simulator->peripheralAs<sim::PowerMeter>(sim::kPowerMeterId)->setCadence(90);
    simulator->peripheralAs<sim::SpeedCadenceSensor>(sim::kSpeedCadenceId)->setCadence(85);
    simulator->peripheralAs<sim::FitnessMachineTrainer>(kTrainer2Id)->setCadence(80);
    auto ride1 = recordedRide(1, nullptr);
    auto ride2 = recordedRide(2, nullptr);
    run().form.exerciseTimerEnabled = true;
    run().trainingRefresh = 1000;

    service->startWork();
    // Six simulated seconds: the simulator and the clock advance together by 1000 ms, and queued
    // UI messages are processed after each step.
    for (int i = 0; i < 6; ++i) {
        simulator->advance(1000);
        clock->advanceMs(1000);
        ui::App::instance().processMessages();
    }
    // Values arrive from the service thread, so the test polls until both heart rates start with
    // the set values and rider 1's power and cadence cells are filled. On failure the message
    // prints the cells seen.
    ASSERT_TRUE(waitUntil([&] {
        return cell(1, 2).rfind("133", 0) == 0 && cell(2, 2).rfind("144", 0) == 0 && !cell(1, 0).empty() &&
               !cell(1, 1).empty();
    })) << cell(1, 2) << "|" << cell(2, 2) << "|" << cell(1, 0) << "|" << cell(2, 0) << "|" << cell(1, 1);
    endServiceThread(*service);
    ui::App::instance().processMessages();

    EXPECT_TRUE(grid(1).hasBPM && grid(1).hasWatt && grid(1).hasRPM);
    EXPECT_TRUE(grid(2).hasBPM);
    EXPECT_GT(ride1->currentLap->bpmCount, 0);
    EXPECT_GT(ride1->currentLap->wattCount, 0);
    EXPECT_GT(ride2->currentLap->bpmCount, 0);
    EXPECT_GT(manager().bpm1LastCon.load(), 0);
    EXPECT_GT(manager().power1LastCon.load(), 0);
    EXPECT_GT(manager().rpm1LastCon.load(), 0);
    // Rearrangements requested from the service thread are queued for this thread, and processing
    // messages after the thread ends leaves none pending.
    EXPECT_FALSE(grid(1).rearrangePending) << "the queued rearrangements ran on this thread";
    bleServiceInterval = 50;
}

TEST_F(SensorIntakeSimTest, ATreadmillAndAOneSidedMeterThroughTheServiceThread) {
    bleServiceInterval = 5;
    // Rider 1's power device is bound to the simulated treadmill's identifier, and rider 2's to
    // the one-sided power meter.
    auto treadmill = powerMeter(1, sim::kTreadmillId);
    auto meter = powerMeter(2, sim::kPowerMeterId);
    auto* pedal = simulator->peripheralAs<sim::PowerMeter>(sim::kPowerMeterId);
    pedal->setOneSided(true);
    pedal->setPower(240);
    auto* belt = simulator->peripheralAs<sim::Treadmill>(sim::kTreadmillId);
    belt->setSpeedKmh(12.5);
    belt->setInclinePercent(2);
    belt->setHeartRate(150);
    ASSERT_TRUE(treadmill->GetServiceAndCharacteristics());
    ASSERT_TRUE(meter->GetServiceAndCharacteristics());
    meter->halfPowerValue = 1;
    // A maximum of 0 makes the heart-rate cell show the bare value, so the treadmill's 150 is
    // expected as plain text.
    run().maxBPM1 = 0;

    service->startWork();
    for (int i = 0; i < 6; ++i) {
        simulator->advance(1000);
        clock->advanceMs(1000);
        ui::App::instance().processMessages();
    }
    // 12.5 km/h is 3600/12.5 = 288 seconds per kilometre, the value expected in rider 1's first
    // cell.
    ASSERT_TRUE(waitUntil([&] { return cell(1, 3) == "12.5" && grid(1).getCell(0, 0).value == 288; }))
        << cell(1, 0) << "|" << cell(1, 3);
    ASSERT_TRUE(waitUntil([&] { return grid(2).getCell(0, 0).value == 240; })) << cell(2, 0);
    endServiceThread(*service);
    EXPECT_EQ(cell(1, 2), "150") << "the treadmill's heart rate without a strap";
    EXPECT_TRUE(grid(1).hasWatt && grid(1).hasSpeed && grid(1).hasBPM);
    bleServiceInterval = 50;
}
