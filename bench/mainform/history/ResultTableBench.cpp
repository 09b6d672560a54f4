// The result table refreshed on a workout tick of a running six-hour ride of 100 laps (one value
// a second): the table built from the ride and written into the grid, where only the last lap
// row is written again. The graphs have their own benchmark (bench_ui_qt).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"
#include "mainform/history/RideHistory.h"
#include "mainform/shell/PedalzonF.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "ui/App.h"

namespace {

constexpr int kSeconds = 6 * 3600;
constexpr int kLaps = 100;

struct Window {
    core::FakeClock clock{45000.5};
    std::unique_ptr<TPedalzonF> form;
    std::shared_ptr<TTraining> ride;

    Window() {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->updateLabelList = std::make_unique<TUpdateLabelList>();
        form->TabControl->visible = true;
        form->TabControl->setActiveTab(form->findChildAs<ui::TabItem>("tiTrainings"));
        // The table alone: the pictures are measured apart.
        form->rideHistory.displayTrainingRects = [](const std::shared_ptr<TTraining>&) {};
        ride = std::make_shared<TTraining>("r", "Rider", "", "", "", "", "", 190, 250, 750, 1800, nullptr, true,
                                           nullptr);
        auto guard = ride->lock();
        // Running: started six hours ago, neither paused nor stopped.
        ride->started = core::Clock::now() - kSeconds / core::kSecsPerDay;
        ride->isStarted = true;
        ride->lapList = std::make_unique<TLapList>();
        const int lapSeconds = kSeconds / kLaps;
        for (int l = 0; l < kLaps; ++l) {
            auto* lap = new TLap(0, l * lapSeconds * 1000);
            lap->durationNetto = lap->durationBrutto = static_cast<std::int64_t>(lapSeconds) * 1000;
            for (int s = l * lapSeconds; s < (l + 1) * lapSeconds; ++s) {
                auto* v = new TTrainingValue();
                v->toDisplay = true;
                v->milliseconds = s * 1000;
                v->millisecondsEnd = s * 1000 + 999;
                v->watt = 180 + s % 40;
                v->bpm = 130 + s % 20;
                v->rpm = 85 + s % 10;
                lap->trainingValueList->add(v);
                lap->watt += v->watt;
                ++lap->wattCount;
                lap->bpm += v->bpm;
                ++lap->bpmCount;
                lap->rpm += v->rpm;
                ++lap->rpmCount;
            }
            ride->watt += lap->watt;
            ride->wattCount += lap->wattCount;
            ride->bpm += lap->bpm;
            ride->bpmCount += lap->bpmCount;
            ride->rpm += lap->rpm;
            ride->rpmCount += lap->rpmCount;
            ride->lapList->add(lap);
        }
        ride->currentLap = ride->lapList->last();
        ride->durationNetto = ride->durationBrutto = static_cast<std::int64_t>(kSeconds) * 1000;
        ride->distance = 180000;
    }
    ~Window() {
        ride.reset();
        form.reset();
        ui::App::instance().reset();
    }
};

void BM_ResultTableRefreshOfASixHourRideWith100Laps(benchmark::State& state) {
    Window w;
    // The first display writes every row; each refresh after it only the last lap's.
    w.form->rideHistory.displayTraining(w.ride, true, false, false, "B");
    for (auto _ : state) {
        w.clock.advanceMs(1000);
        w.form->rideHistory.displayTraining(w.ride, false, false, false, "L");
    }
    const auto* grid = w.form->findChildAs<ui::Grid>("sgTrainingLaps");
    if (!grid || grid->cellText(0, kLaps + 1) != std::to_string(kLaps)) state.SkipWithError("the table was not written");
    state.counters["rows"] = grid ? grid->rowCount() : 0;
}
BENCHMARK(BM_ResultTableRefreshOfASixHourRideWith100Laps)->Unit(benchmark::kMicrosecond);

}  // namespace
