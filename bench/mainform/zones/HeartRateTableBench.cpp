// The heart-rate table's highlight at a leg change (UI thread): both riders' columns, 19 by
// 13 cells restyled. Target: 1 ms.

#include <benchmark/benchmark.h>

#include "forms/BPMForm.h"
#include "mainform/shell/Resources.h"
#include "model/Rider.h"

namespace {

void BM_HeartRateHighlight(benchmark::State& state) {
    TFBPM form(mainform::formFile("FBPM"));
    TRider r1, r2;
    r1.name = "A";
    r2.name = "B";
    r1.checkForNewRiderDetails(187, 250, 700, 1800);
    r2.checkForNewRiderDetails(180, 220, 600, 1700);
    form.processBPMForm(nullptr, true, true, &r1, &r2, 1200, 700, nullptr, true);
    int i = 0;
    for (auto _ : state) {
        const int low = 50 + 5 * (i++ % 8);
        form.tiBPMTextColor(true, low, low + 10);
        benchmark::DoNotOptimize(form.sgBPM->cell(1, 1).style.bold);
    }
    state.counters["columns"] = form.sgBPM->colCount();
}
BENCHMARK(BM_HeartRateHighlight)->Unit(benchmark::kMicrosecond);

}  // namespace
