// All statistics of a 6-hour ride: normalized power, training stress, energy,
// the fourteen best powers, the extremes and the axis scalings. A recorded ride
// searches its best-power store; a ride read from a file without one scans its
// merged entries.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>

#include "ride/Training.h"

namespace {

constexpr TDateTime kStart = 45678.25;
constexpr std::int64_t kSixHoursMs = 6LL * 3600 * 1000;

// Turns milliseconds after the start into a day-fraction time; 3600000 ms adds 3600000 / 86400000,
// about 0.0417 of a day.
TDateTime at(std::int64_t ms) { return kStart + static_cast<double>(ms) / 86400000.0; }

// A stopped 6-hour ride: merged entries every 3 s with power, heart rate, cadence,
// core temperature and distance, a lap every 20 min, one sample a second in the
// best-power store, and two pauses.
std::unique_ptr<TTraining> sixHourRide() {
    auto ride = std::make_unique<TTraining>("{r1}", "Eva", "bpm", "watt", "rpm", "trainer", "Long ride", 185,
                                            250, 700, 172, nullptr, true, nullptr);
    ride->started = kStart;
    ride->ended = at(kSixHoursMs);
    ride->durationNetto = ride->durationBrutto = kSixHoursMs;
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0, 25);
    // Five-minute blocks cycle at 200, 280 and 360 W with normal noise of spread 25, clamped at
    // zero; ms = 600000 gives block 2, base 360. The lambda shares rng, so the entries drawn later
    // get other noise than the store's samples.
    auto wattAt = [&](std::int64_t ms) {
        const double base = 200 + 80 * ((ms / 300000) % 3);
        return std::max(0, static_cast<int>(base + noise(rng)));
    };
    // One store sample a second, 21600 in all; wattCount counts these samples and not the extra -1
    // values.
    for (std::int64_t ms = 0; ms < kSixHoursMs; ms += 1000) {
        // A -1 value goes in just before the samples at 2 h and at 4 h plus 1 s, making the two
        // pauses.
        if (ms == 2LL * 3600 * 1000 || ms == 4LL * 3600 * 1000 + 1000)
            ride->powerAllValueList->addAllValues(-1, at(ms));
        const int w = wattAt(ms);
        ride->powerAllValueList->addAllValues(w, at(ms));
        ride->watt += w;
        ++ride->wattCount;
    }
    // The first 20 minutes go into the ride's currentLap; a new lap is made and added at each
    // later multiple of 1200000 ms, 17 in all.
    TLap* lap = ride->currentLap;
    for (std::int64_t ms = 0; ms < kSixHoursMs; ms += 3000) {
        if (ms > 0 && ms % 1200000 == 0) {
            lap = new TLap(0, ms);
            ride->lapList->add(lap);
            lap->targetWatt = 220;
        }
        // One entry per 3 s, 7200 over six hours, the figure the entries counter reports.
        auto v = std::make_unique<TTrainingValue>();
        v->milliseconds = static_cast<std::int32_t>(ms + 1);
        v->millisecondsEnd = static_cast<std::int32_t>(ms + 3000);
        v->watt = wattAt(ms);
        v->bpm = 120 + static_cast<int>(ms / 60000) % 50;
        v->rpm = 85 + static_cast<int>(ms / 7000) % 10;
        v->core = 3700 + static_cast<int>(ms / 100000) % 80;
        v->coreHsi = static_cast<int>(ms / 600000) % 60;
        v->distance = 25 + (ms / 3000) % 7;
        v->toDisplay = true;
        lap->trainingValueList->add(v.release());
        // Each entry stands for three one-second samples, so each lap count grows by 3 per entry.
        lap->wattCount += 3;
        lap->bpmCount += 3;
        lap->rpmCount += 3;
        lap->coreCount += 3;
        lap->coreHSICount += 3;
    }
    // The ride's other counts copy wattCount, 21600, which matches three per entry over 7200
    // entries.
    ride->bpmCount = ride->rpmCount = ride->coreCount = ride->coreHsiCount = ride->wattCount;
    ride->ftp = 250;
    ride->isStopped = true;
    return ride;
}

void resetBestPowers(TTraining& t) {
    // Member pointers to the fourteen stored best powers, from 5 s to 90 min; each is set to -1
    // before a timed pass.
    for (std::int32_t TTraining::*f :
         {&TTraining::max5SecondsWatt, &TTraining::max10SecondsWatt, &TTraining::max20SecondsWatt,
          &TTraining::max30SecondsWatt, &TTraining::max1MinWatt, &TTraining::max2MinWatt,
          &TTraining::max3MinWatt, &TTraining::max4MinWatt, &TTraining::max5MinWatt, &TTraining::max8MinWatt,
          &TTraining::max10MinWatt, &TTraining::max20MinWatt, &TTraining::max60MinWatt,
          &TTraining::max90MinWatt})
        t.*f = -1;
}

void allStatistics(TTraining& t, benchmark::State& state) {
    // NP is computed once and reused for calcTSS and the NP counter.
    const double np = t.calcNP();
    benchmark::DoNotOptimize(np);
    benchmark::DoNotOptimize(t.calcTSS(np));
    benchmark::DoNotOptimize(t.getKCAL());
    // Member-function pointers called through .* on t, one for each of the fourteen window
    // lengths.
    for (auto getter :
         {&TTraining::get5SecondMax, &TTraining::get10SecondMax, &TTraining::get20SecondMax,
          &TTraining::get30SecondMax, &TTraining::get1MinMax, &TTraining::get2MinMax, &TTraining::get3MinMax,
          &TTraining::get4MinMax, &TTraining::get5MinMax, &TTraining::get8MinMax, &TTraining::get10MinMax,
          &TTraining::get20MinMax, &TTraining::get60MinMax, &TTraining::get90MinMax})
        benchmark::DoNotOptimize((t.*getter)());
    // Each extreme is asked once with false and once with true.
    for (bool target : {false, true}) {
        benchmark::DoNotOptimize(t.getMaxWatt(target));
        benchmark::DoNotOptimize(t.getMinWatt(target));
        benchmark::DoNotOptimize(t.getMaxBPM(target));
        benchmark::DoNotOptimize(t.getMaxRPM(target));
    }
    benchmark::DoNotOptimize(t.getMaxCore());
    benchmark::DoNotOptimize(t.getMinCore());
    benchmark::DoNotOptimize(t.getMaxCoreHSI());
    benchmark::DoNotOptimize(t.getMinCoreHSI());
    benchmark::DoNotOptimize(t.getMaxSmo2());
    benchmark::DoNotOptimize(t.getMinSmo2());
    benchmark::DoNotOptimize(t.getMaxClimb());
    benchmark::DoNotOptimize(t.getMinClimb());
    benchmark::DoNotOptimize(t.getMaxSpeed());
    // The per-lap figures run for every lap in lapList, so their cost grows with the lap count.
    for (const TLap* lap : *t.lapList) {
        benchmark::DoNotOptimize(lap->calcNP());
        benchmark::DoNotOptimize(lap->getMaxWatt());
        benchmark::DoNotOptimize(lap->getMaxBPM());
        benchmark::DoNotOptimize(lap->getKCAL());
    }
    benchmark::DoNotOptimize(t.getMinMaxBPM());
    benchmark::DoNotOptimize(t.getMinMaxWatt());
    benchmark::DoNotOptimize(t.getMinMaxRPM());
    benchmark::DoNotOptimize(t.getMinMaxBalance());
    benchmark::DoNotOptimize(t.getMinMaxCore());
    benchmark::DoNotOptimize(t.getMinMaxCoreHSI());
    benchmark::DoNotOptimize(t.getMinMaxSmo2());
    benchmark::DoNotOptimize(t.getMinMaxClimb());
    // Counters are overwritten each iteration, so the last pass's values are reported; the two
    // best powers are read from the fields after the getters ran.
    state.counters["NP"] = np;
    state.counters["best20min"] = t.max20MinWatt;
    state.counters["best90min"] = t.max90MinWatt;
}

// A recorded ride: every best power is searched afresh in the store (no cache).
void BM_RideStatisticsRecorded(benchmark::State& state) {
    auto ride = sixHourRide();
    // A copy of the full store, kept untouched outside the loop.
    const auto store = ride->powerAllValueList->deepCopy();
    for (auto _ : state) {
        state.PauseTiming();
        resetBestPowers(*ride);
        // Each pass gets a fresh copy of that store, made with the clock paused, so every best
        // power is searched anew in an unused list.
        ride->powerAllValueList = store->deepCopy();
        state.ResumeTiming();
        allStatistics(*ride, state);
    }
    // 7200 = 21600000 ms / 3000 ms per entry.
    state.counters["entries"] = 7200;
}
BENCHMARK(BM_RideStatisticsRecorded)->Unit(benchmark::kMillisecond);

// A ride read from a file without a best-power store: the best powers scan the entries.
void BM_RideStatisticsFromEntries(benchmark::State& state) {
    auto ride = sixHourRide();
    // Emptied once, before the loop, so the same entries serve every pass.
    ride->powerAllValueList->clear();
    for (auto _ : state) {
        state.PauseTiming();
        // Reset with the clock paused, as in the recorded case, so each pass computes the best
        // powers again.
        resetBestPowers(*ride);
        state.ResumeTiming();
        allStatistics(*ride, state);
    }
}
BENCHMARK(BM_RideStatisticsFromEntries)->Unit(benchmark::kMillisecond);

}  // namespace
