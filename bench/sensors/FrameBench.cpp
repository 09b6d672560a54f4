/*
 * Times building trainer frames: a grade frame for the TACX family with grade cycling from -100 to
 * 201, an ERG watt frame with watt stepping by 7 and always below 1000, and a grade frame taken
 * from virtualGearGrade with gear cycling from 1 to 21.
 */
#include <benchmark/benchmark.h>

#include "sensors/TrainerFrames.h"

namespace {

void BM_TacxGradeFrame(benchmark::State& state) {
    sensors::TrainerFrameSettings s;
    s.family = TProvider::TACX;
    int grade = -100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sensors::gradeFrame(s, grade));
        grade = grade > 200 ? -100 : grade + 1;
    }
}
BENCHMARK(BM_TacxGradeFrame);

void BM_StandardErgFrame(benchmark::State& state) {
    sensors::TrainerFrameSettings s;
    int watt = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sensors::wattFrame(s, watt, 0));
        watt = (watt + 7) % 1000;
    }
}
BENCHMARK(BM_StandardErgFrame);

void BM_VirtualGearGradeFrame(benchmark::State& state) {
    sensors::TrainerFrameSettings s;
    s.virtShift = true;
    const std::vector<std::int32_t> setting = {13, 5, 120};
    int gear = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sensors::gradeFrame(s, sensors::virtualGearGrade(setting, gear, 50)));
        gear = gear % 21 + 1;
    }
}
BENCHMARK(BM_VirtualGearGradeFrame);

}  // namespace
