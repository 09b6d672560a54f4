// Reading a large download list: 2,000 entries with 30,000 file lines against 20,000 files on
// disk (goal: under 300 ms), and handing its offers to the library's display groups as the
// workout library does (goal: under 400 ms).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "core/MyLog.h"
#include "model/DisplayExercises.h"
#include "online/content/DownloadList.h"

namespace {

namespace fs = std::filesystem;

// Holds a download list of 2000 entries with 15 file lines each (30,000 in all), the files on disk
// for two of every three lines, and the recorded time of each file on disk, keyed by its stored
// name.
struct Fixture {
    std::string root;
    std::string listFile;
    std::map<std::string, std::string> times;

    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "pedalzon-dlst-bench-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, and the root is kept with a trailing slash so
        // paths are joined by plain concatenation.
        root = std::string(::mkdtemp(pattern.data())) + "/";
        fs::create_directories(root + "app");
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pedalzon>\n<PedalzonDownloadlist version=\"57\">\n";
        int existing = 0;
        for (int e = 0; e < 2000; ++e) {
            const std::string code = "w" + std::to_string(e);
            // Forty group folders, so each holds 50 workouts.
            const std::string folder = "Group" + std::to_string(e % 40);
            text += "<entry>\n<name>Workout " + code + "</name>\n<code>" + code + "</code>\n<sportType>All</sportType>\n"
                    "<filename>{programData}\\downloads\\exercises\\" + folder + "\\" + code + ".pdzx</filename>\n"
                    "<group>downloads\\exercises\\" + folder + "\\</group>\n<duration>3600</duration>\n<filelist>\n";
            for (int f = 0; f < 15; ++f) {
                // The first file of an entry is its workout file and the other 14 are media clips
                // in a folder named after the code.
                const std::string rel = f == 0 ? "downloads\\exercises\\" + folder + "\\" + code + ".pdzx"
                                               : "downloads\\media\\freeMedia\\" + code + "\\clip" + std::to_string(f) + ".mp3";
                const std::string stored = "{programData}\\" + rel;
                text += "<file name=\"" + stored + "\" size=\"1.000.000\" lastUpdate=\"2026-10-01 08:00\"/>\n";
                // Two of three files are on disk, recorded before or after their change.
                if ((e * 15 + f) % 3 != 2 && existing < 20000) {
                    std::string path = root + "data/" + rel;
                    // The stored names use backslashes and are turned into slashes for the real
                    // path on disk.
                    for (char& c : path)
                        if (c == '\\') c = '/';
                    fs::create_directories(fs::path(path).parent_path());
                    std::ofstream(path) << "x";
                    // Odd-numbered files are recorded before the list's lastUpdate and
                    // even-numbered ones after it, so both cases occur.
                    times[stored] = (f % 2) ? "2026-09-01 08:00" : "2026-11-01 08:00";
                    ++existing;
                }
            }
            text += "</filelist>\n</entry>\n";
        }
        text += "</PedalzonDownloadlist>\n</Pedalzon>\n";
        // The list file goes into data/downloads, a folder that already exists from the files
        // created above.
        listFile = root + "data/downloads/Pedalzon.dlst.xml";
        std::ofstream(listFile) << text;
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The read gets a pointer to the caller's copy of the times, so whatever it does to that map
    // leaves the fixture's own times untouched.
    TDownloadList::ReadArgs args(std::map<std::string, std::string>& copy) const {
        TDownloadList::ReadArgs a;
        a.filename = listFile;
        a.appPath = root + "app/";
        a.programData = root + "data/";
        a.httpSuffix = "https:";
        a.contentHost = "content.test";
        a.sportType = "Road";
        a.language = "EN";
        a.downloadedFiles = &copy;
        a.filterExisting = true;
        a.sort = true;
        return a;
    }
};

Fixture& fixture() {
    // One fixture for both benchmarks, built on first use, so the large tree is written once per
    // process.
    static Fixture f;
    return f;
}

void BM_ReadDownloadList(benchmark::State& state) {
    // A log level of 0 is set so that logging is not part of the timing.
    mlog::infoLevel = 0;
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        // The copy of the times and the empty list are made while the timer is paused.
        std::map<std::string, std::string> times = f.times;
        TDownloadList list;
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.read(f.args(times)));
        // The number of offers read is reported as a counter.
        state.counters["offers"] = static_cast<double>(list.downloadExerciseList.size());
    }
}
BENCHMARK(BM_ReadDownloadList)->Unit(benchmark::kMillisecond);

// The library's loading: read (not owning), groups, then every workout offer to the groups.
void BM_DownloadsToLibrary(benchmark::State& state) {
    mlog::infoLevel = 0;
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        std::map<std::string, std::string> times = f.times;
        TDownloadList list;
        state.ResumeTiming();
        TDownloadList::ReadArgs a = f.args(times);
        // This benchmark reads with exerciseMode set to 1.
        a.exerciseMode = 1;
        list.read(a);
        list.workGroup();
        TDisplayExerciseList groups(true);
        // Every workout offer is added to a new set of display groups before the list is cleared.
        for (const auto& offer : list.downloadExerciseList) groups.addEntry(offer);
        list.doClearList();
        benchmark::DoNotOptimize(groups.count());
    }
}
BENCHMARK(BM_DownloadsToLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
