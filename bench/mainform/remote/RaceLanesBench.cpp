// The race view of ten lanes: one update of boats, labels and table from new grid rows
// (goal: under 2 ms) and a full build of the view (goal: under 20 ms), on the UI thread.

#include <benchmark/benchmark.h>

#include "mainform/remote/RaceView.h"

namespace {

std::vector<RaceGridRow> rows(int lanes, double step) {
    std::vector<RaceGridRow> out;
    for (int i = 0; i < lanes; ++i) {
        RaceGridRow r;
        r.userStatus = 3;
        const double metres = i == 0 ? -2 : 40 * i + step;
        r.cells = {{"Rider " + std::to_string(i + 1)}, {"1:00"}, {"150 W"}, {"", 0xFFFFFFFF, metres, i == 0 ? 118000 : 20}, {"34"}};
        out.push_back(std::move(r));
    }
    out.push_back({{{""}, {""}, {""}, {"", 0xFFFFFFFF, -1, 0}, {""}}, 0});
    out.push_back({{{"status"}, {""}, {""}, {"", 0xFFFFFFFF, -1, 0}, {""}}, 0});
    return out;
}

struct Scene {
    ui::Rectangle player{"rPlayer"};
    ui::Grid* table = nullptr;
    TRaceView view;
    Scene() {
        player.setBounds(0, 0, 1920, 1080);
        table = player.add<ui::Grid>("sgGroupSession");
        table->setBounds(0, 0, 400, 600);
        table->setColCount(5);
        view.targetMeter = 500;
    }
};

void BM_DisplayRaceLanes10(benchmark::State& state) {
    Scene s;
    s.view.build(s.player, s.table, rows(10, 0), true);
    double step = 0;
    for (auto _ : state) {
        const auto r = rows(10, step);
        step = step > 50 ? 0 : step + 1;
        s.table->beginUpdate();
        benchmark::DoNotOptimize(s.view.displayLanes(s.table, r));
        s.table->endUpdate();
    }
}
BENCHMARK(BM_DisplayRaceLanes10)->Unit(benchmark::kMillisecond);

void BM_DisplayRaceBackground10(benchmark::State& state) {
    Scene s;
    const auto r = rows(10, 0);
    for (auto _ : state) s.view.build(s.player, s.table, r, true);
}
BENCHMARK(BM_DisplayRaceBackground10)->Unit(benchmark::kMillisecond);

}  // namespace
