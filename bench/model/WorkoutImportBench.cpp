// Importing an ERG file of 400 data points (200 legs) from its lines, and the whole
// dispatch from the file on disk.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "model/Exercises.h"
#include "model/WorkoutImport.h"

namespace {

// Header lines, then two data points per leg (start and end minute), giving the 400 points and 200
// legs the import is checked against.
std::vector<std::string> ergLines() {
    std::vector<std::string> lines{"[COURSE HEADER]", "VERSION = 2",       "UNITS = ENGLISH",
                                   "DESCRIPTION = Long ride",             "FILE NAME = long.erg",
                                   "FTP = 250",       "MINUTES WATTS",     "[END COURSE HEADER]",
                                   "[COURSE DATA]"};
    double minutes = 0;
    for (int leg = 0; leg < 200; ++leg) {
        // (leg * 37) % 250 keeps the power between 100 and 349 W.
        const int watts = 100 + (leg * 37) % 250;
        lines.push_back(std::to_string(minutes) + "\t" + std::to_string(watts));
        // Leg lengths cycle through 0.5, 0.75, 1.0 and 1.25 minutes; every third leg ends 20 W
        // higher than it starts, e.g. leg 0 gives "0.000000\t100" then "0.500000\t120".
        minutes += 0.5 + (leg % 4) * 0.25;
        lines.push_back(std::to_string(minutes) + "\t" + std::to_string(watts + (leg % 3 == 0 ? 20 : 0)));
    }
    lines.push_back("[END COURSE DATA]");
    return lines;
}

void BM_ImportErg400Points(benchmark::State& state) {
    // The lines are built before the loop so only the import itself is timed.
    const std::vector<std::string> lines = ergLines();
    TWorkoutImportContext context;
    context.myExerciseDirectory = "/tmp/my";
    for (auto _ : state) {
        TExercise ex;
        const int result = importErgMrc(ex, "/in/long.erg", lines, false, context);
        benchmark::DoNotOptimize(result);
        if (result != 0 || ex.getLegCount() != 200) state.SkipWithError("import failed");
    }
}
BENCHMARK(BM_ImportErg400Points)->Unit(benchmark::kMicrosecond);

void BM_ImportErgFileThroughDispatch(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pedalzon-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer, which is why the pattern is a mutable string
    // passed by data().
    const std::string root = ::mkdtemp(pattern.data());
    const std::string file = root + "/long.erg";
    // The file is written once; each iteration reads and dispatches it from disk.
    TFileUtils::writeFile2(file, ergLines());
    TWorkoutImportContext context;
    context.myExerciseDirectory = root;
    std::unique_ptr<TExercise> ex;
    TWorkoutImportHost host;
    // Each import asks the host for a new exercise, and assigning the unique_ptr frees the one
    // made by the previous iteration.
    host.newExercise = [&ex]() -> TExercise& {
        ex = std::make_unique<TExercise>();
        return *ex;
    };
    for (auto _ : state) {
        const TWorkoutImportOutcome outcome = importWorkoutFileInto(file, host, context);
        benchmark::DoNotOptimize(outcome.result);
        if (outcome.result != 0) state.SkipWithError("import failed");
    }
    // The folder and the file in it are removed once all iterations are done.
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ImportErgFileThroughDispatch)->Unit(benchmark::kMicrosecond);

}  // namespace
