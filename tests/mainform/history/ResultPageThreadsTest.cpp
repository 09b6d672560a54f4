// The result page refreshed on the UI thread while the sensor intake feeds the same ride on a
// second thread and combines its values, as the service thread does: the table and the
// pictures read the ride by lock and copy (run under ThreadSanitizer by scripts/tsan).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "mainform/history/RideGraphAssembly.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideHistoryResult.h"
#include "ride/Training.h"
#include "tests/mainform/intake/IntakeRig.h"
#include "ui/BitmapUtils.h"

using namespace intaketest;
using namespace intaketest::uuids;

namespace {

class ResultPageThreadsTest : public IntakeFixture {
protected:
    void TearDown() override {
        TBitmapUtils::setPainter(nullptr);
        IntakeFixture::TearDown();
    }
};

TEST_F(ResultPageThreadsTest, TheTableAndGraphsRefreshWhileTheIntakeFeedsTheRide) {
    strap(1);
    powerMeter(1);
    auto ride = recordedRide(1, nullptr);
    run().form.exerciseTimerEnabled = true;
    form->TabControl->visible = true;
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
    control<ui::RadioButton>("rbTrainingRider1X").setChecked(true);
    // The pictures are painted on a recording canvas (no drawing back end in this test).
    std::atomic<int> pictures{0};
    TBitmapUtils::setPainter([&pictures](ui::Bitmap&, const std::function<void(ui::Canvas&)>& draw) {
        ui::RecordingCanvas canvas;
        draw(canvas);
        ++pictures;
    });

    std::atomic<bool> stop{false};
    std::atomic<int> notifications{0};
    std::thread intake([&] {
        int n = 0;
        while (!stop) {
            notify(sim::kHeartRateId, kHeartRate, {0x00, static_cast<std::uint8_t>(120 + n % 40)});
            const int watt = 150 + n % 100;
            notify(sim::kPowerMeterId, kCyclingPower,
                   {0x01, 0x00, static_cast<std::uint8_t>(watt & 0xFF), static_cast<std::uint8_t>(watt >> 8),
                    static_cast<std::uint8_t>(100 + n % 8)});
            if (n % 4 == 0) form->sensorIntake.combineRideValues(core::Clock::now(), true);
            ++n;
            ++notifications;
            std::this_thread::yield();
        }
    });

    auto& grid = control<ui::Grid>("sgTrainingLaps");
    for (int i = 1; i <= 60; ++i) {
        clock->advanceMs(1000);
        // A leg change now and then: the lap list grows under the display's feet.
        if (i % 15 == 0) ride->lap(true, nullptr);
        form->rideHistory.displayTraining(ride, i % 20 == 0, false, false, "L");
        form->rideHistory.resultGraphs->displayTrainingRects(ride, false);
        ui::App::instance().processMessages();
        if (i % 10 == 0) {
            const int before = notifications.load();
            for (int k = 0; k < 2000 && notifications.load() < before + 5; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    stop = true;
    intake.join();
    ui::App::instance().processMessages();

    EXPECT_GT(notifications.load(), 20);
    EXPECT_GT(pictures.load(), 0);
    EXPECT_EQ(grid.cellText(0, 1), "Total");
    int laps = 0;
    {
        auto guard = ride->lock();
        laps = ride->lapList ? ride->lapList->count() : 0;
    }
    EXPECT_GE(laps, 4);
    // The last display wrote a row for every lap.
    EXPECT_EQ(grid.cellText(0, laps + 1), std::to_string(laps));
    EXPECT_FALSE(form->rideHistory.resultPage->inDisplayTraining);
    EXPECT_FALSE(form->rideHistory.resultGraphs->busy());
}

}  // namespace
