// One full layout pass over the whole main window, headless, with the deterministic text
// measurer: at an unchanged size, and with the window switching between two sizes (display
// values, then the pass), which changes every font and place.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/Clock.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"
#include "ui/TextMetrics.h"

namespace {

struct Window {
    core::FakeClock clock;
    std::unique_ptr<TPedalzonF> form;

    Window() {
        ui::TextMetrics::setCurrent(std::make_shared<ui::FakeTextMetrics>());
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        form->finishedFormActivated = true;
        form->pExercise->visible = true;
        form->skipFormResize = true;
        form->setClientSize(1280, 800);
        form->InitDisplayValues();
    }
    ~Window() {
        form.reset();
        ui::App::instance().reset();
    }
    // The pass runs at most once a second: each run comes a second after the last.
    // False when the pass did not run to its end.
    bool pass() {
        clock.advanceMs(1001);
        form->MyResize(nullptr);
        return form->xwidth > 0 && form->lastMyResizeTick == clock.tick() && !form->doMyResize;
    }
};

void BM_MyResizeSameSize(benchmark::State& state) {
    Window w;
    w.pass();
    for (auto _ : state) {
        if (!w.pass()) state.SkipWithError("the pass did not run");
    }
}
BENCHMARK(BM_MyResizeSameSize)->Unit(benchmark::kMillisecond);

void BM_MyResizeNewSize(benchmark::State& state) {
    Window w;
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        w.form->setClientSize(wide ? 1920.0f : 1280.0f, wide ? 1080.0f : 800.0f);
        w.form->InitDisplayValues();
        if (!w.pass()) state.SkipWithError("the pass did not run");
    }
}
BENCHMARK(BM_MyResizeNewSize)->Unit(benchmark::kMillisecond);

}  // namespace
