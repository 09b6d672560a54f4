/*
 * Tests the course pipeline. TSequence::readGPX reads a GPX file (plain, zipped or given as a
 * video description) into a raw point list. That list is smoothed into steps of a minimum duration
 * (TGPXList), optionally turned into map data (TGPXBounds), and trimmed to the sequence window by
 * cutToSequence. The in-memory helpers build raw lists from seconds, heights and horizontal
 * metres, so the smoothing, gradient and cutting rules can be traced with exact numbers. The file
 * tests read fixtures, or copies in temporary folders where the reader may rewrite or delete them.
 * LogCapture shows which correction branch ran, and FakeClock fixes the start time of courses
 * without times.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/RLV.h"
#include "model/SpeedCalculator.h"
#include "core/StringUtilsText.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr TDateTime kBase = 45078.25;  // 2023-06-01 06:00
constexpr double kMsPerDay = 86400000.0;

// Converts a day-fraction difference to whole milliseconds and rounds it, so TDateTime rounding
// noise cannot break exact comparisons: one second, 1/86400 of a day, gives 1000.
std::int64_t msBetween(TDateTime a, TDateTime b) { return std::llround((b - a) * kMsPerDay); }

// Keeps the information lines captured while it lives.
class LogCapture : public testsupport::LogCapture {
public:
    // A line counts when it contains text anywhere in it, so "start to recalc time" also matches
    // "start to recalc time 1".
    int countContaining(const std::string& text) {
        for (auto& l : lines()) lines_.push_back(l);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }

private:
    std::vector<std::string> lines_;
};

using testsupport::TempDir;

// Resolves a file under the gpx folder of the test data directory set at build time.
std::string fixture(const std::string& name) { return std::string(PEDALZON_TEST_DATA) + "/gpx/" + name; }

// A sequence bound to a course file, with one leg of `legDuration` seconds.
std::unique_ptr<TSequence> courseSequence(const std::string& file, std::int32_t legDuration = 0) {
    auto seq = std::make_unique<TSequence>();
    // The leg list owns this leg. Its duration is the sequence length that readGPX and readGPXData
    // use for filling and cutting.
    auto* leg = new TLeg();
    leg->duration = legDuration;
    seq->legList.add(leg);
    seq->gpxFilename = file;
    return seq;
}

// Returns a fresh speed model with fixed rider settings and a zero grade, so model-timed tests get
// repeatable times. Each test builds its own model, so one read cannot change another.
TMySpeedCalculator roadModel() {
    TMySpeedCalculator calc;
    calc.setRider(750, 1800, true, false, false, 250);
    calc.setGradeHeight(0, 0);
    return calc;
}

// Raw points from (seconds, height, horizontal metres from the previous point).
struct RawPoint {
    double t;
    double height;
    double horz;
};

// Builds a raw list in memory. The first point has no distances. Each later point stores the given
// horizontal metres and the slope length sqrt(horz² + dh²): 100 m across and 3 m up gives about
// 100.045 m. Latitudes step by 0.0001° so that every point has its own position.
TGPXRawList rawList(const std::vector<RawPoint>& points) {
    TGPXRawList raw;
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto* p = new TGPXRawData();
        // A negative t marks a point with no time (-1); otherwise the seconds become days added to
        // kBase.
        p->time = points[i].t < 0 ? -1 : kBase + points[i].t / 86400.0;
        p->height = points[i].height;
        p->lat = 50 + i * 0.0001;
        p->lon = 8;
        if (i > 0) {
            p->horzDist = points[i].horz;
            const double dh = points[i].height - points[i - 1].height;
            p->dist = std::sqrt(p->horzDist * p->horzDist + dh * dh);
        }
        raw.addPoint(p);
    }
    return raw;
}

// Makes count points step seconds apart at a constant height of 100, each horz metres after the
// one before. The course is flat, so slope length equals horizontal distance.
std::vector<RawPoint> evenPoints(int count, double step, double horz) {
    std::vector<RawPoint> points;
    for (int i = 0; i < count; ++i) points.push_back({i * step, 100, i == 0 ? 0 : horz});
    return points;
}

// Collects each step's duration, including the closing entry, which the tests expect to be 0.
std::vector<double> secs(const TGPXList& list) {
    std::vector<double> out;
    for (const TGPXData* d : list) out.push_back(d->sec);
    return out;
}

// ---- Smoothing -------------------------------------------------------------------------

struct GroupingCase {
    const char* name;
    int count;
    double step;
    int diff;
    std::vector<double> expectedSecs;
};

class GPXGrouping : public ::testing::TestWithParam<GroupingCase> {};

// getGPXList gathers raw segments into steps until each one lasts at least diff seconds. Duration
// is the sum of the steps, and distance keeps every raw metre: (count - 1) × 5.
TEST_P(GPXGrouping, SegmentDurations) {
    const GroupingCase& c = GetParam();
    TGPXRawList raw = rawList(evenPoints(c.count, c.step, 5));
    auto list = raw.getGPXList(c.diff, 0);
    EXPECT_EQ(secs(*list), c.expectedSecs);
    double total = 0;
    for (double s : c.expectedSecs) total += s;
    EXPECT_DOUBLE_EQ(list->duration, total);
    EXPECT_NEAR(list->dist, (c.count - 1) * 5.0, 1e-9);
}

// The last lambda turns each case's name into the parameter label that gtest shows.
INSTANTIATE_TEST_SUITE_P(Steps, GPXGrouping,
                         ::testing::Values(GroupingCase{"OneSecond", 61, 1, 15, {15, 15, 15, 15, 0}},
                                           GroupingCase{"TwoSeconds", 31, 2, 15, {16, 16, 16, 12, 0}},
                                           GroupingCase{"ThirtySeconds", 5, 30, 15, {30, 30, 30, 30, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Segments longer than the step keep their own distances. Gradient is rise over run in percent: 3
// / 100 × 100 = 3.
TEST(GPXSmoothing, LongSectionsKeepTheirOwnDistances) {
    TGPXRawList raw = rawList({{0, 100, 0}, {30, 103, 100}, {60, 103, 50}});
    auto list = raw.getGPXList(15, 0);
    ASSERT_EQ(list->count(), 3);
    EXPECT_DOUBLE_EQ(list->items(0)->horzDist, 100);
    EXPECT_DOUBLE_EQ(list->items(0)->vertDist, 3);
    EXPECT_DOUBLE_EQ(list->items(0)->gradient, 3.0);
    EXPECT_DOUBLE_EQ(list->items(1)->horzDist, 50);
    EXPECT_DOUBLE_EQ(list->items(1)->gradient, 0);
    // After smoothing, heights are relative to minHeight (100), so the second entry's 103 reads as
    // 3.
    EXPECT_DOUBLE_EQ(list->items(0)->height, 0);
    EXPECT_DOUBLE_EQ(list->items(1)->height, 3);
    EXPECT_DOUBLE_EQ(list->minHeight, 100);
}

TEST(GPXSmoothing, StopBecomesOneStep) {
    LogCapture log;
    // Moving 1 m in 40 s between t = 1 and t = 41 is treated as a pause. The first step is capped
    // at 15 s instead of 41, and exactly one pause line is logged.
    TGPXRawList raw = rawList({{0, 100, 0}, {1, 100, 2}, {41, 100, 1}, {42, 100, 2}});
    auto list = raw.getGPXList(15, 0);
    EXPECT_EQ(secs(*list), (std::vector<double>{15, 1, 0}));
    EXPECT_EQ(log.countContaining("Should be pause: "), 1);
}

struct ShortSegmentCase {
    double rise;
    double expectedGradient;
};

class GPXShortSegment : public ::testing::TestWithParam<ShortSegmentCase> {};

// The 20 m section takes 40 s, so it stays a step of its own. With a 1.6 m rise (8 %) it takes the
// 4 % of the step before it. With a 1.0 m rise it keeps its own 5 %.
TEST_P(GPXShortSegment, SlowShortSegmentFollowsItsPredecessor) {
    const ShortSegmentCase& c = GetParam();
    // 4 % over 100 m in 15 s, then 20 m in 40 s, then a final 0.8 m.
    TGPXRawList raw =
        rawList({{0, 100, 0}, {15, 104, 100}, {55, 104 + c.rise, 20}, {56, 104 + c.rise + 0.08, 0.8}});
    auto list = raw.getGPXList(15, 0);
    ASSERT_EQ(list->count(), 4);
    EXPECT_DOUBLE_EQ(list->items(0)->gradient, 4.0);
    EXPECT_DOUBLE_EQ(list->items(1)->sec, 40);
    EXPECT_DOUBLE_EQ(list->items(1)->gradient, c.expectedGradient);
    // The final segment of 0.8 m is flat by definition.
    EXPECT_DOUBLE_EQ(list->items(2)->horzDist, 0.8);
    EXPECT_DOUBLE_EQ(list->items(2)->gradient, 0);
}

INSTANTIATE_TEST_SUITE_P(Gradients, GPXShortSegment,
                         ::testing::Values(ShortSegmentCase{1.6, 4.0}, ShortSegmentCase{1.0, 5.0}));

// An inner section of 0.8 m with a 0.08 m rise keeps its own 10 %, unlike a final section of the
// same length.
TEST(GPXSmoothing, InnerShortSegmentKeepsItsGradient) {
    TGPXRawList raw = rawList({{0, 100, 0}, {30, 100.08, 0.8}, {60, 100.08, 100}});
    auto list = raw.getGPXList(15, 0);
    ASSERT_EQ(list->count(), 3);
    EXPECT_DOUBLE_EQ(list->items(0)->gradient, 10.0);
}

// 100 segments of 6 s make 600 s. The 10 s missing from 610 are spread one second each over steps
// 0, 10, 20 … 90.
TEST(GPXSmoothing, FillsTheSequenceDuration) {
    // 100 segments of 6 s plus the end point; 10 s are missing.
    TGPXRawList raw = rawList(evenPoints(101, 6, 5));
    auto list = raw.getGPXList(5, 610);
    ASSERT_EQ(list->count(), 101);
    for (int i = 0; i < 100; ++i) {
        const double expected = (i % 10 == 0) ? 7 : 6;
        EXPECT_DOUBLE_EQ(list->items(i)->sec, expected) << i;
    }
    EXPECT_DOUBLE_EQ(list->last()->sec, 0);
    EXPECT_DOUBLE_EQ(list->duration, 610);
}

// Without times the list has a single empty entry, and its duration is the requested sequence
// length, whether that is 0 or 300.
TEST(GPXSmoothing, PointsWithoutTimeGiveOneEmptyEntry) {
    for (int sequenceDur : {0, 300}) {
        TGPXRawList raw = rawList({{-1, 100, 0}, {-1, 101, 10}, {-1, 102, 10}});
        auto list = raw.getGPXList(15, sequenceDur);
        ASSERT_EQ(list->count(), 1);
        EXPECT_DOUBLE_EQ(list->items(0)->sec, 0);
        EXPECT_DOUBLE_EQ(list->items(0)->dist, 0);
        EXPECT_DOUBLE_EQ(list->duration, sequenceDur);
    }
}

// An empty raw list yields an empty list and a duration of 0, even though 600 s were requested.
TEST(GPXSmoothing, EmptyRawListGivesEmptyList) {
    TGPXRawList raw;
    auto list = raw.getGPXList(15, 600);
    EXPECT_TRUE(list->empty());
    EXPECT_DOUBLE_EQ(list->duration, 0);
}

// Pace is distance over seconds: 90 / 30 = 3 and 300 / 30 = 10. With minPace expected to be 0,
// diffPace equals the largest pace.
TEST(GPXSmoothing, PacesAreDistancePerSecond) {
    TGPXRawList raw = rawList({{0, 100, 0}, {30, 100, 90}, {60, 100, 300}});
    auto list = raw.getGPXList(15, 0);
    EXPECT_DOUBLE_EQ(list->items(0)->pace, 3);
    EXPECT_DOUBLE_EQ(list->items(1)->pace, 10);
    EXPECT_DOUBLE_EQ(list->minPace, 0);
    EXPECT_DOUBLE_EQ(list->diffPace, 10);
}

// ---- Derived values ----------------------------------------------------------------------

TGPXList heightList(const std::vector<double>& heights) {
    // Every entry gets 10 s, 50 m and a pace of 5. Heights stay absolute until a recalculation
    // makes them relative.
    TGPXList list;
    for (double h : heights) {
        auto* d = new TGPXData();
        d->height = h;
        d->sec = 10;
        d->dist = 50;
        d->pace = 5;
        list.add(d);
    }
    return list;
}

// For heights 100, 104, 101, 105, 100, recalcAscDesc counts both 4 m climbs (8) and the 5 m drop,
// but leaves out the 3 m drop, so descent is 5. recalcProperties counts every change, so descent
// becomes 3 + 5 = 8.
TEST(GPXValues, AscentAndDescentThresholds) {
    TGPXList list = heightList({100, 104, 101, 105, 100});
    list.recalcAscDesc();
    EXPECT_DOUBLE_EQ(list.hmAsc, 8);
    EXPECT_DOUBLE_EQ(list.hmDesc, 5);
    EXPECT_DOUBLE_EQ(list.minHeight, 100);
    EXPECT_DOUBLE_EQ(list.diffHeight, 5);
    EXPECT_DOUBLE_EQ(list.items(3)->height, 5);
    list.recalcProperties(0);
    EXPECT_DOUBLE_EQ(list.hmAsc, 8);
    EXPECT_DOUBLE_EQ(list.hmDesc, 8);
    EXPECT_DOUBLE_EQ(list.minHeight, 100);
    EXPECT_DOUBLE_EQ(list.items(3)->height, 5);
    // Every entry counts, the last one included: 5 × 10 s = 50 and 5 × 50 m = 250.
    EXPECT_DOUBLE_EQ(list.duration, 50);
    EXPECT_DOUBLE_EQ(list.dist, 250);
}

TEST(GPXValues, RecalcPropertiesCountsFromStart) {
    TGPXList list = heightList({90, 104, 101, 105, 100});
    // Min and max heights span the whole list (90 to 105, a difference of 15). Duration, distance,
    // ascent and descent count from index 2 only: three entries give 30 s and 150 m, with a 4 m
    // climb and a 5 m drop.
    list.recalcProperties(2);
    EXPECT_DOUBLE_EQ(list.minHeight, 90);
    EXPECT_DOUBLE_EQ(list.diffHeight, 15);
    EXPECT_DOUBLE_EQ(list.duration, 30);
    EXPECT_DOUBLE_EQ(list.dist, 150);
    EXPECT_DOUBLE_EQ(list.hmAsc, 4);
    EXPECT_DOUBLE_EQ(list.hmDesc, 5);
}

TEST(GPXValues, EmptyListGivesZeros) {
    TGPXList list;
    // minHeight starts nonzero, to show that an empty list resets it as well.
    list.minHeight = 50;
    list.recalcProperties(0);
    list.recalcAscDesc();
    for (double v :
         {list.minHeight, list.diffHeight, list.dist, list.hmAsc, list.hmDesc, list.duration, list.diffPace})
        EXPECT_EQ(v, 0);
}

TEST(GPXValues, SpeedOfASegment) {
    TGPXData d;
    d.dist = 100;
    d.sec = 12;
    // km/h is metres per second × 3.6: 100 / 12 × 3.6 = 30. Zero seconds gives 0 instead of a
    // division.
    EXPECT_DOUBLE_EQ(d.calcKmH(), 30);
    d.sec = 0;
    EXPECT_DOUBLE_EQ(d.calcKmH(), 0);
}

// ---- Cutting to the sequence ------------------------------------------------------------------

struct CutCase {
    const char* name;
    int offset;
    int duration;
    int expectedCount;
    double expectedFirstHeight;  // absolute
    double expectedLastSec;
    double expectedDuration;
};

class GPXCut : public ::testing::TestWithParam<CutCase> {};

// The course is 31 entries of 30 s each with heights 100 to 130, 900 s in total. Per the cases: an
// offset drops whole entries (60 s drops two). A length keeps entries and stretches or shortens
// the last one (610 leaves 40 s in the last). An offset at the end leaves only the end point. An
// offset past the end keeps the whole course.
TEST_P(GPXCut, Cuts) {
    const CutCase& c = GetParam();
    // 30 segments of 30 s (heights 100, 101, ...) and the end point.
    std::vector<double> heights;
    for (int i = 0; i <= 30; ++i) heights.push_back(100 + i);
    TGPXList list = heightList(heights);
    for (TGPXData* d : list) d->sec = 30;
    list.last()->sec = 0;
    list.recalcProperties(0);
    TGPXReader::cutToSequence(list, c.offset, c.duration);
    ASSERT_EQ(list.count(), c.expectedCount);
    // After cutting, heights are relative again, so adding minHeight gives back the absolute
    // height of the first kept entry.
    EXPECT_DOUBLE_EQ(list.first()->height + list.minHeight, c.expectedFirstHeight);
    EXPECT_DOUBLE_EQ(list.last()->sec, c.expectedLastSec);
    EXPECT_DOUBLE_EQ(list.duration, c.expectedDuration);
    // diffHeight must stay finite and non-negative, even when only one entry remains.
    EXPECT_TRUE(std::isfinite(list.diffHeight));
    EXPECT_GE(list.diffHeight, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GPXCut,
                         ::testing::Values(CutCase{"Offset60", 60, 0, 29, 102, 0, 840},
                                           CutCase{"Exact600", 0, 600, 20, 100, 30, 600},
                                           CutCase{"Longer610", 0, 610, 20, 100, 40, 610},
                                           CutCase{"Shorter", 0, 10, 1, 100, 10, 10},
                                           CutCase{"OffsetAtEnd", 900, 0, 1, 130, 0, 0},
                                           CutCase{"OffsetPastEnd", 5000, 0, 31, 100, 0, 900},
                                           CutCase{"OffsetAndLength", 60, 90, 3, 102, 30, 90}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Reading files -----------------------------------------------------------------------------

TEST(GPXRead, MissingFileIsFalse) {
    // A missing file makes readGPX return false and leaves the raw list unset.
    auto seq = courseSequence(fixture("nope.gpx"));
    EXPECT_FALSE(seq->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    EXPECT_EQ(seq->gpxRawList, nullptr);
}

TEST(GPXRead, RecordedCourse) {
    auto seq = courseSequence(fixture("timed.gpx"));
    // With the third argument false, no map data is built, so gpxBounds stays null below; the map
    // tests pass true.
    ASSERT_TRUE(seq->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    ASSERT_NE(seq->gpxRawList, nullptr);
    const TGPXRawList& raw = *seq->gpxRawList;
    ASSERT_EQ(raw.count(), 12);
    // latStr and lonStr keep the coordinate text exactly as the file writes it, "8.0" included.
    EXPECT_EQ(raw[1]->latStr, "50.000072");
    EXPECT_EQ(raw[0]->lonStr, "8.0");
    EXPECT_EQ(raw.name, "timed");
    EXPECT_DOUBLE_EQ(raw.minHeight, 100);
    EXPECT_NEAR(raw.maxHeight, 102.2, 1e-9);
    // 12 points one second apart give 11000 ms and a smoothed duration of 11 s.
    EXPECT_EQ(msBetween(raw[0]->time, raw[11]->time), 11000);
    EXPECT_NEAR(raw[1]->horzDist, 8.0, 0.1);
    EXPECT_DOUBLE_EQ(raw[0]->dist, 0);
    ASSERT_NE(seq->gpxList, nullptr);
    EXPECT_DOUBLE_EQ(seq->gpxList->duration, 11);
    EXPECT_NEAR(seq->minLat, 50.0, 1e-12);
    EXPECT_NEAR(seq->maxLat, 50.000792, 1e-12);
    EXPECT_EQ(seq->gpxBounds, nullptr);
}

TEST(GPXRead, OneLineFileIsReindentedAndReadsTheSame) {
    TempDir dir("pedalzon-course");
    // The file is copied into a temporary folder because the reader rewrites a one-line file in
    // place.
    const std::string file = dir.copy(fixture("one_line.gpx"));
    auto oneLine = courseSequence(file);
    ASSERT_TRUE(oneLine->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    // The rewritten file now has more than 40 lines.
    EXPECT_GT(TFileUtils::readFileUTF8(file).size(), 40u);
    auto indented = courseSequence(fixture("timed.gpx"));
    ASSERT_TRUE(indented->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    ASSERT_EQ(oneLine->gpxRawList->count(), indented->gpxRawList->count());
    for (int i = 0; i < indented->gpxRawList->count(); ++i) {
        EXPECT_EQ((*oneLine->gpxRawList)[i]->latStr, (*indented->gpxRawList)[i]->latStr);
        EXPECT_DOUBLE_EQ((*oneLine->gpxRawList)[i]->time, (*indented->gpxRawList)[i]->time);
        EXPECT_DOUBLE_EQ((*oneLine->gpxRawList)[i]->height, (*indented->gpxRawList)[i]->height);
    }
    // Read again: the file now has its elements on lines of their own.
    auto again = courseSequence(file);
    ASSERT_TRUE(again->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    EXPECT_EQ(again->gpxRawList->count(), indented->gpxRawList->count());
}

TEST(GPXRead, NoTimesWithSpeedModel) {
    // The fixed clock supplies the start time of a course whose points carry no times.
    core::FakeClock clock(45100.5);
    LogCapture log;
    TMySpeedCalculator calc = roadModel();
    auto seq = courseSequence(fixture("no_times.gpx"));
    ASSERT_TRUE(seq->readGPX(0, 0, false, &calc, "Bike", false, 0));
    const TGPXRawList& raw = *seq->gpxRawList;
    ASSERT_EQ(raw.count(), 4);
    EXPECT_DOUBLE_EQ(raw[0]->time, 45100.5);
    // Second point: 0.5 m up over about 15 m is above 2 %, ridden at the climbing power.
    TMySpeedCalculator check = roadModel();
    // Rebuilds the gradient the way the expected value needs it, in percent with one decimal:
    // nearbyint(ratio × 1000) / 10, so 0.5 / 15 gives 3.3.
    const double grade = std::nearbyint(0.5 / raw[1]->horzDist * 1000) / 10;
    check.setGradeHeight(grade, 100.5);
    const double speed = check.getSpeedForWattRPM(check.defaultWattAscent, 70);
    // Expected gap = slope length / (km/h ÷ 3.6) in m/s, converted to milliseconds.
    EXPECT_EQ(msBetween(raw[0]->time, raw[1]->time), std::llround(raw[1]->dist / (speed / 3.6) * 1000));
    for (int i = 1; i < raw.count(); ++i) EXPECT_GT(raw[i]->time, raw[i - 1]->time);
    // The exact line and the prefix each match once, so the recalculation ran once and logged no
    // other "start to recalc time" line.
    EXPECT_EQ(log.countContaining("start to recalc time 1"), 1);
    EXPECT_EQ(log.countContaining("start to recalc time"), 1);
}

TEST(GPXRead, NoTimesWithoutSpeedModel) {
    auto seq = courseSequence(fixture("no_times.gpx"), 300);
    // Without a model, the times stay -1 and the course becomes one entry lasting the leg's 300 s.
    ASSERT_TRUE(seq->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    for (const TGPXRawData* p : *seq->gpxRawList) EXPECT_DOUBLE_EQ(p->time, -1);
    ASSERT_EQ(seq->gpxList->count(), 1);
    EXPECT_DOUBLE_EQ(seq->gpxList->duration, 300);
}

TEST(GPXRead, FiveMinuteStopBecomesOneSecond) {
    LogCapture log;
    auto seq = courseSequence(fixture("stop_5min.gpx"));
    ASSERT_TRUE(seq->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    const TGPXRawList& raw = *seq->gpxRawList;
    ASSERT_EQ(raw.count(), 10);
    // The five-minute gap between points 5 and 6 shrinks to one second, so ten points span 9 s.
    EXPECT_EQ(msBetween(raw[5]->time, raw[6]->time), 1000);
    EXPECT_EQ(msBetween(raw[0]->time, raw[9]->time), 9000);
    EXPECT_EQ(log.countContaining("Reduce because of pause "), 1);
    EXPECT_DOUBLE_EQ(seq->gpxList->duration, 9);
}

struct SpeedCheckCase {
    const char* file;
    bool recalculated;
};

class GPXSpeedCheck : public ::testing::TestWithParam<SpeedCheckCase> {};

// A 60 km/h course has its times replaced by the model's, and that is logged once. A 30 km/h
// course keeps its own one-second times.
TEST_P(GPXSpeedCheck, UnrealisticSpeedGetsModelTimes) {
    LogCapture log;
    TMySpeedCalculator calc = roadModel();
    auto seq = courseSequence(fixture(GetParam().file));
    ASSERT_TRUE(seq->readGPX(0, 0, false, &calc, "Bike", false, 0));
    const TGPXRawList& raw = *seq->gpxRawList;
    ASSERT_EQ(raw.count(), 10);
    // keptOwn holds only if both the first gap (1 s) and the whole span (9 s) are unchanged.
    const bool keptOwn =
        msBetween(raw[0]->time, raw[1]->time) == 1000 && msBetween(raw[0]->time, raw[9]->time) == 9000;
    EXPECT_EQ(!keptOwn, GetParam().recalculated);
    EXPECT_EQ(log.countContaining("Recalc because of unrealistic speed: "), GetParam().recalculated ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, GPXSpeedCheck,
                         ::testing::Values(SpeedCheckCase{"fast_60kmh.gpx", true},
                                           SpeedCheckCase{"slow_30kmh.gpx", false}));

TEST(GPXRead, LongSectionsAreSplit) {
    auto seq = courseSequence(fixture("short_sections.gpx"));
    ASSERT_TRUE(seq->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    const TGPXRawList& raw = *seq->gpxRawList;
    // 49.5 m in three parts, 25.5 m in two, 23.5 m whole.
    ASSERT_EQ(raw.count(), 7);
    const std::vector<double> expected{0, 16.5, 16.5, 16.5, 12.75, 12.75, 23.5};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(raw[i]->dist, expected[i], 0.1) << i;
    EXPECT_EQ(msBetween(raw[0]->time, raw[1]->time), 3333);
    EXPECT_EQ(msBetween(raw[0]->time, raw[3]->time), 10000);
    EXPECT_NEAR(raw[1]->horzDist, 16.5, 0.1);
    // Inserted points get their own texts, so they can be written out like the original ones.
    EXPECT_EQ(raw[1]->heightStr, "100");
    EXPECT_FALSE(raw[1]->latStr.empty());
    // The first of three parts lies one third of the way along, so its latitude is (2 × start +
    // end) / 3.
    EXPECT_NEAR(raw[1]->lat, (raw[0]->lat * 2 + raw[3]->lat) / 3, 1e-12);
}

// Courses fuzzing found, each read in reasonable time and memory to a course
// whose texts can be shown.
TEST(GPXRead, FoundInputs) {
    struct Case {
        const char* file;
        // Each case carries its own check, run after the common read checks.
        void (*check)(const TSequence& seq);
    };
    const Case cases[] = {
        // A point at 0°/0° (a receiver without a fix) between points in Europe:
        // each jump of about 5600 km is split into 1000 pieces, not into 20 m pieces.
        {"glitch_jump.gpx",
         [](const TSequence& seq) {
             const TGPXRawList& raw = *seq.gpxRawList;
             EXPECT_EQ(raw.count(), 2 + 2 * 1000);
             for (int i = 1; i < raw.count(); ++i) EXPECT_LT(raw[i]->dist, 5700) << i;
             EXPECT_NEAR(seq.gpxList->dist, 11.2e6, 0.1e6);
         }},
        // A time a thousand years back makes a course of many years.
        {"back_in_time.gpx", [](const TSequence& seq) { EXPECT_FALSE(seq.gpxRawList->empty()); }},
        // Heights beyond the 64-bit range of whole metres.
        {"far_above.gpx",
         [](const TSequence& seq) {
             EXPECT_EQ(seq.gpxRawList->count(), 4);
             // rfind(text, 0) == 0 checks that the first info line starts with this text.
             EXPECT_EQ(seq.gpxList->info(core::fileFormatSettings())[0].rfind("Starts on 1.07777777777778E22m", 0),
                       0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir("pedalzon-course");
        TMySpeedCalculator model = roadModel();
        auto seq = courseSequence(dir.copy(fixture(c.file)));
        // These reads build map data and use a model, so every stage sees the input.
        ASSERT_TRUE(seq->readGPX(0, 0, true, &model, "Road", false, 0));
        ASSERT_NE(seq->gpxRawList, nullptr);
        ASSERT_NE(seq->gpxList, nullptr);
        c.check(*seq);
        // info gives two lines, and the German text is not empty, which shows the values can be
        // formatted.
        EXPECT_EQ(seq->gpxList->info(core::fileFormatSettings()).size(), 2u);
        EXPECT_FALSE(seq->gpxList->infoStr(core::fileFormatSettings(), "DE").empty());
    }
}

TEST(GPXRead, DroppedPoints) {
    auto seq = courseSequence(fixture("dropped.gpx"));
    ASSERT_TRUE(seq->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    const TGPXRawList& raw = *seq->gpxRawList;
    // Same place, same time and a later point that pulls its predecessor back are dropped.
    ASSERT_EQ(raw.count(), 3);
    // The surviving points keep their own latitude texts, and their times stay 2 s and 4 s after
    // the start.
    EXPECT_EQ(raw[1]->latStr, "50.0001");
    EXPECT_EQ(raw[2]->latStr, "50.0003");
    EXPECT_EQ(msBetween(raw[0]->time, raw[1]->time), 2000);
    EXPECT_EQ(msBetween(raw[0]->time, raw[2]->time), 4000);
}

// ---- Courses from files written elsewhere ------------------------------------------------------

// Great-circle length of the file's own points (track points, else route
// points), read with a general XML parser: what the course must come to.
struct FilePoints {
    int count = 0;
    double haversine = 0;
};

// Walks the whole tree with an explicit stack. Children are pushed last to first, so they are
// popped in document order. Prefixes such as "gpx:" are stripped from names. A point counts only
// when it has both lat and lon.
FilePoints filePoints(const std::string& file) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str())) << file;
    // Index 0 collects track points and index 1 collects route points.
    std::vector<std::pair<double, double>> points[2];  // track, route
    std::vector<pugi::xml_node> stack{doc.document_element()};
    while (!stack.empty()) {
        pugi::xml_node node = stack.back();
        stack.pop_back();
        for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling())
            if (c.type() == pugi::node_element) stack.push_back(c);
        std::string name = node.name();
        if (const auto colon = name.find(':'); colon != std::string::npos) name = name.substr(colon + 1);
        if ((name == "trkpt" || name == "rtept") && node.attribute("lat") && node.attribute("lon"))
            points[name == "trkpt" ? 0 : 1].emplace_back(node.attribute("lat").as_double(),
                                                         node.attribute("lon").as_double());
    }
    // Route points are used only when the file has no track points at all.
    const auto& used = points[0].empty() ? points[1] : points[0];
    FilePoints out;
    out.count = static_cast<int>(used.size());
    constexpr double kRad = M_PI / 180;
    for (std::size_t i = 1; i < used.size(); ++i) {
        const double dLat = (used[i].first - used[i - 1].first) * kRad;
        const double dLon = (used[i].second - used[i - 1].second) * kRad;
        const double a = std::pow(std::sin(dLat / 2), 2) + std::cos(used[i - 1].first * kRad) *
                                                               std::cos(used[i].first * kRad) *
                                                               std::pow(std::sin(dLon / 2), 2);
        // The haversine distance uses a mean earth radius of 6371000 m.
        out.haversine += 2 * 6371000 * std::asin(std::sqrt(a));
    }
    return out;
}

struct FileCourseCase {
    const char* file;  // below tests/data/gpx
    int points;        // the file's track (else route) points
};

// Lets gtest print a case by its file name instead of by its bytes.
void PrintTo(const FileCourseCase& c, std::ostream* os) { *os << c.file; }

class GPXFileCourse : public ::testing::TestWithParam<FileCourseCase> {};

TEST_P(GPXFileCourse, LengthFollowsThePoints) {
    const FileCourseCase& c = GetParam();
    TempDir dir("pedalzon-course");
    const std::string file = dir.copy(fixture(c.file));
    // Parsing with pugixml on its own makes the expected count independent of the reader under
    // test.
    const FilePoints expected = filePoints(file);
    ASSERT_EQ(expected.count, c.points);

    TMySpeedCalculator calc = roadModel();
    auto seq = courseSequence(file);
    ASSERT_TRUE(seq->readGPX(0, 0, true, &calc, "Road", false, 0));
    ASSERT_NE(seq->gpxRawList, nullptr);
    const TGPXRawList& raw = *seq->gpxRawList;
    if (c.points == 0) {
        // Waypoints or metadata alone make no course.
        EXPECT_EQ(raw.count(), 0);
        EXPECT_EQ(seq->gpxList, nullptr);
        return;
    }
    ASSERT_NE(seq->gpxList, nullptr);
    double horizontal = 0;
    double slope = 0;
    double climbing = 0;
    for (int i = 1; i < raw.count(); ++i) {
        horizontal += raw[i]->horzDist;
        slope += raw[i]->dist;
        climbing += std::fabs(raw[i]->height - raw[i - 1]->height);
    }
    // The smoothed course keeps the whole length of its points.
    EXPECT_NEAR(seq->gpxList->dist, slope, 1e-6 * slope + 1e-6);
    // One-point courses and courses under 500 m skip this closeness check; only the upper bounds
    // below apply to them.
    if (c.points >= 2 && expected.haversine >= 500) {
        EXPECT_NEAR(horizontal, expected.haversine, 0.05 * expected.haversine);
        EXPECT_GT(seq->gpxList->duration, 0);
    }
    // Never longer than the points allow: their length plus their climbs and descents.
    EXPECT_LE(horizontal, expected.haversine * 1.05 + 1);
    EXPECT_LE(seq->gpxList->dist, expected.haversine * 1.05 + climbing + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, GPXFileCourse,
    ::testing::Values(
        FileCourseCase{"public/gpxpy/Mojstrovka.gpx", 184},
        FileCourseCase{"public/gpxpy/around-visnjan-with-car.gpx", 104},
        FileCourseCase{"public/gpxpy/cerknicko-jezero.gpx", 296},
        FileCourseCase{"public/gpxpy/cerknicko-jezero-with-elevations-zero.gpx", 296},
        FileCourseCase{"public/gpxpy/cerknicko-jezero-without-elevations.gpx", 296},
        FileCourseCase{"public/gpxpy/cerknicko-without-times.gpx", 296},
        FileCourseCase{"public/gpxpy/first_and_last_elevation.gpx", 10},
        FileCourseCase{"public/gpxpy/gpx1.0_with_all_fields.gpx", 1},
        FileCourseCase{"public/gpxpy/gpx1.1_with_all_fields.gpx", 1},
        FileCourseCase{"public/gpxpy/gpx_with_garmin_extension.gpx", 0},
        FileCourseCase{"public/gpxpy/korita-zbevnica.gpx", 871}, FileCourseCase{"public/gpxpy/route.gpx", 55},
        FileCourseCase{"public/gpxpy/track-with-empty-segment.gpx", 9},
        FileCourseCase{"public/gpxpy/track_with_speed.gpx", 3},
        FileCourseCase{"public/gpxpy/unicode_with_bom.gpx", 0},
        FileCourseCase{"declared_one_line.gpx", 60}, FileCourseCase{"same_times.gpx", 12}),
    [](const auto& info) {
        // gtest parameter names allow only letters, digits and '_', so everything else in the stem
        // becomes '_'.
        std::string name = fs::path(info.param.file).stem().string();
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A declaration, then the whole document on one line with empty point
// elements: read like the same document laid out over lines, the file untouched.
TEST(GPXRead, DocumentOnOneLineAfterItsDeclaration) {
    TempDir dir("pedalzon-course");
    const std::string file = dir.copy(fixture("declared_one_line.gpx"));
    const std::string before = testsupport::readFile(file);
    std::vector<std::string> laidOut{TFileUtils::readFileUTF8(file).at(1)};
    TStringUtils::prettyXMLFull(laidOut);
    ASSERT_GT(laidOut.size(), 60u);
    laidOut.insert(laidOut.begin(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    const std::string other = dir.file("laid_out.gpx");
    TFileUtils::writeFile2(other, laidOut);

    auto oneLine = courseSequence(file);
    ASSERT_TRUE(oneLine->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    auto lines = courseSequence(other);
    ASSERT_TRUE(lines->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    ASSERT_EQ(oneLine->gpxRawList->count(), lines->gpxRawList->count());
    EXPECT_GT(oneLine->gpxRawList->count(), 60);
    for (int i = 0; i < lines->gpxRawList->count(); ++i)
        EXPECT_EQ((*oneLine->gpxRawList)[i]->latStr, (*lines->gpxRawList)[i]->latStr) << i;
    // Unlike one_line.gpx, this file must be left byte for byte as it was.
    EXPECT_EQ(testsupport::readFile(file), before);
}

// Times that never advance are no times: every point stays, timed by the
// speed model when there is one.
TEST(GPXRead, TimesThatDoNotAdvance) {
    for (const bool withModel : {true, false}) {
        SCOPED_TRACE(withModel ? "speed model" : "no speed model");
        // Each pass gets a fresh clock, log capture and model, so the two passes stay independent.
        core::FakeClock clock(45100.5);
        LogCapture log;
        TMySpeedCalculator calc = roadModel();
        auto seq = courseSequence(fixture("same_times.gpx"));
        ASSERT_TRUE(seq->readGPX(0, 0, false, withModel ? &calc : nullptr, "Bike", false, 0));
        const TGPXRawList& raw = *seq->gpxRawList;
        // Every point of the file stays (its sections split into parts of about 20 m).
        EXPECT_GT(raw.count(), 12);
        EXPECT_EQ(raw.last()->latStr, "46.505500");
        EXPECT_EQ(log.countContaining("Times do not advance"), 1);
        if (withModel) {
            // Eleven sections of about 55.6 m each.
            EXPECT_NEAR(seq->gpxList->dist, 11 * 55.6, 3);
            EXPECT_DOUBLE_EQ(raw[0]->time, 45100.5);
            for (int i = 1; i < raw.count(); ++i) EXPECT_GT(raw[i]->time, raw[i - 1]->time) << i;
            EXPECT_EQ(log.countContaining("start to recalc time 1"), 1);
        } else {
            for (const TGPXRawData* p : raw) EXPECT_DOUBLE_EQ(p->time, -1);
        }
    }
}

// A waypoint's comment places it on the course only when it is a whole number.
TEST(GPXMap, WaypointCommentsThatAreNoDistance) {
    struct Case {
        const char* comment;
        std::int32_t meters;
    };
    // Only a whole number that fits an int32 places the waypoint. Dates, decimals, 99999999999,
    // text and an empty comment all give -1.
    const Case cases[] = {{"30", 30},
                          {"05-AUG-10 16:58:37", -1},
                          {"69.26474016", -1},
                          {"99999999999", -1},
                          {"1st aid", -1},
                          {"BACK TO THE ROOTS", -1},
                          {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        TempDir dir("pedalzon-course");
        std::string text = "<?xml version=\"1.0\"?>\n<gpx>\n<wpt lat=\"50.0002\" lon=\"8.0\">\n<cmt>" +
                           std::string(c.comment) +
                           "</cmt>\n<name>Aid</name>\n<type>AID</type>\n</wpt>\n<trk><trkseg>\n";
        // Six points 0.0001° of latitude apart, two seconds apart, so the course has real times.
        for (int i = 0; i < 6; ++i) {
            char point[128];
            std::snprintf(point, sizeof point,
                          "<trkpt lat=\"%.4f\" lon=\"8.0\"><time>2023-06-01T08:00:%02dZ</time></trkpt>\n",
                          50.0 + i * 0.0001, 2 * i);
            text += point;
        }
        text += "</trkseg></trk>\n</gpx>\n";
        auto seq = courseSequence(dir.write("course.gpx", text));
        ASSERT_TRUE(seq->readGPX(0, 0, true, nullptr, "Bike", false, 0));
        EXPECT_EQ(seq->gpxRawList->count(), 6);
        ASSERT_EQ(seq->gpxBounds->gpxWaypointList.count(), 1);
        EXPECT_EQ(seq->gpxBounds->gpxWaypointList[0]->meters, c.meters);
        // Type "AID" maps to wpType 1, as "water" does in WaypointsAndRoutePoints.
        EXPECT_EQ(seq->gpxBounds->gpxWaypointList[0]->wpType, 1);
    }
}

TEST(GPXRead, RowerCourseIsFlat) {
    // For Rower and Kayak every height is set to the first one (5), so diffHeight is 0. For Bike
    // the climb of 2 per point stays, giving 6.
    for (const char* sport : {"Rower", "Kayak", "Bike"}) {
        auto seq = courseSequence(fixture("rower.gpx"));
        ASSERT_TRUE(seq->readGPX(0, 0, false, nullptr, sport, false, 0));
        const TGPXRawList& raw = *seq->gpxRawList;
        ASSERT_EQ(raw.count(), 4);
        const bool flat = std::string(sport) != "Bike";
        for (int i = 0; i < raw.count(); ++i) EXPECT_DOUBLE_EQ(raw[i]->height, flat ? 5 : 5 + 2 * i) << sport;
        EXPECT_DOUBLE_EQ(seq->gpxList->diffHeight, flat ? 0 : 6);
    }
}

TEST(GPXRead, StepFromTheFile) {
    auto seq = courseSequence(fixture("steps.gpx"));
    // -1 takes the step from the file, and maxGpxStepDur becomes 10.
    ASSERT_TRUE(seq->readGPX(0, 0, false, nullptr, "Bike", false, -1));
    EXPECT_EQ(seq->maxGpxStepDur, 10);
    EXPECT_DOUBLE_EQ(seq->gpxList->items(0)->sec, 10);
    // A forced step wins over the file's minimum but not over its maximum.
    auto forced = courseSequence(fixture("steps.gpx"));
    ASSERT_TRUE(forced->readGPX(0, 0, false, nullptr, "Bike", false, 5));
    EXPECT_DOUBLE_EQ(forced->gpxList->items(0)->sec, 5);
}

TEST(GPXRead, ZippedCourseReadsItsFirstEntry) {
    auto zipped = courseSequence(fixture("course.gpx.zip"));
    ASSERT_TRUE(zipped->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    auto plain = courseSequence(fixture("timed.gpx"));
    ASSERT_TRUE(plain->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    // The zipped course reads to the same points and the same distance as the plain file.
    ASSERT_EQ(zipped->gpxRawList->count(), plain->gpxRawList->count());
    EXPECT_EQ(zipped->gpxRawList->name, "course");
    EXPECT_DOUBLE_EQ(zipped->gpxList->dist, plain->gpxList->dist);
}

TEST(GPXRead, UnreadableZip) {
    TempDir programData("pedalzon-course");
    TempDir elsewhere("pedalzon-course");
    // Sets the app and data roots while folders lives, so the reader can tell which copy lies
    // under the program data downloads.
    testsupport::ProgramFolders folders(programData.path().string() + "/app/",
                                        programData.path().string() + "/data/");
    const std::string inside =
        programData.copy(fixture("broken.gpx.zip"), "data/downloads/media/freeMedia/gpx/a.gpx.zip");
    const std::string outside =
        elsewhere.copy(fixture("broken.gpx.zip"), "downloads/media/freeMedia/gpx/a.gpx.zip");
    const std::string user = programData.copy(fixture("broken.gpx.zip"), "data/mine/a.gpx.zip");
    for (const std::string& file : {inside, outside, user}) {
        auto seq = courseSequence(file);
        EXPECT_FALSE(seq->readGPX(0, 0, false, nullptr, "Bike", false, 0)) << file;
        EXPECT_EQ(seq->gpxRawList, nullptr);
    }
    // Only the broken zip under the program data downloads is deleted. Copies elsewhere and the
    // user's own copy are kept.
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(user));
}

TEST(GPXRead, RealVideoDescriptionPlainAndZipped) {
    // With an empty language, the title is expected in the text the description itself holds.
    TGPXReader::setCurrentLanguage("");
    for (const char* name : {"lake.xml", "lake.xml.zip"}) {
        auto seq = courseSequence(std::string(PEDALZON_TEST_DATA) + "/rlv/" + name);
        ASSERT_TRUE(seq->readGPX(0, 0, false, nullptr, "Bike", false, 0)) << name;
        ASSERT_NE(seq->rlvContent, nullptr);
        EXPECT_EQ(seq->rlvContent->title, "Rundfahrt am See");
        const TGPXRawList& raw = *seq->gpxRawList;
        ASSERT_EQ(raw.count(), 3);
        // Three points span 20 s, and the smoothed course lasts the same.
        EXPECT_EQ(msBetween(raw[0]->time, raw[2]->time), 20000);
        EXPECT_NEAR(seq->maxLat, 50.0001798, 1e-12);
        ASSERT_NE(seq->gpxList, nullptr);
        EXPECT_DOUBLE_EQ(seq->gpxList->duration, 20);
    }
}

TEST(GPXRead, BrokenRealVideoDescriptionThrows) {
    auto seq = courseSequence(std::string(PEDALZON_TEST_DATA) + "/rlv/zero_framerate.xml");
    // A broken description throws EConvertError out of readGPX and leaves rlvContent null.
    EXPECT_THROW(seq->readGPX(0, 0, false, nullptr, "Bike", false, 0), EConvertError);
    EXPECT_EQ(seq->rlvContent, nullptr);
}

// ---- Map data ----------------------------------------------------------------------------------

TEST(GPXMap, SouthernHemisphere) {
    auto seq = courseSequence(fixture("south.gpx"));
    ASSERT_TRUE(seq->readGPX(0, 0, true, nullptr, "Bike", false, 0));
    ASSERT_NE(seq->gpxBounds, nullptr);
    const TGPXBounds& b = *seq->gpxBounds;
    // The middle is the mean of the bounds: (-9.5 + -20.5) / 2 = -15. Southern latitudes need no
    // special handling.
    EXPECT_DOUBLE_EQ(b.latMiddle, -15);
    EXPECT_DOUBLE_EQ(b.lonMiddle, 30);
    EXPECT_DOUBLE_EQ(b.neBound.latitude, -9.5);
    EXPECT_DOUBLE_EQ(b.swBound.latitude, -20.5);
    // 11° of latitude at about 111 km per degree gives roughly 1217 km. All points share one
    // longitude, so the width is 0.
    EXPECT_NEAR(b.heightDist, 1217000, 5000);
    EXPECT_DOUBLE_EQ(b.widthDist, 0);
    EXPECT_FALSE(b.displayed);
}

TEST(GPXMap, WaypointsAndRoutePoints) {
    auto seq = courseSequence(fixture("route_waypoints.gpx"));
    ASSERT_TRUE(seq->readGPX(0, 0, true, nullptr, "Bike", false, 0));
    // With route points and no track, the five route points become the course.
    ASSERT_EQ(seq->gpxRawList->count(), 5);
    const TGPXWaypointList& wps = seq->gpxBounds->gpxWaypointList;
    ASSERT_EQ(wps.count(), 2);
    EXPECT_EQ(wps[0]->name, "water");
    EXPECT_EQ(wps[0]->wpType, 1);
    EXPECT_EQ(wps[0]->meters, -1);
    EXPECT_EQ(wps[1]->name, "turn");
    EXPECT_EQ(wps[1]->wpType, 3);
    // Comment 30 places the second waypoint. A non-numeric comment gives -1, as for "water".
    EXPECT_EQ(wps[1]->meters, 30);
    // Placed at the first point at least 30 m along the course.
    EXPECT_DOUBLE_EQ(wps[1]->lat, (*seq->gpxRawList)[3]->lat);
    EXPECT_EQ(seq->gpxBounds->gpxLineList.count(), 5);
}

// Writes a course of `km` along a meridian, a point every 20 m, 2 s apart.
std::string writeLongCourse(TempDir& dir, double km) {
    // Latitude steps of 20 / 111140 degrees give about 20 m per point. Heights cycle from 300 up
    // to 304.9. Times start at 06:00.
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\">\n<trk><trkseg>\n";
    // km × 50 + 1 points: 120 km gives 6001.
    const int points = static_cast<int>(km * 1000 / 20) + 1;
    for (int i = 0; i < points; ++i) {
        const int s = i * 2;
        char time[64];
        std::snprintf(time, sizeof time, "2023-06-01T%02d:%02d:%02dZ", 6 + s / 3600, (s / 60) % 60, s % 60);
        out << "<trkpt lat=\"" << 45.0 + i * (20.0 / 111140.0) << "\" lon=\"7.5\">\n<ele>"
            << 300 + (i % 50) * 0.1 << "</ele>\n<time>" << time << "</time>\n</trkpt>\n";
    }
    out << "</trkseg></trk>\n</gpx>\n";
    const std::string file = dir.file("long.gpx");
    std::ofstream(file) << out.str();
    return file;
}

TEST(GPXMap, KilometreMarksOnALongCourse) {
    TempDir dir("pedalzon-course");
    auto seq = courseSequence(writeLongCourse(dir, 120));
    ASSERT_TRUE(seq->readGPX(0, 0, true, nullptr, "Bike", false, 0));
    const TGPXCircleList& circles = seq->gpxBounds->gpxCircleList;
    ASSERT_GE(circles.count(), 6);
    // On this course the marks come every 20 km, and each is labelled with its distance in km.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(circles[i]->text, std::to_string(i * 20));
    // Beyond 100 km the line keeps vertices at least 6 m apart: every point but the first.
    EXPECT_EQ(seq->gpxBounds->gpxLineList.count(), seq->gpxRawList->count() - 1);
}

TEST(GPXMap, DisplayWindowFollowsTheSequence) {
    TempDir dir("pedalzon-course");
    auto seq = courseSequence(writeLongCourse(dir, 3), 60);
    // gpxOffset 100 together with the 60 s leg gives the window from 100 s to 160 s.
    seq->gpxOffset = 100;
    ASSERT_TRUE(seq->readGPX(0, 0, true, nullptr, "Bike", false, 0));
    // Points from 100 s to 160 s after the start (every 2 s) reach the map.
    EXPECT_EQ(seq->gpxBounds->gpxLineList.count(), 31);
    // Points are 2 s apart, so the window starts at raw point 100 / 2 = 50 and holds 61 / 2
    // rounded up = 31 points.
    EXPECT_DOUBLE_EQ(seq->gpxBounds->gpxLineList[0]->lat, (*seq->gpxRawList)[50]->lat);
}

// ---- Workout reading and cuts ---------------------------------------------------------------

TEST(GPXWorkout, ReadGPXDataCutsAndSetsTheLeg) {
    TExercise exercise;
    exercise.sportType = "Bike";
    exercise.sequenceList.add(courseSequence(fixture("timed.gpx"), 0).release());
    exercise.sequenceList.add(courseSequence(fixture("timed.gpx"), 5).release());
    exercise.sequenceList.add(courseSequence(fixture("missing.gpx"), 5).release());
    auto* structured = new TSequence();
    exercise.sequenceList.add(structured);
    TMySpeedCalculator calc = roadModel();
    // With one course file missing, readGPXData is expected to return false, yet it still
    // processes the other sequences and stores the smoothing factor.
    EXPECT_FALSE(exercise.readGPXData(0, false, &calc, false, 3));
    EXPECT_EQ(exercise.smoothFactor, 3);
    TSequence* whole = exercise.sequenceList[0];
    TSequence* cut = exercise.sequenceList[1];
    // A leg of 0 s takes the course's 11 s. A leg of 5 s cuts the course to 5 s. A sequence
    // without a file gets no list.
    EXPECT_EQ(whole->legList.first()->duration, 11);
    EXPECT_DOUBLE_EQ(cut->gpxList->duration, 5);
    EXPECT_EQ(cut->legList.first()->duration, 5);
    EXPECT_EQ(structured->gpxList, nullptr);
}

// ---- Export ---------------------------------------------------------------------------------

TEST(GPXExport, EmptyListWritesHeaderAndClosingLines) {
    TempDir dir("pedalzon-course");
    TGPXRawList raw;
    raw.name = "Evening & lake";
    const std::string file = dir.file("empty.gpx");
    raw.writeFile(file);
    const std::vector<std::string> lines = TFileUtils::readFileUTF8(file);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(lines[3], "    <name>Evening &#38; lake</name>");
    EXPECT_EQ(lines[9], "    <name>Evening &#38; lake</name>");
    EXPECT_EQ(lines[11], "    <trkseg>");
    EXPECT_EQ(lines[12], "    </trkseg>");
    EXPECT_EQ(lines[14], "</gpx>");
}

TEST(GPXExport, WrittenTrackReadsBack) {
    TempDir dir("pedalzon-course");
    auto seq = courseSequence(fixture("timed.gpx"));
    ASSERT_TRUE(seq->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    const std::string file = dir.file("out.gpx");
    seq->gpxRawList->writeFile(file);
    const std::vector<std::string> lines = TFileUtils::readFileUTF8(file);
    EXPECT_EQ(lines[3], "    <name>timed</name>");
    // Coordinates are written in their shortest form ("50", "8"), and times are written with
    // milliseconds and Z.
    EXPECT_EQ(lines[12], "      <trkpt lat=\"50\" lon=\"8\">");
    EXPECT_EQ(lines[14], "        <time>2023-06-01T08:00:00.000Z</time>");
    auto back = courseSequence(file);
    ASSERT_TRUE(back->readGPX(0, 0, false, nullptr, "Bike", false, 0));
    ASSERT_EQ(back->gpxRawList->count(), seq->gpxRawList->count());
    for (int i = 0; i < back->gpxRawList->count(); ++i) {
        EXPECT_DOUBLE_EQ((*back->gpxRawList)[i]->lat, (*seq->gpxRawList)[i]->lat);
        EXPECT_DOUBLE_EQ((*back->gpxRawList)[i]->height, (*seq->gpxRawList)[i]->height);
        // Reading the written file back gives the same positions, heights and times to the
        // millisecond.
        EXPECT_EQ(msBetween((*back->gpxRawList)[i]->time, (*seq->gpxRawList)[i]->time), 0);
    }
}

// ---- Time text ----------------------------------------------------------------------------------

struct TimeCase {
    const char* text;
    bool ok;
    int hour, minute, second, ms;
};

class GPXTimeText : public ::testing::TestWithParam<TimeCase> {};

// parseUtcTime returns false for text it rejects, and then t is not checked.
TEST_P(GPXTimeText, Parses) {
    const TimeCase& c = GetParam();
    TDateTime t = 0;
    ASSERT_EQ(TGPXReader::parseUtcTime(c.text, t), c.ok);
    if (!c.ok) return;
    const core::DateTimeParts parts = core::decodeDateTime(t);
    EXPECT_EQ(parts.year, 2023);
    EXPECT_EQ(parts.hour, c.hour);
    EXPECT_EQ(parts.minute, c.minute);
    EXPECT_EQ(parts.second, c.second);
    EXPECT_EQ(parts.millisecond, c.ms);
}

// An offset is turned into UTC (10:00+02:00 gives 08:00). No zone is read as UTC. Missing seconds
// give 0. Month 13, plain words and an unknown zone letter are rejected.
INSTANTIATE_TEST_SUITE_P(Texts, GPXTimeText,
                         ::testing::Values(TimeCase{"2023-06-01T08:00:05Z", true, 8, 0, 5, 0},
                                           TimeCase{"2023-06-01T08:00:05.250Z", true, 8, 0, 5, 250},
                                           TimeCase{"2023-06-01T10:00:05+02:00", true, 8, 0, 5, 0},
                                           TimeCase{"2023-06-01T08:00:05", true, 8, 0, 5, 0},
                                           TimeCase{"2023-06-01T08:00Z", true, 8, 0, 0, 0},
                                           TimeCase{"2023-13-01T08:00:05Z", false, 0, 0, 0, 0},
                                           TimeCase{"yesterday", false, 0, 0, 0, 0},
                                           TimeCase{"2023-06-01T08:00:05Q", false, 0, 0, 0, 0}));

}  // namespace
