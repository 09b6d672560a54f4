/*
 * Checks the workout arithmetic of TExercise and TSequence. The tests cover how loops and skip
 * flags set durations and the flattened ride order, and how setWorkoutStruct writes that order as
 * text. They also cover how calcNP parses the text into np and durationNP, and how calcTSS derives
 * stress from those two fields. The data passes through them in that order: addSequence builds
 * legs, the structure text is written or set, calcNP fills the two fields, and calcTSS reads them,
 * so a failed calcNP also makes the stress 0. The query tests build small workouts and compare
 * each flag against a table.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "model/Exercises.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::LogCapture;

// One leg for addSequence: its duration, its start target, and its end target, where the default
// -1 means no end value.
struct LegRow {
    int duration;
    int ratio = 0;
    int ratioEnd = -1;
};

// Appends a sequence with the given loops and flags and one leg per row. It returns the sequence
// so tests can reach its legs.
TSequence* addSequence(TExercise& ex, const std::vector<LegRow>& legs, int loops = 1, bool skipFirst = false,
                       bool skipLast = false) {
    auto* seq = new TSequence();
    seq->loops = loops;
    seq->skipFirstLeg = skipFirst;
    seq->skipLastLeg = skipLast;
    for (const LegRow& row : legs) {
        auto* leg = new TLeg();
        leg->duration = row.duration;
        leg->levelRatio = row.ratio;
        leg->levelRatioEnd = row.ratioEnd;
        seq->legList.add(leg);
    }
    ex.sequenceList.add(seq);
    return seq;
}

// The ride order as 1-based leg numbers of the workout's only sequence.
std::vector<int> legNumbers(const TSequence& seq, const TLegList& legs) {
    std::vector<int> out;
    for (const TLeg* leg : legs) out.push_back(seq.legList.indexOf(leg) + 1);
    return out;
}

}  // namespace

// ---- Durations and ride order -----------------------------------------------------------------

TEST(ExerciseDurations, LoopsAndSkipFlags) {
    struct Case {
        std::vector<int> legs;
        int loops;
        bool skipFirst;
        bool skipLast;
        int sequenceDuration;
        int withoutLoop;
        int exerciseDuration;
        std::vector<int> rideOrder;
    };
    // One pass of these legs lasts 60 + 120 + 180 = 360.
    const std::vector<int> abc = {60, 120, 180};
    // A sequence lasts loops × 360, minus the first leg under skip-first and the last leg under
    // skip-last: 3 loops with both skips give 1080 - 60 - 180 = 840. withoutLoop is one pass minus
    // the same legs, 120 in that case. The sequence's own duration counts at least one pass, so
    // loops 0 still gives 360, while the workout takes 0 × 360 minus the skipped legs. For the
    // single 300 leg, 4 loops with both skips give 1200 - 600 = 600 over two plays, and 2 loops
    // give 0 with no play.
    const Case cases[] = {
        // loops 1: durations apply the flags, the ride order does not.
        {abc, 1, false, false, 360, 360, 360, {1, 2, 3}},
        {abc, 1, true, false, 300, 300, 300, {1, 2, 3}},
        {abc, 1, false, true, 180, 180, 180, {1, 2, 3}},
        {abc, 1, true, true, 120, 120, 120, {1, 2, 3}},
        // loops 2 and 3.
        {abc, 2, true, true, 480, 120, 480, {2, 3, 1, 2}},
        {abc, 3, false, false, 1080, 360, 1080, {1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {abc, 3, true, false, 1020, 300, 1020, {2, 3, 1, 2, 3, 1, 2, 3}},
        {abc, 3, false, true, 900, 180, 900, {1, 2, 3, 1, 2, 3, 1, 2}},
        {abc, 3, true, true, 840, 120, 840, {2, 3, 1, 2, 3, 1, 2}},
        // loops 0: the sequence counts one pass, the workout none or less.
        {abc, 0, false, false, 360, 360, 0, {1, 2, 3}},
        {abc, 0, true, false, 300, 300, -60, {1, 2, 3}},
        {abc, 0, true, true, 120, 120, -240, {1, 2, 3}},
        {abc, -1, false, false, 360, 360, -360, {1, 2, 3}},
        // A single leg.
        {{300}, 4, true, true, 600, -300, 600, {1, 1}},
        {{300}, 4, true, false, 900, 0, 900, {1, 1, 1}},
        {{300}, 2, true, true, 0, -300, 0, {}},
        {{300}, 1, true, true, -300, -300, -300, {1}},
        {{300}, 1, false, false, 300, 300, 300, {1}},
        // No leg.
        {{}, 3, true, true, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "legs " << c.legs.size() << " loops " << c.loops << " skipFirst "
                                        << c.skipFirst << " skipLast " << c.skipLast);
        TExercise ex;
        std::vector<LegRow> specs;
        for (int d : c.legs) specs.push_back({d});
        TSequence* seq = addSequence(ex, specs, c.loops, c.skipFirst, c.skipLast);
        EXPECT_EQ(seq->getDuration(), c.sequenceDuration);
        EXPECT_EQ(seq->getDurationWithoutLoop(), c.withoutLoop);
        EXPECT_EQ(ex.getDuration(), c.exerciseDuration);

        // The flattened list holds the sequence's own leg pointers without owning them, and the
        // reverse list must mirror it exactly.
        TLegList order = ex.getAllLegs();
        EXPECT_FALSE(order.ownsObjects());
        EXPECT_EQ(legNumbers(*seq, order), c.rideOrder);
        TLegList reverse = ex.getAllLegsReverse();
        EXPECT_FALSE(reverse.ownsObjects());
        std::vector<int> reversed(c.rideOrder.rbegin(), c.rideOrder.rend());
        EXPECT_EQ(legNumbers(*seq, reverse), reversed);
    }
}

TEST(ExerciseDurations, WorkoutSumsItsSequencesInRideOrder) {
    TExercise ex;
    TSequence* warm = addSequence(ex, {{300}});
    TSequence* intervals = addSequence(ex, {{60}, {120}}, 3, false, true);
    addSequence(ex, {}, 5);
    TSequence* cool = addSequence(ex, {{600}});
    // Skip-last drops the final 120, so the interval legs play 60 three times and 120 twice. The
    // empty five-loop sequence adds nothing, and getLegCount counts the four distinct legs, not
    // their repeats.
    EXPECT_EQ(ex.getDuration(), 300 + 3 * 60 + 2 * 120 + 600);
    EXPECT_EQ(ex.getLegCount(), 4);

    TLegList order = ex.getAllLegs();
    std::vector<const TLeg*> expected = {warm->legList[0],      intervals->legList[0], intervals->legList[1],
                                         intervals->legList[0], intervals->legList[1], intervals->legList[0],
                                         cool->legList[0]};
    ASSERT_EQ(order.count(), static_cast<int>(expected.size()));
    for (int i = 0; i < order.count(); ++i) EXPECT_EQ(order[i], expected[static_cast<std::size_t>(i)]) << i;
    TLegList reverse = ex.getAllLegsReverse();
    ASSERT_EQ(reverse.count(), order.count());
    EXPECT_EQ(reverse.first(), cool->legList[0]);
    EXPECT_EQ(reverse.last(), warm->legList[0]);
    // The flattened lists do not own the legs: freeing them leaves the workout whole.
    order.clear();
    reverse.clear();
    EXPECT_EQ(warm->legList[0]->duration, 300);
}

TEST(ExerciseDurations, EmptyWorkout) {
    TExercise ex;
    EXPECT_EQ(ex.getDuration(), 0);
    EXPECT_EQ(ex.getDurationExt(), 0);
    EXPECT_EQ(ex.getLegCount(), 0);
    EXPECT_EQ(ex.getAllLegs().count(), 0);
    EXPECT_EQ(ex.getAllLegsReverse().count(), 0);
}

TEST(ExerciseDurations, DurationExtLeavesOutEachLastLeg) {
    TExercise ex;
    addSequence(ex, {{60}, {120}});
    addSequence(ex, {{30}});
    // Each sequence's legs are summed except its last: 60 from the first sequence, and nothing
    // from the single-leg second one.
    EXPECT_EQ(ex.getDurationExt(), 60);
    // Loops and skip flags are not applied.
    addSequence(ex, {{10}, {20}, {40}}, 3, true, true);
    // The looped sequence adds 10 + 20 = 30 once, which makes 90.
    EXPECT_EQ(ex.getDurationExt(), 90);
    addSequence(ex, {});
    EXPECT_EQ(ex.getDurationExt(), 90);
}

TEST(ExerciseDurations, LargeDurationsDoNotWrap) {
    TExercise ex;
    TSequence* seq = addSequence(ex, {{2000000000}, {2000000000}}, 3);
    // Three passes of 4,000,000,000 would be 12,000,000,000. The sums stop at the largest 32-bit
    // value, 2147483647, instead of wrapping, and a single pass already reaches that cap.
    // getDurationExt counts only the first leg, and 2000000000 fits.
    EXPECT_EQ(seq->getDuration(), 2147483647);
    EXPECT_EQ(seq->getDurationWithoutLoop(), 2147483647);
    EXPECT_EQ(ex.getDuration(), 2147483647);
    EXPECT_EQ(ex.getDurationExt(), 2000000000);
}

// ---- Structure text --------------------------------------------------------------------------

TEST(ExerciseStructure, ModeAndLegsInRideOrder) {
    struct Case {
        bool bpmErg;
        bool ratio;
        std::vector<LegRow> legs;
        int loops;
        bool skipFirst;
        const char* expected;
    };
    // A mode word chosen by bpmErg and ratioExercise comes first, then one duration-start or
    // duration-start-end part per played leg. The loop case plays B A B and so writes
    // 60-50;30-120;60-50, and the stale text "old" is replaced.
    const Case cases[] = {
        {false, true, {{600, 55}, {300, 60, 90}}, 1, false, "ratio;600-55;300-60-90"},
        {false, false, {{60, 200}}, 1, false, "abs;60-200"},
        {true, false, {{60, 140}}, 1, false, "bpm-abs;60-140"},
        {true, true, {{60, 70}}, 1, false, "bpm-ratio;60-70"},
        // An end value below 1 is not written.
        {false, true, {{60, 50, 0}, {60, 50, -1}, {60, 50, 1}}, 1, false, "ratio;60-50;60-50;60-50-1"},
        // Loops and skips as the ride order has them.
        {false, true, {{30, 120}, {60, 50}}, 2, true, "ratio;60-50;30-120;60-50"},
        {false, true, {}, 1, false, "ratio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TExercise ex;
        ex.bpmErg = c.bpmErg;
        ex.ratioExercise = c.ratio;
        ex.workoutStruct = "old";
        addSequence(ex, c.legs, c.loops, c.skipFirst, false);
        ex.setWorkoutStruct();
        EXPECT_EQ(ex.workoutStruct, c.expected);
    }
}

// ---- Normalized power and training stress ------------------------------------------------------

TEST(ExerciseLoad, NormalizedPowerFromStructureText) {
    struct Case {
        const char* text;
        int ftp;
        int np;
        int durationNP;
        const char* logLine;  // expected in the log, or nullptr
    };
    // A constant ratio part counts as a percent of ftp, so 100 % of 250 gives 250, and bpm-ratio
    // 50 % of 200 gives 100. Absolute parts ignore ftp, so ftp 0 still works. Halves of 200 and
    // 300 give 264, which matches ((200⁴ + 300⁴) / 2)^¼ ≈ 263.9. Each malformed text gives -1 in
    // np and in durationNP.
    const Case cases[] = {
        {"ratio;3600-100", 250, 250, 3600, nullptr},
        {"abs;1800-200;1800-300", 250, 264, 3600, nullptr},
        {"abs;1800-200;1800-300", 0, 264, 3600, nullptr},
        {"bpm-ratio;3600-50", 200, 100, 3600, nullptr},
        {"bpm-abs;3600-150", 200, 150, 3600, nullptr},
        // 45 % of 250 is 112.5: halves go to the even neighbour.
        {"ratio;3600-45", 250, 112, 3600, nullptr},
        // Ramps: samples every 3 s averaged in blocks of 10, the last block weighted by its size.
        {"abs;30-100-200", 0, 153, 30, nullptr},
        {"abs;10-100-130", 0, 116, 10, nullptr},
        {"abs;600-200-100", 0, 158, 600, nullptr},
        {"ratio;300-60-90", 200, 153, 300, nullptr},
        {"ratio;600-75;300-60-90", 200, 151, 900, nullptr},
        // A part with more than three fields is a constant leg of its second field.
        {"abs;60-150-1-2", 0, 150, 60, nullptr},
        // No defined figure.
        {"", 250, -1, -1, nullptr},
        {"ratio", 250, -1, -1, nullptr},
        {"ratio;600-x", 250, -1, -1, "Can\xC2\xB4t read workoutStruct ratio;600-x"},
        {"abs;x-100", 250, -1, -1, "Can\xC2\xB4t read workoutStruct abs;x-100"},
        {"abs;600", 250, -1, -1, "Can\xC2\xB4t read workoutStruct abs;600"},
        {"abs;600-100;", 250, -1, -1, "Can\xC2\xB4t read workoutStruct abs;600-100;"},
        {"abs;2-100-200", 250, -1, -1, "Can\xC2\xB4t read workoutStruct abs;2-100-200"},
        {"abs;0-100-200", 250, -1, -1, "Can\xC2\xB4t read workoutStruct abs;0-100-200"},
        {"abs;0-100;0-200", 250, -1, -1, "Can\xC2\xB4t read workoutStruct abs;0-100;0-200"},
        {"abs;2147483647-100;1-100", 250, -1, -1, "Can\xC2\xB4t read workoutStruct abs;2147483647-100;1-100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TExercise ex;
        ex.workoutStruct = c.text;
        LogCapture log;
        EXPECT_EQ(ex.calcNP(c.ftp), c.np);
        EXPECT_EQ(ex.np, c.np);
        EXPECT_EQ(ex.durationNP, c.durationNP);
        const std::string logged = log.text();
        // Only the malformed texts expect a log line quoting the whole structure text. For "" and
        // "ratio" the result is -1 and the log is not checked.
        if (c.logLine != nullptr) {
            EXPECT_NE(logged.find(c.logLine), std::string::npos) << logged;
        }
    }
}

TEST(ExerciseLoad, NormalizedPowerOfABuiltWorkout) {
    TExercise ex;
    ex.ratioExercise = true;
    addSequence(ex, {{600, 55}, {300, 60, 90}});
    addSequence(ex, {{60, 120}, {60, 50}}, 3, false, true);
    ex.setWorkoutStruct();
    // Skip-last drops the final 50, so the looped sequence plays 120, 50, 120, 50, 120. durationNP
    // matches the built duration: 600 + 300 + 3 × 60 + 2 × 60 = 1200.
    ASSERT_EQ(ex.workoutStruct, "ratio;600-55;300-60-90;60-120;60-50;60-120;60-50;60-120");
    EXPECT_GT(ex.calcNP(250), 0);
    EXPECT_EQ(ex.durationNP, ex.getDuration());
}

TEST(ExerciseLoad, TrainingStress) {
    struct Case {
        int np;
        int durationNP;
        int ftp;
        int tss;
    };
    // The expected stress is durationNP × (np / ftp)² × 100 / 3600. An hour at 300/250 gives 1.44
    // × 100 = 144, and half an hour at 200/250 gives 0.64 × 50 = 32. The product 2000 × 1,080,000
    // = 2,160,000,000 is past the 32-bit int range, yet 300 × 100 = 30000 must still come out. A
    // missing np, a zero or missing duration, or an ftp of 0 or below gives 0.
    const Case cases[] = {
        {250, 3600, 250, 100},
        {300, 3600, 250, 144},
        {200, 1800, 250, 32},
        // np x durationNP beyond 32 bits.
        {2000, 1080000, 2000, 30000},
        {-1, 3600, 250, 0},
        {250, -1, 250, 0},
        {250, 0, 250, 0},
        {250, 3600, 0, 0},
        {250, 3600, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.np << " " << c.durationNP << " " << c.ftp);
        TExercise ex;
        ex.np = c.np;
        ex.durationNP = c.durationNP;
        // tss is preset to -1, so the check proves calcTSS writes the field.
        ex.tss = -1;
        EXPECT_EQ(ex.calcTSS(c.ftp), c.tss);
        EXPECT_EQ(ex.tss, c.tss);
    }
}

TEST(ExerciseLoad, StressAfterAFailedNormalizedPowerIsZero) {
    TExercise ex;
    ex.workoutStruct = "ratio;600-x";
    ex.np = 200;
    ex.durationNP = 600;
    LogCapture log;
    // The failed parse replaces the stored 200 and 600 with -1, so the stress is 0 rather than a
    // value from the old figures. A valid text then brings back 250 and 100.
    EXPECT_EQ(ex.calcNP(250), -1);
    EXPECT_EQ(ex.calcTSS(250), 0);
    ex.workoutStruct = "ratio;3600-100";
    EXPECT_EQ(ex.calcNP(250), 250);
    EXPECT_EQ(ex.calcTSS(250), 100);
}

// ---- Queries ---------------------------------------------------------------------------------

TEST(ExerciseQueries, EmptyLoopsAndK3) {
    struct Case {
        const char* name;
        std::vector<std::vector<TLegLevel>> sequences;
        bool isEmpty;
        bool k3;
    };
    using L = TLegLevel;
    // isEmpty looks for legs, not sequences, so two legless sequences still count as empty.
    // isK3possible holds in the two single-sequence, four-leg cases, and fails with three legs,
    // with a second sequence, or with the other level mixes shown.
    const Case cases[] = {
        {"no sequence", {}, true, false},
        {"sequences without legs", {{}, {}}, true, false},
        {"two hard, one easy, four legs", {{L::XS, L::L, L::XL, L::S}}, false, true},
        {"sprint and medium", {{L::M, L::XXXL, L::XXL, L::M}}, false, true},
        {"three legs", {{L::XS, L::L, L::XL}}, false, false},
        {"one hard", {{L::XS, L::L, L::S, L::M}}, false, false},
        {"no easy", {{L::L, L::L, L::XL, L::XXL}}, false, false},
        {"two sequences", {{L::XS, L::L, L::XL, L::S}, {L::XS, L::L, L::XL, L::S}}, false, false},
        {"second sequence holds the leg", {{}, {L::XS}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExercise ex;
        for (const auto& levels : c.sequences) {
            TSequence* seq = addSequence(ex, {});
            for (TLegLevel level : levels) {
                auto* leg = new TLeg();
                leg->legLevel = level;
                seq->legList.add(leg);
            }
        }
        EXPECT_EQ(ex.isEmpty(), c.isEmpty);
        EXPECT_EQ(ex.isK3possible(), c.k3);
    }
}

TEST(ExerciseQueries, SequenceKinds) {
    struct Case {
        const char* name;
        std::vector<std::string> courses;  // one sequence each; "" structured
        std::vector<int> loops;
        bool loopsFound;
        bool gpx;
        bool structured;
        int external;
        std::string firstExternal;
    };
    // A course filename marks a sequence as GPX, and an empty one marks it as structured.
    // containsLoops is true in the case with a loop count of 2 and false where every count is 1.
    // The same path in two sequences counts once, and both free-media paths, with either
    // separator, are not external. getExternalGPXPart returns the first external path in sequence
    // order.
    const Case cases[] = {
        {"no sequence", {}, {}, false, false, false, 0, ""},
        {"structured only", {"", ""}, {1, 2}, true, false, true, 0, ""},
        {"course used twice counts once",
         {"C:\\Tracks\\alp.gpx", "", "C:\\Tracks\\alp.gpx"},
         {1, 1, 1},
         false,
         true,
         true,
         1,
         "C:\\Tracks\\alp.gpx"},
        {"two courses",
         {"/tracks/a-route.gpx", "/tracks/b-route.gpx"},
         {1, 1},
         false,
         true,
         false,
         2,
         "/tracks/a-route.gpx"},
        {"own free-media courses are not external",
         {"C:\\Pedalzon\\media\\freeMedia\\gpx\\x.gpx", "/data/media/freeMedia/gpx/y.gpx", "D:\\own.gpx"},
         {1, 1, 1},
         false,
         true,
         false,
         1,
         "D:\\own.gpx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExercise ex;
        for (std::size_t i = 0; i < c.courses.size(); ++i) {
            TSequence* seq = addSequence(ex, {{60}}, c.loops[i]);
            seq->gpxFilename = c.courses[i];
        }
        EXPECT_EQ(ex.containsLoops(), c.loopsFound);
        EXPECT_EQ(ex.containsGPXParts(), c.gpx);
        EXPECT_EQ(ex.containsStructuredParts(), c.structured);
        EXPECT_EQ(ex.containsExternalGPXParts(), c.external);
        EXPECT_EQ(ex.getExternalGPXPart(), c.firstExternal);
    }
}

TEST(ExerciseQueries, LegTargets) {
    struct LegValues {
        // These defaults are the values the queries below treat as unset: no distance (-1), no
        // cadence (0), and -99 in each resistance field.
        int targetMeter = -1;
        int rpm = 0;
        int resistance = -99;
        int alt1 = -99;
        int alt2 = -99;
        std::string comment{};
    };
    struct Case {
        const char* name;
        std::vector<LegValues> legs;
        bool distance;
        bool rpm;
        bool alt;
        bool altForAll;
        bool onlyAlt1;
        int commentRows;
    };
    // Distances and cadences count only above 0. An alternative counts when alt1 or alt2 is above
    // -99. The for-all check wants every leg to hold a resistance, alt1 or alt2 above -99, and it
    // holds when there are no legs, as does onlyAlt1, which alt2 turns off. Comment rows are one
    // more than the bars in the longest comment: "a|b|c" gives 3, "|" gives 2, and an empty
    // comment gives 0.
    const Case cases[] = {
        {"no legs", {}, false, false, false, true, true, 0},
        {"plain legs", {{}, {}}, false, false, false, false, true, 0},
        {"distance and cadence", {{0, 0}, {1000, 90}}, true, true, false, false, true, 0},
        {"zero distance and cadence are none", {{0, 0}}, false, false, false, false, true, 0},
        {"alt1 on one leg", {{-1, 0, -99, 3}, {}}, false, false, true, false, true, 0},
        {"alt1 or resistance on every leg", {{-1, 0, -99, 3}, {-1, 0, 5}}, false, false, true, true, true, 0},
        {"alt2 set", {{-1, 0, -99, -99, -98}}, false, false, true, true, false, 0},
        {"below -99 is unset", {{-1, 0, -150, -100, -120}}, false, false, false, false, true, 0},
        {"comment rows",
         {{-1, 0, -99, -99, -99, "a|b|c"}, {-1, 0, -99, -99, -99, "plain"}, {}},
         false,
         false,
         false,
         false,
         true,
         3},
        {"one line", {{-1, 0, -99, -99, -99, "x"}}, false, false, false, false, true, 1},
        {"bars only", {{-1, 0, -99, -99, -99, "|"}}, false, false, false, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExercise ex;
        TSequence* seq = addSequence(ex, {});
        addSequence(ex, {});
        for (const LegValues& v : c.legs) {
            auto* leg = new TLeg();
            leg->targetMeter = v.targetMeter;
            leg->rpm = v.rpm;
            leg->levelResistance = v.resistance;
            leg->levelResistanceAlt1 = v.alt1;
            leg->levelResistanceAlt2 = v.alt2;
            leg->comment = v.comment;
            seq->legList.add(leg);
        }
        EXPECT_EQ(ex.containsTargetDistance(), c.distance);
        EXPECT_EQ(ex.hasRPMInfos(), c.rpm);
        EXPECT_EQ(ex.containsLevelResistanceAlt(), c.alt);
        EXPECT_EQ(ex.containsLevelResistanceAltForAllLegs(), c.altForAll);
        EXPECT_EQ(ex.containsLevelResistanceAltForAllLegsOnlyAlt1(), c.onlyAlt1);
        EXPECT_EQ(ex.getMaxLegCommentRows(), c.commentRows);
    }
}

TEST(ExerciseQueries, SportTypesExactly) {
    struct Case {
        const char* sport;
        bool bike;
        bool altitude;
    };
    const Case cases[] = {
        {"Road", true, true},  {"Triathlon", true, true}, {"MTB", true, true},
        {"Run", false, true},  {"Ski", false, true},      {"road", false, false},
        {"Row", false, false}, {"All", false, false},     {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sport);
        TExercise ex;
        ex.sportType = c.sport;
        // The queries go through a TDisplayExerciseBase reference. Names match exactly, so
        // lower-case "road" is neither a bike nor an altitude sport, while Run and Ski have
        // altitude but are not bikes.
        const TDisplayExerciseBase& base = ex;
        EXPECT_EQ(base.isBike(), c.bike);
        EXPECT_EQ(base.hasAltitude(), c.altitude);
    }
}
