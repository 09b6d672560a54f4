// The workout clock on the headless main window: a tick that changes no leg, and a leg change
// up to the frame of the new target in the trainer's queue; a rider's press up to its frame,
// and a virtual gear shift up to its write reaching the simulated trainer through the
// running service thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderDetails.h"
#include "ride/Training.h"
#include "sensors/BluetoothLEService.h"
#include "tests/mainform/run/RunSimRig.h"
#include "tests/ride/WorkoutBuilder.h"
#include "ui/App.h"

namespace {

std::unique_ptr<TPedalzonF> makeForm() {
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    auto form = std::make_unique<TPedalzonF>();
    form->setClientSize(1280, 800);
    return form;
}

// A ratio workout of these legs ridden by rider 1 (threshold 250 W); with a trainer, the
// simulated trainer's slot is ticked too.
void setUpRun(TPedalzonF& form, TRider& rider, const std::vector<ridetest::LegValues>& legs, std::int32_t loops,
              bool withTrainer) {
    WorkoutRun& run = form.workoutRun;
    auto exercise = std::make_unique<TExercise>();
    exercise->ratioExercise = true;
    ridetest::addSequence(*exercise, legs, loops);
    form.workoutLibrary.exercise = std::move(exercise);
    run.ratioExercise = true;
    run.ftp1 = 250;
    rider.name = "Rider";
    rider.riderDetailsList = std::make_unique<TRiderDetailsList>();
    run.rider1 = &rider;
    run.c.cbConnectionsRider[0]->setChecked(true);
    if (withTrainer) {
        rider.trainerDeviceID = ble::sim::kTrainerId;
        run.c.cbConnectionsTrainer[0]->setChecked(true);
    }
}

void BM_TickWithoutLegChange(benchmark::State& state) {
    core::FakeClock clock(45000.5);
    auto form = makeForm();
    WorkoutRun& run = form->workoutRun;
    TRider rider;
    setUpRun(*form, rider, {{2000000000, 60}}, 1, false);
    run.InitExercise();
    run.initTrainings(nullptr);
    run.ride(1)->start(core::Clock::now(), false);
    run.lastStepTimer = core::Clock::now();
    form->exerciseTimerEnabled = true;
    for (auto _ : state) {
        clock.advanceMs(100);
        run.timerTimer(nullptr);
    }
    if (run.curLegNr != 0) state.SkipWithError("a leg changed");
    run.trainingRider1Set = false;
    run.trainingRider1.store(nullptr);
    form.reset();
    ui::App::instance().reset();
}
BENCHMARK(BM_TickWithoutLegChange);

void BM_LegChangeToTrainerFrameQueued(benchmark::State& state) {
    core::FakeClock clock(45000.5);
    auto form = makeForm();
    WorkoutRun& run = form->workoutRun;
    TRider rider;
    // Two legs ridden again and again.
    setUpRun(*form, rider, {{60, 60}, {60, 120}}, -1, true);
    {
        runtest::SimRig rig;
        // A write's result releases the next write, as in the program: settling between the
        // timed parts never waits for a release that does not come.
        rig.form.targets = [&form] {
            return form->sensorIntake.writeTargets().value_or(runtest::NullBleForm::Targets{});
        };
        auto trainer = rig.trainer(ble::sim::kTrainerId, TProvider::STANDARD);
        if (!trainer) {
            state.SkipWithError("no simulated trainer");
            return;
        }
        form->sensorIntake.trainer1BLEDevice.store(trainer);
        run.InitExercise();
        run.initTrainings(nullptr);
        run.ride(1)->start(core::Clock::now(), false);
        run.exerciseDurationRest = 1e9;
        rig.settle();
        for (auto _ : state) {
            state.PauseTiming();
            run.processTimerStep(run.legDurationRest - 0.05, false, false, true);
            rig.settle();
            state.ResumeTiming();
            run.processTimerStep(0.1, false, false, true);
            const int queued = rig.queue->count();
            state.PauseTiming();
            if (queued == 0) state.SkipWithError("no frame queued");
            rig.settle();
            state.ResumeTiming();
        }
        rig.form.targets = nullptr;
        form->sensorIntake.trainer1BLEDevice.store(nullptr);
        run.trainingRider1Set = false;
        run.trainingRider1.store(nullptr);
    }
    form.reset();
    ui::App::instance().reset();
}
BENCHMARK(BM_LegChangeToTrainerFrameQueued)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A rider's +10 W / -10 W corner press on a workout run, up to the trainer's frame in the queue.
void BM_PressToTrainerFrameQueued(benchmark::State& state) {
    core::FakeClock clock(45000.5);
    auto form = makeForm();
    WorkoutRun& run = form->workoutRun;
    TRider rider;
    setUpRun(*form, rider, {{2000000000, 60}}, 1, true);
    auto* plus = form->findChildAs<ui::TextControl>("btWattPlus1");
    if (!plus) {
        state.SkipWithError("no corner button");
        return;
    }
    {
        runtest::SimRig rig;
        // A write's result releases the next write, as in the program: settling between the
        // timed parts never waits for a release that does not come.
        rig.form.targets = [&form] {
            return form->sensorIntake.writeTargets().value_or(runtest::NullBleForm::Targets{});
        };
        auto trainer = rig.trainer(ble::sim::kTrainerId, TProvider::STANDARD);
        if (!trainer) {
            state.SkipWithError("no simulated trainer");
            return;
        }
        form->sensorIntake.trainer1BLEDevice.store(trainer);
        run.InitExercise();
        run.initTrainings(nullptr);
        run.ride(1)->start(core::Clock::now(), false);
        rig.settle();
        bool up = true;
        for (auto _ : state) {
            state.PauseTiming();
            plus->setText(up ? "+10 W" : "-10 W");
            up = !up;
            rig.settle();
            // Presses closer together than the hold-back are replayed later; each press stands alone.
            clock.advanceMs(2000);
            state.ResumeTiming();
            run.btWattMinus1Click(plus);
            const int queued = rig.queue->count();
            state.PauseTiming();
            if (queued == 0) state.SkipWithError("no frame queued");
            rig.settle();
            state.ResumeTiming();
        }
        rig.form.targets = nullptr;
        form->sensorIntake.trainer1BLEDevice.store(nullptr);
        run.trainingRider1Set = false;
        run.trainingRider1.store(nullptr);
    }
    form.reset();
    ui::App::instance().reset();
}
BENCHMARK(BM_PressToTrainerFrameQueued)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The time the simulated trainer applied its last grade, on the service thread.
class GradeWatch {
public:
    void seen(const std::string& line) {
        if (line.find(": grade ") == std::string::npos) return;
        std::lock_guard lock(mutex_);
        ++count_;
        at_ = std::chrono::steady_clock::now();
        changed_.notify_all();
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // Waits for more than `after` grades (at most timeout), serving the UI thread meanwhile;
    // the time the last one was applied, or nothing.
    std::optional<std::chrono::steady_clock::time_point> waitBeyond(int after, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (changed_.wait_for(lock, std::chrono::milliseconds(1), [&] { return count_ > after; }))
                    return at_;
            }
            if (std::chrono::steady_clock::now() > end) return std::nullopt;
            ui::App::instance().processMessages();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    std::chrono::steady_clock::time_point at_;
};

// Rider 1's up and down arrows on a running ride with a virtually shifting trainer in slope
// mode, the service thread running at its own interval: the time from the press until the
// simulated trainer applies the new grade. The presses fall on changing points of the
// service thread's cycle; "max_ms" is the longest of them.
void BM_ShiftToSimulatorThroughServiceThread(benchmark::State& state) {
    core::FakeClock clock(45000.5);
    auto form = makeForm();
    WorkoutRun& run = form->workoutRun;
    TRider rider;
    setUpRun(*form, rider, {{2000000000, 60}}, 1, true);
    ui::Control* arrows[2] = {run.c.riderArrows[0][1], run.c.riderArrows[0][2]};
    if (!arrows[0] || !arrows[1]) {
        state.SkipWithError("no arrows");
        return;
    }
    {
        runtest::SimRig rig;
        GradeWatch watch;
        rig.sim->setCommandLog([&watch](const std::string& line) { watch.seen(line); });
        // A write's result releases the next write of the window's trainers, as in the program.
        rig.form.targets = [&form] {
            return form->sensorIntake.writeTargets().value_or(runtest::NullBleForm::Targets{});
        };
        auto trainer = rig.trainer(ble::sim::kTrainerId, TProvider::STANDARD);
        if (!trainer) {
            state.SkipWithError("no simulated trainer");
            return;
        }
        const std::vector<std::int32_t> gears = {13, 5, 120};
        trainer->setVirtGearValues(&gears);
        trainer->virtShift = true;
        form->sensorIntake.trainer1BLEDevice.store(trainer);
        run.InitExercise();
        run.initTrainings(nullptr);
        run.ride(1)->start(core::Clock::now(), false);
        run.virtShift1 = true;
        rig.settle();
        rig.service->startWork();
        // Into slope mode on the flat: the switch frames and the first grade.
        int grades = watch.count();
        trainer->setResistance(0, true, false);
        if (!watch.waitBeyond(grades, std::chrono::seconds(3))) state.SkipWithError("no slope mode");
        double longest = 0;
        int n = 0;
        for (auto _ : state) {
            // Presses closer together than the hold-back are replayed later; each stands alone.
            clock.advanceMs(2000);
            std::this_thread::sleep_for(std::chrono::milliseconds((n * 17) % 50));
            grades = watch.count();
            const auto pressed = std::chrono::steady_clock::now();
            run.btWattMinus1Click(arrows[n % 2]);
            const auto applied = watch.waitBeyond(grades, std::chrono::seconds(2));
            ++n;
            if (!applied) {
                state.SkipWithError("the shift did not reach the trainer");
                break;
            }
            const double seconds = std::chrono::duration<double>(*applied - pressed).count();
            longest = std::max(longest, seconds);
            state.SetIterationTime(seconds);
        }
        state.counters["max_ms"] = longest * 1000;
        rig.service->terminate();
        rig.form.targets = nullptr;
        form->sensorIntake.trainer1BLEDevice.store(nullptr);
        run.trainingRider1Set = false;
        run.trainingRider1.store(nullptr);
    }
    form.reset();
    ui::App::instance().reset();
}
BENCHMARK(BM_ShiftToSimulatorThroughServiceThread)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
