// The microphone pass-through from the recording device to the output, on SDL's disk
// drivers, which pace both devices in real time: the input holds 300 ms of silence, then a
// tone; the time from the tone's start at the input to its first samples after the mixer,
// plus one output buffer still to be played, is the delay a rider hears.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "media/AudioOut.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kSilenceSeconds = 0.3;
constexpr int kOutputBufferFrames = 1024;

std::string writeInput(const std::filesystem::path& folder) {
    std::string bytes;
    const int silence = static_cast<int>(media::AudioOut::kRate * kSilenceSeconds);
    const int total = silence + media::AudioOut::kRate * 2;
    for (int i = 0; i < total; ++i) {
        const auto v =
            i < silence ? std::int16_t{0}
                        : static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / double(media::AudioOut::kRate)));
        for (int ch = 0; ch < media::AudioOut::kChannels; ++ch) {
            bytes.push_back(static_cast<char>(v & 0xFF));
            bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
    }
    const std::string path = (folder / "in.raw").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void BM_MicrophoneInToOut(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("pdz-bench-micro-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILEIN", writeInput(folder).c_str(), 1);
    ::setenv("SDL_DISKAUDIOFILE", (folder / "out.raw").string().c_str(), 1);
    double worst = 0;
    for (auto _ : state) {
        media::AudioOut out;
        if (!out.open()) {
            state.SkipWithError("no output device");
            break;
        }
        std::atomic<std::int64_t> heardNs{0};
        out.setPostMixTap([&heardNs](const std::int16_t* samples, int frames) {
            if (heardNs.load() != 0) return;
            for (int i = 0; i < frames; ++i) {
                if (std::abs(samples[2 * i]) > 1000) {
                    // The buffer starts out now; the tone's frame follows i frames later.
                    const auto at = Clock::now() + std::chrono::microseconds(i * 1000000LL / media::AudioOut::kRate);
                    heardNs = at.time_since_epoch().count();
                    return;
                }
            }
        });
        const auto start = Clock::now();
        if (!out.startPassThrough()) {
            state.SkipWithError("no recording device");
            break;
        }
        const auto deadline = start + std::chrono::seconds(3);
        while (heardNs.load() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        out.stopPassThrough();
        out.setPostMixTap(nullptr);
        if (heardNs.load() == 0) {
            state.SkipWithError("the tone never reached the output");
            break;
        }
        const double toneAt = std::chrono::duration<double>(start.time_since_epoch()).count() + kSilenceSeconds;
        const double heard = static_cast<double>(heardNs.load()) * Clock::period::num / Clock::period::den;
        const double delay = heard - toneAt + double(kOutputBufferFrames) / media::AudioOut::kRate;
        worst = std::max(worst, delay);
        state.SetIterationTime(std::max(delay, 0.0));
        out.close();
    }
    state.counters["worst_ms"] = worst * 1000;
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_MicrophoneInToOut)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
