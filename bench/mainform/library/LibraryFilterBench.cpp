// A type-filter click on a workout grid of 2,000 rows: the old type filter removed, the new
// one added and applied, the count header updated. Aim: under 30 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "mainform/library/Filter.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

namespace {

struct Page {
    std::unique_ptr<TPedalzonF> form;
    ui::Grid* grid = nullptr;

    Page() {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        // The grid style (column widths over all rows) is refreshed as in the running window.
        form->firstResizeDone = true;
        grid = form->findChildAs<ui::Grid>("sgExercises");
        const int rows = 2000;
        grid->setColCount(12);
        grid->setRowCount(rows + 1);
        const char* groups[] = {"My", "Free", "Test", "60min", "GPX Alps", "4 Weeks Base", "Intervals"};
        for (int r = 1; r <= rows; ++r) {
            grid->setCellText(0, r, "Workout " + std::to_string(r));
            grid->setCellText(1, r, groups[r % 7]);
            grid->setCellText(4, r, r % 11 == 0 ? "Test" : "Endurance");
            grid->setCellText(5, r, "1:00:00");
            grid->setCellText(9, r, "/C:" + std::to_string(1 + r % 4) + "P:X/");
            grid->setCellText(10, r, "c" + std::to_string(r));
        }
    }
    ~Page() {
        form.reset();
        ui::App::instance().reset();
    }
};

void BM_TypeFilterClick(benchmark::State& state) {
    Page page;
    ui::Control* my = page.form->findChild("btExercisesOpenMy");
    ui::Control* gpx = page.form->findChild("btExercisesOpenGPX");
    bool flip = false;
    for (auto _ : state) {
        workoutlibrary::btExercisesOpenMyClick(page.form->workoutLibrary, flip ? my : gpx);
        flip = !flip;
        benchmark::DoNotOptimize(page.grid->visibleRowCount());
    }
}
BENCHMARK(BM_TypeFilterClick)->Unit(benchmark::kMillisecond);

}  // namespace
