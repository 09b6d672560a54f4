// The log mail's archive: 20 day logs of 1 MB each, zipped (deflate) the way the mail does.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "mainform/settings/SupportMail.h"

namespace {

// Log-like text: time-stamped lines with varying numbers, 1 MB per file.
std::string dayLog(unsigned seed) {
    // Each file has its own fixed seed, so the same text is produced on every run.
    std::mt19937 random(seed);
    std::string text;
    text.reserve(1 << 20);
    // Whole lines are appended until the text reaches 1,048,576 bytes. The resize then cuts off
    // the overshoot of the last line, so every file is exactly that size.
    while (text.size() < (1u << 20))
        text += "12:" + std::to_string(random() % 60) + ":" + std::to_string(random() % 60) +
                " INFO RideTick power=" + std::to_string(random() % 400) + " cadence=" + std::to_string(random() % 120) +
                " hr=" + std::to_string(random() % 190) + "\n";
    text.resize(1u << 20);
    return text;
}

// The 20 logs are written once before timing starts. Each iteration zips all of them into the same
// archive path.
void BM_ZipTwentyDayLogs(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pedalzon-zipbench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::filesystem::path dir = pattern;
    std::vector<std::string> files;
    for (unsigned i = 0; i < 20; ++i) {
        // The names run from 20261210_Pedalzon.log to 20261229_Pedalzon.log.
        const std::string name = (dir / ("202612" + std::to_string(10 + i) + "_Pedalzon.log")).string();
        std::ofstream(name, std::ios::binary) << dayLog(i);
        files.push_back(name);
    }
    const std::string archive = (dir / "LogFiles.zip").string();
    for (auto _ : state) mainform::support::zipFiles(archive, files);
    // The archive size reported is the one left by the last iteration.
    state.counters["archive_bytes"] = static_cast<double>(std::filesystem::file_size(archive));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ZipTwentyDayLogs)->Unit(benchmark::kMillisecond);

}  // namespace
