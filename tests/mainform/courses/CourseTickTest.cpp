// The tick's course work: map markers, the course video following the rider against a fake
// player, and the course end.

#include <gtest/gtest.h>

#include "mainform/courses/CourseTick.h"
#include "mainform/courses/CourseVideo.h"
#include "mainform/courses/Courses.h"
#include "ride/TrainingValues.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Stands in for the course video player: each setter call is only recorded (seeks, speed ratios,
// reset count) so a test can compare what the code asked for, and the getters return the fields
// below, with the position fixed at 0.5.
class FakeVideo : public ICourseVideo {
public:
    std::int64_t getImageCurrentTime() override { return time; }
    double getImageCurrentPos() override { return 0.5; }
    double getImageSpeed() override { return speed; }
    void setImageCurrentTime(std::int64_t t) override { seeks.push_back(t); }
    void changeSpeedForImage(double ratio) override { speeds.push_back(ratio); }
    void resetSpeedForImage() override { ++resets; }

    // No test here changes it, so the video's current second is zero and the planned difference
    // alone sets the seek targets expected further down.
    std::int64_t time = 0;
    double speed = 1;
    // Each setImageCurrentTime argument, each changeSpeedForImage ratio and each reset are kept in
    // call order, so an empty vector or a zero count means that call never happened.
    std::vector<std::int64_t> seeks;
    std::vector<double> speeds;
    int resets = 0;
};

class CourseTickTest : public RunFixture {
protected:
    // Dereferences the fixture form's courses pointer, so the RunFixture setup must have filled it
    // before any test calls this.
    Courses& courses() { return *form->rideDisplay.courses; }
};

// Marker updates wait until the map is visible: while it is hidden nothing is drawn and both
// change flags stay set, so the pending changes survive until a later update.
TEST_F(CourseTickTest, MarkersWaitForAVisibleMap) {
    bool shown = false;
    std::vector<std::string> calls;
    // The lambda reads shown by reference, so setting shown to true later is what makes the map
    // count as visible on the second update.
    form->rideDisplay.isMapVisible = [&] { return shown; };
    // Records each marker update as one string: "1 " for the course marker or "2 " for the
    // recorded ride, then the icon, the suffix and the latitude.
    courses().updateMapMarker = [&](bool recorded, const std::string& icon, const std::string& suffix, double lat,
                                    double lon) {
        calls.push_back(std::string(recorded ? "2 " : "1 ") + icon + " " + suffix + " " + std::to_string(lat));
    };
    auto ex = workout({{{{600, 0}}}});
    // The sport type decides the icon base, which is why the expected course icon starts with
    // "Run".
    ex->sportType = "Run";
    load(std::move(ex));
    // With useOfGPXData 0, only the course marker is drawn, at curGpxLat 47 with the L direction
    // chosen through gpxDir.
    run().useOfGPXData = 0;
    courses().curGpxLat = 47;
    courses().gpxDir = TGpxDir::L;
    courses().curGPXChanged = true;
    courses().curGPX2Changed = true;
    courses().updateCourseMarkers();
    // The map is still hidden: no call is made and neither flag is cleared.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(courses().curGPXChanged);
    EXPECT_TRUE(courses().curGPX2Changed);
    shown = true;
    courses().updateCourseMarkers();
    // Time mode: the recorded-ride change only clears its flag.
    EXPECT_EQ(calls, std::vector<std::string>{"1 RunL.png L.png 47.000000"});
    EXPECT_FALSE(courses().curGPXChanged);
    EXPECT_FALSE(courses().curGPX2Changed);
    // In mode 1 the recorded-ride marker is drawn: icon "Run2", an empty suffix (hence the double
    // space) and latitude 0, since no recorded position was set.
    run().useOfGPXData = 1;
    courses().curGPX2Changed = true;
    calls.clear();
    courses().updateCourseMarkers();
    EXPECT_EQ(calls, std::vector<std::string>{"2 Run2  0.000000"});
}

// Among the sports tried here, only "Rower" and "Kayak" keep their own name; the rest, including
// lower-case "run", fall back to "Bike". The flag adds "2" and the suffix is appended unchanged,
// even when it is empty.
TEST_F(CourseTickTest, IconNamesAndDirections) {
    using mainform::course::markerIconFile;
    using mainform::course::swapIconDirection;
    for (const char* sport : {"Road", "MTB", "Triathlon", "", "run"}) {
        SCOPED_TRACE(sport);
        EXPECT_EQ(markerIconFile(sport, false, "R.png"), "BikeR.png");
        EXPECT_EQ(markerIconFile(sport, true, "L.png"), "Bike2L.png");
    }
    EXPECT_EQ(markerIconFile("Rower", false, "R.png"), "RowerR.png");
    EXPECT_EQ(markerIconFile("Kayak", true, ""), "Kayak2");
    // The direction part at the end of the path is swapped for the given suffix, and the folder
    // part is kept. When the direction already matches, the path comes back unchanged.
    EXPECT_EQ(swapIconDirection("x/maps/BikeR.png", "L.png"), "x/maps/BikeL.png");
    EXPECT_EQ(swapIconDirection("x/maps/BikeL.png", "R.png"), "x/maps/BikeR.png");
    EXPECT_EQ(swapIconDirection("x/maps/BikeL.png", "L.png"), "x/maps/BikeL.png");
}

// The course ends once the last recorded part's distance reaches 1000 minus half a millimetre, and
// only while recording runs. 999.9996 counts as the end, 999.999 (1 mm short) does not, 1000 with
// running false does not, and 1200 past the end does.
TEST_F(CourseTickTest, CourseEndWithinHalfAMillimetre) {
    auto ride = recordedRide(1, std::make_shared<RecordingTrainer>());
    TGPXList list;
    list.dist = 1000;
    struct Case {
        double dist;
        bool running;
        bool end;
    };
    for (const Case& c : {Case{999.9996, true, true}, Case{999.999, true, false}, Case{1000, false, false},
                          Case{1200, true, true}}) {
        SCOPED_TRACE(c.dist);
        {
            auto guard = ride->lock();
            ride->gpxValueListList = std::make_unique<TTrainingGPXValueListList>("r", true);
            auto* part = new TTrainingGPXValueList();
            part->dist = c.dist;
            ride->gpxValueListList->add(part);
            ride->gpxValueListList->running = c.running;
        }
        EXPECT_EQ(mainform::course::courseEndReached(*ride, list), c.end);
    }
}

// Each call to step28AutoPause handles one pause case, and the distance-mode flags come first. The
// rider's mark and the run's resume are each left for a later tick.
TEST_F(CourseTickTest, AutoPauseCasesOnePerTickDistanceModeFirst) {
    Log log;
    std::vector<std::string> calls;
    run().btPlayClickInner = [&](ui::Control*) { calls.push_back("resume run"); };
    // Both distance flags and a rider's mark: the run pauses first and drops the resume.
    run().autoPauseEnter = true;
    run().autoPauseContinued = true;
    run().autoPauseEnter1 = true;
    form->rideDisplay.step28AutoPause();
    EXPECT_TRUE(run().autoPause);
    EXPECT_FALSE(run().autoPauseEnter);
    EXPECT_FALSE(run().autoPauseContinued);
    EXPECT_TRUE(run().autoPauseEnter1);
    EXPECT_TRUE(log.has("Pause training in dynamic duration mode"));
    EXPECT_TRUE(run().c.mNextInfo->visible);
    // The rider's mark waits for the next tick.
    form->rideDisplay.step28AutoPause();
    EXPECT_FALSE(run().autoPauseEnter1);
    EXPECT_TRUE(run().autoPause1);
    EXPECT_TRUE(calls.empty());
    // The resume of the run restarts the sample window at the tick time.
    form->rideDisplay.tickTime = core::Clock::now();
    run().autoPauseContinued = true;
    form->rideDisplay.step28AutoPause();
    EXPECT_EQ(calls, std::vector<std::string>{"resume run"});
    EXPECT_FALSE(run().autoPause);
    EXPECT_EQ(run().compareNextGpxSpeed, form->rideDisplay.tickTime);
    EXPECT_TRUE(log.has("Start training from AutoPause"));
}

class VideoSpeedTest : public CourseTickTest {
protected:
    // Installs the fake as the course video, turns on the second video display, selects GPX mode 1
    // from the first point and sets all three clocks to now before any check runs.
    void SetUp() override {
        CourseTickTest::SetUp();
        video = std::make_shared<FakeVideo>();
        courses().courseVideo = video;
        form->media.displayVideo2 = true;
        run().useOfGPXData = 1;
        run().curGpxData = 0;
        run().compareNextGpxSpeed = core::Clock::now();
        form->rideDisplay.c.btPlay->enabled = false;
        form->rideDisplay.tickTime = core::Clock::now();
        form->rideDisplay.nextVideoSpeedChange = core::Clock::now();
    }
    void TearDown() override {
        // displayVideo2 is reset before the base teardown, so the display setting does not carry
        // over.
        form->media.displayVideo2 = false;
        CourseTickTest::TearDown();
    }
    // Appends count pairs of samples, one to each list. The default of 150 W keeps the rider from
    // counting as standing.
    void samples(int count, double ratio, int watt = 150) {
        for (int i = 0; i < count; ++i) {
            run().speedRatioList.addValue(ratio);
            run().wattRatioList.addValue(watt);
        }
    }
    std::shared_ptr<FakeVideo> video;
};

// Five samples are left untouched, with no reset. The sixth triggers a check that empties both
// lists, and with ratio 1 the check ends in one speed reset.
TEST_F(VideoSpeedTest, SixSamplesAreNeeded) {
    samples(5, 1);
    courses().checkVideoSpeed();
    EXPECT_EQ(run().speedRatioList.count(), 5);
    EXPECT_EQ(video->resets, 0);
    samples(1, 1);
    courses().checkVideoSpeed();
    EXPECT_EQ(run().speedRatioList.count(), 0);
    EXPECT_EQ(run().wattRatioList.count(), 0);
    EXPECT_EQ(video->resets, 1);
}

// One parameter row: the inputs, then the speed ratios, reset count and seek targets the fake is
// expected to record.
struct SpeedCase {
    const char* name;
    double difference;  // planned seconds minus the video's second
    double ratio;       // every sample
    bool dynamic;
    std::vector<double> speeds;
    int resets;
    std::vector<std::int64_t> seeks;
};

class VideoDiffTest : public VideoSpeedTest, public ::testing::WithParamInterface<SpeedCase> {};

// Each case sets the option and the difference, adds exactly six samples so one check runs, and
// compares all three records. No case may request an auto pause.
TEST_P(VideoDiffTest, FactorAndSeekFollowTheDifference) {
    const SpeedCase& c = GetParam();
    courses().form.media.useDynamicVideoSpeed = c.dynamic;
    run().exerciseDurationGonePlanned = c.difference;
    samples(6, c.ratio);
    courses().checkVideoSpeed();
    EXPECT_EQ(video->speeds, c.speeds);
    EXPECT_EQ(video->resets, c.resets);
    EXPECT_EQ(video->seeks, c.seeks);
    EXPECT_FALSE(run().autoPauseEnter);
}

// The seek targets are the difference times 10,000,000 (20.01 gives 200100000, 25 gives
// 250000000), because the fake's time is 0. Differences of 10 and 20 both give the factor 0.75,
// and a ratio of 7 is held at 5. A difference over 100 or a ratio of 1.005 ends in a reset only.
// With the option off, the video only seeks and is never reset.
INSTANTIATE_TEST_SUITE_P(
    Differences, VideoDiffTest,
    ::testing::Values(SpeedCase{"ThreeSecondsLeaveTheFactor", 3, 1, true, {}, 1, {}},
                      SpeedCase{"TwentyAdjustsOnly", 20, 1, true, {0.75}, 0, {}},
                      SpeedCase{"AboveTwentySeeksWithoutAdjusting", 20.01, 1, true, {}, 1, {200100000}},
                      SpeedCase{"AboveHundredPlaysNormally", 150, 1.3, true, {}, 1, {}},
                      SpeedCase{"NearOneRemovesTheFilter", 0, 1.005, true, {}, 1, {}},
                      SpeedCase{"OptionOffSeeksOnly", 25, 1.3, false, {}, 0, {250000000}},
                      SpeedCase{"FasterRiderSpeedsUp", 10, 1, true, {0.75}, 0, {}},
                      SpeedCase{"ClampedAtFive", 0, 7, true, {5}, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// All six samples carry 0 W, and three speed ratios are -1. Instead of any speed change or reset,
// the check sets autoPauseEnter and logs it.
TEST_F(VideoSpeedTest, StandingRiderAsksForAPauseInsteadOfAdjusting) {
    Log log;
    run().exerciseDurationGonePlanned = 10;
    samples(3, 1, 0);
    samples(3, -1, 0);
    courses().checkVideoSpeed();
    EXPECT_TRUE(run().autoPauseEnter);
    EXPECT_TRUE(video->speeds.empty());
    EXPECT_EQ(video->resets, 0);
    EXPECT_TRUE(log.has("set AutoPauseEnter: 0 true"));
    // A pending pause stops further checks.
    samples(6, 1);
    courses().checkVideoSpeed();
    // The first check emptied the lists, since exactly the six new samples remain. While the pause
    // is pending, the check consumes nothing.
    EXPECT_EQ(run().speedRatioList.count(), 6);
}

// The watt list holds 1 and 0 next to six ratios of -1, and no pause is requested, so a watt list
// containing a nonzero value is not taken as standing here.
TEST_F(VideoSpeedTest, HalfAWattIsNotStanding) {
    run().wattRatioList.addValue(1);
    run().wattRatioList.addValue(0);
    for (int i = 0; i < 6; ++i) run().speedRatioList.addValue(-1);
    courses().checkVideoSpeed();
    EXPECT_FALSE(run().autoPauseEnter);
}

}  // namespace
