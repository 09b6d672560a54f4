#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "core/PerformanceInfo.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ToolTimer.h"
#include "online/GroupSessionInfo.h"
#include "ui/App.h"

namespace {

// The main window from its form file, with what the start-up gives the tick.
std::unique_ptr<TPedalzonF> tickingForm() {
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    auto form = std::make_unique<TPedalzonF>();
    form->setClientSize(1280, 800);
    form->performanceInfo = std::make_unique<TPerformanceInfo>();
    form->gs = std::make_unique<TGroupSessionInfo>();
    return form;
}

// One tick with the four consumers off (the figure asked for: under 50 microseconds).
void BM_ToolTickConsumersOff(benchmark::State& state) {
    auto form = tickingForm();
    for (auto _ : state) form->toolTimerTimer(nullptr);
    form->performanceInfo.reset();
}
BENCHMARK(BM_ToolTickConsumersOff)->Unit(benchmark::kMicrosecond);

// One tick that also runs the ride display's steps (nothing requested).
void BM_ToolTickWithRideDisplay(benchmark::State& state) {
    auto form = tickingForm();
    form->riderDisplayEnabled = true;
    form->maxRiderDisplayTime = 0;
    for (auto _ : state) form->toolTimerTimer(nullptr);
    form->performanceInfo.reset();
}
BENCHMARK(BM_ToolTickWithRideDisplay)->Unit(benchmark::kMicrosecond);

// The close: from the finish flag to the end of the join of a tool timer whose ticks run
// on the UI thread (100 ms interval, each tick 2 ms). The bound is one interval plus one tick.
void BM_ToolTimerJoinAfterClose(benchmark::State& state) {
    const auto interval = std::chrono::milliseconds(100);
    for (auto _ : state) {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        TToolTimer timer([] { ui::App::instance().synchronize([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }); },
                         static_cast<std::int32_t>(interval.count()));
        timer.start();
        // Let it tick a while, with the UI thread serving the ticks.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(state.range(0));
        while (std::chrono::steady_clock::now() < until) {
            ui::App::instance().runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto begin = std::chrono::steady_clock::now();
        timer.finished = true;
        ui::App::instance().beginShutdown();
        timer.waitFor();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
    state.counters["bound_ms"] = 102;
}
BENCHMARK(BM_ToolTimerJoinAfterClose)->Arg(150)->Arg(205)->Arg(260)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
