// The workout library at 2,000 workouts: reading the folders and building the grid (aim: under
// 3 s), sorting the grid by a header click, and opening the info rows under a row (aim: under
// 50 ms).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/PerformanceInfo.h"
#include "mainform/library/Sort.h"
#include "mainform/shell/PedalzonF.h"
#include "online/GroupSessionInfo.h"
#include "ui/App.h"

namespace fs = std::filesystem;

namespace {

// Each workout is one ratio leg whose ratio cycles through 50 to 99 and whose duration cycles
// through 5 to 94 minutes. For example, i = 123 gives ratio 73 and 38:00.
std::string workoutText(int i) {
    const std::string n = std::to_string(i);
    return "<?xml version=\"1.0\" ?>\n<Pedalzon>\n  <PedalzonExercise>\n    <name>Workout " + n +
           "</name>\n    <code>bw" + n +
           "</code>\n    <version>6</version>\n    <sportType>Road</sportType>\n"
           "    <exerciseLevel>BEGINNER</exerciseLevel>\n    <exerciseType>ENDURANCE</exerciseType>\n"
           "    <ratioExercise>true</ratioExercise>\n    <sequence>\n      <name>Main</name>\n"
           "      <loops>1</loops>\n      <leg>\n        <level>M</level>\n        <levelRatio>" +
           std::to_string(50 + i % 50) + "</levelRatio>\n        <duration>" + std::to_string(5 + i % 90) +
           ":00</duration>\n      </leg>\n    </sequence>\n  </PedalzonExercise>\n</Pedalzon>\n";
}

struct Library {
    fs::path root;
    std::unique_ptr<TPedalzonF> form;

    Library() {
        // The process id keeps the temporary roots of runs on the same machine apart.
        root = fs::temp_directory_path() / ("pedalzon-bench-library-" + std::to_string(::getpid()));
        const fs::path folder = root / "app" / "exercises" / "noMedia" / "Generated";
        fs::create_directories(folder);
        fs::create_directories(root / "data");
        fs::create_directories(root / "my");
        // Writes files w0 to w1999.pdzx into the generated folder under the app path's exercises
        // directory.
        for (int i = 0; i < 2000; ++i)
            std::ofstream(folder / ("w" + std::to_string(i) + ".pdzx"), std::ios::binary) << workoutText(i);
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        // The grid style, meaning column widths over all rows, is refreshed as in the running
        // window.
        form->firstResizeDone = true;
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->gs = std::make_unique<TGroupSessionInfo>();
        // The app path and appPathRef end with a slash, but programDataDirectory does not.
        form->appPath = (root / "app").string() + "/";
        form->programDataDirectory = (root / "data").string();
        form->appPathRef = (root / "data").string() + "/";
        form->configList.storeStringValue("MyExerciseDirectory", (root / "my").string());
    }
    ~Library() {
        form.reset();
        ui::App::instance().reset();
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    ui::Grid& grid() { return *form->findChildAs<ui::Grid>("sgExercises"); }
};

void BM_ReadAndBuildGrid2000(benchmark::State& state) {
    Library lib;
    for (auto _ : state) {
        lib.form->workoutLibrary.readAllExercises(nullptr);
        benchmark::DoNotOptimize(lib.grid().rowCount());
    }
    // Row 0 is the header, so 2,000 workouts read give 2,001 grid rows and a count of 2,000.
    state.counters["rows"] = lib.grid().rowCount() - 1;
}
// Each iteration reads all 2,000 files, so three iterations suffice.
BENCHMARK(BM_ReadAndBuildGrid2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HeaderSort2000(benchmark::State& state) {
    Library lib;
    lib.form->workoutLibrary.readAllExercises(nullptr);
    int col = 0;
    for (auto _ : state) {
        // Name and duration in turn, so that every click really reorders.
        workoutlibrary::sgExercisesHeaderClick(lib.form->workoutLibrary, col);
        col = col == 0 ? 5 : 0;
        // Reads column 0 of row 1, the first data row after the sort.
        benchmark::DoNotOptimize(lib.grid().cellText(0, 1));
    }
}
BENCHMARK(BM_HeaderSort2000)->Unit(benchmark::kMillisecond);

void BM_OpenInfoRows(benchmark::State& state) {
    Library lib;
    lib.form->workoutLibrary.readAllExercises(nullptr);
    int row = 10;
    for (auto _ : state) {
        lib.form->workoutLibrary.sgExercisesCellClickInner(row);
        // Alternates between a row near the top and one deep in the grid, so each click opens info
        // rows under a different workout.
        row = row == 10 ? 1500 : 10;
        benchmark::DoNotOptimize(lib.grid().rowCount());
    }
}
BENCHMARK(BM_OpenInfoRows)->Unit(benchmark::kMillisecond);

}  // namespace
