// The workout clock on the UI thread while the sensor side adds samples to both rides and
// the start replaces a ride: readers take one copy of a ride, and a ride is freed only
// after its flag was cleared.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

TEST_F(RunFixture, RunConcurrencyThreadTestClockSamplesAndReplacedRides) {
    load(workout({{{{20, 50}, {20, 80}, {20, 60}}, 40}}));
    activate(1);
    activate(2);
    start();

    std::atomic<bool> stop{false};
    std::atomic<int> samples{0};
    std::thread intake([&] {
        int value = 150;
        while (!stop) {
            for (int r = 1; r <= 2; ++r) {
                const bool set = r == 1 ? run().trainingRider1Set.load() : run().trainingRider2Set.load();
                if (!set) continue;
                // One copy per use: the ride stays valid while it is used.
                auto ride = run().ride(r);
                if (!ride || !ride->isStarted || ride->isStopped) continue;
                const TDateTime now = core::Clock::now();
                ride->addWatt(now, value, -1);
                ride->addRPM(now, 90);
                ride->addBPM(now, 120);
                if (++value > 250) value = 150;
                if (value % 10 == 0) {
                    ride->combineValues(false, 4 + r);
                    run().lastTrainingValueCombinationX = now;
                    run().doTrainingRefresh = true;
                }
                ++samples;
            }
            std::this_thread::yield();
        }
    });

    // Lets the intake thread add some samples (bounded).
    const auto samplesGrow = [&] {
        const int before = samples.load();
        for (int wait = 0; wait < 2000 && samples.load() < before + 20; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::vector<std::shared_ptr<TTraining>> replaced;
    for (int i = 1; i <= 400; ++i) {
        tick(100);
        if (i % 10 == 0) samplesGrow();
        if (i % 50 == 0) {
            // Rider 2's ride is over; the next start gives rider 2 a new one.
            auto old = run().ride(2);
            old->stop(run().getWorkoutInfo());
            run().initTrainings(nullptr);
            auto fresh = run().ride(2);
            ASSERT_NE(fresh, old);
            fresh->start(core::Clock::now(), false);
            replaced.push_back(old);
        }
    }
    stop = true;
    intake.join();

    EXPECT_GT(samples.load(), 0);
    EXPECT_EQ(replaced.size(), 8u);
    EXPECT_TRUE(run().form.exerciseTimerEnabled);
    EXPECT_NEAR(run().exerciseDurationGonePlanned, 40, 1e-6);
    // The last ride of rider 1 is the one of the start.
    ASSERT_NE(run().ride(1), nullptr);
    EXPECT_FALSE(run().ride(1)->isStopped);
}

}  // namespace
