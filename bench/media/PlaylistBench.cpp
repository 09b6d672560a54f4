// Automatic music for a three-hour workout over 2,000 songs, and the probe of one mp3 file
// (length, title, beats) as the media list does it for a new file. The probe needs the test
// media (PDZ_MEDIA, made by tests/data/media/make_media.sh).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/MediaInfo.h"
#include "media/PlayList.h"
#include "model/Exercises.h"

namespace {

void BM_AutoFillThreeHours2000Songs(benchmark::State& state) {
    std::vector<TKnownMedia> songs;
    for (int i = 0; i < 2000; ++i)
        songs.push_back({"/music/song" + std::to_string(i) + ".mp3", 150 + (i * 37) % 200, 60 + (i * 7) % 130,
                         "Song " + std::to_string(i)});
    // 3 h of legs between 2 and 12 minutes at changing cadences, some without one.
    TLegList legs(true);
    int total = 0;
    for (int i = 0; total < 3 * 3600; ++i) {
        auto* leg = new TLeg();
        leg->duration = 120 + (i * 97) % 600;
        leg->rpm = i % 7 == 3 ? 0 : 70 + (i * 11) % 40;
        total += static_cast<int>(leg->duration);
        legs.add(leg);
    }
    for (auto _ : state) {
        TPlayList list;
        const bool ok = list.autoFillPlaylist(songs, legs, 0, false, "Bike", false, true);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("auto-fill failed");
    }
}
BENCHMARK(BM_AutoFillThreeHours2000Songs)->Unit(benchmark::kMillisecond);

void BM_ProbeMp3(benchmark::State& state) {
    const char* dir = std::getenv("PDZ_MEDIA");
    const std::string file = std::string(dir ? dir : "") + "/s85.mp3";
    if (!dir || !std::filesystem::exists(file)) {
        state.SkipWithError("PDZ_MEDIA names no folder with s85.mp3");
        return;
    }
    for (auto _ : state) {
        const media::MediaFacts facts = media::readMediaFacts(file);
        benchmark::DoNotOptimize(facts.seconds);
    }
    state.counters["probes/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProbeMp3)->Unit(benchmark::kMillisecond);

}  // namespace
