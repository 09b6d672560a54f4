// The ride display tick, headless: with nothing requested, and with 50 pending label texts
// (the rider grids are drawn by their own part; here their slots are empty).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"
#include "mainform/shell/PedalzonF.h"
#include "model/UpdateLists.h"
#include "online/GroupSessionInfo.h"
#include "ride/TrainingUpload.h"
#include "ui/App.h"

namespace {

// Headless main window with the lists the tick reads. Each tick first moves the fake clock on by
// 250 ms, then runs the ride display timer once.
struct Window {
    core::FakeClock clock;
    std::unique_ptr<TPedalzonF> form;
    std::vector<std::unique_ptr<ui::Label>> labels;

    Window() {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->gs = std::make_unique<TGroupSessionInfo>();
        form->updateLabelList = std::make_unique<TUpdateLabelList>();
        form->enableCheckBoxList = std::make_unique<TEnableCheckBoxList>();
        form->trainingUploadList = std::make_unique<TTrainingUploadList>();
        form->rideDisplay.riderGridDisplayEnabled = true;
        // Fifty labels named lValue0 to lValue49. The Window owns them, so they outlive every
        // queued update that points at them.
        for (int i = 0; i < 50; ++i) labels.push_back(std::make_unique<ui::Label>("lValue" + std::to_string(i)));
    }
    // The form goes before the App is reset, the reverse of construction.
    ~Window() {
        form.reset();
        ui::App::instance().reset();
    }
    void tick() {
        clock.advanceMs(250);
        form->rideDisplay.riderDisplayTimer(nullptr);
    }
};

void BM_RideTickNothingRequested(benchmark::State& state) {
    Window w;
    // Nothing is queued, so this times the tick's idle path alone.
    for (auto _ : state) w.tick();
}
BENCHMARK(BM_RideTickNothingRequested)->Unit(benchmark::kMicrosecond);

void BM_RideTickFiftyPendingLabels(benchmark::State& state) {
    Window w;
    int n = 0;
    for (auto _ : state) {
        // Queuing is left out of the timing. ++n gives every label a new text each round: 1 to 50
        // in the first round, 51 to 100 in the second.
        state.PauseTiming();
        for (auto& label : w.labels)
            w.form->updateLabelList->addNewElementWithColor(label.get(), std::to_string(++n), 0xFF20C020);
        state.ResumeTiming();
        // Only the tick that applies the fifty texts is timed.
        w.tick();
    }
}
BENCHMARK(BM_RideTickFiftyPendingLabels)->Unit(benchmark::kMicrosecond);

}  // namespace
