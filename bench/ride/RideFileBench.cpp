// The ride file of a 6-hour ride with one merged value a second: writing it
// (text, temporary file, rename) and reading it back whole.
//
// A read builds a document of some 30 MB; on a machine where touching fresh
// memory is slow most of the read goes into page faults. The "KeptHeap"
// variant lets malloc keep its freed memory between reads to show the rest.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/FormatSettings.h"
#include "ride/Training.h"

namespace {

constexpr std::int32_t kSeconds = 6 * 3600;
constexpr std::int32_t kLapSeconds = 3600;
constexpr std::int32_t kLegSeconds = 600;

// Six laps of an hour; a target entry every ten minutes, a two-minute pause in
// the third lap, heart rate, power, cadence, balance and distance in every entry.
std::unique_ptr<TTraining> sixHourRide() {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 20);
    auto ride = std::make_unique<TTraining>(std::string());
    ride->riderID = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    ride->exercise = "Six hours endurance";
    ride->exerciseCode = "end6h";
    ride->exerciseOriginalCode = "end6h";
    ride->started = core::encodeDateTime(2024, 6, 1, 7, 0, 0, 0);
    ride->ended = ride->started + kSeconds / core::kSecsPerDay;
    ride->durationNetto = ride->durationBrutto = static_cast<std::int64_t>(kSeconds) * 1000;
    ride->targetBPMLevelCounterList = std::make_unique<TLevelCounterList>();
    ride->targetWattLevelCounterList = std::make_unique<TLevelCounterList>();
    for (int i = 0; i < 7; ++i) {
        auto* c = new TLevelCounter();
        c->longName = "Zone " + std::to_string(i + 1);
        c->shortName = std::string(1, 'Z') + std::to_string(i + 1);
        c->maxPercentage = 55 + 15 * i;
        c->maxValue = 140 + 40 * i;
        c->targetSeconds = 1800;
        ride->targetWattLevelCounterList->add(c);
    }
    ride->exerciseDoneList->addValue(0);
    ride->exerciseDoneList->addValue(kSeconds);

    ride->lapList = std::make_unique<TLapList>();
    TLap* lap = nullptr;
    for (std::int32_t s = 0; s < kSeconds; ++s) {
        const std::int32_t ms = s * 1000;
        if (s % kLapSeconds == 0) {
            lap = new TLap(0, ms);
            lap->durationNetto = lap->durationBrutto = kLapSeconds * 1000;
            ride->lapList->add(lap);
        }
        if (s % kLegSeconds == 0) {
            auto* target = new TTrainingValue();
            target->isTarget = true;
            target->toDisplay = true;
            target->milliseconds = ms;
            target->watt = 180 + (s / kLegSeconds % 3) * 40;
            target->rpm = 90;
            target->durationPlanned = kLegSeconds;
            lap->trainingValueList->add(target);
        }
        auto* v = new TTrainingValue();
        v->toDisplay = true;
        v->milliseconds = ms;
        v->millisecondsEnd = ms + 1000;
        const bool paused = s >= 2 * kLapSeconds + 600 && s < 2 * kLapSeconds + 720;
        v->isPause = paused;
        v->reason = paused ? "Pause" : "";
        v->bpm = 130 + s % 25;
        if (!paused) {
            v->watt = std::max(0, static_cast<int>(200 + noise(rng)));
            v->rpm = 85 + s % 10;
            v->balance = 48 + s % 5;
            v->distance = 8.0 + (s % 100) / 37.0;
            ride->watt += v->watt;
            ++ride->wattCount;
            lap->watt += v->watt;
            ++lap->wattCount;
            ride->distance += v->distance;
            lap->distance += v->distance;
        }
        ride->bpm += v->bpm;
        ++ride->bpmCount;
        lap->bpm += v->bpm;
        ++lap->bpmCount;
        lap->trainingValueList->add(v);
    }
    return ride;
}

std::string benchFolder() {
    const auto dir = std::filesystem::temp_directory_path() / "pedalzon-ridefile-bench";
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

void BM_RideFileWrite(benchmark::State& state) {
    auto ride = sixHourRide();
    const std::string file = benchFolder() + "six-hours.pdzt";
    const TFormatSettings fs = core::fileFormatSettings();
    for (auto _ : state) ride->save(file, fs, false, false, 1, 0, 0, "", "", "", "");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_RideFileWrite)->Unit(benchmark::kMillisecond);

void readRideFile(benchmark::State& state) {
    const std::string file = benchFolder() + "six-hours-read.pdzt";
    const TFormatSettings fs = core::fileFormatSettings();
    sixHourRide()->save(file, fs, false, false, 1, 0, 0, "", "", "", "");
    std::int64_t entries = 0;
    for (auto _ : state) {
        TTraining ride(file);
        const std::string error = ride.read(fs, false, "", "", "", "");
        if (!error.empty() || !ride.lapList) {
            state.SkipWithError(("ride file not read: " + error).c_str());
            break;
        }
        entries = 0;
        for (const TLap* lap : *ride.lapList) entries += lap->trainingValueList->count();
    }
    state.counters["entries"] = static_cast<double>(entries);
    std::filesystem::remove(file);
}
void BM_RideFileRead(benchmark::State& state) { readRideFile(state); }
BENCHMARK(BM_RideFileRead)->Unit(benchmark::kMillisecond);

// Runs last: the malloc settings stay for the rest of the program.
void BM_RideFileReadKeptHeap(benchmark::State& state) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    readRideFile(state);
}
BENCHMARK(BM_RideFileReadKeptHeap)->Unit(benchmark::kMillisecond);

}  // namespace
