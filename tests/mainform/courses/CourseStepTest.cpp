// The course step: current point and markers, slope values and their flat starts and steps,
// grid and label texts, time correction, zoom index, distance line and the auto-pause request.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <tuple>

#include "core/PerformanceInfo.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/courses/Courses.h"
#include "mainform/media/Media.h"
#include "model/UpdateLists.h"
#include "ride/RideTime.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Appended to a number in the expected grid cell and WattInfo header texts of the ratio cases; its
// bytes are compared as they stand.
const std::string kArabicPct = "\xd9\xaa";

// A smoothed point: metres, seconds, gradient.
struct Pt {
    double dist;
    double sec;
    // Defaults to flat, so points built without a gradient ask for 0.
    double gradient = 0;
};

// Each test builds a one-sequence course workout, publishes it to Courses and then drives
// setCurrentGPXStep directly on the test thread, reading the run state, labels and counters it
// leaves behind.
class CourseStepTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // The step counts into performanceInfo and queues label texts into updateLabelList;
        // without these the counted() and label() checks would have nothing to read.
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->updateLabelList = std::make_unique<TUpdateLabelList>();
    }
    // A course workout of these points; raw points one per second, eastwards, 10 m apart.
    void setCourse(const std::vector<Pt>& points, int mode, int rawCount = 0) {
        auto ex = workout({{{{600, 0}}}});
        // Kept so that tests can still reach the sequence's raw points after load() takes
        // ownership of the workout.
        seq = ex->sequenceList[0];
        seq->gpxList = std::make_unique<TGPXList>();
        for (const Pt& p : points) {
            auto* d = new TGPXData();
            d->dist = p.dist;
            d->sec = p.sec;
            d->gradient = p.gradient;
            seq->gpxList->add(d);
        }
        seq->gpxRawList = std::make_unique<TGPXRawList>();
        for (int i = 0; i < rawCount; ++i) {
            auto* r = new TGPXRawData();
            r->lat = 47.0;
            r->lon = 8.0 + i * 0.001;
            r->dist = i == 0 ? 0 : 10;
            // Raw times are kept in days, so i / 86400.0 adds i seconds to kStart.
            r->time = kStart + i / 86400.0;
            seq->gpxRawList->add(r);
        }
        load(std::move(ex));
        Courses::publishCourseSeq(*form, form->workoutLibrary.exercise, seq);
        // 0 rides the course by time and 1 by distance, matching how stepAt feeds the step.
        run().useOfGPXData = mode;
        run().curGpxData = 0;
        run().curGpxData2 = 0;
        run().curGpxDiff2 = 0;
        // The skip and no-course tests expect these starting values to come through a step
        // unchanged.
        run().curGpxGradient = -1000;
        run().curGPXZoomIndex = -1;
        ride = recordedRide(1, std::make_shared<RecordingTrainer>());
        // A ratio of 100 keeps the recorded gradients; the ratio cases show other values scaling
        // them.
        ride->gpxRatio = 100;
    }
    void withTrainer(bool wattMode, int current) {
        device = simRig().trainer(ble::sim::kTrainerId, TProvider::STANDARD);
        form->sensorIntake.trainer1BLEDevice.store(device);
        device->inWattMode = wattMode;
        // The step compares its goal with this value to decide between one write and a flat start.
        run().curResistance1 = current;
    }
    // One step at course time t (time mode) or ridden distance d (distance mode).
    void stepAt(double t, double d = 0) {
        // Both the course time and the ridden distance are set on every call, so each mode reads
        // its own input and ignores the other.
        run().exerciseDurationGoneReal = t;
        ride->distanceInSeq = d;
        courses().setCurrentGPXStep();
        // Lets the simulated trainer take the write before written() is read; this only happens
        // when rig is set.
        if (rig) simRig().settle();
    }
    // Resistance is in tenths of a percent: a 4.5 % gradient arrives as 45.
    int written() const { return device->currentResistance; }
    std::string label(const char* name) {
        for (const TUpdateLabel& e : form->updateLabelList->entries())
            if (e.controlElement && e.controlElement->name == name) return e.text;
        // Returned when no update entry names the control, so a missing label fails the comparison
        // instead of matching an empty text.
        return "<none>";
    }
    Courses& courses() { return *form->rideDisplay.courses; }
    std::int64_t counted(const char* entry) const { return form->performanceInfo->entry(entry).counter; }

    TSequence* seq = nullptr;
    std::shared_ptr<TTraining> ride;
    std::shared_ptr<TBluetoothLETrainer> device;
};

TEST_F(CourseStepTest, CurrentPointIsTheFirstWhoseEndLiesBeyondTheCourseTime) {
    // Each point lasts 60 s, so point 0 covers 0..60 s, point 1 60..120 s and point 2 120..180 s.
    setCourse({{100, 60, 1}, {100, 60, 2}, {100, 60, 3}}, 0);
    stepAt(59.9);
    EXPECT_EQ(run().curGPXZoomIndex, 0);
    // Equal to the end of point 0: the next point.
    stepAt(60);
    EXPECT_EQ(run().curGPXZoomIndex, 1);
    // In time mode this is the start of point 1 in seconds (60), not in metres.
    EXPECT_DOUBLE_EQ(run().curGpxZoomIndexDistance, 60);
    EXPECT_DOUBLE_EQ(run().curDistance, 150);
    EXPECT_TRUE(run().doRecreateGPXZoom);
    EXPECT_DOUBLE_EQ(run().curGpxGradient, 2);
    EXPECT_EQ(label("lWattLeg"), "\u0245 2%");
    // Beyond the end: every output stays.
    run().doRecreateGPXZoom = false;
    // 500 s is past the 180 s course, so no point's end lies beyond it and the step keeps what it
    // had.
    stepAt(500);
    EXPECT_EQ(run().curGPXZoomIndex, 1);
    EXPECT_DOUBLE_EQ(run().curGpxGradient, 2);
    EXPECT_FALSE(run().doRecreateGPXZoom);
}

TEST_F(CourseStepTest, DistanceModeFollowsTheRidersDistance) {
    // Point 1 spans 100..300 m, so 150 m selects it and its start distance of 100 m is recorded.
    setCourse({{100, 60, 1}, {200, 60, 2}, {100, 60, 3}}, 1);
    stepAt(0, 150);
    EXPECT_EQ(run().curGPXZoomIndex, 1);
    EXPECT_DOUBLE_EQ(run().curGpxZoomIndexDistance, 100);
    EXPECT_GT(run().compareNextGpxSpeed, 0);
}

TEST_F(CourseStepTest, SkipFlagChangesNothingNotEvenTheCounter) {
    setCourse({{100, 60, 1}, {100, 60, 2}}, 0, 5);
    // With the flag set the step returns before it even counts itself.
    run().skipSetCurrentGPXStep = true;
    stepAt(70);
    EXPECT_EQ(run().curGPXZoomIndex, -1);
    EXPECT_EQ(run().curGpxGradient, -1000);
    EXPECT_FALSE(courses().curGPXChanged);
    EXPECT_EQ(counted("setCurrentGPXStep"), 0);
    run().skipSetCurrentGPXStep = false;
    stepAt(70);
    EXPECT_EQ(run().curGPXZoomIndex, 1);
    // Once the flag is cleared, a single step counts once in total and once as a change.
    EXPECT_EQ(counted("setCurrentGPXStep"), 1);
    EXPECT_EQ(counted("setCurrentGPXStep(Change)"), 1);
}

TEST_F(CourseStepTest, NoCourseOrNoPublishedSequenceDoesNothing) {
    setCourse({{100, 60, 1}}, 0);
    // Publishing nulls leaves the step without a sequence, so it neither counts nor picks a point.
    Courses::publishCourseSeq(*form, nullptr, nullptr);
    stepAt(10);
    EXPECT_EQ(counted("setCurrentGPXStep"), 0);
    EXPECT_EQ(run().curGPXZoomIndex, -1);
}

// value is the expected resistance in tenths of a percent, cell the grid text and wattInfo the
// header, which stays empty at ratio 100.
struct RatioCase {
    const char* name;
    int ratio;
    double gradient;
    int value;
    std::string cell;
    std::string wattInfo;
};

class CourseRatioTest : public CourseStepTest, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(CourseRatioTest, SlopeValueAndGridTextFollowTheRatio) {
    const RatioCase& c = GetParam();
    setCourse({{100, 60, c.gradient}}, 0);
    ride->gpxRatio = c.ratio;
    // The current resistance already equals the goal, so the single write is the goal itself.
    withTrainer(false, c.value);
    stepAt(1);
    EXPECT_EQ(run().curResistance1, c.value);
    EXPECT_EQ(written(), c.value);
    EXPECT_EQ(run().riderGrid1.getCellText(0, 1), c.cell);
    EXPECT_EQ(run().riderGrid1.getCell(0, 1).value, 0);
    EXPECT_EQ(run().riderGrid1.header(TRiderGrid::Header::WattInfo), c.wattInfo);
    EXPECT_TRUE(run().riderGrid1.hasRow1Changes);
    EXPECT_TRUE(run().riderGrid1.hasHeaderChanges);
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, CourseRatioTest,
    ::testing::Values(RatioCase{"AsRecorded", 100, 4.5, 45, "4.5" + kArabicPct, ""},
                      RatioCase{"HalfClimbHalvesToEven", 50, 4.5, 22, "2.2%", "50" + kArabicPct},
                      RatioCase{"HalfDescentDoubles", 50, -4.5, -90, "-9%", "50" + kArabicPct},
                      RatioCase{"ZeroIsFlat", 0, 4.5, 0, "0%", "0" + kArabicPct}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CourseStepTest, GridGetsItsTextWithoutATrainerAndKeepsTheDistanceCell) {
    setCourse({{100, 60, 3}}, 0);
    ride->gpxRatio = 50;
    run().riderGrid1.setCellText(0, 1, "1.2 km");
    // With distanceDisplay on, the cell keeps the distance text, while the header still shows the
    // ratio.
    run().distanceDisplay = true;
    stepAt(1);
    EXPECT_EQ(run().riderGrid1.getCellText(0, 1), "1.2 km");
    EXPECT_EQ(run().riderGrid1.header(TRiderGrid::Header::WattInfo), "50" + kArabicPct);
    // Nothing was written because no trainer is set, so the resistance keeps its start value of 0.
    EXPECT_EQ(run().curResistance1, 0);
}

struct FlatCase {
    const char* name;
    bool wattMode;
    int current;
    double gradient;
    int first;        // first write
    int intervalMs;   // until the goal is written; 0: at once
};

class CourseFlatTest : public CourseStepTest, public ::testing::WithParamInterface<FlatCase> {};

TEST_P(CourseFlatTest, BigJumpsStartWithAFlatWrite) {
    const FlatCase& c = GetParam();
    setCourse({{100, 60, c.gradient}}, 0);
    withTrainer(c.wattMode, c.current);
    stepAt(1);
    // Tenths of a percent, rounded: 2.1 gives 21 and -4.1 gives -41.
    const int goal = static_cast<int>(std::lround(c.gradient * 10));
    EXPECT_EQ(written(), c.first);
    EXPECT_EQ(run().curResistance1, goal);
    // A flat start is expected only in the cases that give it an interval; otherwise the goal is
    // written at once.
    EXPECT_EQ(run().startWithResistance, c.intervalMs > 0);
    if (c.intervalMs == 0) return;
    // One millisecond before the interval ends the flat value must still hold; the last
    // millisecond then brings the goal.
    clock->advanceMs(c.intervalMs - 1);
    form->rideDisplay.stepStartRamp(core::Clock::now());
    simRig().settle();
    EXPECT_EQ(written(), c.first);
    clock->advanceMs(1);
    form->rideDisplay.stepStartRamp(core::Clock::now());
    simRig().settle();
    EXPECT_EQ(written(), goal);
    EXPECT_FALSE(run().startWithResistance);
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, CourseFlatTest,
    ::testing::Values(FlatCase{"WattModeTwoPercentAtOnce", true, 0, 2.0, 20, 0},
                      FlatCase{"WattModeClimbStartsFlat", true, 0, 2.1, 20, 3000},
                      FlatCase{"WattModeDescentStartsFlat", true, 0, -4.1, -40, 2000},
                      FlatCase{"SlopeModeClimbStep", false, 10, 3.1, 30, 1000},
                      FlatCase{"SlopeModeDescentStep", false, 0, -5.0, -40, 1000},
                      FlatCase{"SlopeModeTwoUpAtOnce", false, 0, 2.0, 20, 0},
                      FlatCase{"SlopeModeFourDownAtOnce", false, 0, -4.0, -40, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CourseStepTest, AChangeOfNinePointsOfAPerMilleWritesNothing) {
    setCourse({{100, 60, 2.09}, {100, 60, 2.1}}, 0);
    withTrainer(false, 20);
    // 2.09 is 0.09 from the current 2.0, less than a tenth, so the step writes nothing and counts
    // no change.
    run().curGpxGradient = 2.0;
    stepAt(1);
    EXPECT_EQ(run().curGpxGradient, 2.0);
    EXPECT_EQ(run().curResistance1, 20);
    EXPECT_EQ(counted("setCurrentGPXStep(Change)"), 0);
    stepAt(61);
    // 2.1 is a full tenth away: the gradient is taken and 21 is written.
    EXPECT_DOUBLE_EQ(run().curGpxGradient, 2.1);
    EXPECT_EQ(run().curResistance1, 21);
    EXPECT_EQ(written(), 21);
}

TEST_F(CourseStepTest, TimeDifferenceToTheRecordedRide) {
    std::vector<Pt> points(20, Pt{100, 60, 1});
    setCourse(points, 1);
    run().useOfGPXDataShowDiff = true;
    // With the sequence starting at 0, the step time of 600 s is compared with the 612 s recorded
    // at 1020 m, giving 12 s ahead, shown as -0:12.
    form->rideDisplay.seqDurationStart = 0;
    run().curGpxDiff = 0;
    // Point 10 spans 1000..1100 m and 600..660 s: 1020 m were recorded at 612 s.
    stepAt(600, 1020);
    EXPECT_EQ(label("lPlayerDur"), "-0:12s");
    form->media.displayVideo2 = true;
    courses().curVideoDiff = 5;
    stepAt(600, 1020);
    // With the second video shown, its difference comes first: +0:05 for 5 s.
    EXPECT_EQ(label("lPlayerDur"), "+0:05/-0:12s");
    courses().curVideoDiff = -65;
    stepAt(673, 1020);
    // 673 - 612 = 61 s behind gives +1:01, and a video difference of -65 s gives -1:05.
    EXPECT_EQ(label("lPlayerDur"), "-1:05/+1:01s");
    form->media.displayVideo2 = false;
}

TEST_F(CourseStepTest, TimeCorrectionNeverAtTheFirstFourAndLastThreePoints) {
    std::vector<Pt> points(12, Pt{100, 60, 1});
    setCourse(points, 1);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        run().nextTimeDiffSet = false;
        run().nextTimeDiff = 0;
        // The rider is far ahead of the planned clock.
        run().exerciseDurationGonePlanned = 0;
        // The distance i*100+50 m is the middle of point i.
        stepAt(0, i * 100 + 50);
        EXPECT_EQ(run().curGPXZoomIndex, i);
        // With 12 points, only points 4 to 8 are corrected.
        const bool inside = i > 3 && i < 9;
        EXPECT_EQ(run().nextTimeDiffSet, inside);
        if (inside) {
            // With the planned clock at 0, the correction is the start time of point i, i*60 s.
            EXPECT_DOUBLE_EQ(run().nextTimeDiff, i * 60.0);
        }
    }
}

TEST_F(CourseStepTest, TimeCorrectionBehindIsBoundByTheLegTime) {
    std::vector<Pt> points(12, Pt{100, 60, 1});
    setCourse(points, 1);
    run().exerciseDurationGonePlanned = 500;
    run().legDurationGone = 100;
    stepAt(0, 550);  // point 5 ends at 360 s: 140 s behind, bound to 100
    EXPECT_TRUE(run().nextTimeDiffSet);
    EXPECT_DOUBLE_EQ(run().nextTimeDiff, -100);
    // Point 5 spans 300..360 s, and 330 lies inside it.
    run().exerciseDurationGonePlanned = 330;  // inside point 5: no correction
    stepAt(0, 550);
    EXPECT_FALSE(run().nextTimeDiffSet);
    EXPECT_DOUBLE_EQ(run().nextTimeDiff, 0);
}

TEST_F(CourseStepTest, MarkersMoveWithTheirDirection) {
    setCourse({{100, 60, 1}}, 0, 5);
    // Raw points come one per second; 1.5 s places the marker on raw point 2, lon 8.002, and the
    // next point to the east gives direction R.
    stepAt(1.5);
    EXPECT_TRUE(courses().curGPXChanged);
    EXPECT_DOUBLE_EQ(courses().curGpxLon, 8.002);
    EXPECT_EQ(courses().gpxDir.load(), TGpxDir::R);
    EXPECT_STREQ(gpxDirSuffix(courses().gpxDir), "R.png");
    // The same point again: no change.
    courses().curGPXChanged = false;
    stepAt(1.7);
    EXPECT_FALSE(courses().curGPXChanged);
    // The last point has no next one.
    stepAt(3.5);
    EXPECT_TRUE(courses().curGPXChanged);
    EXPECT_EQ(courses().gpxDir.load(), TGpxDir::none);
    EXPECT_FALSE(courses().curGPX2Changed);
}

TEST_F(CourseStepTest, DistanceModeMovesTheRecordedRideMarkerToo) {
    setCourse({{100, 60, 1}}, 1, 5);
    // Westwards, so the suffix is "L.png".
    for (int i = 0; i < 5; ++i) (*seq->gpxRawList)[i]->lon = 8.0 - i * 0.001;
    // Raw distances add up to 0, 10, 20 m, so 15 m places the course marker on raw point 2
    // (7.998), while the recorded ride's marker follows 0.5 s to raw point 1 (7.999).
    stepAt(0.5, 15);
    EXPECT_TRUE(courses().curGPXChanged);
    EXPECT_DOUBLE_EQ(courses().curGpxLon, 7.998);
    EXPECT_EQ(courses().gpxDir.load(), TGpxDir::L);
    EXPECT_TRUE(courses().curGPX2Changed);
    EXPECT_DOUBLE_EQ(courses().curGpx2Lon, 7.999);
}

struct PauseCase {
    const char* name;
    std::vector<int> watts;
    // Only the Standing case, with ten power samples and three speed samples of -1, expects a
    // request.
    std::vector<double> speeds;
    bool request;
};

class CoursePauseTest : public CourseStepTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(CoursePauseTest, StandingRiderAsksForAPause) {
    const PauseCase& c = GetParam();
    Log log;
    setCourse({{100, 60, 1}}, 1, 5);
    for (int w : c.watts) run().wattRatioList.addValue(w);
    for (double s : c.speeds) run().speedRatioList.addValue(s);
    run().nextAutoPauseCheck = 0;
    stepAt(0, 15);
    EXPECT_EQ(run().autoPauseEnter, c.request);
    // A step that asks for a pause leaves the course marker where it was.
    EXPECT_EQ(courses().curGPXChanged.load(), !c.request);
    EXPECT_EQ(log.has("set AutoPauseEnter (2): 0.3 true"), c.request);
    // Whether or not a pause is asked for, the next check is set 4000 ms after the step.
    EXPECT_NEAR(run().nextAutoPauseCheck.load(), ride::plusMs(core::Clock::now(), 4000), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, CoursePauseTest,
    ::testing::Values(PauseCase{"Standing", {0, 1, 0, 0, 0, 0, 0, 0, 0, 2}, {-1, -1, -1}, true},
                      PauseCase{"TwoSpeedSamples", {0, 1, 0, 0, 0, 0, 0, 0, 0, 2}, {-1, -1}, false},
                      PauseCase{"NoPowerSamples", {}, {-1, -1, -1}, false},
                      PauseCase{"OneSpeedSampleMoving", {0}, {-1, 0.5, -1}, false},
                      PauseCase{"Pedalling", {40, 50}, {-1, -1, -1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CourseStepTest, DistanceLineFollowsTheCurrentPointAtMostOncePerSecond) {
    ui::Line line("distanceLineGPX");
    ui::Line* const kept = form->distanceLineGPX;
    // Uses a local line only when the form has none; the original pointer is restored at the end.
    if (!kept) form->distanceLineGPX = &line;
    setCourse({{100, 60, 1}, {200, 60, 2}}, 0);
    form->rideDisplay.courseMap->distancelineGPXWidth = 120;
    form->rideDisplay.courseMap->nextDistanceLineCheck = 0;
    run().exerciseDurationGonePlanned = 90;
    stepAt(90);
    EXPECT_FLOAT_EQ(run().newDistanceLineGPXPos, 60);
    run().exerciseDurationGonePlanned = 100;
    stepAt(100);
    // A step less than a second after the previous update leaves the line at 60; once 1001 ms have
    // passed, the next step moves it to 80.
    EXPECT_FLOAT_EQ(run().newDistanceLineGPXPos, 60);
    clock->advanceMs(1001);
    stepAt(100);
    EXPECT_FLOAT_EQ(run().newDistanceLineGPXPos, 80);
    form->distanceLineGPX = kept;
}

TEST_F(CourseStepTest, StepsWhileTheWorkoutIsReplacedUseTheirOwnCopy) {
    std::vector<Pt> points(50, Pt{100, 60, 1});
    // Gradients cycle through 0..6, which bounds the gradient checks below.
    for (int i = 0; i < 50; ++i) points[i].gradient = i % 7;
    setCourse(points, 0, 200);
    form->rideDisplay.isMapVisible = [] { return true; };
    int moved = 0;
    // Counts marker moves, which updateCourseMarkers makes only because the map reports itself
    // visible.
    courses().updateMapMarker = [&](bool, const std::string&, const std::string&, double, double) { ++moved; };
    courses().curGPXChanged = false;
    std::atomic<bool> done{false};
    std::thread service([&] {
        for (int k = 0; k < 400; ++k) courses().setCurrentGPXStep();
        done = true;
    });
    // The raw points cover the first 200 s only: the clock moves once the first step has placed
    // the marker, however late the thread starts.
    while (!courses().curGPXChanged && !done) std::this_thread::yield();
    // The UI thread moves the clock, takes the step's outputs as the tick does, and replaces
    // and frees the workout meanwhile.
    for (int k = 0; !done; ++k) {
        // The 50 points of 60 s make a 3000 s course, so the clock jumps by 7 s and wraps within
        // it, often past the 200 s that the raw points cover.
        run().exerciseDurationGoneReal = (k * 7) % 3000;
        // Exchange clears the flag as the tick does, so each later set by the service thread is
        // seen again.
        if (run().doRecreateGPXZoom.exchange(false, std::memory_order_acquire)) {
            EXPECT_GE(run().curGPXZoomIndex, 0);
        }
        run().nextTimeDiffSet.exchange(false, std::memory_order_acquire);
        courses().updateCourseMarkers();
        EXPECT_LE(run().curGpxGradient, 6);
        auto ex = workout({{{{600, 0}}}});
        TSequence* next = ex->sequenceList[0];
        next->gpxList = std::make_unique<TGPXList>();
        for (const Pt& p : points) {
            auto* d = new TGPXData();
            d->dist = p.dist;
            d->sec = p.sec;
            d->gradient = p.gradient;
            next->gpxList->add(d);
        }
        next->gpxRawList = std::make_unique<TGPXRawList>();
        for (int i = 0; i < 200; ++i) {
            auto* r = new TGPXRawData();
            r->lat = 47.0;
            r->lon = 8.0 + i * 0.001;
            r->dist = i == 0 ? 0 : 10;
            r->time = kStart + i / 86400.0;
            next->gpxRawList->add(r);
        }
        // Replacing the exercise frees the previous workout while the service thread may still be
        // stepping through it; the step must work on its own copy.
        form->workoutLibrary.exercise = std::shared_ptr<TExercise>(std::move(ex));
        Courses::publishCourseSeq(*form, form->workoutLibrary.exercise, next);
    }
    service.join();
    courses().updateCourseMarkers();
    // After the thread has ended, a final marker update must still find a chosen point and at
    // least one move.
    EXPECT_GE(run().curGPXZoomIndex, 0);
    EXPECT_GT(moved, 0);
}

}  // namespace
