// The editor's leg grid of the headless main window written anew for a workout of 300 legs
// (ten sequences of ten legs, each repeated three times).

#include <benchmark/benchmark.h>

#include <memory>

#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ui/App.h"

namespace {

void BM_BuildLegGrid300(benchmark::State& state) {
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    auto form = std::make_unique<TPedalzonF>();
    form->setClientSize(1280, 800);
    auto exercise = std::make_shared<TExercise>();
    exercise->sportType = "Bike";
    exercise->ratioExercise = true;
    for (int s = 0; s < 10; ++s) {
        auto* seq = new TSequence();
        // Three loops of ten sequences with ten legs each make the 300 legs of the grid.
        seq->loops = 3;
        for (int l = 0; l < 10; ++l) {
            auto* leg = new TLeg();
            // Durations run 30 to 39, ratios 50 to 140 and levels cycle with l % 7, so rows
            // differ.
            leg->duration = 30 + l;
            leg->levelRatio = 50 + 10 * l;
            leg->legLevel = static_cast<TLegLevel>(l % 7);
            leg->rpm = 90;
            leg->bpmMin = 60;
            leg->bpmMax = 70;
            seq->legList.add(leg);
        }
        exercise->sequenceList.add(seq);
    }
    form->workoutLibrary.exercise = exercise;
    // The ratio flag is set on both the exercise and the run, so the grid is built for a ratio
    // workout.
    form->workoutRun.ratioExercise = true;
    for (auto _ : state) {
        // The grid is rebuilt on every iteration, and its row count is kept so the call is not
        // dropped.
        form->workoutEditor.buildLegGrid(true, false);
        benchmark::DoNotOptimize(form->findChildAs<ui::Grid>("sgExercise")->rowCount());
    }
    form.reset();
    ui::App::instance().reset();
}
BENCHMARK(BM_BuildLegGrid300)->Unit(benchmark::kMillisecond);

}  // namespace
