// TCX export of a 6-hour ride at one value entry a second, written to a file,
// without and with a recorded course (one course point a second); and the
// gap filling of the written file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/FormatSettings.h"
#include "ride/Training.h"

namespace {

// Number of one-second values in the ride: 6 × 3600 = 21600.
constexpr int kSeconds = 6 * 3600;
// One millisecond as a fraction of a day, so adding n * kMs to a day-based time such as started
// moves it by n milliseconds.
constexpr double kMs = 1.0 / 86400000.0;

// Makes a fresh folder under the temp directory; mkdtemp rewrites the XXXXXX in pattern's own
// buffer in place, and if it fails the temp directory path itself is returned.
std::string benchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pedalzon-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::filesystem::temp_directory_path().string();
    return pattern;
}

// Builds one lap of 21600 one-second values and sums watt into the ride; with withCourse a single
// GPX part gets one point per value, copying that value's distance, power, cadence and heart rate.
std::unique_ptr<TTraining> sixHourRide(bool withCourse) {
    auto ride = std::make_unique<TTraining>("{rider}", "Eva", "", "", "", "", "Long ride", 185, 250, 700, 172,
                                            nullptr, true, nullptr);
    ride->started = core::encodeDateTime(2024, 3, 5, 8, 0, 0, 0);
    TLap* lap = ride->lapList->items(0);
    // 21600 * 1000LL = 21,600,000 ms, done in 64-bit arithmetic.
    lap->durationBrutto = kSeconds * 1000LL;
    TTrainingGPXValueList* part = nullptr;
    if (withCourse) {
        ride->gpxValueListList = std::make_unique<TTrainingGPXValueListList>("Course", true);
        part = new TTrainingGPXValueList(true);
        ride->gpxValueListList->add(part);
    }
    for (int s = 0; s < kSeconds; ++s) {
        auto* v = new TTrainingValue();
        v->milliseconds = s * 1000;
        v->millisecondsEnd = s * 1000 + 1000;
        // The values cycle with periods 60, 10, 30 and 7; at s = 61 they give watt 181, rpm 86,
        // bpm 121 and distance 8.5.
        v->watt = 180 + s % 60;
        v->rpm = 85 + s % 10;
        v->bpm = 120 + s % 30;
        v->distance = 8.0 + (s % 7) * 0.1;
        v->toDisplay = true;
        v->reason = "Time";
        lap->trainingValueList->add(v);
        ride->watt += v->watt;
        ++ride->wattCount;
        if (part) {
            auto* p = new TTrainingGPXValue();
            // Each point sits 500 ms into its second, between the value's start and end.
            p->time = ride->started + (s * 1000 + 500) * kMs;
            p->lat = std::to_string(47.0 + s * 1e-5);
            p->lon = std::to_string(8.0 + s * 1e-5);
            p->eleStr = std::to_string(400 + s % 100);
            p->ele = 400 + s % 100;
            p->distance = v->distance;
            p->power = v->watt;
            p->cadence = v->rpm;
            p->heartrate = v->bpm;
            part->add(p);
        }
    }
    // The one lap holds every value, so its totals equal the ride's.
    lap->watt = ride->watt;
    lap->wattCount = ride->wattCount;
    return ride;
}

void BM_TcxWriteSixHourRide(benchmark::State& state) {
    const bool withCourse = state.range(0) != 0;
    auto ride = sixHourRide(withCourse);
    const std::string folder = benchFolder();
    const std::string path = folder + "/ride.tcx";
    const TFormatSettings fs = core::fileFormatSettings();
    // Every iteration writes the same path again; the size of the last file written becomes the
    // bytes counter.
    for (auto _ : state) benchmark::DoNotOptimize(ride->writeTcxDocument(path, fs, 1, 0));
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TcxWriteSixHourRide)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TcxGapFillingSixHourRide(benchmark::State& state) {
    auto ride = sixHourRide(false);
    // Every tenth second missing: 2160 gaps to fill.
    TTrainingValueList& list = *ride->lapList->items(0)->trainingValueList;
    // Deleting from the back, at indices 21599, 21589, … 9, keeps the indices still to be deleted
    // from shifting.
    for (int i = list.count() - 1; i >= 0; i -= 10) list.deleteAt(i);
    const std::string folder = benchFolder();
    const std::string path = folder + "/ride.tcx";
    const TFormatSettings fs = core::fileFormatSettings();
    // The file is written once, so the loop times only the rework of that file.
    ride->writeTcxDocument(path, fs, 1, 0);
    for (auto _ : state) benchmark::DoNotOptimize(TTraining::reworkTcxFile(path, "", fs, 0));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TcxGapFillingSixHourRide)->Unit(benchmark::kMillisecond);

}  // namespace
