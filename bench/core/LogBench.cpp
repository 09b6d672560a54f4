// Cost of one log line written to the file (info level 1, no on-screen lists).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/FormatSettings.h"
#include "core/MyLog.h"

namespace {

class LogFile {
public:
    LogFile() {
        char tmpl[] = "/tmp/logbench-XXXXXX";
        if (::mkdtemp(tmpl) != nullptr) dir_ = tmpl;
        mlog::init(core::fileFormatSettings(), dir_ + "/20250312_1405_Pedalzon.log", "1010", false);
    }
    ~LogFile() {
        mlog::prepareFree();
        std::filesystem::remove_all(dir_);
    }

private:
    std::string dir_;
};

void BM_InfoLineToFile(benchmark::State& state) {
    LogFile file;
    const std::string text =
        "BLE notification FTMS indoor bike data: speed 32.4 km/h, cadence 92 rpm, power 245 W";
    for (auto _ : state) mlog::info(text);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InfoLineToFile);

void BM_InfoLineToFileFromThreads(benchmark::State& state) {
    // One file for all threads, closed at exit.
    static LogFile file;
    const std::string text = "thread line with a typical length of text for the connection traffic log";
    for (auto _ : state) mlog::info(text);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InfoLineToFileFromThreads)->Threads(4);

// A debug line while the debug level is 0: only the level test.
void BM_DebugLineSkipped(benchmark::State& state) {
    LogFile file;
    const std::string text = "not written";
    for (auto _ : state) mlog::debug(text);
}
BENCHMARK(BM_DebugLineSkipped);

}  // namespace
