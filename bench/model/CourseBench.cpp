// Reading and smoothing a long course: 200 km in 20,000 points.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/SpeedCalculator.h"

namespace {

// Twenty thousand points 10 m apart make the 200 km course, and this count is also the least
// number of raw points a read must give for the run to count.
constexpr int kPoints = 20000;
constexpr double kMetresPerPoint = 10.0;  // 200 km in all

// The course file, removed when the process ends.
struct TempCourse {
    std::string path;
    // The error_code overload of remove keeps a failed removal from throwing while statics are
    // destroyed at process exit.
    ~TempCourse() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

// Writes the course once per process: a winding climb and descent, 3 s per point.
const std::string& courseFile() {
    // A function-local static built by an immediately called lambda, so the file is written on the
    // first call only, every later call returns the same path, and the destructor removes the file
    // at exit.
    static const TempCourse file{[] {
        // The process id in the name keeps benchmark processes running at the same time from
        // writing the same file.
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("pedalzon-bench-" + std::to_string(::getpid()) + ".gpx"))
                                     .string();
        std::ofstream out(path);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\">\n  "
               "<trk>\n"
               "    <trkseg>\n";
        char line[256];
        for (int i = 0; i < kPoints; ++i) {
            // Latitude grows 10 m per point, taken as 111,200 m per degree.
            const double lat = 47.0 + i * (kMetresPerPoint / 111200.0);
            // Longitude zigzags between 0 and 0.002 degrees over 500-point stretches, e.g. point
            // 250 and point 750 both sit 0.001 degrees east.
            const double lon = 11.0 + 0.002 * ((i / 500) % 2 == 0 ? (i % 500) : 500 - (i % 500)) / 500.0;
            // Elevation is a triangle wave between 600 and 1000 m with a 4000-point period, e.g.
            // points 1000 and 3000 both lie at 800 m.
            const double ele = 600 + 400 * ((i / 2000) % 2 == 0 ? (i % 2000) : 2000 - (i % 2000)) / 2000.0;
            // Three seconds per point, so the last point (i = 19999, s = 59997) is day 1 at
            // 16:39:57, and the day field never passes the first day.
            const int s = i * 3;
            std::snprintf(line, sizeof line,
                          "      <trkpt lat=\"%.7f\" lon=\"%.7f\">\n        <ele>%.1f</ele>\n"
                          "        <time>2023-06-%02dT%02d:%02d:%02dZ</time>\n      </trkpt>\n",
                          lat, lon, ele, 1 + s / 86400, (s / 3600) % 24, (s / 60) % 60, s % 60);
            out << line;
        }
        out << "    </trkseg>\n  </trk>\n</gpx>\n";
        return path;
    }()};
    return file.path;
}

std::unique_ptr<TSequence> sequence() {
    auto seq = std::make_unique<TSequence>();
    seq->legList.add(new TLeg());
    seq->gpxFilename = courseFile();
    return seq;
}

void BM_ReadAndSmooth200km(benchmark::State& state) {
    const bool osMap = state.range(0) != 0;
    TMySpeedCalculator calc;
    calc.setRider(750, 1800, true, false, false, 250);
    calc.setGradeHeight(0, 0);
    for (auto _ : state) {
        auto seq = sequence();
        const bool ok = seq->readGPX(0, 0, osMap, &calc, "Road", false, 0);
        benchmark::DoNotOptimize(ok);
        if (!ok || !seq->gpxList || seq->gpxRawList->count() < kPoints)
            state.SkipWithError("course not read");
    }
}
BENCHMARK(BM_ReadAndSmooth200km)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Smooth200km(benchmark::State& state) {
    auto seq = sequence();
    // The course is read once, without a speed calculator, so the loop times only the building of
    // the smoothed list from the raw points.
    seq->readGPX(0, 0, false, nullptr, "Road", false, 0);
    for (auto _ : state) {
        auto list = seq->gpxRawList->getGPXList(15, 0);
        benchmark::DoNotOptimize(list->dist);
    }
}
BENCHMARK(BM_Smooth200km)->Unit(benchmark::kMillisecond);

void BM_SpeedForPower(benchmark::State& state) {
    TMySpeedCalculator calc;
    calc.setRider(750, 1800, true, false, false, 250);
    double grade = -8;
    for (auto _ : state) {
        calc.setGradeHeight(grade, 500);
        benchmark::DoNotOptimize(calc.getSpeedForWattRPM(200, 90));
        // The grade sweeps from -8 up in steps of 0.1 and wraps back to -8 once it is above 8, so
        // each iteration asks for a different slope.
        grade = grade > 8 ? -8 : grade + 0.1;
    }
}
BENCHMARK(BM_SpeedForPower);

}  // namespace
