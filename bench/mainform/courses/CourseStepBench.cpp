// One course step on a 200 km course (10 000 raw and 10 000 smoothed points), the rider near
// the end, in time mode and in distance mode, without trainers (only the search and the
// outputs).

#include <benchmark/benchmark.h>

#include <memory>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"
#include "mainform/courses/Courses.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"
#include "ui/App.h"

namespace {

// Number of points in both the smoothed and the raw list. At 20 m and 4 s each, the course is 200
// 000 m and 40 000 s long.
constexpr int kPoints = 10000;
// Start time of the fake clock and of the raw track. Raw point i lies i * 4 s later, which the
// code turns into days by dividing by 86 400.
constexpr TDateTime kStart = 45000.5;

// Headless main window holding one exercise, whose single sequence carries the course, with rider
// 1's ride installed. The destructor takes the rider out before the window goes.
struct Course {
    core::FakeClock clock{kStart};
    std::unique_ptr<TPedalzonF> form;
    std::shared_ptr<TTraining> ride;

    // mode is stored in run.useOfGPXData, and both course cursors start at point 0.
    explicit Course(int mode) {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->updateLabelList = std::make_unique<TUpdateLabelList>();
        auto exercise = std::make_shared<TExercise>();
        auto* seq = new TSequence();
        seq->legList.add(new TLeg());
        seq->gpxList = std::make_unique<TGPXList>();
        seq->gpxRawList = std::make_unique<TGPXRawList>();
        for (int i = 0; i < kPoints; ++i) {
            auto* d = new TGPXData();
            d->dist = 20;
            d->sec = 4;
            // The gradient runs 0.0, 0.1, … 4.9 and repeats every 50 points, so neighbouring
            // points differ and each step sees a gradient change.
            d->gradient = (i % 50) / 10.0;
            seq->gpxList->add(d);
            auto* r = new TGPXRawData();
            r->lat = 47 + i * 1e-4;
            r->lon = 8 + i * 1e-4;
            r->dist = 20;
            r->time = kStart + i * 4 / 86400.0;
            seq->gpxRawList->add(r);
        }
        exercise->sequenceList.add(seq);
        // The course is published only after both lists are filled, so publishCourseSeq sees all
        // 10 000 points.
        Courses::publishCourseSeq(*form, exercise, seq);
        form->workoutLibrary.exercise = exercise;
        WorkoutRun& run = form->workoutRun;
        run.useOfGPXData = mode;
        run.curGpxData = 0;
        run.curGpxData2 = 0;
        ride = std::make_shared<TTraining>("r", "Rider", "", "", "", "", "", 190, 250, 750, 1800, nullptr, true,
                                           nullptr);
        ride->gpxRatio = 100;
        run.trainingRider1.store(ride);
        run.trainingRider1Set = true;
    }
    // Clears the set flag before the stored ride, then destroys the form before resetting the App,
    // the reverse of the set-up order.
    ~Course() {
        form->workoutRun.trainingRider1Set = false;
        form->workoutRun.trainingRider1.store(nullptr);
        form.reset();
        ui::App::instance().reset();
    }
};

void BM_CourseStep(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    Course course(mode);
    WorkoutRun& run = course.form->workoutRun;
    Courses& courses = *course.form->rideDisplay.courses;
    // t starts at (10000 - 10) * 4 = 39 960 s, ten points of 4 s before the end of the 40 000 s
    // course.
    double t = (kPoints - 10) * 4.0;
    for (auto _ : state) {
        // A new point each step, so the gradient change runs too.
        t += 4;
        // When t reaches 40 000 s it falls back to 39 960 s, so every step stays within the last
        // ten points and never runs past the course.
        if (t >= kPoints * 4.0) t = (kPoints - 10) * 4.0;
        run.exerciseDurationGoneReal = t;
        // Each point covers 20 m in 4 s, or 5 m/s, so distance follows time. For example, t = 39
        // 964 s gives 199 820 m, the same point in either mode.
        course.ride->distanceInSeq = t * 5;
        courses.setCurrentGPXStep();
        // Reading the zoom index and passing it to DoNotOptimize keeps the step's output alive, so
        // the search is not dropped as unused.
        std::int32_t zoom = run.curGPXZoomIndex;
        benchmark::DoNotOptimize(zoom);
    }
}
// The argument becomes run.useOfGPXData, so each of the two modes is measured separately.
BENCHMARK(BM_CourseStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
