// The full workout diagram of the riding screen for a workout with a 200 km course of
// about 10 000 points (20 m sections at 30 km/h) between a structured warm-up and
// cool-down, on a 1280-wide area: clearing and drawing, as every redisplay does.

#include <benchmark/benchmark.h>

#include <memory>

#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ui/App.h"

namespace {

// Builds three sequences in order: a warm-up of 600 s at 50 and 300 s at 65, the course as one leg
// at 55, and a cool-down of 600 s at 50.
std::unique_ptr<TExercise> courseWorkout() {
    auto ex = std::make_unique<TExercise>();
    ex->sportType = "Road";
    ex->ratioExercise = true;
    // Adds one sequence with one leg per (duration, ratio) pair and returns it, so the caller can
    // attach a course to it.
    const auto addLegs = [&ex](std::initializer_list<std::pair<int, int>> legs) {
        auto* seq = new TSequence();
        for (const auto& [duration, ratio] : legs) {
            auto* leg = new TLeg();
            leg->duration = duration;
            leg->levelRatio = ratio;
            seq->legList.add(leg);
        }
        ex->sequenceList.add(seq);
        return seq;
    };
    addLegs({{600, 50}, {300, 65}});
    constexpr int kPoints = 10000;
    constexpr double kSection = 20;                 // metres
    // 8.3333 m/s is 30 km/h, so one 20 m section takes about 2.4 s.
    constexpr double kSeconds = kSection / 8.3333;  // at 30 km/h
    // The leg lasts 10 000 × 2.4 ≈ 24 000 s, cut down to an int.
    TSequence* course = addLegs({{static_cast<int>(kPoints * kSeconds), 55}});
    course->gpxList = std::make_unique<TGPXList>();
    double height = 0;
    for (int k = 0; k < kPoints; ++k) {
        auto* p = new TGPXData();
        p->dist = kSection;
        p->sec = kSeconds;
        // The gradient changes every 50 points: block k/50 modulo 11, minus 3, gives whole
        // percentages from -3 to 7.
        p->gradient = ((k / 50) % 11) - 3;
        // Each section adds gradient × 20 / 100 m, for example 1.4 m at 7 %. The stored height
        // never drops below 0.
        height += p->gradient * kSection / 100;
        p->height = height < 0 ? 0 : height;
        course->gpxList->add(p);
    }
    // Total climb and length are set directly rather than summed from the points. The length is 10
    // 000 × 20 = 200 000 m.
    course->gpxList->diffHeight = 300;
    course->gpxList->dist = kPoints * kSection;
    addLegs({{600, 50}});
    return ex;
}

void BM_FullDiagramOfA200kmCourse(benchmark::State& state) {
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    TPedalzonF form;
    form.finishedFormActivated = true;
    form.setClientSize(1280, 800);
    ui::Control* area = form.findChild("rExercise");
    // The diagram area is fixed at 1280×160 before drawing, so every round draws into the same
    // size.
    area->setSize(1280, 160);
    auto ex = courseWorkout();
    for (auto _ : state) {
        // Clearing first stops each round's controls from piling onto the last round's.
        form.rideDisplay.clearExerciseDiagram();
        form.rideDisplay.drawExerciseDiagram(*ex, area, true);
        benchmark::DoNotOptimize(area->childCount());
    }
    // Child controls left in the area after the last draw.
    state.counters["controls"] = static_cast<double>(area->childCount());
}
BENCHMARK(BM_FullDiagramOfA200kmCourse)->Unit(benchmark::kMillisecond);

}  // namespace
