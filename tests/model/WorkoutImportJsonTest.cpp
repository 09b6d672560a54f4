/*
 * Drives the TrainingPeaks and intervals JSON importers end to end through the JsonRun fixture.
 * JsonRun owns the target exercise and an import context whose showError callback appends to an
 * errors vector, and its thin wrappers fix the file name and the name prefix. Small string
 * builders assemble TrainingPeaks documents from timed steps, percent-of-FTP targets and
 * repetition blocks, so each test spells out only the structure it varies. Every case builds a
 * fresh JsonRun and imports one document. It then inspects sequences, legs and exercise fields,
 * or, on failure, the collected errors and captured log lines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/WorkoutImport.h"
#include "tests/support/TestSupport.h"

namespace {

// Bundles one import: the exercise written by the importer, the messages passed to showError, and
// the context handed to both importers.
struct JsonRun {
    TExercise ex;
    std::vector<std::string> errors;
    TWorkoutImportContext context;
    JsonRun() {
        context.myExerciseDirectory = "/data/my/";
        // The lambda captures this, so a JsonRun must stay where it was built: a copy would still
        // push its errors into the original's vector.
        context.showError = [this](const std::string& t) { errors.push_back(t); };
    }
    // Passes the document as a one-element list under the fixed path /in/tp.json with prefix TP,
    // and forwards steady, count and rider unchanged. The tests expect a count of -2 to act as a
    // probe that returns -2.
    int tp(const std::string& json, TRider* rider = nullptr, bool steady = true, int count = 0) {
        return importTrainingPeaksJson(ex, "/in/tp.json", "TP", {json}, steady, true, count, rider, context);
    }
    // Intervals imports get an empty file name and the prefix IT; the exercise name and file name
    // are still built from the document's sportSettings id.
    int it(const std::string& json) { return importIntervalsJson(ex, "", "IT", json, context); }
    // Neither accessor checks bounds, so tests assert the sequence count before they index.
    const TSequence& seq(int i) const { return *ex.sequenceList[i]; }
    const TLeg& leg(int s, int l) const { return *seq(s).legList[l]; }
};

// extra is spliced in right after the target object, so it must start with a comma, as the Name,
// CadenceTarget and Notes fields passed by the tests do.
std::string step(const std::string& cls, int seconds, const std::string& target, const std::string& extra = "") {
    return R"({"IntensityClass":")" + cls + R"(","Length":{"Unit":"Second","Value":)" + std::to_string(seconds) +
           R"(},"IntensityTarget":)" + target + extra + "}";
}
// Builds a single-value target in percent of FTP; the ramp tests write their MinValue/MaxValue
// targets by hand instead.
std::string pct(int v) { return R"({"Unit":"PercentOfFtp","Value":)" + std::to_string(v) + "}"; }
// Wraps steps in a Repetition length; the tests expect reps to become the loops of the block's
// sequence.
std::string block(int reps, const std::string& steps) {
    return R"({"Length":{"Unit":"Repetition","Value":)" + std::to_string(reps) + R"(},"Steps":[)" + steps + "]}";
}
// Type defaults to Bike; passing Run switches the importer to the run rules tested further down.
std::string tpDoc(const std::string& items, const std::string& type = "Bike") {
    return R"({"Title":"Sweet Spot","Type":")" + type + R"(","Structure":[)" + items + "]}";
}

TEST(WorkoutImportTrainingPeaks, SequencesFollowWarmUpBlocksAndCoolDown) {
    JsonRun r;
    const std::string active = step("Active", 180, pct(95));
    const std::string rest = step("Rest", 120, pct(50));
    ASSERT_EQ(r.tp(tpDoc(step("WarmUp", 600, pct(60)) + "," + block(5, active + "," + rest) + "," +
                         step("CoolDown", 300, pct(45)))),
              0);
    // Warm-up, the five-fold block and the cool-down each get their own sequence, and both steps
    // of the block share sequence 1.
    ASSERT_EQ(r.ex.sequenceList.count(), 3);
    EXPECT_EQ(r.seq(0).name, "WarmUp");
    EXPECT_EQ(r.seq(0).legList.count(), 1);
    EXPECT_EQ(r.seq(1).loops, 5);
    EXPECT_EQ(r.seq(1).legList.count(), 2);
    EXPECT_EQ(r.leg(1, 0).comment, "Active");
    EXPECT_EQ(r.leg(1, 0).duration, 180);
    // A single PercentOfFtp value is taken directly as levelRatio, and 95 falls into level L.
    EXPECT_EQ(r.leg(1, 0).levelRatio, 95);
    EXPECT_EQ(r.leg(1, 0).legLevel, TLegLevel::L);
    EXPECT_EQ(r.seq(2).name, "CoolDown");
    EXPECT_EQ(r.ex.name, "TP1899-12-30 Sweet Spot");
    // The file name is the exercise name with dashes dropped and spaces turned into underscores,
    // put in myExerciseDirectory with a .pdzx ending.
    EXPECT_EQ(r.ex.filename, "/data/my/TP18991230_Sweet_Spot.pdzx");
    EXPECT_TRUE(r.ex.ratioExercise);
    EXPECT_TRUE(r.ex.importedExercise);
    EXPECT_EQ(r.ex.maxLevelRatioDisplay, 100);

    // Two single steps after a warm-up share a new sequence; a third after a block starts another.
    JsonRun s;
    ASSERT_EQ(s.tp(tpDoc(step("WarmUp", 60, pct(50)) + "," + active + "," + active + "," + block(2, rest) + "," +
                         active)),
              0);
    // Sequences are the warm-up, the two active steps together, the two-fold block, and the
    // trailing active step alone.
    ASSERT_EQ(s.ex.sequenceList.count(), 4);
    EXPECT_EQ(s.seq(1).legList.count(), 2);
    EXPECT_EQ(s.seq(3).legList.count(), 1);
}

TEST(WorkoutImportTrainingPeaks, RampsOfWarmUpAndCoolDown) {
    const std::string range = R"({"Unit":"PercentOfFtp","MinValue":50,"MaxValue":75})";
    JsonRun r;
    // A MinValue/MaxValue range makes a ramp: the warm-up climbs from 50 to 75, and the cool-down
    // runs the same range backwards from 75 to 50.
    ASSERT_EQ(r.tp(tpDoc(step("WarmUp", 60, range) + "," + step("CoolDown", 60, range))), 0);
    EXPECT_EQ(r.leg(0, 0).levelRatio, 50);
    EXPECT_EQ(r.leg(0, 0).levelRatioEnd, 75);
    EXPECT_EQ(r.leg(1, 0).levelRatio, 75);
    EXPECT_EQ(r.leg(1, 0).levelRatioEnd, 50);

    // Steady legs named warm up / cool down become ramps unless they are to stay steady.
    struct Case {
        const char* name;
        int value;
        int start;
        int end;
    };
    // Each case gives a single value and the ramp it should become. For example, warm up at 60
    // turns into 50 to 70 and cool down at 50 into 60 to 40, while warm up at 15 starts at 10 and
    // ends at 30 rather than running from 5 to 25.
    for (const Case c : {Case{"Warm up", 60, 50, 70}, Case{"Warm up", 15, 10, 30}, Case{"Cool down", 50, 60, 40},
                         Case{"Cool down", 25, 35, 15}, Case{"Cool down", 20, 30, 10}}) {
        const std::string item = step("Active", 60, pct(c.value), std::string(R"(,"Name":")") + c.name + "\"");
        JsonRun ramp;
        // With steady set to false a named steady leg may become a ramp; the next import uses the
        // same item with steady true and expects it to stay flat.
        ASSERT_EQ(ramp.tp(tpDoc(item), nullptr, false), 0);
        EXPECT_EQ(ramp.leg(0, 0).levelRatio, c.start) << c.name << c.value;
        EXPECT_EQ(ramp.leg(0, 0).levelRatioEnd, c.end) << c.name << c.value;
        JsonRun steady;
        ASSERT_EQ(steady.tp(tpDoc(item), nullptr, true), 0);
        EXPECT_EQ(steady.leg(0, 0).levelRatioEnd, -1);
        // The probe answers -2 and leaves name and file name untouched.
        JsonRun probe;
        // The probe runs with the same document, yet the exercise keeps the bare title and gets no
        // file name.
        EXPECT_EQ(probe.tp(tpDoc(item), nullptr, false, -2), -2);
        EXPECT_EQ(probe.ex.name, "Sweet Spot");
        EXPECT_EQ(probe.ex.filename, "");
    }
    // "WarmUp" without a name does not contain "warm up": it stays steady.
    JsonRun plain;
    ASSERT_EQ(plain.tp(tpDoc(step("WarmUp", 60, pct(60))), nullptr, false), 0);
    EXPECT_EQ(plain.leg(0, 0).levelRatioEnd, -1);
}

TEST(WorkoutImportTrainingPeaks, TargetsCadenceNotesAndDistances) {
    JsonRun hr;
    // The raw string holds a JSON newline escape in Notes, which the importer stores as CR LF in a
    // comment of the form class, colon, notes.
    ASSERT_EQ(hr.tp(tpDoc(step("Active", 60, R"({"Unit":"PercentOfThresholdHr","Value":85})",
                               R"(,"CadenceTarget":{"MinValue":85,"MaxValue":95},"Notes":"Easy\\nthen hard")"))),
              0);
    // A heart-rate percentage fills both bpm bounds with the same value and marks the exercise
    // bpmErg, and the cadence range from 85 to 95 averages to rpm 90.
    EXPECT_EQ(hr.leg(0, 0).bpmMin, 85);
    EXPECT_EQ(hr.leg(0, 0).bpmMax, 85);
    EXPECT_EQ(hr.leg(0, 0).levelRatio, 75);
    EXPECT_EQ(hr.leg(0, 0).rpm, 90);
    EXPECT_EQ(hr.leg(0, 0).comment, "Active: Easy\r\nthen hard");
    EXPECT_TRUE(hr.ex.bpmErg);

    JsonRun cadence;
    ASSERT_EQ(cadence.tp(tpDoc(step("Active", 60, pct(70), R"(,"CadenceTarget":{"Value":"92.5"})"))), 0);
    EXPECT_EQ(cadence.leg(0, 0).rpm, 92);  // read with "." whatever the locale; halves to even

    // A run accepts only speed and heart-rate units.
    JsonRun run;
    // Percent of FTP is refused for a run, and the single error message names the unit it refused.
    EXPECT_EQ(run.tp(tpDoc(step("Active", 60, pct(90)), "Run")), -1);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0], "TrainingPeaks-Workout has no structure to import: Unit-Type PercentOfFtp");

    // Distances: a run at 90 % of a 300 s/km threshold pace; a mile is 1609.73 m.
    TRider runner;
    runner.checkForNewRiderDetails(180, 300, 700, 1800);
    const std::string speed90 = R"({"Unit":"PercentOfThresholdSpeed","Value":90})";
    const std::string fiveKm =
        R"({"Length":{"Unit":"Repetition","Value":1},"Steps":[{"IntensityClass":"Active","Length":{"Unit":"Kilometer","Value":5},"IntensityTarget":)" +
        speed90 + "}]}";
    JsonRun km;
    km.context.sportType = "Run";
    ASSERT_EQ(km.tp(tpDoc(fiveKm, "Run"), &runner), 0);
    // The threshold of 300 s/km at 90 % gives 300 / 0.9 = 333.3 s/km, and the expected 1665 s is 5
    // × 333.
    EXPECT_EQ(km.leg(0, 0).duration, 1665);
    JsonRun miles;
    miles.context.sportType = "Run";
    const std::string twoMiles =
        R"({"IntensityClass":"Active","Length":{"Unit":"Mile","Value":2},"IntensityTarget":{"Unit":"PercentOfThresholdSpeed","Value":100}})";
    ASSERT_EQ(miles.tp(tpDoc(twoMiles, "Run"), &runner), 0);
    EXPECT_EQ(miles.leg(0, 0).duration, 966);  // 3219.46 m at 300 s/km
    // A single kilometre item is skipped; inside a block it is a distance.
    JsonRun skipped;
    // The same five kilometres as a bare item, outside a block, adds no leg, yet the import still
    // returns 0.
    ASSERT_EQ(skipped.tp(tpDoc(
                  R"({"IntensityClass":"Active","Length":{"Unit":"Kilometer","Value":5},"IntensityTarget":)" +
                      speed90 + "}",
                  "Run"),
                  &runner),
              0);
    EXPECT_EQ(skipped.ex.sequenceList[0]->legList.count(), 0);

    // A distance without a usable threshold fails.
    TRider noFtp;
    noFtp.checkForNewRiderDetails(180, 0, 700, 1800);
    JsonRun zero;
    zero.context.sportType = "Run";
    // A rider with threshold 0 or no rider at all cannot turn a distance into a time, so the
    // import returns -1.
    EXPECT_EQ(zero.tp(tpDoc(fiveKm, "Run"), &noFtp), -1);
    JsonRun nobody;
    EXPECT_EQ(nobody.tp(tpDoc(fiveKm, "Run"), nullptr), -1);

    // A bike distance goes through the speed model: a sensible time for 10 km at FTP.
    TRider cyclist;
    cyclist.typeStr = "Road";
    cyclist.checkForNewRiderDetails(180, 250, 750, 1800);
    JsonRun bike;
    bike.context.sportType = "Road";
    ASSERT_EQ(bike.tp(tpDoc(R"({"IntensityClass":"Active","Length":{"Unit":"Meter","Value":10000},"IntensityTarget":)" +
                            pct(100) + "}"),
                      &cyclist),
              0);
    // Only bounds are checked here, because the time comes from the speed model for the rider's
    // FTP, weight and height.
    EXPECT_GT(bike.leg(0, 0).duration, 600);
    EXPECT_LT(bike.leg(0, 0).duration, 1500);
}

TEST(WorkoutImportTrainingPeaks, Failures) {
    JsonRun none;
    testsupport::LogCapture log;
    // A document without Structure fails with a log line only, and showError is not called.
    EXPECT_EQ(none.tp(R"({"Title":"x","Type":"Bike"})"), -1);
    EXPECT_TRUE(log.contains("no structure to import"));
    EXPECT_TRUE(none.errors.empty());
    JsonRun broken;
    EXPECT_EQ(broken.tp("{\"Title\":"), -1);
    ASSERT_EQ(broken.errors.size(), 1u);
    // Truncated JSON gives one error that begins with the input path followed by a '|'.
    EXPECT_EQ(broken.errors[0].rfind("Unknown Import-Format in /in/tp.json|", 0), 0u);
    JsonRun missing;
    // A PercentOfFtp target without Value fails the whole import with one error.
    EXPECT_EQ(missing.tp(tpDoc(R"({"IntensityClass":"Active","Length":{"Unit":"Second","Value":60},"IntensityTarget":{"Unit":"PercentOfFtp"}})")),
              -1);
    EXPECT_EQ(missing.errors.size(), 1u);
    JsonRun quiet;
    // With count 3 the same kind of unreadable input returns -1 but shows no error.
    EXPECT_EQ(quiet.tp("nope", nullptr, true, 3), -1);
    EXPECT_TRUE(quiet.errors.empty());
    JsonRun noFile;
    // An empty text list with a path that does not exist also ends in -1.
    EXPECT_EQ(importTrainingPeaksJson(noFile.ex, "/no/such/file.json", "TP_", {}, false, true, 0, nullptr,
                                      noFile.context),
              -1);
}

TEST(WorkoutImportTrainingPeaks, DescriptionFromListedEntry) {
    const auto entries = std::make_shared<std::vector<TTrainingPeaksExercise>>(
        std::vector<TTrainingPeaksExercise>{{"11", "first"}, {"42", "Hold the tempo."}, {"42", "second match"}});
    struct Case {
        const char* name;
        std::string id;
        bool listed;
        std::string before;
        int count;
        std::string expected;
    };
    // The description is copied only when the id is found in a listed entry, the count is 0, 1 or
    // -2, and the exercise has no description yet; every other case leaves it as it was.
    const Case cases[] = {
        {"matching entry", "42", true, "", 0, "Hold the tempo."},
        {"single import of count 1", "42", true, "", 1, "Hold the tempo."},
        {"probe", "42", true, "", -2, "Hold the tempo."},
        {"several imported together", "42", true, "", 2, ""},
        {"no id", "", true, "", 0, ""},
        {"no list", "42", false, "", 0, ""},
        {"unknown id", "7", true, "", 0, ""},
        {"own description kept", "42", true, "mine", 0, "mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonRun r;
        r.context.lastWorkoutImportID = c.id;
        if (c.listed) r.context.tpEntryList = entries;
        r.ex.description = c.before;
        const int result = r.tp(tpDoc(step("Active", 60, pct(80))), nullptr, true, c.count);
        // The description lookup never changes the result: every case imports successfully.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(r.ex.description, c.expected);
    }
}

TEST(WorkoutImportIntervals, StepsBlocksAndTargets) {
    JsonRun r;
    // Covers a ramp warm-up, a four-fold block with a cadence range, and a closing step that has
    // start and end but no ramp flag.
    ASSERT_EQ(r.it(R"({"description":"Over-unders","sportSettings":{"id":"OU"},"steps":[
        {"duration":600,"text":"warm","ramp":true,"power":{"units":"%ftp","start":50,"end":75}},
        {"reps":4,"steps":[{"duration":120,"power":{"units":"%ftp","value":105},"cadence":{"units":"rpm","start":90,"end":100}},
                           {"duration":60,"power":{"units":"%ftp","value":50}}]},
        {"duration":300,"power":{"units":"%ftp","start":50,"end":75}}]})"),
              0);
    ASSERT_EQ(r.ex.sequenceList.count(), 3);
    EXPECT_EQ(r.seq(0).loops, 1);
    EXPECT_EQ(r.seq(0).legList.count(), 1);
    EXPECT_EQ(r.seq(1).loops, 4);
    EXPECT_EQ(r.seq(1).legList.count(), 2);
    EXPECT_EQ(r.seq(2).legList.count(), 1);
    // ramp true turns power start 50 and end 75 into a rising leg.
    EXPECT_EQ(r.leg(0, 0).levelRatio, 50);
    EXPECT_EQ(r.leg(0, 0).levelRatioEnd, 75);
    EXPECT_EQ(r.leg(0, 0).comment, "warm");
    // The cadence start of 90 and end of 100 average to rpm 95.
    EXPECT_EQ(r.leg(1, 0).rpm, 95);
    EXPECT_EQ(r.leg(1, 0).legLevel, TLegLevel::L);
    // No "ramp" and no "value": level 0, XS.
    EXPECT_EQ(r.leg(2, 0).levelRatio, 0);
    EXPECT_EQ(r.leg(2, 0).levelRatioEnd, -1);
    EXPECT_EQ(r.leg(2, 0).legLevel, TLegLevel::XS);
    // The document's description becomes the exercise comment, and sportSettings.id supplies the
    // name after the IT prefix.
    EXPECT_EQ(r.ex.comment, "Over-unders");
    EXPECT_EQ(r.ex.name, "IT1899-12-30 OU");
    EXPECT_EQ(r.ex.filename, "/data/my/IT18991230_OU.pdzx");
    EXPECT_TRUE(r.ex.ratioExercise);
    EXPECT_EQ(r.ex.maxLevelRatioDisplay, 120);

    // The watt target is judged against ftp1, else against ftp2. 200 W is 80 % of 250, giving M,
    // and 50 % of 400, giving XS; with neither FTP the leg is XXXL and the display ceiling becomes
    // 250.
    const std::string watts = R"({"sportSettings":{"id":"W"},"steps":[{"duration":60,"power":{"units":"w","value":200}}]})";
    JsonRun withFtp;
    withFtp.context.ftp1 = 250;
    ASSERT_EQ(withFtp.it(watts), 0);
    // Absolute watts clear ratioExercise.
    EXPECT_FALSE(withFtp.ex.ratioExercise);
    EXPECT_EQ(withFtp.leg(0, 0).legLevel, TLegLevel::M);
    JsonRun secondRider;
    secondRider.context.ftp2 = 400;
    ASSERT_EQ(secondRider.it(watts), 0);
    EXPECT_EQ(secondRider.leg(0, 0).legLevel, TLegLevel::XS);
    JsonRun noFtp;
    ASSERT_EQ(noFtp.it(watts), 0);
    EXPECT_EQ(noFtp.leg(0, 0).legLevel, TLegLevel::XXXL);
    EXPECT_EQ(noFtp.ex.maxLevelRatioDisplay, 250);

    JsonRun hr;
    // With target HR the bpm range from 140 to 150 collapses to its midpoint, 145, in both bounds,
    // and the level ratio becomes 80.
    ASSERT_EQ(hr.it(R"({"sportSettings":{"id":"H"},"target":"HR","steps":[{"duration":60,"hr":{"units":"bpm","start":140,"end":150}}]})"),
              0);
    EXPECT_TRUE(hr.ex.bpmErg);
    EXPECT_EQ(hr.leg(0, 0).bpmMin, 145);
    EXPECT_EQ(hr.leg(0, 0).bpmMax, 145);
    EXPECT_EQ(hr.leg(0, 0).levelRatio, 80);
    JsonRun range;
    ASSERT_EQ(range.it(R"({"sportSettings":{"id":"H"},"steps":[{"duration":60,"hr":{"units":"bpm","start":140,"end":150}}]})"),
              0);
    // Without a target the same range is kept as given and the level ratio stays 0.
    EXPECT_EQ(range.leg(0, 0).bpmMin, 140);
    EXPECT_EQ(range.leg(0, 0).bpmMax, 150);
    EXPECT_EQ(range.leg(0, 0).levelRatio, 0);
}

TEST(WorkoutImportIntervals, FailuresAreOnlyLogged) {
    struct Case {
        const char* what;
        const char* json;
        int legs;
    };
    // legs is how many legs the exercise still holds after the failure: for the fractional
    // duration and the missing units the failing step's own leg is already in place.
    for (const Case c : {Case{"fractional duration", R"({"sportSettings":{"id":"x"},"steps":[{"duration":300.5}]})", 1},
                         Case{"no sportSettings", R"({"steps":[]})", 0},
                         Case{"no steps", R"({"sportSettings":{"id":"x"}})", 0},
                         Case{"units missing", R"({"sportSettings":{"id":"x"},"steps":[{"duration":1,"hr":{"value":1}}]})", 1},
                         Case{"reps not an integer", R"({"sportSettings":{"id":"x"},"steps":[{"reps":"two","steps":[]}]})", 0},
                         Case{"no object", "[]", 0}, Case{"empty", "", 0}}) {
        JsonRun r;
        testsupport::LogCapture log;
        // Every case returns -1 and logs the parsing prefix, and none of them reaches showError.
        EXPECT_EQ(r.it(c.json), -1) << c.what;
        EXPECT_TRUE(log.contains("json-parsing not possible: ")) << c.what;
        EXPECT_TRUE(r.errors.empty()) << c.what;
        EXPECT_EQ(r.ex.getLegCount(), c.legs) << c.what;
    }
    JsonRun noFile;
    // An empty text with a path that does not exist also fails.
    EXPECT_EQ(importIntervalsJson(noFile.ex, "/no/such.json", "IT", "", noFile.context), -1);
}

}  // namespace
