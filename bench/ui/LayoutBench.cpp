#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/Control.h"

namespace {

// A main-window-sized tree: a zoomed layout, 20 pages of panels, each with 34 controls of
// the usual kinds (700 controls in all).
struct BigForm {
    std::unique_ptr<ui::Form> form = std::make_unique<ui::Form>("TBenchF");
    std::vector<ui::Control*> controls;

    BigForm() {
        form->setClientSize(1280, 800);
        auto* layout = form->add<ui::Layout>("layout");
        controls.push_back(layout);
        for (int p = 0; p < 20; ++p) {
            auto* page = layout->add<ui::Panel>("pPage" + std::to_string(p));
            controls.push_back(page);
            for (int i = 0; i < 34 && controls.size() < 700; ++i) {
                const std::string n = std::to_string(p) + "_" + std::to_string(i);
                ui::Control* c = nullptr;
                switch (i % 5) {
                    case 0: c = page->add<ui::Label>("l" + n); break;
                    case 1: c = page->add<ui::CornerButton>("bt" + n); break;
                    case 2: c = page->add<ui::CheckBox>("cb" + n); break;
                    case 3: c = page->add<ui::Rectangle>("r" + n); break;
                    default: c = page->add<ui::Edit>("e" + n); break;
                }
                controls.push_back(c);
            }
        }
    }
};

// One layout pass: every control gets a new place and size from the window size, as the
// main layout pass does after a resize.
void BM_LayoutPass700(benchmark::State& state) {
    BigForm f;
    float w = 1280;
    for (auto _ : state) {
        w = w == 1280 ? 1600 : 1280;
        f.form->beginUpdate();
        const float cell = w / 40;
        for (std::size_t i = 0; i < f.controls.size(); ++i) {
            ui::Control* c = f.controls[i];
            c->setBounds(static_cast<float>(i % 40) * cell, static_cast<float>(i / 40) * 20, cell - 2, 18);
        }
        f.form->endUpdate();
        benchmark::DoNotOptimize(f.controls.back()->width);
    }
    state.counters["controls"] = static_cast<double>(f.controls.size());
}
BENCHMARK(BM_LayoutPass700)->Unit(benchmark::kMicrosecond);

// Hit testing a point through the whole tree.
void BM_HitTest700(benchmark::State& state) {
    BigForm f;
    for (std::size_t i = 0; i < f.controls.size(); ++i) {
        ui::Control* c = f.controls[i];
        if (c->kind() == ui::Kind::Layout || c->kind() == ui::Kind::Panel) c->setBounds(0, 0, 1280, 800);
        else c->setBounds(static_cast<float>(i % 40) * 32, static_cast<float>(i / 40) * 20, 30, 18);
    }
    // The point lies under the first page's controls only: every page is searched.
    for (auto _ : state) benchmark::DoNotOptimize(f.form->controlAt({5, 5}));
}
BENCHMARK(BM_HitTest700)->Unit(benchmark::kMicrosecond);

}  // namespace
