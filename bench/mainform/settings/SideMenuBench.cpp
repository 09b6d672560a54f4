// The side menu's layout pass, run on every layout pass of the window: the 17 items of the
// window's menu, headless, with the deterministic text measurer; once with captions that
// fit and once with a width at which the caption font shrinks.

#include <benchmark/benchmark.h>

#include <memory>

#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"
#include "ui/TextMetrics.h"

namespace {

struct Window {
    std::unique_ptr<TPedalzonF> form;

    Window() {
        ui::TextMetrics::setCurrent(std::make_shared<ui::FakeTextMetrics>());
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
    }
    ~Window() {
        form.reset();
        ui::App::instance().reset();
    }
    TMyMenuItemList& menu() { return *form->sideMenu(); }
};

void run(benchmark::State& state, float width) {
    Window w;
    TMyMenuItemList& menu = w.menu();
    if (menu.count() != 17) state.SkipWithError("the menu has not its 17 items");
    menu.panelWidth = width;
    menu.panelHeight = 800;
    menu.fontSize = 14;
    for (auto _ : state) menu.resizeMenu();
    benchmark::DoNotOptimize(menu.bitmapWidth);
}

void BM_ResizeMenuCaptionsFit(benchmark::State& state) { run(state, 400); }
BENCHMARK(BM_ResizeMenuCaptionsFit)->Unit(benchmark::kMicrosecond);

void BM_ResizeMenuCaptionsShrink(benchmark::State& state) { run(state, 160); }
BENCHMARK(BM_ResizeMenuCaptionsShrink)->Unit(benchmark::kMicrosecond);

}  // namespace
