// FIT activity export of a 6-hour ride (one value entry every 3 s, six laps):
// the whole export into a file, and the records and summaries built in memory.
// A second ride follows a recorded course with one point a second.
//
// An export needs about a megabyte of records; where touching fresh memory is slow
// (page faults in a virtual machine) the figure swings with what malloc gave back
// between runs. For the export's own cost, run with malloc keeping its memory:
//   GLIBC_TUNABLES=glibc.malloc.trim_threshold=1000000000:glibc.malloc.mmap_threshold=100000000
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/FormatSettings.h"
#include "ride/FITWriter.h"
#include "ride/FitExport.h"
#include "ride/Training.h"

namespace {

constexpr int kHours = 6;
constexpr int kStepMs = 3000;
constexpr int kLaps = 6;

std::unique_ptr<TTraining> sixHourRide(bool withCourse) {
    auto ride = std::make_unique<TTraining>(std::string("bench.pdzt"));
    ride->sportType = "BIKE";
    ride->setIsBike();
    ride->ftp = 250;
    ride->lapList = std::make_unique<TLapList>();
    ride->started = core::encodeDateTime(2024, 3, 1, 8, 0, 0, 0);
    const int total = kHours * 3600 * 1000;
    const int perLap = total / kLaps;
    std::int32_t t = 0;
    for (int l = 0; l < kLaps; ++l) {
        auto* lap = new TLap(0, t);
        ride->lapList->add(lap);
        auto* target = new TTrainingValue();
        target->isTarget = true;
        target->milliseconds = target->millisecondsEnd = t;
        target->watt = 220;
        target->reason = "Target";
        lap->trainingValueList->add(target);
        for (int i = 0; i < perLap / kStepMs; ++i) {
            auto* v = new TTrainingValue();
            v->milliseconds = t;
            v->millisecondsEnd = t + kStepMs;
            v->watt = 180 + (i * 37) % 90;
            v->rpm = 85 + i % 10;
            v->bpm = 120 + (i / 20) % 40;
            v->balance = 94 + i % 12;
            v->distance = 24.0 + (i % 9);
            v->reason = "Time";
            lap->trainingValueList->add(v);
            for (auto* sum : {&lap->watt, &ride->watt}) *sum += v->watt;
            for (auto* sum : {&lap->rpm, &ride->rpm}) *sum += v->rpm;
            for (auto* sum : {&lap->bpm, &ride->bpm}) *sum += v->bpm;
            for (auto* sum : {&lap->balance, &ride->balance}) *sum += v->balance;
            for (auto* count : {&lap->wattCount, &ride->wattCount, &lap->rpmCount, &ride->rpmCount,
                                &lap->bpmCount, &ride->bpmCount, &lap->balanceCount, &ride->balanceCount})
                ++*count;
            lap->distance += v->distance;
            ride->distance += v->distance;
            t += kStepMs;
        }
        lap->durationBrutto = lap->durationNetto = perLap;
    }
    ride->durationBrutto = ride->durationNetto = t;
    ride->ended = ride->started + t / 86400000.0;
    if (withCourse) {
        ride->gpxValueListList = std::make_unique<TTrainingGPXValueListList>("course", true);
        auto* part = new TTrainingGPXValueList(true);
        for (int s = 0; s <= t / 1000; ++s) {
            auto* p = new TTrainingGPXValue();
            p->time = ride->started + s / 86400.0;
            p->lat = std::to_string(46.0 + s * 1e-5);
            p->lon = std::to_string(7.0 + s * 1e-5);
            p->ele = 500 + (s % 600) / 10.0;
            p->eleStr = std::to_string(500 + (s % 600) / 10);
            p->distance = s == 0 ? 0.0 : 9.0;
            p->power = 200;
            p->heartrate = 140;
            part->add(p);
        }
        ride->gpxValueListList->add(part);
    }
    return ride;
}

std::string benchFolder() {
    // Memory-backed when there is one, so that the figure is the export's, not the disk's.
    const std::filesystem::path shm("/dev/shm");
    const std::filesystem::path base =
        std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
    std::string pattern = (base / "fitbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return base.string();
    return pattern;
}

void BM_FitExportSixHours(benchmark::State& state) {
    const bool withCourse = state.range(0) != 0;
    auto ride = sixHourRide(withCourse);
    const std::string folder = benchFolder();
    const std::string source = folder + "/bench.pdzt";
    for (auto _ : state) benchmark::DoNotOptimize(ride->writeFitFile(source, false, false, 23, 48, 0, "500"));
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder + "/bench.fit"));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FitExportSixHours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Records, laps and session of the same ride, and the file's bytes, without the file.
void BM_FitBuildSixHoursInMemory(benchmark::State& state) {
    auto ride = sixHourRide(false);
    std::size_t records = 0;
    for (auto _ : state) {
        TFITFile file("unused.fit");
        file.fitFileIdMesg = std::make_unique<TFITFileIdMesg>(0, ride->started, "Pedalzon", 328, 0, 65535, 4);
        file.fitSportMesg = std::make_unique<TFITSportMesg>(2, 6);
        file.fitDeviceInfoMesg =
            std::make_unique<TFITDeviceInfoMesg>(ride->started, 328, 2348, 255, 27, 3, 0, 0);
        fitexport::TFitRecordStream stream(*ride, file, false, "500", 2, 6);
        stream.scanMuscleOxygen();
        std::int64_t lapStart = 0;
        for (int i = 0; i < ride->lapList->count(); ++i) {
            stream.addLapRecords(i);
            TLap& lap = *ride->lapList->items(i);
            file.fitMessages.add(
                fitexport::makeLapMesg(*ride, lap, i, i + 1 == ride->lapList->count(), lapStart, stream));
            lapStart += lap.durationBrutto;
        }
        file.fitMessages.add(fitexport::makeSessionMesg(*ride, stream));
        records = file.fitMessages.count();
        benchmark::DoNotOptimize(file.toBytes());
    }
    state.counters["messages"] = static_cast<double>(records);
}
BENCHMARK(BM_FitBuildSixHoursInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
