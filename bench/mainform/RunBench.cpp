// The workout clock on the headless main window: a tick that changes no leg, and a leg change
// up to the frame of the new target in the trainer's queue.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "mainform/PedalzonF.h"
#include "model/Exercises.h"
#include "model/RiderDetails.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "tests/mainform/RunSimRig.h"
#include "tests/ride/WorkoutBuilder.h"
#include "ui/App.h"

namespace {

// Resets the app singleton and attaches the calling thread as the UI thread before the form is
// built; the fixed 1280 x 800 client size gives every benchmark the same layout.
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
    // The exercise is handed over to the workout library, but the rider is only borrowed by
    // pointer, so the caller's TRider must outlive the run.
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
    // Rider 1's connection box is checked; with a trainer, the trainer box is checked as well.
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
    // One leg of 2000000000 is far longer than any benchmark run, so the 100 ms ticks below never
    // reach a leg end.
    setUpRun(*form, rider, {{2000000000, 60}}, 1, false);
    run.InitExercise();
    run.initTrainings(nullptr);
    run.ride(1)->start(core::Clock::now(), false);
    // The step timer starts at the fake clock's now, so the first tick sees only the 100 ms added
    // in the loop.
    run.lastStepTimer = core::Clock::now();
    run.exerciseTimerEnabled = true;
    for (auto _ : state) {
        clock.advanceMs(100);
        run.timerTimer(nullptr);
    }
    // A leg change would mean that some rounds measured more than a plain tick.
    if (run.curLegNr != 0) state.SkipWithError("a leg changed");
    // The run's rider 1 training is dropped before the form is destroyed.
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
        // The rig and its trainer live only inside this block; the trainer is taken out of the
        // sensor intake again before the block ends.
        runtest::SimRig rig;
        auto trainer = rig.trainer(ble::sim::kTrainerId, TProvider::STANDARD);
        if (!trainer) {
            state.SkipWithError("no simulated trainer");
            return;
        }
        form->sensorIntake.trainer1BLEDevice.store(trainer);
        run.InitExercise();
        run.initTrainings(nullptr);
        run.ride(1)->start(core::Clock::now(), false);
        // A huge remaining exercise time keeps the endless two-leg loop from ending the exercise
        // while the rounds go on.
        run.exerciseDurationRest = 1e9;
        rig.settle();
        for (auto _ : state) {
            state.PauseTiming();
            // Untimed, the leg is brought to 0.05 s before its end; the timed 0.1 s step then
            // crosses the boundary and ends 0.05 s into the next leg.
            run.processTimerStep(run.legDurationRest - 0.05, false, false, true);
            rig.settle();
            state.ResumeTiming();
            run.processTimerStep(0.1, false, false, true);
            // Read inside the timed part; a count of zero means the leg change put no frame for
            // the trainer in the queue.
            const int queued = rig.queue->count();
            state.PauseTiming();
            if (queued == 0) state.SkipWithError("no frame queued");
            // The rig settles untimed before the next round, so each timed step starts from the
            // same quiet state.
            rig.settle();
            state.ResumeTiming();
        }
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
    // The corner button is found by name; if the layout has no such control, the benchmark is
    // skipped.
    auto* plus = form->findChildAs<ui::TextControl>("btWattPlus1");
    if (!plus) {
        state.SkipWithError("no corner button");
        return;
    }
    {
        runtest::SimRig rig;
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
            // The button's text alternates between +10 W and -10 W, so the rounds move the target
            // up and down instead of in one direction.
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
        form->sensorIntake.trainer1BLEDevice.store(nullptr);
        run.trainingRider1Set = false;
        run.trainingRider1.store(nullptr);
    }
    form.reset();
    ui::App::instance().reset();
}
BENCHMARK(BM_PressToTrainerFrameQueued)->Unit(benchmark::kMicrosecond);

}  // namespace
