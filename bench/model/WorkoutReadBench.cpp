// Reading a workout library: 1000 workout files of typical size (three blocks,
// 24 legs, some translated texts), each read into one list.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtils.h"
#include "model/Exercises.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1000;

// Builds a temporary folder tree, saves kFiles workout files into it, and removes the whole tree
// when destroyed.
class Library {
public:
    Library() {
        std::string pattern = (fs::temp_directory_path() / "pedalzon-bench-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        dir_ = root_ + "/workouts/";
        fs::create_directories(dir_);
        // The program folders point into the temporary tree, the same app and data paths later
        // passed to saveAs and to the read.
        TFileUtils::setProgramFolders(root_ + "/app/", root_ + "/");
        // A fake clock held at one fixed value is in scope for the whole time the files are saved.
        core::FakeClock clock(45413.5);
        for (int i = 0; i < kFiles; ++i) {
            TExercise ex;
            ex.filename = dir_ + "Workout " + std::to_string(i) + ".pdzx";
            ex.name = "Intervals " + std::to_string(i);
            // The plain name is stored under an empty language code and a German text under "DE",
            // so each file carries a translated name.
            ex.nameTrans.setText(ex.name, "");
            ex.nameTrans.setText("Intervalle " + std::to_string(i), "DE");
            ex.comment = "Three blocks of steady work & short sprints";
            ex.description = "A longer description of what this workout trains and how to ride it.";
            ex.author = "Pedalzon";
            ex.code = "c" + std::to_string(i);
            ex.sportType = "Road";
            ex.ratioExercise = true;
            // Three blocks of eight legs make the 24 legs per workout, with the blocks looped 1, 2
            // and 3 times.
            for (int s = 0; s < 3; ++s) {
                auto* seq = new TSequence();
                ex.sequenceList.add(seq);
                seq->name = "Block " + std::to_string(s);
                seq->loops = 1 + s;
                for (int l = 0; l < 8; ++l) {
                    auto* leg = new TLeg();
                    seq->legList.add(leg);
                    // The level cycles through seven values, and only legs 0, 3 and 6 get an end
                    // ratio (60, 90, 120); the others get -1.
                    leg->legLevel = static_cast<TLegLevel>(l % 7);
                    leg->levelRatio = 50 + 10 * l;
                    leg->levelRatioEnd = l % 3 == 0 ? 60 + 10 * l : -1;
                    // Leg durations run from 30 s to 450 s in steps of 60.
                    leg->duration = 30 + 60 * l;
                    leg->rpm = 85 + l;
                    leg->bpmMin = 120;
                    leg->bpmMax = 140 + l;
                    leg->comment = "Hold it|steady";
                }
            }
            // saveAs writes the workout to the filename set above, which is then recorded for the
            // reads.
            ex.saveAs(root_ + "/app/", root_ + "/", "", "");
            files_.push_back(ex.filename);
        }
    }
    ~Library() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const std::vector<std::string>& files() const { return files_; }
    std::string appPath() const { return root_ + "/app/"; }
    std::string dataPath() const { return root_ + "/"; }

private:
    std::string root_;
    std::string dir_;
    std::vector<std::string> files_;
};

void BM_ReadWorkoutLibrary(benchmark::State& state) {
    // The library is static, so it is written on the first run only and its setup never counts in
    // the timing.
    static const Library library;
    const std::string appPath = library.appPath();
    const std::string dataPath = library.dataPath();
    for (auto _ : state) {
        // A new list each iteration, so every pass reads all files into an empty list.
        TExerciseList list(true);
        for (const std::string& file : library.files()) {
            list.read(file, "EN", appPath, dataPath, "", "", "Road");
        }
        // The list must end with one workout per file.
        if (list.count() != kFiles) state.SkipWithError("not every workout was read");
        benchmark::DoNotOptimize(list.count());
    }
    // Items per second are counted as workout files read.
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ReadWorkoutLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
