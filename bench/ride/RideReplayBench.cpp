// Replaying a 6-hour ride of two riders (power, cadence and heart rate at 4 Hz
// each) through the ride script engine: sample intake, the periodic merge,
// pauses, laps and, in the second case, the crash journal once a minute.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ride/Training.h"
#include "tools/pdztool/RideScript.h"

namespace {

std::vector<std::string> sixHourTwoRiders() {
    // Each rider gets a profile, a starting target and a start at time 0; the second rider's lines
    // carry the "r2 " prefix.
    std::vector<std::string> lines{"rider ftp 250 weight 75 hrmax 190",
                                   "rider2 ftp 210 weight 62 hrmax 185",
                                   "0 target 200",
                                   "r2 0 target 170",
                                   "0 start",
                                   "r2 0 start"};
    const std::int64_t endMs = 6LL * 3600 * 1000;
    // Six sample lines per 250 ms tick (three per rider) over 86400 ticks, plus 100 lines of room
    // for laps, pauses and stops.
    lines.reserve(static_cast<std::size_t>(endMs / 250 * 6 + 100));
    // Starts at 250 because time 0 holds only the start lines; the tick of 250 ms gives 4 samples
    // a second.
    for (std::int64_t ms = 250; ms < endMs; ms += 250) {
        const std::string t = std::to_string(ms);
        // A lap for both riders every 30 minutes: 11 laps, from 30 min to 5 h 30 min, since the
        // loop ends before 6 h.
        if (ms % (30 * 60 * 1000) == 0) {
            lines.push_back(t + " lap");
            lines.push_back("r2 " + t + " lap");
        }
        // Only the first rider pauses, at 2 h and 4 h.
        if (ms % (2 * 3600 * 1000) == 0) lines.push_back(t + " pause");
        // Resume lines fall 60 s past each 2-hour mark counting time 0: at 1 min, 2 h 1 min and 4
        // h 1 min.
        if (ms % (2 * 3600 * 1000) == 60000) lines.push_back(t + " resume");
        // wave cycles 0 to 59 every 15 s, giving watt 180 to 239, rpm 85 to 94 and bpm 120 to 149.
        const auto wave = static_cast<int>(ms / 250 % 60);
        for (const char* rider : {"", "r2 "}) {
            lines.push_back(rider + t + " watt " + std::to_string(180 + wave));
            lines.push_back(rider + t + " rpm " + std::to_string(85 + wave % 10));
            lines.push_back(rider + t + " bpm " + std::to_string(120 + wave % 30));
        }
    }
    lines.push_back(std::to_string(endMs) + " stop");
    lines.push_back("r2 " + std::to_string(endMs) + " stop");
    return lines;
}

void BM_ReplaySixHoursTwoRiders(benchmark::State& state) {
    const std::vector<std::string> lines = sixHourTwoRiders();
    const bool journal = state.range(0) != 0;
    // The process id keeps runs in different processes from sharing a journal folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pdz-replay-bench-" + std::to_string(::getpid()));
    ridescript::Options options;
    // The journal folder is set only with argument 1, with a trailing slash on the path.
    if (journal) options.journalFolder = folder.string() + "/";
    std::size_t entries = 0;
    for (auto _ : state) {
        ridescript::Result result = ridescript::runRideScript(lines, options);
        // Counting entries and freeing the rides happen with the clock paused, so the timing
        // covers the script run alone.
        state.PauseTiming();
        entries = 0;
        for (const auto& ride : result.rides) {
            for (const TLap* lap : *ride->lapList)
                entries += static_cast<std::size_t>(lap->trainingValueList->count());
        }
        // Assigning an empty Result releases the previous rides inside the paused span, not at the
        // next timed run.
        result = ridescript::Result();
        state.ResumeTiming();
    }
    // Removes the journal folder once all iterations are done.
    std::filesystem::remove_all(folder);
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ReplaySixHoursTwoRiders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
