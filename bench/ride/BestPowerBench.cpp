// Best mean power of a 6-hour ride over the fourteen stored window lengths:
// the prefix-sum search of TPowerValueList against the plain sample walk.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "ride/PowerValues.h"
#include "tests/ride/BestPowerWalk.h"

namespace {

constexpr std::array<std::int32_t, 14> kLengths{5000,   10000,  20000,  30000,  60000,   120000,  180000,
                                                240000, 300000, 480000, 600000, 1200000, 3600000, 5400000};

// A 6-hour ride with `perSecond` samples a second and two pauses; with
// `jitterMs` each sample's time moves by up to that much, as notifications do.
std::vector<TPowerValue> sixHourRide(int perSecond, int jitterMs = 0) {
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0, 25);
    std::uniform_int_distribution<int> jitter(-jitterMs, jitterMs);
    std::vector<TPowerValue> values;
    const TDateTime start = 46000.25;
    const std::int64_t stepMs = 1000 / perSecond;
    const std::int64_t endMs = 6LL * 3600 * 1000;
    for (std::int64_t ms = 0; ms < endMs; ms += stepMs) {
        const TDateTime time = start + static_cast<double>(ms + jitter(rng)) / core::kMSecsPerDay;
        if (ms == 2LL * 3600 * 1000 || ms == 4LL * 3600 * 1000 + 1000) values.emplace_back(-1, time);
        const double base = 200 + 80 * ((ms / 300000) % 3);
        values.emplace_back(std::max(0, static_cast<int>(base + noise(rng))), time);
    }
    return values;
}

std::unique_ptr<TPowerValueList> storeOf(const std::vector<TPowerValue>& values) {
    auto list = std::make_unique<TPowerValueList>();
    for (const TPowerValue& v : values) list->addAllValues(v.watt, v.time);
    return list;
}

// Both searches must give the same best powers: at 1 Hz for every length, at
// 4 Hz up to 5 minutes (the walk of the longer ones takes minutes).
void BM_BestPowerAgreesWithWalk(benchmark::State& state) {
    const auto values = sixHourRide(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        auto list = storeOf(values);
        ridetest::WalkCache cache;
        for (std::int32_t len : kLengths) {
            if (state.range(0) != 1 && len > 300000) break;
            const std::int32_t fast = list->getValueForTime(len);
            const std::int32_t slow = ridetest::walkBestPower(values, len, cache);
            if (fast != slow) {
                state.SkipWithError(("different best power for " + std::to_string(len)).c_str());
                return;
            }
            state.counters["best" + std::to_string(len / 1000) + "s"] = fast;
        }
    }
}
BENCHMARK(BM_BestPowerAgreesWithWalk)
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({4, 60})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The fourteen lengths searched once over a whole ride.
void BM_BestPowerPrefix(benchmark::State& state) {
    const auto values = sixHourRide(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::unique_ptr<TPowerValueList> list;
    for (auto _ : state) {
        state.PauseTiming();
        list = storeOf(values);  // the old store is freed outside the timed part
        state.ResumeTiming();
        for (std::int32_t len : kLengths) benchmark::DoNotOptimize(list->getValueForTime(len));
    }
    state.counters["samples"] = static_cast<double>(values.size());
}
// Arguments: samples a second, jitter of the sample times in ms.
BENCHMARK(BM_BestPowerPrefix)->Args({1, 0})->Args({4, 0})->Args({4, 60})->Unit(benchmark::kMillisecond);

void BM_BestPowerWalk(benchmark::State& state) {
    const auto values = sixHourRide(1);
    for (auto _ : state) {
        ridetest::WalkCache cache;
        for (std::int32_t len : kLengths) {
            const std::int32_t best = ridetest::walkBestPower(values, len, cache);
            benchmark::DoNotOptimize(best);
            state.counters["best" + std::to_string(len / 1000) + "s"] = best;
        }
    }
    state.counters["samples"] = static_cast<double>(values.size());
}
BENCHMARK(BM_BestPowerWalk)->Unit(benchmark::kMillisecond)->Iterations(2);

// The periodic refresh during a ride: three more minutes of samples, then all lengths.
void BM_BestPowerRefresh(benchmark::State& state) {
    const auto values = sixHourRide(1);
    const std::size_t split = values.size() - 180;
    auto list = storeOf(std::vector<TPowerValue>(values.begin(), values.begin() + split));
    for (std::int32_t len : kLengths) list->getValueForTime(len);
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = list->deepCopy();
        for (std::int32_t len : kLengths) copy->getValueForTime(len);
        for (std::size_t i = split; i < values.size(); ++i)
            copy->addAllValues(values[i].watt, values[i].time);
        state.ResumeTiming();
        for (std::int32_t len : kLengths) benchmark::DoNotOptimize(copy->getValueForTime(len));
    }
}
BENCHMARK(BM_BestPowerRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
