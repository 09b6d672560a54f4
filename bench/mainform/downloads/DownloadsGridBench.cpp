// Column sizing of the downloads grid for a content download list of 2,000 entries (aim: under
// 10 ms, one repaint per sizing).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "mainform/downloads/DownloadsTab.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

namespace {

void BM_SizeDownloadList2000(benchmark::State& state) {
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    auto form = std::make_unique<TPedalzonF>();
    form->setClientSize(1280, 800);
    form->xwidth = 1280;
    // The form is marked as resized once and shown, so invalidations reach the hooks below.
    form->firstResizeDone = true;
    form->show();
    int repaints = 0;
    // Both hooks count into the local repaints, one per control invalidation and one per
    // whole-form invalidation.
    ui::App::instance().hooks.invalidateControl = [&repaints](ui::Form&, ui::Control&) { ++repaints; };
    ui::App::instance().hooks.invalidate = [&repaints](ui::Form&) { ++repaints; };
    DownloadsTab& tab = DownloadsTab::of(*form);
    tab.clearDownloadInfoMessage();
    auto* grid = form->findChildAs<ui::Grid>("sgDownloads");
    // Update mode is held while the 2 000 rows are filled, and the counter is zeroed afterwards,
    // so filling never counts as sizing.
    grid->beginUpdate();
    grid->tagString = "DW";
    grid->setColCount(16);
    // Row 0 is the header, and entries occupy rows 1 to 2000.
    grid->setRowCount(2001);
    const char* av[] = {"A+V", "A", "V", "-"};
    for (int r = 1; r <= 2000; ++r) {
        const std::string n = std::to_string(r);
        // The 16 cells vary by row: every seventh row reads "Update", the A/V column cycles with r
        // % 4, every third row names a coach, and the last column holds r - 1.
        const std::string cells[] = {"Workout " + n, r % 7 ? "New" : "Update", "01.02.2025", "12,5", "Group",
                                     av[r % 4], r % 3 ? "Pedalzon" : "Coach " + n, "BEGINNER", "ENDURANCE", "1:00:00",
                                     "A comment for workout " + n, "", "", "", "bw" + n, std::to_string(r - 1)};
        for (int c = 0; c < 16; ++c) grid->setCellText(c, r, cells[c]);
    }
    grid->endUpdate();
    int sizings = 0;
    repaints = 0;
    for (auto _ : state) {
        tab.sgDownloadsApplyStyleLookup(nullptr);
        ++sizings;
    }
    // Average number of repaints per sizing call, checked against the one-repaint aim.
    state.counters["repaintsPerSizing"] = static_cast<double>(repaints) / sizings;
    // The hooks capture the local repaints, so they are cleared before the function returns.
    ui::App::instance().hooks.invalidateControl = nullptr;
    ui::App::instance().hooks.invalidate = nullptr;
    form.reset();
    ui::App::instance().reset();
}
BENCHMARK(BM_SizeDownloadList2000)->Unit(benchmark::kMillisecond);

}  // namespace
