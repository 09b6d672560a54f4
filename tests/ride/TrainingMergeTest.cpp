/*
 * Tests how a lap's training values merge into combined entries, how the course-point recorder fed
 * by that merge places points, and what the list's append helpers store. fill builds a
 * TTrainingValueList from compact In descriptions, and expectEntries compares the merged result
 * field by field against Out rows. Each merge case sets the static
 * TTrainingValueList::combineBecauseOfTimeRatio, runs combineValues once, and checks the entries
 * and nextToCombineIndex. Because that ratio is shared by every test, each test that changes it
 * sets it back to 3000 at the end. Course-point cases seed a TTrainingGPXValueList's carried
 * state, feed it one entry through addValues, and check the recorded points and the state left
 * behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/FormatSettings.h"
#include "model/GPX.h"
#include "ride/TrainingValues.h"
#include "tests/support/TestSupport.h"

namespace {

// One entry of a lap's list as a case gives it.
struct In {
    // kind picks the branch of fill that builds the entry; Null adds no entry at all but a null
    // pointer. A value of -1 marks a field with no reading, and the cases show that such fields
    // stay out of the merged averages.
    enum Kind { Raw, Target, PauseStart, PauseEnd, Null } kind;
    std::int32_t ms;
    std::int32_t bpm = -1;
    std::int32_t rpm = -1;
    std::int32_t watt = -1;
    double dist = -1.0;
    // Only Raw entries copy this flag; PauseStart entries are always marked as pauses whatever it
    // holds.
    bool pause = false;
};

// One entry after the merge.
struct Out {
    // Merged entries carry "Time", "Force" or "Prov"; marker and target entries keep the reason
    // fill gave them.
    std::string reason;
    std::int32_t ms;
    // End of the span the merged entry covers; for a group of one sample it equals ms.
    std::int32_t msEnd;
    std::int32_t bpm = -1;
    std::int32_t rpm = -1;
    std::int32_t watt = -1;
    double dist = -1.0;
};

// Appends one entry per In, in order, so list indices match the vector's. Raw entries are rawValue
// samples that carry the sensor fields. Target, PauseStart and PauseEnd entries are toDisplay
// markers that carry none of them, and a Target always holds 150 watts, which the expected rows
// repeat.
void fill(TTrainingValueList& list, const std::vector<In>& entries) {
    for (const In& e : entries) {
        if (e.kind == In::Null) {
            // A null slot lets the merge's removal of invalid entries be exercised.
            list.add(nullptr);
            continue;
        }
        auto* v = new TTrainingValue();
        v->milliseconds = e.ms;
        switch (e.kind) {
            case In::Raw:
                v->rawValue = true;
                v->reason = "Raw";
                v->bpm = e.bpm;
                v->rpm = e.rpm;
                v->watt = e.watt;
                v->distance = e.dist;
                v->isPause = e.pause;
                break;
            case In::Target:
                v->isTarget = true;
                v->toDisplay = true;
                v->reason = "Target";
                v->watt = 150;
                break;
            case In::PauseStart:
                v->isPause = true;
                v->toDisplay = true;
                v->reason = "PauseStart";
                break;
            // Only PauseEnd reaches here, because Null returned earlier; it sets neither isPause
            // nor rawValue.
            default:
                v->toDisplay = true;
                v->reason = "PauseEnd";
                break;
        }
        list.add(v);
    }
}

void expectEntries(const TTrainingValueList& list, const std::vector<Out>& expected) {
    // ASSERT rather than EXPECT, so a wrong count stops the test before the loop reads past either
    // vector.
    ASSERT_EQ(list.count(), static_cast<int>(expected.size()));
    for (int i = 0; i < list.count(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const TTrainingValue& v = *list.items(i);
        const Out& o = expected[i];
        EXPECT_EQ(v.reason, o.reason);
        EXPECT_EQ(v.milliseconds, o.ms);
        EXPECT_EQ(v.millisecondsEnd, o.msEnd);
        EXPECT_EQ(v.bpm, o.bpm);
        EXPECT_EQ(v.rpm, o.rpm);
        EXPECT_EQ(v.watt, o.watt);
        // Distances are double sums, such as 2.5 + 1.5, so they are compared with a tolerance.
        EXPECT_NEAR(v.distance, o.dist, 1e-9);
        // Only merged entries get the flag checks; markers and targets are checked by their fields
        // alone.
        const bool merged = o.reason == "Time" || o.reason == "Force" || o.reason == "Prov";
        if (merged) {
            EXPECT_FALSE(v.rawValue);
            EXPECT_TRUE(v.toDisplay);
        }
    }
}

// force chooses a forced merge, which closes the last group, instead of a periodic one, which
// leaves it provisional. interval becomes combineBecauseOfTimeRatio, and next is the expected
// nextToCombineIndex.
struct MergeCase {
    const char* name;
    std::vector<In> entries;
    bool force;
    std::int32_t interval;
    std::vector<Out> expected;
    std::int32_t next;
};

class TrainingMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(TrainingMergeTest, Stages) {
    const MergeCase& c = GetParam();
    // Static and shared, so it is set per case and restored at the end of the test.
    TTrainingValueList::combineBecauseOfTimeRatio = c.interval;
    TTrainingValueList list(0, true);
    fill(list, c.entries);
    // With no course parts, no course points are recorded. The final number reappears in the
    // merge's log lines, as the stage-error test shows with 6.
    list.combineValues(c.force, nullptr, core::fileFormatSettings(), 5);
    expectEntries(list, c.expected);
    // In MarkersAndTargetsDoNotSplit it is 3, past the trailing markers. In
    // TrailingTargetKeepsProvisional it stays 0, because the open group comes before the target.
    EXPECT_EQ(list.nextToCombineIndex, c.next);
    // The merge must clear its in-progress flag whether it finishes or not.
    EXPECT_FALSE(list.inCombine);
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingMergeTest,
    ::testing::Values(
        MergeCase{"SameMomentValuesJoin",
                  {{In::Raw, 0, 120}, {In::Raw, 0, -1, -1, 250}},
                  true,
                  3000,
                  {{"Force", 0, 0, 120, -1, 250, 0}},
                  1},
        MergeCase{"SameMomentFirstValueStays",
                  {{In::Raw, 0, 120}, {In::Raw, 0, 130, -1, 250}},
                  true,
                  3000,
                  {{"Force", 0, 0, 120, -1, 250, 0}},
                  1},
        MergeCase{"SameMomentOutOfBoundsDropped",
                  {{In::Raw, 0, -1, -1, 200}, {In::Raw, 0, 300, 300, -1}},
                  true,
                  3000,
                  {{"Force", 0, 0, -1, -1, 200, 0}},
                  1},
        MergeCase{"LoneOutOfBoundsAveraged",
                  {{In::Raw, 0, 300}, {In::Raw, 500, 100}},
                  true,
                  3000,
                  {{"Force", 0, 500, 200, -1, -1, 0}},
                  1},
        MergeCase{"SameMomentDistancesAdd",
                  {{In::Raw, 0, -1, -1, 200, 2.5}, {In::Raw, 0, -1, -1, -1, 1.5}, {In::Raw, 0, 90}},
                  false,
                  3000,
                  {{"Prov", 0, 0, 90, -1, 200, 4.0}},
                  0},
        MergeCase{"TimeGroupThenProvisional",
                  {{In::Raw, 0, -1, -1, 100},
                   {In::Raw, 500, -1, -1, 200},
                   {In::Raw, 1000, -1, -1, 300},
                   {In::Raw, 1600, -1, -1, 400},
                   {In::Raw, 2100, -1, -1, 500}},
                  false,
                  1500,
                  {{"Time", 0, 1000, -1, -1, 200, 0}, {"Prov", 1600, 2100, -1, -1, 450, 0}},
                  1},
        MergeCase{"HalvesToEven",
                  {{In::Raw, 0, 100, 101}, {In::Raw, 500, 101, 102}},
                  true,
                  3000,
                  {{"Force", 0, 500, 100, 102, -1, 0}},
                  1},
        MergeCase{"ForcedLastThreeJoin",
                  {{In::Raw, 0, -1, -1, 100},
                   {In::Raw, 500, -1, -1, 100},
                   {In::Raw, 1600, -1, -1, 400},
                   {In::Raw, 1700, -1, -1, 400},
                   {In::Raw, 1800, -1, -1, 400}},
                  true,
                  1500,
                  {{"Force", 0, 1800, -1, -1, 280, 0}},
                  1},
        MergeCase{"ForcedEarlierSampleStillCloses",
                  {{In::Raw, 0, -1, -1, 100},
                   {In::Raw, 1600, -1, -1, 200},
                   {In::Raw, 1700, -1, -1, 300},
                   {In::Raw, 1800, -1, -1, 400},
                   {In::Raw, 1900, -1, -1, 500}},
                  true,
                  1500,
                  {{"Time", 0, 0, -1, -1, 100, 0}, {"Force", 1600, 1900, -1, -1, 350, 0}},
                  2},
        MergeCase{
            "MarkersAndTargetsDoNotSplit",
            {{In::Raw, 0, -1, -1, 100}, {In::Target, 300}, {In::PauseEnd, 400}, {In::Raw, 600, -1, -1, 300}},
            true,
            3000,
            {{"Force", 0, 600, -1, -1, 200, 0}, {"Target", 300, 0, -1, -1, 150}, {"PauseEnd", 400, 0}},
            3},
        MergeCase{"TrailingTargetKeepsProvisional",
                  {{In::Raw, 0, -1, -1, 100}, {In::Raw, 500, -1, -1, 200}, {In::Target, 700}},
                  false,
                  3000,
                  {{"Prov", 0, 500, -1, -1, 150, 0}, {"Target", 700, 0, -1, -1, 150}},
                  0},
        MergeCase{"OnlyTargetsAndMarkers",
                  {{In::Target, 0}, {In::PauseStart, 100}, {In::PauseEnd, 200}},
                  false,
                  3000,
                  {{"Target", 0, 0, -1, -1, 150}, {"PauseStart", 100, 0}, {"PauseEnd", 200, 0}},
                  3},
        MergeCase{"MissingEntryRemoved",
                  {{In::Raw, 0, -1, -1, 100}, {In::Null, 0}, {In::Raw, 500, -1, -1, 300}},
                  true,
                  3000,
                  {{"Force", 0, 500, -1, -1, 200, 0}},
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// A provisional group continues with the next merge: its averages are the
// plain means over all its samples.
TEST(TrainingMergeFlowTest, ProvisionalGroupContinues) {
    // A 1500 ms ratio splits the samples at 1000 | 1600, as in TimeGroupThenProvisional.
    TTrainingValueList::combineBecauseOfTimeRatio = 1500;
    TTrainingValueList list(0, true);
    fill(list, {{In::Raw, 0, -1, -1, 100},
                {In::Raw, 500, -1, -1, 200},
                {In::Raw, 1000, -1, -1, 300},
                {In::Raw, 1600, 141, -1, 400},
                {In::Raw, 2100, 140, -1, 501}});
    const TFormatSettings fs = core::fileFormatSettings();
    // After this merge, the group at index 1 is open and holds running sums: 400 + 501 = 901 watts
    // over 2 samples.
    list.combineValues(false, nullptr, fs, 5);
    ASSERT_EQ(list.nextToCombineIndex, 1);
    EXPECT_EQ(list.items(1)->wattSum, 901);
    EXPECT_EQ(list.items(1)->wattCount, 2);
    // New samples are appended behind the provisional entry, so the next merge has to extend that
    // entry rather than start a new one.
    fill(list, {{In::Raw, 2500, 140, -1, 600}, {In::Raw, 3200, -1, -1, 700}});
    // The group 1600–2500 now closes with watts 1501/3 = 500 and bpm (141+140+140)/3 = 140. The
    // sample at 3200 opens a new provisional group.
    list.combineValues(false, nullptr, fs, 5);
    expectEntries(list, {{"Time", 0, 1000, -1, -1, 200, 0},
                         {"Time", 1600, 2500, 140, -1, 500, 0},
                         {"Prov", 3200, 3200, -1, -1, 700, 0}});
    EXPECT_EQ(list.items(1)->wattSum, 0);  // finished entries keep no sums
    EXPECT_EQ(list.items(1)->bpmCount, 0);
    EXPECT_EQ(list.nextToCombineIndex, 2);
    // Restores the shared default for later tests.
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
}

// windowStart goes to the list's constructor, windowEnd to millisecondsDistanceEnd and lastStored
// to lastStoredMilliseconds. distance and lastStoredAfter are what the single forced merge must
// leave.
struct DistanceCase {
    const char* name;
    std::int32_t windowStart, windowEnd, lastStored;
    std::vector<In> entries;
    double distance;
    std::int32_t lastStoredAfter;
};

class TrainingMergeDistanceTest : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(TrainingMergeDistanceTest, DistanceOfCombinedEntry) {
    const DistanceCase& c = GetParam();
    TTrainingValueList list(c.windowStart, true);
    list.millisecondsDistanceEnd = c.windowEnd;
    list.lastStoredMilliseconds = c.lastStored;
    fill(list, c.entries);
    // A forced merge with no course parts; every case expects exactly one combined entry.
    list.combineValues(true, nullptr, core::fileFormatSettings(), 4);
    ASSERT_EQ(list.count(), 1);
    EXPECT_NEAR(list.items(0)->distance, c.distance, 1e-9);
    EXPECT_EQ(list.lastStoredMilliseconds, c.lastStoredAfter);
}

// EmptyWindowGivesZero has no distances and leaves lastStored at 0. PauseEntryGetsNone merges
// pause samples: the 6 m of distance give the entry 0, yet lastStored still moves to the last
// sample at 1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingMergeDistanceTest,
    ::testing::Values(
        DistanceCase{
            "EmptyWindowGivesZero", 0, 0, 0, {{In::Raw, 0, -1, -1, 100}, {In::Raw, 500, -1, -1, 100}}, 0, 0},
        DistanceCase{"SampleNotAfterWindowEndIgnored",
                     0,
                     900,
                     0,
                     {{In::Raw, 600, -1, -1, -1, 3.0},
                      {In::Raw, 700, -1, -1, -1, 4.0},
                      {In::Raw, 1000, -1, -1, -1, 5.0}},
                     8.0,
                     1000},
        DistanceCase{
            "ShareOfTheWindow",
            0,
            0,
            200,
            {{In::Raw, 500, -1, -1, 100}, {In::Raw, 600, -1, -1, -1, 4.0}, {In::Raw, 1000, -1, -1, -1, 6.0}},
            8.0,
            1000},
        DistanceCase{"PauseEntryGetsNone",
                     0,
                     0,
                     0,
                     {{In::Raw, 500, -1, -1, 0, -1, true}, {In::Raw, 1000, -1, -1, -1, 6.0, true}},
                     0,
                     1000}),
    [](const auto& info) { return std::string(info.param.name); });

// A null slot at index 1 must be logged, both when it is found and when it is removed, and must
// leave only the real sample.
TEST(TrainingMergeLogTest, MissingEntryIsLogged) {
    testsupport::LogCapture log(2);
    TTrainingValueList list(0, true);
    fill(list, {{In::Raw, 0, -1, -1, 100}, {In::Null, 0}});
    list.combineValues(false, nullptr, core::fileFormatSettings(), 5);
    const std::string text = log.text();
    EXPECT_NE(text.find("need to delete invalid TrainingValueList-entry: 1"), std::string::npos);
    EXPECT_NE(text.find("deleted invalid TrainingValueList-entry"), std::string::npos);
    EXPECT_EQ(list.count(), 1);
}

// ---- Course points ----------------------------------------------------------------

constexpr TDateTime kT0 = 45000.5;

// Converts a point time, in days, to whole milliseconds after kT0. Rounding absorbs floating
// error, so for example 2667 compares exactly.
double msAfter(TDateTime t) { return std::round((t - kT0) * core::kMSecsPerDay); }

// A course whose points lie `dists` metres apart, at the given heights.
std::unique_ptr<TGPXRawList> course(const std::vector<double>& dists,
                                    const std::vector<double>& heights = {}) {
    // Points are named "lat<i>" and "lon<i>" so each recorded point can be traced to its index.
    // Height defaults to 100, and its text is the integer part.
    auto list = std::make_unique<TGPXRawList>();
    for (std::size_t i = 0; i < dists.size(); ++i) {
        auto* p = new TGPXRawData();
        p->dist = dists[i];
        p->latStr = "lat" + std::to_string(i);
        p->lonStr = "lon" + std::to_string(i);
        p->heightCalc = i < heights.size() ? heights[i] : 100;
        p->heightCalcStr = std::to_string(static_cast<int>(p->heightCalc));
        list->add(p);
    }
    return list;
}

// A finished merged entry as the recorder receives it, with fixed bpm 120 and rpm 90. Only
// distance, power and the pause flag vary between cases.
std::unique_ptr<TTrainingValue> entry(double distance, std::int32_t watt, bool pause = false) {
    auto e = std::make_unique<TTrainingValue>();
    e->distance = distance;
    e->watt = watt;
    e->bpm = 120;
    e->rpm = 90;
    e->isPause = pause;
    e->reason = "Time";
    return e;
}

struct PointCase {
    const char* name;
    std::vector<double> dists;
    // Recorder state before the entry.
    std::int32_t curPos, doneMillis;
    // Metres already covered towards the next point, carried over from earlier entries.
    double doneMeters;
    // Power carried with doneMillis; new time blends with it, weighted by duration.
    std::int32_t carriedWatt;
    double distance;
    std::int32_t newMillis;
    bool pause;
    // Expected points (name of the course point, offset from kT0 in ms, power, distance).
    std::vector<std::tuple<std::string, double, std::int32_t, double>> points;
    // curPos is the index of the next course point to reach; doneMillis and doneMeters are what
    // remains carried after the entry.
    std::int32_t curPosAfter, doneMillisAfter;
    double doneMetersAfter;
    std::int32_t carriedWattAfter;
};

class CoursePointTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(CoursePointTest, Records) {
    const PointCase& c = GetParam();
    auto raw = course(c.dists);
    TTrainingGPXValueList part;
    part.gpxRawList = raw.get();
    // With lastTime at kT0, msAfter gives each point's time as an offset within the entry.
    part.lastTime = kT0;
    part.curPos = c.curPos;
    part.doneMillis = c.doneMillis;
    part.doneMeters = c.doneMeters;
    part.lastWatt = c.carriedWatt;
    part.lastBPM = 120;
    part.lastRPM = 90;
    // The entry brings 200 watts over newMillis milliseconds and c.distance metres.
    part.addValues(*entry(c.distance, 200, c.pause), c.newMillis, core::fileFormatSettings());
    ASSERT_EQ(part.count(), static_cast<int>(c.points.size()));
    for (int i = 0; i < part.count(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        const TTrainingGPXValue& p = *part.items(i);
        EXPECT_EQ(p.lat, std::get<0>(c.points[i]));
        EXPECT_EQ(msAfter(p.time), std::get<1>(c.points[i]));
        EXPECT_EQ(p.power, std::get<2>(c.points[i]));
        EXPECT_DOUBLE_EQ(p.distance, std::get<3>(c.points[i]));
        EXPECT_FALSE(std::isnan(p.time));
    }
    EXPECT_EQ(part.curPos, c.curPosAfter);
    EXPECT_EQ(part.doneMillis, c.doneMillisAfter);
    EXPECT_NEAR(part.doneMeters, c.doneMetersAfter, 1e-9);
    // In StillAheadCarriesWeighted, 2 + 3 = 5 m is still short of the 10 m point. So time grows to
    // 1000 + 3000 = 4000 ms and power to (100·1000 + 200·3000)/4000 = 175.
    EXPECT_EQ(part.lastWatt, c.carriedWattAfter);
}

// In EndsOnAPoint, 10 m over 3000 ms reaches point 0 at 0 and point 1 at 3000, carrying nothing.
// In EndsBetweenPointsCarriesTheRest, 15 m reaches point 1 at 10/15 of 3000 = 2000 ms and carries
// 5 m and 1000 ms. In CourseEndsWithinTheEntry, point 1 lies 10 of 50 m in, at 600 ms, and curPos
// moves past the end to 3. In PauseStaysAtLastPoint, a pause entry records the last reached point
// again with power 0 and distance 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoursePointTest,
    ::testing::Values(
        PointCase{"EndsOnAPoint",
                  {0, 10, 10, 10},
                  0,
                  0,
                  0,
                  0,
                  10,
                  3000,
                  false,
                  {{"lat0", 0, 200, 0}, {"lat1", 3000, 200, 10}},
                  2,
                  0,
                  0,
                  200},
        PointCase{"EndsBetweenPointsCarriesTheRest",
                  {0, 10, 10, 10},
                  0,
                  0,
                  0,
                  0,
                  15,
                  3000,
                  false,
                  {{"lat0", 0, 200, 0}, {"lat1", 2000, 200, 10}},
                  2,
                  1000,
                  5,
                  200},
        PointCase{"OnePointWithCarriedTime",
                  {0, 10, 10, 10},
                  2,
                  1000,
                  5,
                  100,
                  10,
                  3000,
                  false,
                  // T = 4000 - round(4000 * 5 / 15) = 2667; power 200 * 1667/2667 + 100 * 1000/2667
                  {{"lat2", 2667, 163, 10}},
                  3,
                  1333,
                  5,
                  200},
        PointCase{
            "StillAheadCarriesWeighted", {0, 10, 10}, 1, 1000, 2, 100, 3, 3000, false, {}, 1, 4000, 5, 175},
        PointCase{"CourseFinishedRecordsNothing", {0, 10}, 2, 0, 0, 100, 50, 3000, false, {}, 2, 0, 0, 100},
        PointCase{"CourseEndsWithinTheEntry",
                  {0, 10},
                  1,
                  0,
                  0,
                  100,
                  50,
                  3000,
                  false,
                  {{"lat1", 600, 200, 10}},
                  3,
                  0,
                  0,
                  200},
        PointCase{"PauseStaysAtLastPoint",
                  {0, 10, 10},
                  2,
                  500,
                  1,
                  100,
                  0,
                  3000,
                  true,
                  {{"lat1", 3000, 0, 0}},
                  2,
                  500,
                  1,
                  100},
        // Zero distances: no division reaches a point.
        PointCase{"ZeroDistancePointReachedAtOnce",
                  {0, 0, 10},
                  1,
                  1000,
                  0,
                  100,
                  4,
                  3000,
                  false,
                  {{"lat1", 0, 100, 0}},
                  2,
                  4000,
                  4,
                  200},
        PointCase{"EntryWithoutDistanceReachesPoints",
                  {0, 2, 2, 10},
                  1,
                  0,
                  5,
                  100,
                  0,
                  3000,
                  false,
                  {{"lat1", 0, 200, 2}, {"lat2", 0, 200, 2}},
                  3,
                  600,
                  1,
                  200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoursePointTest, AscentAndDescentWithHysteresis) {
    // The heights rise by 4 over points 0–2, fall by 6 over points 2–4 and rise by 7 to point 5.
    auto raw = course({0, 10, 10, 10, 10, 10}, {100, 102, 104, 101, 98, 105});
    TTrainingGPXValueList part;
    part.gpxRawList = raw.get();
    part.lastTime = kT0;
    // 20 m reaches points 0, 1 and 2: ascent 100→104 = 4, no descent.
    part.addValues(*entry(20, 200), 3000, core::fileFormatSettings());
    EXPECT_EQ(part.count(), 3);
    EXPECT_DOUBLE_EQ(part.doneAsc, 4);
    EXPECT_DOUBLE_EQ(part.doneDsc, 0);
    EXPECT_TRUE(part.updateAscDsc);
    // The flag is cleared so the second call has to set it again.
    part.updateAscDsc = false;
    // 30 m more reaches points 3–5: descent 104→98 = 6, ascent 4 + 7 = 11, and the total distance
    // is 20 + 30 = 50.
    part.addValues(*entry(30, 200), 3000, core::fileFormatSettings());
    EXPECT_EQ(part.count(), 6);
    EXPECT_DOUBLE_EQ(part.doneAsc, 11);
    EXPECT_DOUBLE_EQ(part.doneDsc, 6);
    EXPECT_TRUE(part.updateAscDsc);
    EXPECT_DOUBLE_EQ(part.dist, 50);
}

// The merge records course points only while the parts run and from the
// part's first ride time on; a pause group records a pause point.
TEST(CoursePointTest, MergeFeedsTheLastRunningPart) {
    auto raw = course({0, 10, 10});
    TTrainingGPXValueListList parts("ride", true);
    auto* part = new TTrainingGPXValueList();
    part->gpxRawList = raw.get();
    part->lastTime = kT0;
    parts.add(part);
    // Points are recorded only for entries from 1000 ms on.
    parts.firstTimeInMillis = 1000;
    const TFormatSettings fs = core::fileFormatSettings();

    TTrainingValueList list(0, true);
    fill(list, {{In::Raw, 500, -1, -1, 100, 12.0}});
    list.millisecondsDistanceEnd = 400;
    // The parts are not running yet, so the merged entry adds no points.
    list.combineValues(true, &parts, fs, 1);
    EXPECT_EQ(part->count(), 0);  // not running

    parts.running = true;
    fill(list, {{In::Raw, 600, -1, -1, 100, 12.0}});
    // Running now, but the sample at 600 lies before firstTimeInMillis.
    list.combineValues(true, &parts, fs, 1);
    EXPECT_EQ(part->count(), 0);  // before the part's first time

    fill(list, {{In::Raw, 1500, -1, -1, 100}, {In::Raw, 2000, -1, -1, -1, 20.0}});
    list.combineValues(true, &parts, fs, 1);
    EXPECT_EQ(part->count(), 2);
    // A pause sample with bpm 110; its group becomes a pause point.
    fill(list, {{In::Raw, 2500, 110, -1, 0, -1, true}});
    list.combineValues(true, &parts, fs, 3);
    ASSERT_EQ(part->count(), 3);
    // The pause point repeats the last reached point, carries the pause's heartrate and has
    // distance 0.
    EXPECT_EQ(part->last()->lat, "lat1");
    EXPECT_EQ(part->last()->heartrate, 110);
    EXPECT_EQ(part->last()->distance, 0);
}

// A failing course recorder ends the merge's group stage with an error line;
// the send-logs request goes out once for all errors.
TEST(TrainingMergeLogTest, StageErrorAsksOnceToSendLogs) {
    testsupport::LogCapture log(2);
    std::vector<std::string> requests;
    // Collects each send-logs request so their number can be checked after both rounds.
    TTrainingValueList::setSendLogsHandler([&](const std::string& addOn) { requests.push_back(addOn); });
    // A carried distance far beyond the entry's: the time to the next point is
    // more milliseconds than 32 bits hold, and the recorder fails.
    auto raw = course({0, 1e9, 1, 100});
    TTrainingGPXValueListList parts("ride", true);
    auto* part = new TTrainingGPXValueList();
    part->gpxRawList = raw.get();
    part->curPos = 1;
    part->doneMillis = 0;
    part->doneMeters = 1e9;
    parts.add(part);
    parts.running = true;
    const TFormatSettings fs = core::fileFormatSettings();
    // Two merges that fail in the same way must still produce one request.
    for (int round = 0; round < 2; ++round) {
        TTrainingValueList list(0, true);
        fill(list, {{In::Raw, 0, -1, -1, 100}, {In::Raw, 1000, -1, -1, -1, 5.0}});
        list.combineValues(true, &parts, fs, 6);
        EXPECT_FALSE(list.inCombine);
        // Even after the recorder fails, the merge steps past every entry and leaves no open
        // group.
        EXPECT_EQ(list.nextToCombineIndex, list.count());
        ASSERT_GE(list.count(), 1);
        EXPECT_TRUE(list.items(0)->toDisplay);  // the finished entry stays
    }
    const std::string text = log.text();
    EXPECT_NE(text.find("addValues(6): "), std::string::npos);
    EXPECT_NE(text.find("CombineValuesError(2):6/22/"), std::string::npos);
    EXPECT_EQ(requests, std::vector<std::string>{"(combineValueError(2))"});
    // Clears the handler so the capture of requests does not outlive this test.
    TTrainingValueList::setSendLogsHandler(nullptr);
}

// Each append helper writes one entry with its own reason. The seven single-sensor helpers write
// raw samples that are not displayed, while addValues, addPauseStart and addPauseEnd write
// displayed entries that are not raw.
TEST(TrainingValueAppendTest, EntriesOfEachKind) {
    TTrainingValueList list(0, true);
    list.addBPMValue(10, 120, false);
    list.addRPMValue(20, 90, true);
    // The third value ends up as the entry's balance, 51.
    list.addWattValue(30, 250, 51, false);
    list.addRunValue(40, 330, 2, 1.5, false);
    list.addCoreValue(50, 3712, 3, false);
    list.addSmo2Value(60, 55, false);
    list.addDistanceValue(70, 4.5, false);
    // A finished entry: the checks below find end 90, smo2 60 and the pause flag set from these
    // arguments.
    list.addValues(80, 90, 200, 130, 85, 50, 3700, 2, 60, 1, 12.5, true, "Time");
    list.addPauseStart(100);
    list.addPauseEnd(200);
    ASSERT_EQ(list.count(), 10);
    const std::vector<std::string> reasons{"BPM",  "RPM",      "Watt", "Run",        "Core",
                                           "SmO2", "Distance", "Time", "PauseStart", "PauseEnd"};
    for (int i = 0; i < list.count(); ++i) {
        EXPECT_EQ(list.items(i)->reason, reasons[i]);
        EXPECT_EQ(list.items(i)->rawValue, i < 7) << i;
        EXPECT_EQ(list.items(i)->toDisplay, i >= 7) << i;
    }
    // The RPM helper's last argument, true, marks its entry as a pause.
    EXPECT_TRUE(list.items(1)->isPause);
    EXPECT_EQ(list.items(2)->balance, 51);
    EXPECT_EQ(list.items(3)->watt, 330);
    EXPECT_EQ(list.items(3)->climb, 2);
    EXPECT_EQ(list.items(4)->coreHsi, 3);
    const TTrainingValue& done = *list.items(7);
    EXPECT_EQ(done.millisecondsEnd, 90);
    EXPECT_EQ(done.smo2, 60);
    EXPECT_TRUE(done.isPause);
    EXPECT_TRUE(list.items(8)->isPause);
    // After these calls, both bounds of the distance window sit at 200.
    EXPECT_EQ(list.millisecondsDistanceStart, 200);
    EXPECT_EQ(list.millisecondsDistanceEnd, 200);
}

}  // namespace
