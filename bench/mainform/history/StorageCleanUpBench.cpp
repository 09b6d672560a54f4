// The storage page's clean-up check over 50,000 files and a library of 2,000 workouts, each
// with a playlist of ten songs: every playlist read, every file looked up in the usage list.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "mainform/history/StoragePage.h"
#include "mainform/shell/PedalzonF.h"
#include "model/DisplayExercises.h"
#include "model/Exercises.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"

namespace {

// Number of library entries, each with one playlist and one workout file.
constexpr int kWorkouts = 2000;
// Number of song files shared by the playlists.
constexpr int kSongs = 5000;
// Total files on disk. Video files fill the gap left by the songs and workouts.
constexpr int kFiles = 50000;

// Creates the parent folders first, so any depth of path can be written.
void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

void BM_StorageCleanUpCheck(benchmark::State& state) {
    testsupport::TempDir root{"bench-storage"};
    const std::string ref = root.dir() + "data/";
    for (int i = 0; i < kSongs; ++i) write(ref + "downloads/media/s" + std::to_string(i) + ".mp3", "s");
    int files = kSongs;
    // Each workout adds two files, so after the loop files = 5 000 + 4 000 = 9 000.
    for (int w = 0; w < kWorkouts; ++w, files += 2) {
        std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pedalzon>\n<PlayList nr=\"1\">\n";
        for (int k = 0; k < 10; ++k)
            list += "<Entry file=\"{programData}\\downloads\\media\\s" + std::to_string((w * 10 + k) % kSongs) +
                    ".mp3\" duration=\"60\" startPos=\"0\" maxDuration=\"60\" bpm=\"0\"/>\n";
        list += "</PlayList>\n</Pedalzon>\n";
        write(ref + "downloads/exercises/w" + std::to_string(w) + ".pdzp", list);
        write(ref + "downloads/exercises/w" + std::to_string(w) + ".pdzx", "<Pedalzon/>");
    }
    // Writes 41 000 videos, a thousand per folder from d0 to d40, until the total reaches 50 000.
    for (int i = 0; files < kFiles; ++i, ++files)
        write(ref + "downloads/video/d" + std::to_string(i / 1000) + "/v" + std::to_string(i) + ".mp4", "v");

    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    {
        TPedalzonF form;
        form.appPath = root.dir() + "app/";
        form.appPathRef = ref;
        for (int w = 0; w < kWorkouts; ++w) {
            auto workout = std::make_shared<TExercise>();
            workout->code = "b" + std::to_string(w);
            workout->filename = ref + "downloads/exercises/w" + std::to_string(w) + ".pdzx";
            workout->playlist = ref + "downloads/exercises/w" + std::to_string(w) + ".pdzp";
            form.workoutLibrary.displayExerciseList.addEntry(workout);
        }
        StoragePage& page = *form.rideHistory.storagePage;
        // Opens the storage tab once. Each iteration then runs the clean-up check alone.
        page.tiStorageClick(nullptr);
        for (auto _ : state) {
            page.btStorageCleanUpClick(nullptr);
            benchmark::DoNotOptimize(form.findChild("sgStorageFiles"));
        }
    }
    ui::App::instance().reset();
}
// Fixed at three iterations.
BENCHMARK(BM_StorageCleanUpCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
