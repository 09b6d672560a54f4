/*
 * Exercises the Garmin, FinalSurge, Humango, Xert and TrainerDay JSON readers through one Reader
 * signature. Each reader takes an exercise, a file name, the JSON text, a rider and a read
 * context, and returns a TWorkoutReadResult holding result, failureId, messages and highestLevel.
 * run() calls a reader on a fresh Read that keeps the exercise beside its result, using a Road
 * context in kDir and the file kFile unless a test passes others. makeRider builds riders with a
 * single details entry, so FTP, maximum heart rate and sport can vary per case. The last test
 * checks the shared level tables and the choice of sport between two riders.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderDetails.h"
#include "model/SpeedCalculator.h"
#include "model/WorkoutReaders.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kDir = "/data/myExercises/";
// The default file name lies directly in kDir; the folder test below expects names anywhere else
// to be refused.
const std::string kFile = kDir + "w.pdzx";

// Weight 750 and height 1800 are fixed here and repeated in the speed model set up in
// SpeedAndDistance, so that model matches the rider the readers see.
std::unique_ptr<TRider> makeRider(std::int32_t ftp, std::int32_t maxBPM, const std::string& type = "Road") {
    auto rider = std::make_unique<TRider>();
    rider->riderDetailsList = std::make_unique<TRiderDetailsList>();
    // The details entry is filled in before it is added, so the rider's single entry carries the
    // FTP and maximum heart rate of each case.
    auto* details = new TRiderDetails();
    details->ftp = ftp;
    details->maxBPM = maxBPM;
    details->weight = 750;
    details->height = 1800;
    rider->riderDetailsList->add(details);
    rider->typeStr = type;
    return rider;
}

// The sport defaults to Road; run tests pass Run where a reader needs the exercise's own sport to
// follow run rules.
TWorkoutReadContext context(const std::string& sport = "Road") {
    TWorkoutReadContext c;
    c.myExerciseDirectory = kDir;
    c.sportType = sport;
    return c;
}

using Reader = TWorkoutReadResult (*)(TExercise&, const std::string&, const std::string&, const TRider*,
                                      const TWorkoutReadContext&);

// Keeps the exercise and the reader's result together; leg and legs index without bounds checks,
// so tests assert counts before using them.
struct Read {
    TExercise e;
    TWorkoutReadResult r;
    TLeg* leg(int seq, int index) const { return e.sequenceList[seq]->legList[index]; }
    int legs(int seq) const { return e.sequenceList[seq]->legList.count(); }
};

// The reader fills out->e and its result is stored next to it, so a test can check both the
// exercise and the messages.
std::unique_ptr<Read> run(Reader reader, const std::string& json, const TRider* rider,
                          const TWorkoutReadContext& c = context(), const std::string& file = kFile) {
    auto out = std::make_unique<Read>();
    out->r = reader(out->e, file, json, rider, c);
    return out;
}

// ---- Garmin-style -------------------------------------------------------------------

std::string garminStep(const std::string& fields) { return R"({"type": "WorkoutStep", )" + fields + "}"; }

std::string garmin(const std::vector<std::string>& steps) {
    // The name holds escaped double quotes; the readers are expected to turn them into single
    // quotes, as the expected name G 'one' shows.
    std::string out = R"({"workoutName": "G \"one\"", "description": "desc", "sport": "CYCLING", "steps": [)";
    for (std::size_t i = 0; i < steps.size(); ++i) out += (i ? "," : "") + steps[i];
    return out + "]}";
}

// The repeat type defaults to the one the reader loops on; other types are used below to test
// refusal.
std::string garminRepeat(int value, const std::vector<std::string>& steps,
                         const std::string& type = "REPEAT_UNTIL_STEPS_CMPLT") {
    std::string out = R"({"type": "WorkoutRepeatStep", "repeatType": ")" + type +
                      R"(", "repeatValue": )" + std::to_string(value) + R"(, "steps": [)";
    for (std::size_t i = 0; i < steps.size(); ++i) out += (i ? "," : "") + steps[i];
    return out + "]}";
}

// A warm-up with an OPEN target and a null value, used as filler between steps.
const std::string kOpen300 = garminStep(R"("durationType": "TIME", "durationValue": 300, "intensity": "WARMUP", "targetType": "OPEN", "targetValue": null)");
// A 1200 s step at an absolute target of 200, equal to the FTP that makeRider(200, ...) gives.
const std::string kPower200 = garminStep(R"("durationType": "TIME", "durationValue": 1200, "intensity": "ACTIVE", "targetType": "POWER", "targetValue": 200)");

TEST(WorkoutReaderGarmin, PlainSteps) {
    const auto rider = makeRider(200, 180);
    const auto r = run(importGarminJson, garmin({kOpen300, kPower200, kOpen300}), rider.get());
    ASSERT_EQ(r->r.result, 0);
    EXPECT_EQ(r->e.name, "G 'one'");
    EXPECT_EQ(r->e.description, "desc");
    EXPECT_EQ(r->e.filename, kFile);
    // Absolute watts leave ratioExercise off.
    EXPECT_FALSE(r->e.ratioExercise);
    // The sport comes out as Road, not the CYCLING value written in the document.
    EXPECT_EQ(r->e.sportType, "Road");
    ASSERT_EQ(r->e.sequenceList.count(), 1);
    ASSERT_EQ(r->legs(0), 3);
    // An open target gives 110 for FTP 200, which is 55 %, the top of XS in the percent table.
    EXPECT_EQ(r->leg(0, 0)->levelRatio, 110);
    EXPECT_EQ(r->leg(0, 0)->legLevel, TLegLevel::XS);
    // The step's intensity is stored as the leg's position text.
    EXPECT_EQ(r->leg(0, 0)->position, "WARMUP");
    EXPECT_EQ(r->leg(0, 1)->levelRatio, 200);
    EXPECT_EQ(r->leg(0, 1)->legLevel, TLegLevel::L);
    EXPECT_EQ(r->leg(0, 1)->duration, 1200);
    EXPECT_EQ(r->leg(0, 2)->levelRatio, 110);
    // highestLevel is the largest levelRatio among the legs, here the 200 W step.
    EXPECT_EQ(r->r.highestLevel, 200);
}

TEST(WorkoutReaderGarmin, RepeatSequences) {
    const auto rider = makeRider(200, 180);
    const auto middle = run(importGarminJson, garmin({kOpen300, garminRepeat(4, {kPower200, kOpen300}), kOpen300}),
                            rider.get());
    ASSERT_EQ(middle->r.result, 0);
    // Plain steps before and after a repeat get sequences of their own, so a repeat in the middle
    // yields three sequences.
    ASSERT_EQ(middle->e.sequenceList.count(), 3);
    EXPECT_EQ(middle->e.sequenceList[1]->loops, 4);
    EXPECT_EQ(middle->legs(0), 1);
    EXPECT_EQ(middle->legs(1), 2);
    EXPECT_EQ(middle->legs(2), 1);

    // A repeat at the very start takes the first sequence, and the step after it opens the second.
    const auto first = run(importGarminJson, garmin({garminRepeat(2, {kPower200}), kOpen300}), rider.get());
    ASSERT_EQ(first->r.result, 0);
    ASSERT_EQ(first->e.sequenceList.count(), 2);
    EXPECT_EQ(first->e.sequenceList[0]->loops, 2);

    // Without its own repeat type a repeat keeps one loop; the next repeat's members stay its own.
    const auto untyped = run(importGarminJson,
                             garmin({R"({"type": "WorkoutRepeatStep", "repeatValue": 5, "steps": [)" + kPower200 + "]}",
                                     garminRepeat(2, {kOpen300})}),
                             rider.get());
    ASSERT_EQ(untyped->r.result, 0);
    ASSERT_EQ(untyped->e.sequenceList.count(), 2);
    EXPECT_EQ(untyped->e.sequenceList[0]->loops, 1);
    EXPECT_EQ(untyped->e.sequenceList[1]->loops, 2);

    // REPEAT_UNTIL_HR is refused with failure 2254 and a message naming the type and the file.
    const auto other = run(importGarminJson, garmin({garminRepeat(2, {kPower200}, "REPEAT_UNTIL_HR")}), rider.get());
    EXPECT_EQ(other->r.result, -1);
    EXPECT_EQ(other->r.failureId, 2254);
    ASSERT_EQ(other->r.messages.size(), 1u);
    EXPECT_NE(other->r.messages[0].find(" repeatType:REPEAT_UNTIL_HR in " + kFile), std::string::npos);
}

TEST(WorkoutReaderGarmin, TargetTable) {
    struct Case {
        std::string name;
        std::string fields;
        std::string riderType;
        int ratio;
        int end;
        int bpm;
    };
    const std::string time = R"("durationType": "TIME", "durationValue": 60, )";
    // Percent targets scale FTP 200, so 90 % to 100 % ramps from 180 to 200 while STEADY averages
    // to 190. A WARMUP intensity alone makes a ramp from absolute watts. Heart rates 144 and 162
    // are 80 % and 90 % of maxBPM 180. For a run rider extraValueSpeed becomes seconds per
    // kilometre, so 1000 / 3.333 gives 300 and 1000 / 4 gives 250, in place of the power value.
    const std::vector<Case> cases = {
        {"ramp", R"("targetType": "POWER", "targetProgressionType": "RAMP", "targetValueLow": 90, "targetValueHigh": 100, "targetValueType": "PERCENT")",
         "Road", 180, 200, 0},
        {"flat", R"("targetType": "POWER", "targetProgressionType": "STEADY", "targetValueLow": 90, "targetValueHigh": 100, "targetValueType": "PERCENT")",
         "Road", 190, -1, 0},
        {"warm-up by intensity", R"("intensity": "WARMUP", "targetType": "POWER", "targetValueLow": 150, "targetValueHigh": 170)",
         "Road", 150, 170, 0},
        {"heart rate 144", R"("targetType": "HEART_RATE", "targetValue": 144)", "Road", 75, -1, 80},
        {"heart rate 162", R"("targetType": "HEART_RATE", "targetValue": 162)", "Road", 80, -1, 90},
        {"run without speed", R"("targetType": "POWER", "targetValue": 250)", "Run", 250, -1, 0},
        {"run with speed", R"("targetType": "POWER", "targetValue": 250, "extraValueSpeed": 3.333)", "Run", 300, -1, 0},
        {"open run with speed", R"("targetType": "OPEN", "targetValue": null, "extraValueSpeed": 4)", "Run", 250, -1, 0},
        {"no target type", R"("extraValueCadence": 90)", "Road", 0, -1, 0},
    };
    for (const auto& c : cases) {
        const auto rider = makeRider(200, 180, c.riderType);
        const auto r = run(importGarminJson, garmin({garminStep(time + c.fields)}), rider.get());
        ASSERT_EQ(r->r.result, 0) << c.name << (r->r.messages.empty() ? "" : r->r.messages[0]);
        const TLeg* l = r->leg(0, 0);
        EXPECT_EQ(l->levelRatio, c.ratio) << c.name;
        EXPECT_EQ(l->levelRatioEnd, c.end) << c.name;
        EXPECT_EQ(l->bpmMin, c.bpm) << c.name;
        EXPECT_EQ(l->bpmMax, c.bpm) << c.name;
        // Only the heart-rate cases make the exercise both a ratio exercise and bpmErg.
        EXPECT_EQ(r->e.ratioExercise, c.bpm > 0) << c.name;
        EXPECT_EQ(r->e.bpmErg, c.bpm > 0) << c.name;
    }
}

TEST(WorkoutReaderGarmin, SpeedAndDistance) {
    const auto rider = makeRider(200, 180);
    TMySpeedCalculator model;
    // The model mirrors makeRider: weight 750, height 1800, FTP 200, on a flat grade.
    model.setRider(750, 1800, true, false, false, 200);
    model.setGradeHeight(0, 0);

    // A SPEED target of 10 with the MILE value type means 10 miles per hour, and 10 × 1.60973 =
    // 16.0973 km/h, whose wattage the model supplies.
    const auto mile = run(importGarminJson,
                          garmin({garminStep(R"("durationType": "TIME", "durationValue": 60, "targetType": "SPEED", "targetValue": 10, "targetValueType": "MILE")")}),
                          rider.get());
    ASSERT_EQ(mile->r.result, 0);
    EXPECT_EQ(mile->leg(0, 0)->levelRatio, model.getWattForSpeed(16.0973));

    // Without a value type the speed is read as metres per second: 10 m/s is 36 km/h.
    const auto metre = run(importGarminJson,
                           garmin({garminStep(R"("durationType": "TIME", "durationValue": 60, "targetType": "SPEED", "targetValue": 10)")}),
                           rider.get());
    EXPECT_EQ(metre->leg(0, 0)->levelRatio, model.getWattForSpeed(36.0));

    const auto distance = run(importGarminJson,
                              garmin({garminStep(R"("durationType": "DISTANCE", "durationValue": 5, "durationValueType": "KILOMETER", "targetType": "POWER", "targetValue": 200)")}),
                              rider.get());
    ASSERT_EQ(distance->r.result, 0);
    // A distance in kilometres is timed at the model's speed for the step's 200 W at 80 rpm; 0.5 s
    // of tolerance covers rounding to whole seconds.
    const double kmh = model.getSpeedForWattRPM(200, 80);
    EXPECT_NEAR(distance->leg(0, 0)->duration, 5.0 / (kmh / 3600.0), 0.5);
    EXPECT_GT(distance->leg(0, 0)->duration, 300);

    // A run workout: metres at the step's pace.
    const auto runner = makeRider(200, 180, "Run");
    // For a run, speed 4 m/s is stored as a pace of 1000 / 4 = 250 s/km, and 2000 m at that pace
    // take 500 s.
    const auto runDistance = run(importGarminJson,
                                 garmin({garminStep(R"("durationType": "DISTANCE", "durationValue": 2000, "targetType": "SPEED", "targetValue": 4, "extraValueSpeed": 4)")}),
                                 runner.get(), context("Run"));
    ASSERT_EQ(runDistance->r.result, 0);
    EXPECT_EQ(runDistance->leg(0, 0)->levelRatio, 250);
    EXPECT_EQ(runDistance->leg(0, 0)->duration, 500);
}

TEST(WorkoutReaderGarmin, FailuresAndSkips) {
    const auto rider = makeRider(200, 180);
    struct Case {
        std::string name;
        std::string json;
        std::int32_t id;
        std::string part;
    };
    // Failure id 0 marks a document the reader does not take at all: result -1 with no message and
    // no sequences. The other cases each leave exactly one message containing the given part.
    const std::vector<Case> cases = {
        {"no accepting key", R"({"name": "x", "steps": []})", 0, ""},
        {"duration type", garmin({garminStep(R"("durationType": "LAP_BUTTON", "targetType": "OPEN")")}), 2254,
         " durationType:LAP_BUTTON in "},
        {"target type", garmin({garminStep(R"("durationType": "TIME", "durationValue": 60, "targetType": "CADENCE")")}),
         2254, " targetType:CADENCE in "},
        {"null low", garmin({garminStep(R"("durationType": "TIME", "durationValue": 60, "targetType": "POWER", "targetValueLow": null, "targetValueHigh": 100)")}),
         2099, "Unknown Import-Format in " + kFile + "|"},
        {"bad number", garmin({garminStep(R"("durationType": "TIME", "durationValue": 6x0, "targetType": "OPEN")")}),
         2099, "not a valid number"},
        {"missing value", garmin({garminStep(R"("durationType": "TIME", "targetType": "OPEN")")}), 2099,
         "missing durationValue"},
        {"no steps", garmin({}), 2094, "no ERG/MRC/ZWO-Data found."},
        {"no steps key", R"({"workoutName": "x"})", 2099, "missing steps"},
        {"zero durations", garmin({garminStep(R"("durationType": "TIME", "durationValue": 0, "targetType": "OPEN")")}),
         2094, "no ERG/MRC/ZWO-Data found."},
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log(1);
        const auto r = run(importGarminJson, c.json, rider.get());
        EXPECT_EQ(r->r.result, -1) << c.name;
        EXPECT_EQ(r->r.failureId, c.id) << c.name;
        if (c.id == 0) {
            EXPECT_TRUE(r->r.messages.empty()) << c.name;
            EXPECT_TRUE(r->e.sequenceList.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(r->r.messages.size(), 1u) << c.name;
        EXPECT_NE(r->r.messages[0].find(c.part), std::string::npos) << c.name << ": " << r->r.messages[0];
    }

    // A step of an unknown kind is passed over; the walk goes on.
    testsupport::LogCapture log(1);
    // The note between the two timed steps is dropped with a log line, and both timed steps still
    // become legs.
    const auto skipped = run(importGarminJson,
                             garmin({kOpen300, R"({"type": "WorkoutNote", "text": "x"})", kPower200}), rider.get());
    ASSERT_EQ(skipped->r.result, 0);
    EXPECT_EQ(skipped->legs(0), 2);
    EXPECT_TRUE(log.contains("skip step type: WorkoutNote"));
}

TEST(WorkoutReaderGarmin, ZeroDivisorsTakeTheExceptionPath) {
    const auto runner = makeRider(200, 180, "Run");
    // For a run rider, extraValueSpeed 0 would divide by zero when it is turned into a pace, and
    // the test expects failure 2099.
    const auto speed0 = run(importGarminJson,
                            garmin({garminStep(R"("durationType": "TIME", "durationValue": 60, "targetType": "POWER", "targetValue": 200, "extraValueSpeed": 0)")}),
                            runner.get());
    EXPECT_EQ(speed0->r.result, -1);
    EXPECT_EQ(speed0->r.failureId, 2099);
    // A run rider's level at ratio 0 (pace against threshold pace).
    const auto ratio0 = run(importGarminJson,
                            garmin({garminStep(R"("durationType": "TIME", "durationValue": 60, "extraValueCadence": 80)")}),
                            runner.get());
    EXPECT_EQ(ratio0->r.failureId, 2099);
    // A distance at pace 0 in a run workout.
    const auto distance0 = run(importGarminJson,
                               garmin({garminStep(R"("durationType": "DISTANCE", "durationValue": 100)")}),
                               makeRider(0, 0, "Run").get(), context("Run"));
    EXPECT_EQ(distance0->r.failureId, 2099);
}

TEST(WorkoutReaderJson, ResultNamesOutsideTheFolderAreRefused) {
    const auto rider = makeRider(200, 180);
    // The FinalSurge reader gets the Garmin-style document here; each of the five readers must
    // first succeed with kFile before the bad names are tried.
    const std::vector<std::pair<Reader, std::string>> readers = {
        {importGarminJson, garmin({kPower200})},
        {importFinalSurgeJson, garmin({kPower200})},
        {importHumangoJson, R"({"workout": {"blocks": [{"measurement_unit": "second", "duration": 60}]}})"},
        {importXertJson, R"({"name": "x", "workout": [{"name": "a", "power_start": 100, "power_end": 100, "duration": 60, "type": "x"}]})"},
        {importTrainerDayJson, R"({"title": "t", "segments": [[10, 50, 75]]})"},
    };
    for (const auto& [reader, json] : readers) {
        ASSERT_EQ(run(reader, json, rider.get())->r.result, 0) << json;
        // The names climb out with .., go into a subfolder, lie in another directory, hold a
        // control character or a backslash, or are the folder itself. Each is refused with result
        // -1, no user message, an empty filename and exactly one log line.
        for (const std::string& name : std::vector<std::string>{kDir + "../x.pdzx", kDir + "a/b.pdzx", "/elsewhere/x.pdzx",
                                       kDir + std::string("a\x01.pdzx"), kDir + "a\\b.pdzx", kDir}) {
            testsupport::LogCapture log(1);
            const auto r = run(reader, json, rider.get(), context(), name);
            EXPECT_EQ(r->r.result, -1) << name;
            EXPECT_TRUE(r->r.messages.empty()) << name;
            EXPECT_TRUE(r->e.filename.empty()) << name;
            EXPECT_EQ(log.lines().size(), 1u) << name;
        }
    }
}

// ---- FinalSurge -------------------------------------------------------------------------

std::string fsStep(const std::string& type, const std::string& fields) {
    return R"({"type": ")" + type + R"(", )" + fields + "}";
}
// A plain 60 s step at 150 W, written with FinalSurge's primary-target field names.
const std::string kFsPlain = fsStep("WorkoutStep", R"("durationType": "TIME", "durationValue": 60, "primaryTargetType": "POWER", "primaryTargetValue": 150)");

// value is written raw into the JSON, so a test can pass "null" as well as a number.
std::string fsRepeat(const std::string& value, const std::vector<std::string>& steps) {
    std::string out = R"({"type": "WorkoutRepeatStep", "repeatValue": )" + value + R"(, "steps": [)";
    for (std::size_t i = 0; i < steps.size(); ++i) out += (i ? "," : "") + steps[i];
    return out + "]}";
}

TEST(WorkoutReaderFinalSurge, StepsAndTargets) {
    const auto rider = makeRider(200, 180);
    const std::string ramp = fsStep("WorkoutRampStep",
                                    R"("durationType": "TIME", "durationValue": 300, "primaryTargetType": "POWER", "primaryTargetValueStart": 50, "primaryTargetValueFinish": 75, "primaryTargetValueType": "PERCENT")");
    const std::string texts = fsStep("WorkoutStep",
                                     R"("durationType": "TIME", "durationValue": 30, "intensity": "ACTIVE", "title": "Sprint", "comment": "all out", "primaryTargetType": "OPEN", "secondaryTargetType": "CADENCE", "secondaryTargetValueLow": 85, "secondaryTargetValueHigh": 95)");
    const std::string heart = fsStep("WorkoutStep",
                                     R"("durationType": "TIME", "durationValue": 60, "primaryTargetType": "HEART_RATE", "primaryTargetValue": 144)");
    const auto r = run(importFinalSurgeJson, garmin({ramp, texts, heart}), rider.get());
    ASSERT_EQ(r->r.result, 0) << (r->r.messages.empty() ? "" : r->r.messages[0]);
    // The ramp step's start 50 % and finish 75 % of FTP 200 become 100 to 150.
    EXPECT_EQ(r->leg(0, 0)->levelRatio, 100);
    EXPECT_EQ(r->leg(0, 0)->levelRatioEnd, 150);
    // FinalSurge swaps the text fields: comment goes to position and title to comment, and the
    // cadence range from 85 to 95 averages to 90.
    EXPECT_EQ(r->leg(0, 1)->position, "all out");
    EXPECT_EQ(r->leg(0, 1)->comment, "Sprint");
    EXPECT_EQ(r->leg(0, 1)->rpm, 90);
    // A heart rate of 144 is 80 % of maxBPM 180, and the level ratio becomes 75.
    EXPECT_EQ(r->leg(0, 2)->bpmMin, 80);
    EXPECT_EQ(r->leg(0, 2)->levelRatio, 75);
    EXPECT_TRUE(r->e.bpmErg);
    EXPECT_FALSE(r->e.ratioExercise);  // heart rate stays absolute here

    const auto bad = run(importFinalSurgeJson,
                         garmin({fsStep("WorkoutStep", R"("durationType": "TIME", "durationValue": 60, "primaryTargetType": "PACE")")}),
                         rider.get());
    // An unsupported PACE target fails with 2688 and a message naming the FinalSurge format and
    // the target type.
    EXPECT_EQ(bad->r.failureId, 2688);
    ASSERT_EQ(bad->r.messages.size(), 1u);
    EXPECT_NE(bad->r.messages[0].find("FinalSurge-Training-File"), std::string::npos);
    EXPECT_NE(bad->r.messages[0].find(" targetType:PACE in "), std::string::npos);

    const auto empty = run(importFinalSurgeJson, garmin({}), rider.get());
    EXPECT_EQ(empty->r.result, -1);
    ASSERT_EQ(empty->r.messages.size(), 1u);
    // An empty step list is reported with a message that begins with the JSON structure text.
    EXPECT_EQ(empty->r.messages[0].rfind("Error in JSON-Structure: {", 0), 0u) << empty->r.messages[0];
}

TEST(WorkoutReaderFinalSurge, RepeatsAndNestedRepeats) {
    const auto rider = makeRider(200, 180);
    const std::string a = fsStep("WorkoutStep", R"("durationType": "TIME", "durationValue": 10, "primaryTargetType": "POWER", "primaryTargetValue": 100)");
    const std::string b = fsStep("WorkoutStep", R"("durationType": "TIME", "durationValue": 20, "primaryTargetType": "POWER", "primaryTargetValue": 200)");
    // Layout: plain, then a three-fold repeat holding plain, a two-fold repeat of a and b, and
    // plain, then a final plain step.
    const std::string json = garmin({kFsPlain, fsRepeat("3", {kFsPlain, fsRepeat("2", {a, b}), kFsPlain}), kFsPlain});
    const auto r = run(importFinalSurgeJson, json, rider.get());
    ASSERT_EQ(r->r.result, 0) << (r->r.messages.empty() ? "" : r->r.messages[0]);
    ASSERT_EQ(r->e.sequenceList.count(), 3);
    EXPECT_EQ(r->e.sequenceList[1]->loops, 3);
    // The nested repeat is unrolled into the outer sequence: a and b appear twice after the first
    // plain step, which gives durations 60, 10, 20, 10, 20 under loops 3.
    ASSERT_EQ(r->legs(1), 5);
    const std::vector<int> durations = {60, 10, 20, 10, 20};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r->leg(1, i)->duration, durations[i]) << i;
    // The step after the nested repeat and the last step follow the repeat.
    EXPECT_EQ(r->legs(2), 2);

    // A null repeatValue counts as one loop.
    const auto once = run(importFinalSurgeJson, garmin({kFsPlain, fsRepeat("null", {a})}), rider.get());
    ASSERT_EQ(once->r.result, 0);
    EXPECT_EQ(once->e.sequenceList.last()->loops, 1);
}

TEST(WorkoutReaderFinalSurge, RampStepsWithNestedSteps) {
    const auto rider = makeRider(200, 180);
    // The ramp carries its own repeatValue and a nested step; the tests expect the nested step to
    // be ignored and the ramp to become one 120 s leg.
    const auto ramp = [](const std::string& loops) {
        return R"({"type": "WorkoutRampStep", "repeatValue": )" + loops +
               R"(, "steps": [{"type": "WorkoutStep", "durationValue": 5}], "durationType": "TIME", "durationValue": 120, "primaryTargetType": "POWER", "primaryTargetValueStart": 100, "primaryTargetValueFinish": 200})";
    };
    // With two loops the ramp gets a sequence of its own between the two plain steps.
    const auto looped = run(importFinalSurgeJson, garmin({kFsPlain, ramp("2"), kFsPlain}), rider.get());
    ASSERT_EQ(looped->r.result, 0) << (looped->r.messages.empty() ? "" : looped->r.messages[0]);
    ASSERT_EQ(looped->e.sequenceList.count(), 3);
    EXPECT_EQ(looped->e.sequenceList[1]->loops, 2);
    ASSERT_EQ(looped->legs(1), 1);
    EXPECT_EQ(looped->leg(1, 0)->duration, 120);
    EXPECT_EQ(looped->leg(1, 0)->levelRatio, 100);
    EXPECT_EQ(looped->leg(1, 0)->levelRatioEnd, 200);
    // Fewer than two loops: the ramp joins the current sequence.
    const auto once = run(importFinalSurgeJson, garmin({kFsPlain, ramp("null"), kFsPlain}), rider.get());
    ASSERT_EQ(once->r.result, 0);
    ASSERT_EQ(once->e.sequenceList.count(), 1);
    EXPECT_EQ(once->legs(0), 3);
}

// ---- Humango ---------------------------------------------------------------------------

TEST(WorkoutReaderHumango, BlocksAndGroups) {
    const auto rider = makeRider(200, 180);
    // The summary names the workout and sets POWER targets; the blocks are a warm-up, a four-fold
    // group, an open cool-down, and a calories block that the reader refuses.
    const std::string json = R"({"workout": {"summary": {"name": "H", "zone_unit": "POWER", "description": {"general": "gen"}},
        "blocks": [
          {"measurement_unit": "second", "duration": 600, "type": "warmup", "target_range": {"low": 100, "high": 120}},
          {"repeat": 4, "blocks": [
             {"measurement_unit": "second", "duration": 60, "zone_target": {"zone": "Z2"}, "type": "steady",
              "cadence_min": 85, "target_range": {"low": 200, "high": 220}},
             {"measurement_unit": "distance", "duration": 120, "distance": 1000.4, "description": "easy",
              "cadence_min": 80, "cadence_max": 91, "target_range": {"low": 100}}]},
          {"measurement_unit": "open", "type": "cooldown", "zone_target": {"zone": "Z1"}},
          {"measurement_unit": "calories", "duration": 60}
        ]}})";
    testsupport::LogCapture log(1);
    const auto r = run(importHumangoJson, json, rider.get());
    ASSERT_EQ(r->r.result, 0) << (r->r.messages.empty() ? "" : r->r.messages[0]);
    EXPECT_EQ(r->e.name, "H");
    EXPECT_EQ(r->e.description, "gen");
    ASSERT_EQ(r->e.sequenceList.count(), 3);
    EXPECT_EQ(r->e.sequenceList[1]->loops, 4);
    // A target range is averaged: 100 and 120 give 110, and 200 and 220 give 210 at level L.
    EXPECT_EQ(r->leg(0, 0)->levelRatio, 110);
    const TLeg* steady = r->leg(1, 0);
    // The position joins the zone and the block type with a colon.
    EXPECT_EQ(steady->position, "Z2: steady");
    EXPECT_EQ(steady->levelRatio, 210);
    // cadence_min alone sets rpm 85, while cadence_min 80 and cadence_max 91 average to 85.5.
    EXPECT_EQ(steady->rpm, 85);
    EXPECT_EQ(steady->legLevel, TLegLevel::L);
    const TLeg* distance = r->leg(1, 1);
    // The distance of 1000.4 m is kept as whole metres.
    EXPECT_EQ(distance->targetMeter, 1000);
    EXPECT_EQ(distance->rpm, 86);  // 85.5 to even
    EXPECT_EQ(distance->comment, "easy");
    // The open block has no duration and gets 1800 s.
    EXPECT_EQ(r->leg(2, 0)->duration, 1800);
    EXPECT_EQ(r->leg(2, 0)->position, "Z1: cooldown");
    EXPECT_EQ(r->r.highestLevel, 210);
    // The block of an unknown unit is reported and left out.
    EXPECT_EQ(r->legs(2), 1);
    // The refused block leaves one message, yet the read still succeeds.
    ASSERT_EQ(r->r.messages.size(), 1u);
    EXPECT_NE(r->r.messages[0].find("Humango-Training-File"), std::string::npos);
    EXPECT_NE(r->r.messages[0].find(" durationType:calories in "), std::string::npos);
}

TEST(WorkoutReaderHumango, HeartRateSummaryAndFailures) {
    const auto rider = makeRider(200, 180);
    const auto hr = run(importHumangoJson,
                        R"({"workout": {"summary": {"zone_unit": "HEARTRATE"}, "blocks": [
                            {"measurement_unit": "second", "duration": 60, "target_range": {"low": 75, "high": 85}},
                            {"measurement_unit": "second", "duration": 60, "target_range": {"high": 92}}]}})",
                        rider.get());
    ASSERT_EQ(hr->r.result, 0);
    // A HEARTRATE zone unit turns the target range into bpm bounds; a range with only a high value
    // sets bpmMin to it and leaves bpmMax at -1.
    EXPECT_EQ(hr->leg(0, 0)->bpmMin, 75);
    EXPECT_EQ(hr->leg(0, 0)->bpmMax, 85);
    EXPECT_EQ(hr->leg(0, 0)->levelRatio, 75);
    EXPECT_EQ(hr->leg(0, 1)->bpmMin, 92);
    EXPECT_EQ(hr->leg(0, 1)->bpmMax, -1);
    EXPECT_EQ(hr->leg(0, 1)->levelRatio, 80);

    // A group at the very start uses the first, still empty sequence.
    const auto first = run(importHumangoJson,
                           R"({"workout": {"blocks": [{"repeat": 3, "blocks": [{"measurement_unit": "second", "duration": 30}]},
                               {"measurement_unit": "second", "duration": 60}]}})",
                           rider.get());
    ASSERT_EQ(first->r.result, 0);
    ASSERT_EQ(first->e.sequenceList.count(), 2);
    EXPECT_EQ(first->e.sequenceList[0]->loops, 3);
    EXPECT_EQ(first->legs(1), 1);

    // Without a summary, name and description stay empty.
    const auto noSummary =
        run(importHumangoJson, R"({"workout": {"blocks": [{"measurement_unit": "second", "duration": 5}]}})", rider.get());
    ASSERT_EQ(noSummary->r.result, 0);
    EXPECT_TRUE(noSummary->e.name.empty());
    EXPECT_TRUE(noSummary->e.description.empty());

    struct Case {
        std::string json;
        std::int32_t id;
        std::string part;
    };
    // The first two documents are not taken at all (id 0). After that: blocks missing from the
    // workout, a non-numeric duration and truncated JSON give 2099, and an empty block list gives
    // 2094.
    const std::vector<Case> cases = {
        {R"({"steps": []})", 0, ""},
        {R"({"workout": [1, 2]})", 0, ""},
        {R"({"workout": {"summary": {}}})", 2099, "Humango-Workout has no structure to import"},
        {R"({"workout": {"blocks": [{"measurement_unit": "second", "duration": "long"}]}})", 2099, "duration"},
        {R"({"workout": {"blocks": []}})", 2094, "no ERG/MRC/ZWO-Data found."},
        {R"({"workout": {"blocks": [)", 2099, "not a JSON object"},
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log(1);
        const auto r = run(importHumangoJson, c.json, rider.get());
        EXPECT_EQ(r->r.result, -1) << c.json;
        EXPECT_EQ(r->r.failureId, c.id) << c.json;
        if (c.id == 0) {
            EXPECT_TRUE(r->r.messages.empty()) << c.json;
            continue;
        }
        ASSERT_FALSE(r->r.messages.empty()) << c.json;
        // Only the last message is checked, because a failing read may leave earlier ones before
        // it.
        EXPECT_NE(r->r.messages.back().find(c.part), std::string::npos) << r->r.messages.back();
    }
}

// ---- Xert ---------------------------------------------------------------------------------

std::string xert(const std::string& head, const std::string& intervals) {
    // head is pasted in before the interval list, so it must end with a comma and a space or be
    // empty.
    return R"({"success": true, "workout": {"name": "X", )" + head + R"("workout": [)" + intervals + "]}}";
}

TEST(WorkoutReaderXert, IntervalsAndComment) {
    const auto rider = makeRider(200, 180);
    // Intervals whose power start and end differ become ramps; equal values give a flat leg with
    // levelRatioEnd -1.
    const auto r = run(importXertJson,
                       xert(R"("description": "d", "rating": "Hard", "focus": "Threshold", )",
                            R"({"name": "ramp", "power_start": 150, "power_end": 250, "duration": 600, "type": "x"},)"
                            R"({"name": "flat", "power_start": 200, "power_end": 200, "duration": 300, "type": "x"},)"
                            R"({"name": "up", "power_start": 200, "power_end": 400, "duration": 60, "type": "x"})"),
                       rider.get());
    ASSERT_EQ(r->r.result, 0) << (r->r.messages.empty() ? "" : r->r.messages[0]);
    EXPECT_EQ(r->e.name, "X");
    // The rating and the focus are joined with a dash into the exercise comment.
    EXPECT_EQ(r->e.comment, "Hard-Threshold");
    ASSERT_EQ(r->legs(0), 3);
    EXPECT_EQ(r->leg(0, 0)->comment, "ramp");
    EXPECT_EQ(r->leg(0, 0)->levelRatio, 150);
    EXPECT_EQ(r->leg(0, 0)->levelRatioEnd, 250);
    EXPECT_EQ(r->leg(0, 0)->duration, 600);
    EXPECT_EQ(r->leg(0, 1)->levelRatioEnd, -1);
    EXPECT_EQ(r->leg(0, 1)->legLevel, TLegLevel::L);
    // highestLevel counts ramp ends too, so the final interval's end of 400 is the highest.
    EXPECT_EQ(r->r.highestLevel, 400);

    const auto focusOnly = run(importXertJson,
                               xert(R"("focus": "Threshold", )",
                                    R"({"name": "a", "power_start": 100, "power_end": 100, "duration": 60})"),
                               rider.get());
    ASSERT_EQ(focusOnly->r.result, 0);
    // With only a focus the comment is that focus alone.
    EXPECT_EQ(focusOnly->e.comment, "Threshold");
    // The number may end the interval: it is read up to the closing brace.
    EXPECT_EQ(focusOnly->leg(0, 0)->duration, 60);
}

TEST(WorkoutReaderXert, Failures) {
    const auto rider = makeRider(200, 180);
    // A document without a workout is not taken: result -1 and no message.
    const auto none = run(importXertJson, R"({"name": "x", "steps": []})", rider.get());
    EXPECT_EQ(none->r.result, -1);
    EXPECT_TRUE(none->r.messages.empty());
    // A letter inside a number fails with 2099.
    const auto bad = run(importXertJson, xert("", R"({"name": "a", "power_start": 1o0, "power_end": 100, "duration": 60})"),
                         rider.get());
    EXPECT_EQ(bad->r.failureId, 2099);
    // A workout with no intervals fails with 2094 and its own message.
    const auto empty = run(importXertJson, xert("", ""), rider.get());
    EXPECT_EQ(empty->r.failureId, 2094);
    ASSERT_EQ(empty->r.messages.size(), 1u);
    EXPECT_NE(empty->r.messages[0].find("No Xert-Json found."), std::string::npos);
    // An interval list that never closes fails with 2099.
    const auto unclosed = run(importXertJson, R"({"workout": [{"power_start": 1, "power_end": 1, "duration": 1})",
                              rider.get());
    EXPECT_EQ(unclosed->r.failureId, 2099);
    const auto runner = makeRider(200, 180, "Run");
    // For a run rider a power of 0 would be a zero divisor, and the test expects 2099.
    const auto zero = run(importXertJson, xert("", R"({"name": "a", "power_start": 0, "power_end": 0, "duration": 60})"),
                          runner.get());
    EXPECT_EQ(zero->r.failureId, 2099);
}

// ---- TrainerDay ---------------------------------------------------------------------------

TEST(WorkoutReaderTrainerDay, Segments) {
    const auto rider = makeRider(200, 180);
    // The header uses CR LF line breaks. Segments hold minutes, start, end, rpm, a text at the
    // sixth place and resistance at the eighth; the third segment carries its text in an array at
    // the ninth.
    const auto ftp = run(importTrainerDayJson,
                         "{\r\n    \"title\": \"TD\",\r\n    \"dominantZone\": \"Tempo\", \"author\": \"A\",\r\n"
                         R"(    "segments": [[10, 50, 75, 90, null, "warm", null, 3],[5, 100, 100],[0.5, 60, null, null, null, null, null, null, ["go \"hard\"", 1]]],)"
                         R"("intensityMetric": "percentOfFtp"})",
                         rider.get());
    ASSERT_EQ(ftp->r.result, 0) << (ftp->r.messages.empty() ? "" : ftp->r.messages[0]);
    EXPECT_EQ(ftp->e.name, "TD");
    EXPECT_EQ(ftp->e.comment, "Tempo");
    EXPECT_EQ(ftp->e.author, "A");
    EXPECT_TRUE(ftp->e.ratioExercise);
    ASSERT_EQ(ftp->legs(0), 3);
    // Minutes become seconds: 10 gives 600, 5 gives 300 and 0.5 gives 30.
    EXPECT_EQ(ftp->leg(0, 0)->duration, 600);
    EXPECT_EQ(ftp->leg(0, 0)->levelRatio, 50);
    EXPECT_EQ(ftp->leg(0, 0)->levelRatioEnd, 75);
    EXPECT_EQ(ftp->leg(0, 0)->legLevel, TLegLevel::XS);
    EXPECT_EQ(ftp->leg(0, 0)->rpm, 90);
    // The text at the sixth place keeps its quotes, while the text taken from the array has its
    // inner quotes turned into single quotes.
    EXPECT_EQ(ftp->leg(0, 0)->comment, "\"warm\"");
    EXPECT_EQ(ftp->leg(0, 0)->levelResistance, 3);
    EXPECT_EQ(ftp->leg(0, 1)->duration, 300);
    // An end equal to the start, or a null end, gives a flat leg.
    EXPECT_EQ(ftp->leg(0, 1)->levelRatioEnd, -1);
    EXPECT_EQ(ftp->leg(0, 1)->legLevel, TLegLevel::L);
    EXPECT_EQ(ftp->leg(0, 2)->duration, 30);
    EXPECT_EQ(ftp->leg(0, 2)->levelRatioEnd, -1);
    EXPECT_EQ(ftp->leg(0, 2)->comment, "go 'hard'");
    EXPECT_EQ(ftp->r.highestLevel, 100);

    // With percentOfHr, 75 fills both bpm bounds and sets bpmErg, while the level ratio becomes
    // 70.
    const auto hr = run(importTrainerDayJson,
                        R"({"title": "H", "segments": [[20, 75, 75]], "intensityMetric": "percentOfHr"})", rider.get());
    ASSERT_EQ(hr->r.result, 0);
    EXPECT_TRUE(hr->e.bpmErg);
    EXPECT_EQ(hr->leg(0, 0)->bpmMin, 75);
    EXPECT_EQ(hr->leg(0, 0)->bpmMax, 75);
    EXPECT_EQ(hr->leg(0, 0)->levelRatio, 70);

    // The name can come from workoutName as well as from title.
    const auto named = run(importTrainerDayJson, R"({"workoutName": "N", "segments": [[1, 80, null]]})", rider.get());
    ASSERT_EQ(named->r.result, 0);
    EXPECT_EQ(named->e.name, "N");
    EXPECT_TRUE(named->e.ratioExercise);
    const auto titled = run(importTrainerDayJson, R"({"title": "T", "segments": [[1, 160, null]]})", rider.get());
    ASSERT_EQ(titled->r.result, 0);
    // A start of 160 without a metric is kept as absolute watts, so ratioExercise is off.
    EXPECT_FALSE(titled->e.ratioExercise);
    EXPECT_EQ(titled->leg(0, 0)->legLevel, TLegLevel::M);  // 160 W of 200
}

TEST(WorkoutReaderTrainerDay, Failures) {
    const auto rider = makeRider(200, 180);
    // A document without segments fails without a message.
    EXPECT_TRUE(run(importTrainerDayJson, R"({"title": "x"})", rider.get())->r.messages.empty());
    // A non-numeric minute value, a segment with only one value, an unclosed array and an empty
    // segment list all fail with 2099; unlike the other readers, the empty list does not give
    // 2094.
    EXPECT_EQ(run(importTrainerDayJson, R"({"title": "x", "segments": [[ten, 50]]})", rider.get())->r.failureId, 2099);
    EXPECT_EQ(run(importTrainerDayJson, R"({"title": "x", "segments": [[10]]})", rider.get())->r.failureId, 2099);
    EXPECT_EQ(run(importTrainerDayJson, R"({"title": "x", "segments": [[10, 50)", rider.get())->r.failureId, 2099);
    EXPECT_EQ(run(importTrainerDayJson, R"({"title": "x", "segments": []})", rider.get())->r.failureId, 2099);
    // A run rider with a start of 0 would divide by zero and also fails with 2099.
    const auto runner = makeRider(200, 180, "Run");
    EXPECT_EQ(run(importTrainerDayJson, R"({"title": "x", "segments": [[10, 0, null]]})", runner.get())->r.failureId,
              2099);
}

TEST(WorkoutReaderCommon, LevelsAndSport) {
    // Percent bands: up to 55 is XS and 56 is S, then M from 90, L from 105, XL from 120, XXL at
    // 150 and XXXL from 151; negative values count as XS.
    const std::vector<std::pair<int, TLegLevel>> percent = {
        {-5, TLegLevel::XS}, {0, TLegLevel::XS}, {55, TLegLevel::XS}, {56, TLegLevel::S}, {75, TLegLevel::S},
        {90, TLegLevel::M},  {105, TLegLevel::L}, {120, TLegLevel::XL}, {150, TLegLevel::XXL}, {151, TLegLevel::XXXL}};
    for (const auto& [value, level] : percent) {
        TLeg leg;
        setLegLevelFromPercent(leg, value);
        EXPECT_EQ(leg.legLevel, level) << value;
    }
    // Slope bands: negative is XS, 0 and 1 are S, 2 is M, 3 and 4 are L, 8 is XXL and 9 is XXXL.
    const std::vector<std::pair<int, TLegLevel>> slope = {
        {-1, TLegLevel::XS}, {0, TLegLevel::S}, {1, TLegLevel::S}, {2, TLegLevel::M}, {3, TLegLevel::L},
        {4, TLegLevel::L},   {8, TLegLevel::XXL}, {9, TLegLevel::XXXL}};
    for (const auto& [value, level] : slope) {
        TLeg leg;
        setLegLevelFromSlope(leg, value);
        EXPECT_EQ(leg.legLevel, level) << value;
    }
    const auto road = makeRider(200, 180, "Road");
    const auto runner = makeRider(200, 180, "Run");
    // The flag picks the first rider when true and the second when false, and falls back to the
    // other rider when the chosen one is null; with no rider at all there is no sport.
    EXPECT_EQ(exerciseSportFromRiders(road.get(), nullptr, false), "Road");
    EXPECT_EQ(exerciseSportFromRiders(nullptr, runner.get(), true), "Run");
    EXPECT_EQ(exerciseSportFromRiders(road.get(), runner.get(), true), "Road");
    EXPECT_EQ(exerciseSportFromRiders(road.get(), runner.get(), false), "Run");
    EXPECT_FALSE(exerciseSportFromRiders(nullptr, nullptr, true).has_value());
}

}  // namespace
