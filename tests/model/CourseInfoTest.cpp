/*
 * Tests how course points are coloured by gradient and pace, and how a course and a whole workout
 * are summed up in text. Each test builds a TGPXList through `course`, sets only the totals that
 * the text reads, and compares the output with exact strings. Workout tests use `courseSeq` to
 * hand each list to a sequence of a TExercise. `fillForGPXExercise` and `addforGPXExercise` are
 * run against a GPX fixture file, and the test checks which exercise fields they reset and which
 * they keep.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "model/CourseInfo.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/SpeedCalculator.h"
#include "BuildPaths.h"

namespace {

// One row per gradient. It holds the expected value from each of the three colour getters of
// TGPXData.
struct GradientCase {
    double gradient;
    TAlphaColor full, trans, done;
};

class CourseGradientColors : public ::testing::TestWithParam<GradientCase> {};

// Only `gradient` is set on a default point, so it alone picks the band.
TEST_P(CourseGradientColors, Bands) {
    TGPXData d;
    d.gradient = GetParam().gradient;
    EXPECT_EQ(d.getGradientColor(), GetParam().full);
    EXPECT_EQ(d.getGradientColorTrans(), GetParam().trans);
    EXPECT_EQ(d.getGradientColorDone(), GetParam().done);
}

// Rows come in pairs at each edge, such as -10.1 and -10, 0.99 and 1, 14.9 and 15. The value
// changes at the edge itself, so an edge gradient falls into the higher band.
INSTANTIATE_TEST_SUITE_P(Edges, CourseGradientColors,
                         ::testing::Values(GradientCase{-20, 0xFF21C8ED, 0xAF21C8ED, 0xFF90E3F6},
                                           GradientCase{-15, 0xFF3A9EE7, 0xAF3A9EE7, 0xFF9CCEF3},
                                           GradientCase{-10.1, 0xFF3A9EE7, 0xAF3A9EE7, 0xFF9CCEF3},
                                           GradientCase{-10, 0xFF5374E0, 0xAF5374E0, 0xFFA9B9EF},
                                           GradientCase{-5, 0xFF6C4ADA, 0xAF6C4ADA, 0xFFB5A4EC},
                                           GradientCase{-2, 0xFF8520D3, 0xAF8520D3, 0xFFC28FE9},
                                           GradientCase{-1, 0xFF9C23C2, 0xAF9C23C2, 0xFFCD91E0},
                                           GradientCase{0.99, 0xFF9C23C2, 0xAF9C23C2, 0xFFCD91E0},
                                           GradientCase{1, 0xFFC92AA0, 0xAFC92AA0, 0xFFE494CF},
                                           GradientCase{2, 0xFFE54D73, 0xAFE54D73, 0xFFF2A6B9},
                                           GradientCase{5, 0xFFEB7057, 0xAFEB7057, 0xFFF5B7AB},
                                           GradientCase{10, 0xFFF8B41F, 0xAFF8B41F, 0xFFFBD98F},
                                           GradientCase{14.9, 0xFFF8B41F, 0xAFF8B41F, 0xFFFBD98F},
                                           GradientCase{15, 0xFFFED702, 0xAFFED702, 0xFFFEEB80}));

// The line colour has a single threshold: 4.99 gives the first value and exactly 5 gives the
// second.
TEST(CourseColors, LineColourTurnsAtFivePercent) {
    TGPXData d;
    d.gradient = 4.99;
    EXPECT_EQ(d.getGradientLineColor(), 0xFFFED702u);
    d.gradient = 5;
    EXPECT_EQ(d.getGradientLineColor(), 0xFF8520D3u);
}

// `max` is passed to getPaceColor, so the band depends on pace measured against that maximum.
struct PaceCase {
    double pace;
    float max;
    TAlphaColor color;
};

class CoursePaceColors : public ::testing::TestWithParam<PaceCase> {};

TEST_P(CoursePaceColors, Bands) {
    TGPXData d;
    d.pace = GetParam().pace;
    EXPECT_EQ(d.getPaceColor(GetParam().max), GetParam().color);
}

// With max 10, pace 1.9 and 0 share a band, 2.0 starts the next one, and 9.5 and 12 share the top
// band, so paces above max do not go beyond it. A negative pace gives a separate value, and max 0
// with pace 3 falls back to the lowest non-negative band.
INSTANTIATE_TEST_SUITE_P(Percent, CoursePaceColors,
                         ::testing::Values(PaceCase{-0.1, 10, 0x0F21C8ED}, PaceCase{0, 10, 0xFF3A9EE7},
                                           PaceCase{1.9, 10, 0xFF3A9EE7}, PaceCase{2.0, 10, 0xFF5374E0},
                                           PaceCase{5.9, 10, 0xFF8520D3}, PaceCase{8.0, 10, 0xFFE54D73},
                                           PaceCase{8.1, 10, 0xFFEB7057}, PaceCase{9.4, 10, 0xFFF8B41F},
                                           PaceCase{9.5, 10, 0xFFFED702}, PaceCase{12, 10, 0xFFFED702},
                                           PaceCase{3, 0, 0xFF3A9EE7}));

// ---- Info texts ------------------------------------------------------------------------

std::unique_ptr<TGPXList> course(double dist, double duration, double asc, double desc, double minHeight,
                                 double diffHeight, double startAbove) {
    // Builds a two-point course. Only the first point's height is set, and it is added to
    // minHeight in the "Starts on" text. The totals are set directly, not derived from the points.
    auto list = std::make_unique<TGPXList>();
    auto* first = new TGPXData();
    first->height = startAbove;
    list->add(first);
    list->add(new TGPXData());
    list->dist = dist;
    list->duration = duration;
    list->hmAsc = asc;
    list->hmDesc = desc;
    list->minHeight = minHeight;
    list->diffHeight = diffHeight;
    return list;
}

// Worked example: start 320 + 30 = 350m; 42199 m prints as 42.1 km, truncated rather than rounded;
// 5710 s = 1:35:10; max = 320 + 435 = 755.0.
TEST(CourseInfo, TwoLinesInEnglish) {
    auto list = course(42199, 5710, 512, 498, 320, 435, 30);
    const std::vector<std::string> lines = list->info(core::fileFormatSettings());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Starts on 350m for 42.1 km in 1:35:10 min");
    EXPECT_EQ(lines[1],
              "Altitidue difference (asc): 512.0 m, (desc): 498.0 m, min height: 320.0 m, max: 755.0 m");
}

// Times and heights read from a file can be far beyond any ride; no value makes
// the text fail.
TEST(CourseInfo, FiguresBeyondTheIntegerRanges) {
    // Each case changes one input; the other figures stay small so that only that input can affect
    // the line.
    struct Case {
        double duration;
        double minHeight;
        const char* line;
    };
    // 1e10, -1e10 and NaN seconds all produce the same time text. A height past the int64 range is
    // printed in exponent form.
    const Case cases[] = {
        {1e10, 100, "Starts on 100m for 1.0 km in 596523:14:07 min"},
        {-1e10, 100, "Starts on 100m for 1.0 km in 596523:14:07 min"},
        {std::nan(""), 100, "Starts on 100m for 1.0 km in 596523:14:07 min"},
        {60, 1.0777777777777777e22, "Starts on 1.07777777777778E22m for 1.0 km in 1:00 min"},
    };
    for (const Case& c : cases) {
        auto list = course(1000, c.duration, 0, 0, c.minHeight, 0, 0);
        const std::vector<std::string> lines = list->info(core::fileFormatSettings());
        ASSERT_EQ(lines.size(), 2u) << c.line;
        EXPECT_EQ(lines[0], c.line);
        // infoStr must start with the same first line that info returns.
        EXPECT_EQ(list->infoStr(core::fileFormatSettings(), "EN").find(c.line), 0u) << c.line;
    }
}

// A list with no points yields no lines and an empty joined string.
TEST(CourseInfo, EmptyCourse) {
    TGPXList list;
    EXPECT_TRUE(list.info(core::fileFormatSettings()).empty());
    EXPECT_EQ(list.infoStr(core::fileFormatSettings(), "DE"), "");
}

// Worked example: start 95.5 + 4.4 = 99.9 prints as 100m; 9999 m is 9.9 km; 754.5 s is 12:34; asc
// 12.34 is 12.3. "DE" uses the German text with the comma separator from the settings. Lowercase
// "de" gives the English text, so the language code is matched case-sensitively. Lines are joined
// with "|".
TEST(CourseInfo, OneTextByLanguage) {
    auto list = course(9999, 754.5, 12.34, 7, 95.5, 10, 4.4);
    TFormatSettings comma = core::fileFormatSettings();
    comma.decimalSeparator = ",";
    EXPECT_EQ(list->infoStr(comma, "DE"),
              "Startet auf 100m für 9,9 km in 12:34 min|Höhenmeter (asc): 12,3 m, (desc): 7,0 m, "
              "min Höhe: 95,5 m, max: 105,5 m");
    EXPECT_EQ(list->infoStr(core::fileFormatSettings(), "de"),
              "Starts on 100m for 9.9 km in 12:34 min|Altitude difference (asc): 12.3 m, (desc): 7.0 m, "
              "min height: 95.5 m, max: 105.5 m");
}

// ---- Course workouts --------------------------------------------------------------------

TSequence* courseSeq(TExercise& exercise, std::unique_ptr<TGPXList> list, int loops) {
    // The sequence takes ownership of the list, and the exercise takes ownership of the sequence.
    auto* seq = new TSequence();
    seq->loops = loops;
    seq->gpxList.reset(list.release());
    exercise.sequenceList.add(seq);
    return seq;
}

// Loops multiply each total: distance 3 × 10 km + 5 km = 35.0 km, time 3 × 600 + 300 = 2100 s =
// 35:00, asc 3 × 100 + 20 = 320, desc 3 × 90 + 30 = 300. Min height is the smaller minimum, 150,
// and max is the larger min + diff, 250. The integer pair selects sequences (-1 means from the
// start or to the end), and the last flag picks the full text over the short "km in" form.
TEST(CourseWorkout, InfoOfAWholeWorkout) {
    TExercise exercise;
    courseSeq(exercise, course(10000, 600, 100, 90, 200, 50, 10), 3);
    courseSeq(exercise, course(5000, 300, 20, 30, 150, 20, 0), 1);
    const TFormatSettings fs = core::fileFormatSettings();
    EXPECT_EQ(exercise.getGPXInfoStr(fs, "EN", -1, -1, true),
              "Starts on 210m for 35.0 km in 35:00 min|Altitude difference (asc): 320.0 m, (desc): 300.0 m, "
              "min height: 150.0 m, max: 250.0 m");
    EXPECT_EQ(exercise.getGPXInfoStr(fs, "EN", 0, 1, false), "35.0 km in 35:00");
    EXPECT_EQ(exercise.getGPXInfoStr(fs, "DE", 1, -1, false), "5.0 km in 5:00");
    EXPECT_EQ(exercise.getGPXInfoStr(fs, "DE", 0, 1, true).substr(0, 16), "Startet auf 200m");
}

// A sequence without a gpxList contributes nothing, so the text is empty.
TEST(CourseWorkout, NoCourseGivesNoText) {
    TExercise exercise;
    exercise.sequenceList.add(new TSequence());
    EXPECT_EQ(exercise.getGPXInfoStr(core::fileFormatSettings(), "EN", 0, 0, true), "");
}

// Here isRatioExercise is true only while the flag is set and a sequence without a course exists.
TEST(CourseWorkout, RatioWorkout) {
    TExercise exercise;
    exercise.ratioExercise = true;
    courseSeq(exercise, course(1000, 60, 0, 0, 0, 0, 0), 1);
    courseSeq(exercise, course(1000, 60, 0, 0, 0, 0, 0), 1);
    EXPECT_FALSE(exercise.isRatioExercise());
    exercise.sequenceList.add(new TSequence());
    EXPECT_TRUE(exercise.isRatioExercise());
    exercise.ratioExercise = false;
    EXPECT_FALSE(exercise.isRatioExercise());
}

struct FillCase {
    const char* sport;
    int levelRatio;
};

class CourseWorkoutFill : public ::testing::TestWithParam<FillCase> {};

// Rider setup and grade are fixed so that leg duration and level ratio depend only on the GPX file
// and the sport.
TEST_P(CourseWorkoutFill, OneLegAtTheSportsLevel) {
    TExercise exercise;
    exercise.sportType = GetParam().sport;
    exercise.filename = "old.pdzx";
    exercise.playlist = "list.m3u";
    TMySpeedCalculator calc;
    calc.setRider(750, 1800, true, false, false, 200);
    calc.setGradeHeight(0, 0);
    const std::string file = std::string(PEDALZON_TEST_DATA) + "/gpx/timed.gpx";
    // Filling resets name, comment and author, clears the filename and playlist, and builds one
    // sequence with one XS leg. Fields marked -1 are unset.
    exercise.fillForGPXExercise(0, file, false, &calc, 4);
    EXPECT_EQ(exercise.name, "GPX-Workouts");
    EXPECT_EQ(exercise.comment, "GPX-Workouts");
    EXPECT_EQ(exercise.author, "Pedalzon");
    EXPECT_TRUE(exercise.filename.empty());
    EXPECT_TRUE(exercise.playlist.empty());
    EXPECT_TRUE(exercise.ratioExercise);
    EXPECT_EQ(exercise.exerciseLevel, TExerciseLevel::ALL);
    EXPECT_EQ(exercise.smoothFactor, 4);
    ASSERT_EQ(exercise.sequenceList.count(), 1);
    const TSequence* seq = exercise.sequenceList[0];
    EXPECT_EQ(seq->gpxFilename, file);
    ASSERT_EQ(seq->legList.count(), 1);
    const TLeg* leg = seq->legList[0];
    EXPECT_EQ(leg->legLevel, TLegLevel::XS);
    EXPECT_EQ(leg->levelRatio, GetParam().levelRatio);
    EXPECT_EQ(leg->levelRatioEnd, -1);
    EXPECT_EQ(leg->rpm, -1);
    EXPECT_EQ(leg->bpmMax, -1);
    ASSERT_NE(seq->gpxList, nullptr);
    EXPECT_EQ(leg->duration, 11);

    exercise.name = "Mine";
    // Adding another course keeps the user's name, takes the new smooth factor and appends a
    // second sequence.
    exercise.addforGPXExercise(0, file, false, &calc, 2);
    EXPECT_EQ(exercise.name, "Mine");
    EXPECT_EQ(exercise.smoothFactor, 2);
    EXPECT_EQ(exercise.sequenceList.count(), 2);
}

// "run" gets the Bike ratio, so the sport name is matched case-sensitively.
INSTANTIATE_TEST_SUITE_P(Sports, CourseWorkoutFill,
                         ::testing::Values(FillCase{"Run", 75}, FillCase{"Bike", 55}, FillCase{"run", 55}));

}  // namespace
