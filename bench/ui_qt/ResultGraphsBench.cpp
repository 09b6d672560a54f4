// The result page's combined graph panel, 1200 x 600 with five kinds (power, cadence, heart
// rate, balance, core), over a six-hour ride of one value a second with a target step every
// ten minutes, painted into a free bitmap by the Qt back end.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/ui_qt/BenchApp.h"
#include "mainform/history/RideGraphs.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "ui/Bitmap.h"
#include "ui/BitmapUtils.h"

namespace {

constexpr int kSeconds = 6 * 3600;

std::unique_ptr<TTraining> sixHourRide() {
    auto ride = std::make_unique<TTraining>(std::string());
    ride->sportType = "BIKE";
    ride->ftp = 250;
    ride->lapList = std::make_unique<TLapList>();
    for (int l = 0; l < 36; ++l) {
        auto* lap = new TLap(0, l * 600000);
        lap->durationNetto = lap->durationBrutto = 600000;
        auto* target = new TTrainingValue();
        target->toDisplay = true;
        target->isTarget = true;
        target->milliseconds = l * 600000;
        target->watt = 150 + (l % 4) * 25;
        target->bpm = -1;
        target->rpm = 90;
        lap->trainingValueList->add(target);
        for (int s = l * 600; s < (l + 1) * 600; ++s) {
            auto* v = new TTrainingValue();
            v->toDisplay = true;
            v->milliseconds = s * 1000;
            v->millisecondsEnd = s * 1000 + 999;
            v->watt = 140 + s % 120;
            v->bpm = 120 + s % 40;
            v->rpm = 80 + s % 20;
            v->balance = 96 + s % 8;
            v->core = 3700 + s % 80;
            lap->trainingValueList->add(v);
            ride->watt += v->watt;
            ride->bpm += v->bpm;
            ride->rpm += v->rpm;
            ride->balance += v->balance;
            ride->core += v->core;
        }
        ride->lapList->add(lap);
    }
    ride->durationNetto = ride->durationBrutto = static_cast<std::int64_t>(kSeconds) * 1000;
    return ride;
}

void BM_ResultGraphCombinedFiveKindsSixHours1200x600(benchmark::State& state) {
    bench::ensureApp();
    const auto ride = sixHourRide();
    mainform::results::GraphKinds kinds;
    kinds.power = kinds.cadence = kinds.bpm = kinds.balance = kinds.core = true;
    mainform::results::GraphStyle style;
    style.gridStandardColor = 0xFF272727;
    for (auto _ : state) {
        ui::Bitmap bitmap(1200, 600, 0x00000000);
        TBitmapUtils::paint(bitmap, [&](ui::Canvas& canvas) {
            mainform::results::displayTrainingRect(canvas, 1200, *ride, 0, 600, kinds, style);
        });
        benchmark::DoNotOptimize(bitmap.pixel(600, 300));
    }
}
// The processor time of every thread: the toolkit may hand parts of the painting to its pool.
BENCHMARK(BM_ResultGraphCombinedFiveKindsSixHours1200x600)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The riding view's power curve of a one-hour workout, 1600 x 200, refreshed after five more
// seconds of riding at minute 50: drawn whole (range 0) or by what the five seconds add (1).
void BM_CompressedGraphRefreshAtMinute50(benchmark::State& state) {
    bench::ensureApp();
    const bool pieces = state.range(0) == 1;
    auto ride = std::make_unique<TTraining>(std::string());
    ride->sportType = "BIKE";
    ride->lapList = std::make_unique<TLapList>();
    auto* lap = new TLap(0, 0);
    ride->lapList->add(lap);
    auto add = [&](int s) {
        auto* v = new TTrainingValue();
        v->toDisplay = true;
        v->milliseconds = s * 1000;
        v->millisecondsEnd = s * 1000 + 999;
        v->watt = 140 + (s * 37) % 160;
        lap->trainingValueList->add(v);
        ride->durationNetto = ride->durationBrutto = static_cast<std::int64_t>(s + 1) * 1000;
    };
    int second = 0;
    for (; second < 50 * 60; ++second) add(second);
    mainform::results::GraphStyle style;
    style.compressed = true;
    style.gridStandardColor = 0xFF272727;
    style.exerciseDurationPlanned = 3600;
    style.maxLevelRatioDisplay = 400;
    mainform::results::CompressedGraph graph;
    graph.picture(*ride, 1600, 200, style);
    for (auto _ : state) {
        state.PauseTiming();
        // Ten minutes of refreshes at most, then the same minute again.
        if (second >= 60 * 60) {
            lap->trainingValueList->clear();
            for (second = 0; second < 50 * 60; ++second) add(second);
            graph.reset();
            graph.picture(*ride, 1600, 200, style);
        }
        for (int i = 0; i < 5; ++i) add(second++);
        state.ResumeTiming();
        if (pieces) {
            benchmark::DoNotOptimize(graph.picture(*ride, 1600, 200, style).pixel(800, 100));
        } else {
            ui::Bitmap bitmap(1600, 200, 0x00000000);
            TBitmapUtils::paint(bitmap, [&](ui::Canvas& canvas) {
                mainform::results::GraphKinds power;
                power.power = true;
                mainform::results::displayTrainingRect(canvas, 1600, *ride, 0, 200, power, style);
            });
            benchmark::DoNotOptimize(bitmap.pixel(800, 100));
        }
    }
}
BENCHMARK(BM_CompressedGraphRefreshAtMinute50)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
