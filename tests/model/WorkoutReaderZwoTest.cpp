/*
 * Tests the ZWO workout importer, both from files in the test data folder and from in-memory
 * lines. The file tests call importZwoWorkout with a path and empty options. The line tests go
 * through readLines, which passes an empty path with lines built by zwoLines. Each test then
 * checks the sequences and legs it produced, the highest level, the file name and the failure
 * texts. The last test covers nameZwoTextWorkout, which turns a downloaded workout's name into a
 * display name and a file path inside the exercise folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "model/Exercises.h"
#include "model/WorkoutReaders.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

namespace fs = std::filesystem;

// Root of the ZWO sample files, built from the test data path given by the build; each use adds a
// sub-folder and a file name.
const std::string kZwoData = std::string(PEDALZON_TEST_DATA) + "/zwo/";

// Wraps a workout body in the smallest document the reader accepts; head defaults to a name
// element, so lines[3] is always the workout body.
std::vector<std::string> zwoLines(const std::string& workout, const std::string& head = "<name>T</name>") {
    return {"<workout_file>", head, "<workout>", workout, "</workout>", "</workout_file>"};
}

// Keeps the exercise that the import fills and the result it returns together, so a test can check
// both after one call.
struct Read {
    TExercise exercise;
    TWorkoutReadResult result;
};

// An empty file name makes the importer read the given lines instead of a file; flatten and
// threshold go straight into the ZWO options, with threshold defaulting to 360.
std::unique_ptr<Read> readLines(const std::vector<std::string>& lines, bool flatten = false,
                                std::int32_t threshold = 360) {
    auto r = std::make_unique<Read>();
    TZwoReadOptions options;
    options.flattenWarmupCooldown = flatten;
    options.thresholdValue = threshold;
    TWorkoutReadContext context;
    context.myExerciseDirectory = "/data/myExercises/";
    context.sportType = "Road";
    r->result = importZwoWorkout(r->exercise, "", lines, options, context);
    return r;
}

// Does no bounds check, so callers assert the sequence and leg counts before indexing.
TLeg* leg(const TExercise& e, int seq, int index) { return e.sequenceList[seq]->legList[index]; }

TEST(WorkoutReaderZwo, SweetSpotFile) {
    TExercise e;
    TWorkoutReadContext context;
    context.myExerciseDirectory = "/data/myExercises/";
    // Empty lines and default options make the importer read the file itself.
    const auto r = importZwoWorkout(e, kZwoData + "phisad/Sweet_Spot_30min.zwo", {}, {}, context);
    ASSERT_EQ(r.result, 0) << (r.messages.empty() ? "" : r.messages[0]);
    EXPECT_EQ(e.name, "Sweet Spot 30min");
    EXPECT_EQ(e.author, "Philipp");
    EXPECT_TRUE(e.ratioExercise);
    EXPECT_TRUE(e.importedExercise);
    EXPECT_EQ(e.exerciseLevel, TExerciseLevel::ALL);
    EXPECT_EQ(e.exerciseType, TExerciseType::MISC);
    // The steady and repeated blocks between warmup and cooldown end up in one middle sequence of
    // five legs.
    ASSERT_EQ(e.sequenceList.count(), 3);
    EXPECT_EQ(e.sequenceList[0]->name, "Warmup");
    EXPECT_EQ(leg(e, 0, 0)->duration, 240);
    EXPECT_EQ(leg(e, 0, 0)->levelRatio, 50);
    EXPECT_EQ(leg(e, 0, 0)->levelRatioEnd, 70);
    // Duration and ratio pairs in file order: three 420 s blocks at 90 with 120 s recoveries at 55
    // between them.
    const std::vector<std::pair<int, int>> middle = {{420, 90}, {120, 55}, {420, 90}, {120, 55}, {420, 90}};
    ASSERT_EQ(e.sequenceList[1]->legList.count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(leg(e, 1, i)->duration, middle[i].first) << i;
        EXPECT_EQ(leg(e, 1, i)->levelRatio, middle[i].second) << i;
    }
    EXPECT_EQ(e.sequenceList[2]->name, "Cooldown");
    EXPECT_EQ(leg(e, 2, 0)->levelRatio, 70);
    EXPECT_EQ(leg(e, 2, 0)->levelRatioEnd, 50);
    // 240 s warmup plus 1500 s in the middle sequence leaves 240 s for the cooldown, totalling
    // 1980.
    EXPECT_EQ(e.getDuration(), 1980);
    EXPECT_EQ(r.highestLevel, 90);  // the editor's maximum choice becomes 100
    // The file name is the folder plus the source name with ".pdzx" appended, not replacing
    // ".zwo".
    EXPECT_EQ(e.filename, "/data/myExercises/Sweet_Spot_30min.zwo.pdzx");
}

TEST(WorkoutReaderZwo, WorkoutFileWithFreeRideAndIntervals) {
    TExercise e;
    TWorkoutReadContext context;
    context.myExerciseDirectory = "/data/myExercises";  // no delimiter: one is added
    const auto r = importZwoWorkout(e, kZwoData + "rhennigan/Workout.zwo", {}, {}, context);
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(e.sequenceList.count(), 5);
    TSequence* steady = e.sequenceList[1];
    ASSERT_EQ(steady->legList.count(), 5);
    // The fifth leg of the steady sequence is a free ride, which gets a resistance value and its
    // own leg level instead of only a ratio.
    TLeg* free = steady->legList[4];
    EXPECT_EQ(free->levelRatio, 65);
    EXPECT_EQ(free->levelResistance, 1);
    EXPECT_EQ(free->legLevel, TLegLevel::S);
    TSequence* intervals = e.sequenceList[2];
    // The repeat count becomes the loop count of a two-leg sequence, not repeated legs.
    EXPECT_EQ(intervals->loops, 3);
    ASSERT_EQ(intervals->legList.count(), 2);
    EXPECT_EQ(intervals->legList[0]->levelRatio, 125);
    EXPECT_EQ(intervals->legList[1]->levelRatio, 50);
    EXPECT_EQ(e.getDuration(), 4380);
    EXPECT_EQ(r.highestLevel, 125);  // maximum choice 150
    EXPECT_EQ(e.filename, "/data/myExercises/Workout.zwo.pdzx");
}

TEST(WorkoutReaderZwo, EveryLicensedFileImports) {
    // Counts files whose name element is written in the short form, so the test proves that case
    // is actually present in the data.
    int withoutName = 0;
    for (const char* folder : {"phisad", "rhennigan"}) {
        for (const auto& entry : fs::directory_iterator(kZwoData + folder)) {
            // Only ".zwo" files are imported; other files in the folders are skipped.
            if (entry.path().extension() != ".zwo") continue;
            TExercise e;
            TWorkoutReadContext context;
            context.myExerciseDirectory = "/d/";
            const auto r = importZwoWorkout(e, entry.path().string(), {}, {}, context);
            EXPECT_EQ(r.result, 0) << entry.path();
            EXPECT_GT(e.getDuration(), 0) << entry.path();
            // "<n>" is not a name element: those files import without name.
            const bool shortTag = testsupport::readFile(entry.path().string()).find("<n>") != std::string::npos;
            EXPECT_EQ(e.name.empty(), shortTag) << entry.path();
            withoutName += shortTag ? 1 : 0;
        }
    }
    // Without at least one such file, the check on e.name above would only ever test the named
    // case.
    EXPECT_GT(withoutName, 0);
}

// Each case gives one element, the flatten option and the expected start ratio, end ratio and leg
// level.
TEST(WorkoutReaderZwo, RampElements) {
    struct Case {
        std::string element;
        bool flatten;
        int start;
        int end;
        TLegLevel level;
    };
    const std::vector<Case> cases = {
        {R"(<Warmup Duration="600" PowerLow="0.25" PowerHigh="0.75"/>)", false, 25, 75, TLegLevel::XS},
        {R"(<Warmup Duration="600" PowerLow="0.25" PowerHigh="0.75"/>)", true, 50, 50, TLegLevel::XS},
        {R"(<Warmup Duration="600" PowerLow="0.75" PowerHigh="0.25"/>)", false, 25, 75, TLegLevel::XS},
        {R"(<Cooldown Duration="600" PowerLow="0.75" PowerHigh="0.25"/>)", false, 75, 25, TLegLevel::S},
        {R"(<Cooldown Duration="600" PowerLow="0.25" PowerHigh="0.75"/>)", false, 75, 25, TLegLevel::S},
        {R"(<Ramp Duration="600" PowerLow="0.9" PowerHigh="0.6"/>)", false, 90, 60, TLegLevel::M},
        {R"(<Ramp Duration="600" Power="0.8"/>)", false, 80, 80, TLegLevel::M},
        // Only the names as written are flattened.
        {R"(<warmup Duration="600" PowerLow="0.25" PowerHigh="0.75"/>)", true, 25, 75, TLegLevel::XS},
    };
    for (const auto& c : cases) {
        // Flattening turns a warmup or cooldown ramp into a flat leg at its midpoint, e.g. (25 +
        // 75) / 2 = 50.
        const auto r = readLines(zwoLines(c.element), c.flatten);
        ASSERT_EQ(r->result.result, 0) << c.element;
        // A single ramp element always forms one named sequence.
        ASSERT_EQ(r->exercise.sequenceList.count(), 1) << c.element;
        const TLeg* l = leg(r->exercise, 0, 0);
        EXPECT_EQ(l->duration, 600) << c.element;
        EXPECT_EQ(l->levelRatio, c.start) << c.element;
        EXPECT_EQ(l->levelRatioEnd, c.end) << c.element;
        EXPECT_EQ(l->legLevel, c.level) << c.element;
        // Every ramp sequence gets a name, whatever its element.
        EXPECT_FALSE(r->exercise.sequenceList[0]->name.empty());
    }
}

TEST(WorkoutReaderZwo, SequencesOfSteadyAndIntervalElements) {
    // Adjacent steady and solid elements share one sequence; an interval block gets its own, and a
    // steady element after it starts a new one, giving three.
    const auto r = readLines(zwoLines(R"(<SteadyState Duration="60" Power="0.5"/>
        <SteadyState Duration="60" Power="0.6"/>
        <SolidState Duration="60" Power="0.7"/>
        <IntervalsT Repeat="5" OnDuration="30" OnPower="1.2" OffDuration="30" OffPower="0.5"/>
        <SteadyState Duration="60" Power="0.6"/>)"));
    ASSERT_EQ(r->result.result, 0);
    const TExercise& e = r->exercise;
    ASSERT_EQ(e.sequenceList.count(), 3);
    EXPECT_EQ(e.sequenceList[0]->legList.count(), 3);
    const TSequence* intervals = e.sequenceList[1];
    EXPECT_EQ(intervals->loops, 5);
    ASSERT_EQ(intervals->legList.count(), 2);
    EXPECT_EQ(intervals->legList[0]->duration, 30);
    EXPECT_EQ(intervals->legList[0]->levelRatio, 120);
    // The leg level follows the power, so 120 gives XL and 50 gives XS.
    EXPECT_EQ(intervals->legList[0]->legLevel, TLegLevel::XL);
    EXPECT_EQ(intervals->legList[1]->levelRatio, 50);
    EXPECT_EQ(intervals->legList[1]->legLevel, TLegLevel::XS);
    EXPECT_EQ(e.sequenceList[2]->legList.count(), 1);
    // The highest level comes from the interval's on power, 1.2, not from the steady legs.
    EXPECT_EQ(r->result.highestLevel, 120);
}

TEST(WorkoutReaderZwo, SteadyPowerForms) {
    const std::vector<std::pair<std::string, int>> cases = {
        {R"(<SteadyState Duration="60" PowerLow="0.6" PowerHigh="0.7"/>)", 65},
        {R"(<SteadyState Duration="60" PowerLow="0.6"/>)", 60},
        {R"(<SteadyState Duration="60" PowerHigh="0.7"/>)", 70},
        {R"(<SteadyState Duration="60" Power="0.905"/>)", 90},  // 90.5 rounds to even
    };
    for (const auto& [element, ratio] : cases) {
        const auto r = readLines(zwoLines(element));
        ASSERT_EQ(r->result.result, 0) << element;
        EXPECT_EQ(leg(r->exercise, 0, 0)->levelRatio, ratio) << element;
    }
}

TEST(WorkoutReaderZwo, CadenceCommentsAndFreeRide) {
    // One element per feature: cadence bounds, text events with a bracketed list, free rides with
    // and without a target, and interval cadences.
    const auto r = readLines(zwoLines(R"(<SteadyState Duration="60" Power="0.8" CadenceHigh="95" CadenceLow="85">
            <textevent timeoffset="0" message="Spin [60/70/80/90]"/><textevent message="second"/>
        </SteadyState>
        <FreeRide Duration="120" FlatRoad="3" Cadence="70"><textevent message="free [1/2/3/4]"/></FreeRide>
        <FreeRide Duration="120" FlatRoad="0" Target="1.1"/>
        <IntervalsT Repeat="2" OnDuration="10" OnPower="1" OnCadence="100" OffDuration="10" OffPower="0.4"
            CadenceResting="60"><textevent message="go"/></IntervalsT>)"));
    ASSERT_EQ(r->result.result, 0);
    const TExercise& e = r->exercise;
    const TLeg* steady = leg(e, 0, 0);
    // The cadence bounds 85 and 95 average to 90 rpm.
    EXPECT_EQ(steady->rpm, 90);
    // The bracketed list is cut from a steady leg's comment; its first value, 60, becomes the 5 s
    // ratio, and the second text event is not added.
    EXPECT_EQ(steady->comment, "Spin ");
    EXPECT_EQ(steady->levelRatio5s, 60);
    const TLeg* free = leg(e, 0, 1);
    // The ratio 80 matches the preceding steady leg's power of 0.8.
    EXPECT_EQ(free->levelRatio, 80);  // the last level
    EXPECT_EQ(free->legLevel, TLegLevel::L);  // from the slope
    EXPECT_EQ(free->rpm, 70);
    EXPECT_EQ(free->comment, "free [1/2/3/4]");  // kept whole
    // A free ride's Target sets its ratio: 1.1 gives 110.
    EXPECT_EQ(leg(e, 0, 2)->levelRatio, 110);
    EXPECT_EQ(leg(e, 0, 2)->legLevel, TLegLevel::XL);
    EXPECT_EQ(r->result.highestLevel, 100);  // free rides do not count
    // An interval's text event becomes the comment of its whole sequence.
    EXPECT_EQ(e.sequenceList[1]->comment, "go");
    EXPECT_EQ(leg(e, 1, 0)->rpm, 100);
    // OnCadence goes to the on leg and CadenceResting to the off leg.
    EXPECT_EQ(leg(e, 1, 1)->rpm, 60);
}

TEST(WorkoutReaderZwo, NoDataAndBrokenInput) {
    // Each case pairs input lines with the expected failure id and a fragment of the message.
    struct Case {
        std::vector<std::string> lines;
        std::int32_t id;
        std::string part;
    };
    const std::vector<Case> cases = {
        {zwoLines(R"(<SteadyState Duration="60" Power="0.8"/><SteadyState Duration="60"/>)"), 2094,
         "no ERG/MRC/ZWO-Data found."},
        {zwoLines(R"(<IntervalsT Repeat="2" OnDuration="10" OffDuration="10" OffPower="0.4"/>)"), 2094,
         "no ERG/MRC/ZWO-Data found."},
        {zwoLines(R"(<MaxEffort Duration="10"/><TextEvent message="x"/>)"), 2094, "no ERG/MRC/ZWO-Data found."},
        {zwoLines(""), 2094, "no ERG/MRC/ZWO-Data found."},
        {{"<workout_file><name>T</name>", "<workout><SteadyState"}, 2099, "Unknown Import-Format in"},
        {zwoLines(R"(<SteadyState Duration="60" Power="abc"/>)"), 2099, "Unknown Import-Format in"},
        {zwoLines(R"(<SteadyState Duration="1e300" Power="0.5"/>)"), 2099, "Unknown Import-Format in"},
    };
    for (const auto& c : cases) {
        // Each failing import runs under a log capture.
        testsupport::LogCapture log(1);
        const auto r = readLines(c.lines);
        EXPECT_EQ(r->result.result, -1) << c.lines[3];
        EXPECT_EQ(r->result.failureId, c.id) << c.lines[3];
        // A failure produces exactly one message.
        ASSERT_EQ(r->result.messages.size(), 1u);
        EXPECT_NE(r->result.messages[0].find(c.part), std::string::npos) << r->result.messages[0];
        // The failure texts end with the request to send the file.
        EXPECT_NE(r->result.messages[0].find("|If the file is correct"), std::string::npos);
    }
}

TEST(WorkoutReaderZwo, SupportAddressEndsTheText) {
    TExercise e;
    TWorkoutReadContext context;
    // The support address from the context is appended to the failure text.
    context.supportAddress = "help@example.org";
    const auto r = importZwoWorkout(e, "", zwoLines(""), {}, context);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find("send us the file to help@example.org"), std::string::npos) << r.messages[0];
    TExercise e2;
    // With an empty context the text still ends with the request, now without an address.
    const auto r2 = importZwoWorkout(e2, "", zwoLines(""), {}, {});
    EXPECT_TRUE(r2.messages[0].ends_with("send us the file to")) << r2.messages[0];
}

TEST(WorkoutReaderZwo, AmpersandsInAFile) {
    testsupport::TempDir dir;
    // The bare ampersand is written to disk unescaped, so the reader must read it without
    // rejecting it.
    const std::string bare = dir.write(
        "bare.zwo", "<workout_file>\n<name>Up & Down</name>\n<workout><SteadyState Duration=\"60\" "
                    "Power=\"0.5\"/></workout>\n</workout_file>\n");
    const std::string entity = dir.write(
        "entity.zwo", "<workout_file>\n<name>Euro &#8364; and &amp;</name>\n<workout><SteadyState Duration=\"60\" "
                      "Power=\"0.5\"/></workout>\n</workout_file>\n");
    TWorkoutReadContext context;
    context.myExerciseDirectory = dir.dir();
    TExercise a;
    ASSERT_EQ(importZwoWorkout(a, bare, {}, {}, context).result, 0);
    // A bare ampersand read from a file stays as written.
    EXPECT_EQ(a.name, "Up & Down");
    TExercise b;
    ASSERT_EQ(importZwoWorkout(b, entity, {}, {}, context).result, 0);
    // The ";" of a four-digit entity stands six characters after the "&".
    EXPECT_EQ(b.name, "Euro &#8364; and &amp;");
    // Lines handed over are not changed: the entity is decoded there.
    TExercise c;
    ASSERT_EQ(importZwoWorkout(c, "", zwoLines(R"(<SteadyState Duration="60" Power="0.5"/>)",
                                               "<name>Euro &#8364; and &amp;</name>"),
                               {}, context)
                  .result,
              0);
    // Only the handed-over lines get their entities decoded, so the numeric entity becomes the
    // euro sign and "&amp;" becomes "&".
    EXPECT_EQ(c.name, "Euro \u20AC and &");
}

TEST(WorkoutReaderZwo, TodaysPlanRunPace) {
    // A run whose head carries this plan tag has its leg durations recomputed from the pace and
    // the threshold.
    const std::string head = R"(<name>R</name><sportType>run</sportType><tags><tag name="Today's Plan"/></tags>)";
    const auto r = readLines(zwoLines(R"(<SteadyState Duration="1000" Power="0.8" pace="2"/>)", head), false, 300);
    ASSERT_EQ(r->result.result, 0);
    // The expected 375 equals the threshold 300 divided by the power 0.8.
    EXPECT_EQ(leg(r->exercise, 0, 0)->duration, 375);
    // Without the tag the duration stays as given.
    const auto plain = readLines(
        zwoLines(R"(<SteadyState Duration="1000" Power="0.8" pace="2"/>)", "<sportType>run</sportType>"), false, 300);
    EXPECT_EQ(leg(plain->exercise, 0, 0)->duration, 1000);
    // A pace at ratio 0 is a division by zero: the exception path, no infinite duration.
    const auto zero = readLines(
        zwoLines(R"(<SteadyState Duration="1000" Power="0.8" pace="2"/><Ramp Duration="1000" Power="0" />)", head),
        false, 300);
    // The zero-power ramp makes the whole import fail, not just that leg.
    EXPECT_EQ(zero->result.result, -1);
    EXPECT_EQ(zero->result.failureId, 2099);
}

TEST(WorkoutReaderZwo, NamingDownloadedText) {
    TExercise e;
    e.name = "Tempo";
    TWorkoutReadContext context;
    context.myExerciseDirectory = "/data/myExercises";
    // The date is part of both the display name and the file name.
    const TDateTime date = core::encodeDate(2025, 3, 1);
    ASSERT_TRUE(nameZwoTextWorkout(e, "SV ", date, false, context));
    // Unless it is a bulk import, the display name gets the prefix and the date in ISO form before
    // the workout name.
    EXPECT_EQ(e.name, "SV 2025-03-01 Tempo");
    // In the file name, spaces become underscores and the date loses its dashes.
    EXPECT_EQ(e.filename, "/data/myExercises/SV_20250301_Tempo.pdzx");

    TExercise bulk;
    bulk.name = "Tempo";
    ASSERT_TRUE(nameZwoTextWorkout(bulk, "SV ", date, true, context));
    // A bulk import keeps the name as it is.
    EXPECT_EQ(bulk.name, "Tempo");
    // Names from the network never leave the folder: "/" and "\" are dropped, dots become "_".
    TExercise odd;
    odd.name = "../../etc/passwd";
    ASSERT_TRUE(nameZwoTextWorkout(odd, "", date, true, context));
    // Four dots become four underscores and the three slashes are dropped, so "../../etc/passwd"
    // becomes "____etcpasswd" inside the folder.
    EXPECT_EQ(odd.filename, "/data/myExercises/____etcpasswd.pdzx");
}

}  // namespace
