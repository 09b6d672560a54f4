// The sensor intake on a second thread while the UI thread reads the grids, drains the queued
// labels, runs the queued calls and swaps slot sensors and rides: every value crosses by
// lock, atomic or copy (run under ThreadSanitizer by scripts/tsan).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/mainform/intake/IntakeRig.h"

using namespace intaketest;
using namespace intaketest::uuids;

namespace {

ble::Bytes cp(int watt, int balance) {
    return {0x01, 0x00, static_cast<std::uint8_t>(watt & 0xFF), static_cast<std::uint8_t>(watt >> 8),
            static_cast<std::uint8_t>(balance)};
}

}  // namespace

class SensorIntakeThreadsTest : public IntakeFixture {};

// Under ThreadSanitizer the device swaps need tests/tsan.supp's std::_Sp_atomic line (GCC 12's atomic shared_ptr).
TEST_F(SensorIntakeThreadsTest, IntakeAgainstGridReadsLabelDrainsAndSlotAndRideSwaps) {
    strap(1);
    powerMeter(1);
    cadence(1);
    strap(2, kStrap2Id);
    recordedRide(1, nullptr);
    recordedRide(2, nullptr);
    run().form.exerciseTimerEnabled = true;
    grid(1).tableVisible = true;

    std::atomic<bool> stop{false};
    std::atomic<int> notifications{0};
    std::atomic<bool> finished{false};
    std::thread intake([&] {
        int n = 0;
        std::uint8_t crank = 0;
        while (!stop) {
            const auto b = static_cast<std::uint8_t>(120 + n % 40);
            notify(sim::kHeartRateId, kHeartRate, {0x00, b});
            notify(kStrap2Id, kHeartRate, {0x00, static_cast<std::uint8_t>(b + 5)});
            notify(sim::kPowerMeterId, kCyclingPower, cp(150 + n % 100, 100 + n % 8));
            crank = static_cast<std::uint8_t>(crank + 1);
            notify(sim::kSpeedCadenceId, kCsc,
                   {0x03, static_cast<std::uint8_t>(crank * 2), 0, 0, 0, 0x00, static_cast<std::uint8_t>(crank * 4),
                    crank, 0, 0x00, static_cast<std::uint8_t>(crank * 4)});
            notify(sim::kHeartRateId, kBattery, {static_cast<std::uint8_t>(50 + n % 50)});
            ++n;
            ++notifications;
            std::this_thread::yield();
        }
        finished = true;
    });

    const auto waitForIntake = [&] {
        const int before = notifications.load();
        for (int i = 0; i < 2000 && notifications.load() < before + 5; ++i) {
            ui::App::instance().processMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    std::size_t drained = 0;
    for (int i = 1; i <= 200; ++i) {
        clock->advanceMs(100);
        // The display's side: cells, flags and headers of both grids, labels, queued calls.
        for (int r = 1; r <= 2; ++r) {
            const auto cells = grid(r).snapshot();
            ASSERT_EQ(cells.size(), 4u);
            (void)grid(r).header(TRiderGrid::Header::Watt);
            (void)grid(r).header(TRiderGrid::Header::WattInfo);
            (void)grid(r).balanceValue.load();
            grid(r).hasRow0Changes = false;
        }
        drained += form->updateLabelList->drain().size();
        ui::App::instance().processMessages();
        if (i % 20 == 0) {
            // The binding replaces slot sensors and the start replaces rides.
            strap(1);
            powerMeter(1);
            form->sensorIntake.rpm1BLEDevice.store(i % 40 == 0 ? nullptr : cadence(1));
            run().trainingRider2Set = false;
            recordedRide(2, nullptr);
        }
        if (i % 10 == 0) waitForIntake();
    }
    // The intake may wait for this thread inside a synchronised call: serve it until it ends.
    stop = true;
    while (!finished) {
        ui::App::instance().processMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    intake.join();
    ui::App::instance().processMessages();

    EXPECT_GT(notifications.load(), 20);
    EXPECT_GT(drained, 0u);
    EXPECT_TRUE(grid(1).hasBPM && grid(1).hasWatt && grid(1).hasBalance);
    EXPECT_TRUE(grid(2).hasBPM);
    EXPECT_GT(run().ride(1)->currentLap->bpmCount, 0);
    EXPECT_FALSE(grid(1).rearrangePending) << "the queued rearrangements ran on this thread";
}
