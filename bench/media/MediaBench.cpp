// The players on a 10-minute 1080p30 H.264 + AAC video (scripts/bench makes it and names it
// in PDZ_BENCH_MEDIA), in real time with the sound on SDL's silent driver:
//   first picture after open, decoding and scaling to 1280x720 on two cores (processor
//   seconds per second, late pictures a minute), seeks, speed changes of the course video,
//   and the distance between sound and picture over the whole video.
// PDZ_BENCH_SECONDS (60) sets how long the decoding run plays; PDZ_BENCH_DRIFT_SECONDS (600)
// how long the sound and picture run plays.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "media/AVPlayer.h"
#include "media/MediaCenter.h"
#include "media/MediaTime.h"
#include "ui/App.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string benchMedia() {
    const char* env = std::getenv("PDZ_BENCH_MEDIA");
    return env ? env : "";
}

int envSeconds(const char* name, int fallback) {
    const char* env = std::getenv(name);
    return env && std::atoi(env) > 0 ? std::atoi(env) : fallback;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process runs on two processors while it lives (threads made meanwhile inherit it).
class TwoCores {
public:
    TwoCores() {
        sched_getaffinity(0, sizeof old_, &old_);
        cpu_set_t two;
        CPU_ZERO(&two);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
            if (CPU_ISSET(cpu, &old_)) {
                CPU_SET(cpu, &two);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof two, &two);
    }
    ~TwoCores() { sched_setaffinity(0, sizeof old_, &old_); }

private:
    cpu_set_t old_;
};

bool prepare(benchmark::State& state) {
    if (benchMedia().empty()) {
        state.SkipWithError("PDZ_BENCH_MEDIA names no video (scripts/bench makes it)");
        return false;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ui::App::instance().attachUiThread();
    return true;
}

// Gives the iteration begun at start its time by hand and keeps the slowest in worst.
void timeIteration(benchmark::State& state, Clock::time_point start, double& worst) {
    const double ms = msSince(start);
    worst = std::max(worst, ms);
    state.SetIterationTime(ms / 1000);
}

// The centre's video player on the bench video at 1280x720, its first picture due, not playing.
media::AVPlayer& openVideo(media::TMyMediaCenter& center) {
    media::AVPlayer& player = center.videoPlayer();
    player.onPicture = [](const ui::BitmapPtr&, double) {};
    center.setVideoFileWithStart(benchMedia(), 0);
    player.setPictureTarget({1280, 720, false, false});
    player.waitForDueFrame(5000);
    return player;
}

void BM_FirstPicture(benchmark::State& state) {
    if (!prepare(state)) return;
    double worst = 0;
    for (auto _ : state) {
        media::AVPlayer player("Image", false, nullptr);
        player.setPictureTarget({1280, 720, false, false});
        std::atomic<bool> shown{false};
        player.onPicture = [&](const ui::BitmapPtr&, double) { shown = true; };
        const auto start = Clock::now();
        player.open(benchMedia());
        while (!shown) std::this_thread::sleep_for(std::chrono::microseconds(200));
        timeIteration(state, start, worst);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_FirstPicture)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_DecodeAndScaleOnTwoCores(benchmark::State& state) {
    if (!prepare(state)) return;
    const int seconds = envSeconds("PDZ_BENCH_SECONDS", 60);
    for (auto _ : state) {
        TwoCores cores;
        media::TMyMediaCenter center(false, true, "Standard+");
        media::AVPlayer& player = openVideo(center);
        const double cpu0 = cpuSeconds();
        const auto start = Clock::now();
        center.playVideo();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double wall = msSince(start) / 1000;
        const double cpu = cpuSeconds() - cpu0;
        const media::PlayerStats s = player.stats();
        state.counters["cpu_s_per_s"] = cpu / wall;
        state.counters["late_per_min"] = static_cast<double>(s.late) / (wall / 60);
        state.counters["presented"] = static_cast<double>(s.presented);
        center.clearVideoFile();
    }
}
BENCHMARK(BM_DecodeAndScaleOnTwoCores)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Seek(benchmark::State& state) {
    if (!prepare(state)) return;
    media::AVPlayer player("Image", false, nullptr);
    player.setPictureTarget({1280, 720, false, false});
    player.onPicture = [](const ui::BitmapPtr&, double) {};
    player.open(benchMedia());
    player.waitForDueFrame(5000);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> at(0, std::max(1.0, player.duration() - 1));
    double worst = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        player.seek(at(rng));
        player.waitForDueFrame(5000);
        timeIteration(state, start, worst);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_Seek)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_ChangeSpeedForImage(benchmark::State& state) {
    if (!prepare(state)) return;
    media::TMyMediaCenter center(false, true, "Standard+");
    center.setImageFile(benchMedia());
    center.playImage();
    double factor = 0.5;
    for (auto _ : state) {
        factor = factor > 1.5 ? 0.5 : factor + 0.05;
        center.changeSpeedForImage(factor);
    }
    center.clearImageFile();
}
BENCHMARK(BM_ChangeSpeedForImage)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_SoundAndPictureDistance(benchmark::State& state) {
    if (!prepare(state)) return;
    const int seconds = envSeconds("PDZ_BENCH_DRIFT_SECONDS", 600);
    for (auto _ : state) {
        media::TMyMediaCenter center(false, true, "Standard+");
        media::AVPlayer& player = openVideo(center);
        center.playVideo();
        double worst = 0;
        const auto start = Clock::now();
        // The picture shown is the one of the sound's time: the sound's position lies within
        // the shown picture's 1/30 s.
        while (msSince(start) < seconds * 1000.0 && player.state() == media::PlayerState::PLAY) {
            std::this_thread::sleep_for(std::chrono::milliseconds(97));
            const double sound = player.position();
            const double shown = player.stats().shownTime;
            if (shown < 0) continue;
            const double off = sound < shown ? shown - sound : std::max(0.0, sound - shown - 1.0 / 30);
            worst = std::max(worst, off * 1000);
        }
        state.counters["worst_distance_ms"] = worst;
        state.counters["late"] = static_cast<double>(player.stats().late);
        center.clearVideoFile();
    }
}
BENCHMARK(BM_SoundAndPictureDistance)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
