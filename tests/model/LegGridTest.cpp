// The leg grid's text rules: row order with loops and skips, position numbers, target,
// heart-rate and duration cells, typed targets read back, loops entries and key filters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Exercises.h"
#include "model/LegGrid.h"

namespace {

TLeg* addLeg(TSequence* seq, int ratio, int duration) {
    auto* leg = new TLeg();
    leg->levelRatio = ratio;
    leg->duration = duration;
    seq->legList.add(leg);
    return leg;
}

// Legs get ratio 100 + i and a duration of 60·(i + 1) seconds, so a two-leg sequence has legs of
// 60 s and 120 s, which the totals in the next tests build on.
TSequence* addSequence(TExercise& ex, int legs, int loops) {
    auto* seq = new TSequence();
    seq->loops = loops;
    for (int i = 0; i < legs; ++i) addLeg(seq, 100 + i, 60 * (i + 1));
    ex.sequenceList.add(seq);
    return seq;
}

// Collects the position text, cell 0 of each row, for the exercise with default grid options.
std::vector<std::string> positions(const TExercise& ex) {
    std::vector<std::string> out;
    for (const auto& row : editor::legGridRows(ex, {})) out.push_back(row.cells[0]);
    return out;
}

// Two legs and three loops with the first leg skipped: the first loop shows only leg 2. Later
// loops carry a superscript loop number, so the rows are 1-2, 1-1¹, 1-2¹, 1-1², 1-2².
TEST(LegGridRows, LoopsAndSkipsGiveTheRidesOrder) {
    TExercise ex;
    TSequence* seq = addSequence(ex, 2, 3);
    seq->skipFirstLeg = true;
    EXPECT_EQ(positions(ex), (std::vector<std::string>{"1-2", "1-1¹", "1-2¹", "1-1²", "1-2²"}));
    // Skipping the last leg also drops leg 2 of the final loop, leaving four rows.
    seq->skipLastLeg = true;
    EXPECT_EQ(positions(ex), (std::vector<std::string>{"1-2", "1-1¹", "1-2¹", "1-1²"}));
    const auto rows = editor::legGridRows(ex, {});
    // Cell 7 holds the row key: "1-1¹" is sequence 0, loop 1, leg 0, written "0_1_0", so the key
    // order is sequence, loop, leg.
    EXPECT_EQ(rows[1].cells[7], "0_1_0");
    EXPECT_EQ(rows[3].cells[7], "0_2_0");
    // The third loop of the first leg of the second sequence.
    EXPECT_EQ(editor::legPositionText(1, 2, 0), "2-1²");
    EXPECT_EQ(editor::legPositionText(0, 3, 1), "1-2¹");
}

// A one-leg sequence that skips its last leg has no row at all. The sequences after it keep their
// own numbers, so the third sequence is still "3-1".
TEST(LegGridRows, OneLegSequenceWithSkipLastHasNoRowAndTotalsRunOn) {
    TExercise ex;
    addSequence(ex, 2, 1);                       // 60 s, 120 s
    addSequence(ex, 1, 1)->skipLastLeg = true;  // no row
    addSequence(ex, 1, 1);                       // 60 s
    const auto rows = editor::legGridRows(ex, {});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].cells[0], "3-1");
    // Cell 6 is the running total, 60, 60 + 120 = 180 and 180 + 60 = 240 seconds, while cell 5 is
    // the leg's own duration.
    EXPECT_EQ(rows[0].cells[6], "01:00");
    EXPECT_EQ(rows[1].cells[6], "03:00");
    EXPECT_EQ(rows[2].cells[6], "04:00");
    EXPECT_EQ(rows[2].cells[5], "01:00");
    EXPECT_EQ(rows[0].color, TLeg::getLegLevelColorX(0));
}

// Each case builds one leg and checks the target text for the sport flag, the ratio flag and the
// metric flag. Fields the case does not use get -1 or -99.
TEST(LegGridCells, TargetTexts) {
    struct Case {
        const char* what;
        bool isRun, ratio, metric;
        int ratioV, end, r5s, r1m, alt1, alt2, resistance;
        const char* text;
    };
    // Pace is shown in seconds per km: 300 s gives 5:00, and in miles 300 × 1.609344 ≈ 483 s gives
    // 8:03. Some cases show how one form wins over another: with a ramp end set, only "start-end"
    // is shown, and a slope on a non-run ratio leg puts the resistance first.
    const Case cases[] = {
        {"pace km", true, false, true, 300, -1, -1, -1, -99, -99, -99, "5:00"},
        {"pace miles", true, false, false, 300, -1, -1, -1, -99, -99, -99, "8:03"},
        {"pace incline", true, false, true, 300, -1, -1, -1, -99, -99, 2, "5:00+Ʌ2%"},
        {"run ratio ramp", true, true, true, 80, 95, -1, -1, -99, -99, -99, "80-95"},
        {"run ratio incline", true, true, true, 80, -1, -1, -1, -99, -99, 3, "80+Ʌ3%"},
        {"5 s", false, true, true, 200, -1, 400, -1, -99, -99, -99, "200/400s"},
        {"1 min", false, true, true, 200, -1, -1, 30, -99, -99, -99, "200/30m"},
        {"alt 1", false, true, true, 200, -1, -1, -1, 10, -99, -99, "200/10%"},
        {"alt 2 at -98", false, true, true, 200, -1, -1, -1, -99, -98, -99, "200/-98%*"},
        {"slope", false, true, true, 150, -1, -1, -1, -99, -99, 3, "3%/150"},
        {"ramp over all else", false, true, true, 200, 250, 400, 30, 10, 5, 3, "200-250"},
        {"plain", false, false, true, 250, -1, -1, -1, -99, -99, -99, "250"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TLeg leg;
        leg.levelRatio = k.ratioV;
        leg.levelRatioEnd = k.end;
        leg.levelRatio5s = k.r5s;
        leg.levelRatio1m = k.r1m;
        leg.levelResistanceAlt1 = k.alt1;
        leg.levelResistanceAlt2 = k.alt2;
        leg.levelResistance = k.resistance;
        EXPECT_EQ(editor::legTargetText(leg, {k.isRun, k.ratio, k.metric, false}), k.text);
    }
}

// Unset heart rate and cadence give empty cells, and equal min and max give one number. Duration
// 3725 s splits into 1 h 2 min 5 s, and a distance target is added after a slash as "1.500m".
TEST(LegGridCells, HeartRateCadenceAndDuration) {
    TLeg leg;
    EXPECT_EQ(editor::legBpmText(leg), "");
    leg.bpmMin = leg.bpmMax = 60;
    EXPECT_EQ(editor::legBpmText(leg), "60");
    leg.bpmMax = 70;
    EXPECT_EQ(editor::legBpmText(leg), "60-70");
    EXPECT_EQ(editor::legRpmText(leg), "");
    leg.rpm = 85;
    EXPECT_EQ(editor::legRpmText(leg), "85");
    leg.duration = 3725;
    EXPECT_EQ(editor::legDurationText(leg), "1:02:05");
    leg.duration = 300;
    leg.targetMeter = 1500;
    EXPECT_EQ(editor::legDurationText(leg), "05:00/1.500m");
}

// Column 2 is named from the sport and ratio flags; column 7 is "help" even with default options.
TEST(LegGridCells, HeadersFollowSportAndUnit) {
    EXPECT_EQ(editor::legGridHeaders({true, true, true, false})[2], "%FTPa");
    EXPECT_EQ(editor::legGridHeaders({true, false, true, false})[2], "Pace");
    EXPECT_EQ(editor::legGridHeaders({false, true, true, false})[2], "%FTP");
    EXPECT_EQ(editor::legGridHeaders({false, false, true, false})[2], "Watt");
    EXPECT_EQ(editor::legGridHeaders({})[7], "help");
}

// A key is read back only when it has exactly three non-negative integers joined by underscores.
// Empty, two-part, lettered, trailing-underscore and negative keys are refused.
TEST(LegGridKeys, KeysReadBack) {
    int s = -1, l = -1, g = -1;
    EXPECT_TRUE(editor::parseLegKey("2_10_3", s, l, g));
    EXPECT_EQ(s, 2);
    EXPECT_EQ(l, 10);
    EXPECT_EQ(g, 3);
    // Each refused key is streamed into the failure message so a failing input can be identified.
    for (const char* bad : {"", "1_2", "a_1_2", "1_2_", "-1_0_0"}) EXPECT_FALSE(editor::parseLegKey(bad, s, l, g)) << bad;
}

// A set sport type decides, regardless of case, and overrides the second argument. An empty sport
// type falls back to that argument.
TEST(LegGridRun, WorkoutSportDecides) {
    TExercise ex;
    ex.sportType = "RUN";
    EXPECT_TRUE(editor::isRunWorkout(&ex, false));
    ex.sportType = "Bike";
    EXPECT_FALSE(editor::isRunWorkout(&ex, true));
    ex.sportType = "";
    EXPECT_TRUE(editor::isRunWorkout(&ex, true));
    EXPECT_FALSE(editor::isRunWorkout(nullptr, false));
}

// The six leg fields compared after reading a typed target. The defaulted operator== lets
// EXPECT_EQ compare them as one value.
struct LegValues {
    int ratio, end, r5s, r1m, alt1, resistance;
    bool operator==(const LegValues&) const = default;
};

LegValues valuesOf(const TLeg& leg) {
    return {leg.levelRatio, leg.levelRatioEnd, leg.levelRatio5s, leg.levelRatio1m, leg.levelResistanceAlt1,
            leg.levelResistance};
}

// googletest looks up this PrintTo overload to print both LegValues when an expectation fails.
void PrintTo(const LegValues& v, std::ostream* os) {
    *os << v.ratio << "," << v.end << "," << v.r5s << "," << v.r1m << "," << v.alt1 << "," << v.resistance;
}

// Every case starts from ratio 100, ramp end 120, 5-second value 400 and alternative 5, so an
// unchanged leg shows exactly these values.
TEST(LegTargetRead, TypedTargetsSetTheLeg) {
    struct Case {
        const char* text;
        editor::TargetReadOptions options;
        bool changed;
        LegValues after;
    };
    // The option sets are positional flags passed as they stand. bike is all defaults.
    const editor::TargetReadOptions bike{};
    const editor::TargetReadOptions sim{true, false, false, true, false};
    const editor::TargetReadOptions paceMiles{false, true, false, false, false};
    const editor::TargetReadOptions paceKmRun{false, true, false, true, true};
    const editor::TargetReadOptions paceKmBike{false, true, false, true, false};
    // The leg before each case: 100 with a ramp to 120, a 5-second value and an alternative.
    const Case cases[] = {
        {"250", bike, true, {250, -1, -1, -1, -99, -99}},
        {"200-300", bike, true, {200, 300, -1, -1, -99, -99}},
        {"200/400s", bike, true, {200, -1, 400, -1, -99, -99}},
        {"200/30m", bike, true, {200, -1, -1, 30, -99, -99}},
        {"200/10%", bike, true, {200, -1, -1, -1, 10, -99}},
        {"200/300", bike, true, {200, 300, -1, -1, -99, -99}},
        {"200/10%*", bike, false, {100, 120, 400, -1, 5, -99}},
        {"3%/150", bike, false, {100, 120, 400, -1, 5, -99}},
        {"abc", bike, false, {100, 120, 400, -1, 5, -99}},
        {"99999999999", bike, false, {100, 120, 400, -1, 5, -99}},
        {"7", sim, true, {100, 120, 400, -1, 5, 7}},
        {"40", sim, true, {100, 120, 400, -1, 5, 25}},
        {"5/200", sim, true, {200, -1, -1, -1, -99, 5}},
        {"200/5%", sim, true, {200, -1, -1, -1, -99, 5}},
        {"8:03-7:30", paceMiles, true, {300, 280, 400, -1, 5, -99}},
        {"5:00+2", paceKmRun, true, {300, -1, 400, -1, 5, 2}},
        {"5:00+2", paceKmBike, false, {100, 120, 400, -1, 5, -99}},
        {"5:00-4:50+3", paceKmRun, true, {300, 290, 400, -1, 5, 3}},
        {"5:00/4:50", paceKmRun, false, {100, 120, 400, -1, 5, -99}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // A fresh leg per case keeps each case independent of the ones before it.
        TLeg leg;
        leg.levelRatio = 100;
        leg.levelRatioEnd = 120;
        leg.levelRatio5s = 400;
        leg.levelResistanceAlt1 = 5;
        EXPECT_EQ(editor::readLegTarget(leg, k.text, k.options), k.changed);
        EXPECT_EQ(valuesOf(leg), k.after);
    }
}

// The result says whether the leg changed, so typing the values the leg already has returns false.
TEST(LegTargetRead, SameValuesAreNoChange) {
    TLeg leg;
    leg.levelRatio = 200;
    leg.levelRatioEnd = 300;
    EXPECT_FALSE(editor::readLegTarget(leg, "200-300", {}));
    leg.levelRatioEnd = -1;
    EXPECT_FALSE(editor::readLegTarget(leg, "200", {}));
}

// Each lambda sets one extra field on a leg with ratio 210. The text the grid shows for it must
// read back into an empty leg with the same six values.
TEST(LegTargetRead, GridTextsReadBack) {
    // Every form the grid shows, except "%*" and the slope form, reads back to its values.
    for (auto set : std::vector<void (*)(TLeg&)>{[](TLeg& l) { l.levelRatioEnd = 260; },
                                                  [](TLeg& l) { l.levelRatio5s = 500; },
                                                  [](TLeg& l) { l.levelRatio1m = 320; },
                                                  [](TLeg& l) { l.levelResistanceAlt1 = 4; }}) {
        TLeg leg;
        leg.levelRatio = 210;
        set(leg);
        const std::string text = editor::legTargetText(leg, {});
        SCOPED_TRACE(text);
        TLeg back;
        EXPECT_TRUE(editor::readLegTarget(back, text, {}));
        EXPECT_EQ(valuesOf(back), valuesOf(leg));
    }
}

// Run and bike legs use different bands, as the run and bike cases for the same level show.
TEST(LevelBands, LevelAndTargetFollowEachOther) {
    struct Case {
        bool isRun, levelChanged;
        TLegLevel level;
        int ratio;
        TLegLevel levelAfter;
        int ratioAfter, endAfter;
    };
    using L = TLegLevel;
    // After a level change, ratio 100 at level XL becomes 110 on a bike and 105 on a run, and the
    // ramp end becomes -1. Ratio 119 is kept together with its ramp end.
    const Case cases[] = {
        // A level change sets the level's standard when the target lies outside its band.
        {false, true, L::XL, 100, L::XL, 110, -1},
        {false, true, L::XL, 119, L::XL, 119, 130},
        {true, true, L::XL, 100, L::XL, 105, -1},
        {false, true, L::M, 90, L::M, 80, -1},
        // A target change moves the level into the target's band.
        {false, false, L::M, 90, L::L, 90, 130},
        {false, false, L::XS, 56, L::S, 56, 130},
        {true, false, L::XL, 101, L::XL, 101, 130},
        {true, false, L::L, 77, L::XS, 77, 130},
        {true, false, L::L, 0, L::XS, 0, 130},
        {false, false, L::L, 0, L::L, 0, 130},
        {false, false, L::L, 999, L::L, 999, 130},
        {false, false, L::S, 998, L::XXXL, 998, 130},
    };
    // The trace names the ratio, the sport and whether the level changed, since several cases
    // share a ratio.
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.ratio) + (k.isRun ? " run" : " bike") + (k.levelChanged ? " level" : ""));
        TLeg leg;
        leg.legLevel = k.level;
        leg.levelRatio = k.ratio;
        leg.levelRatioEnd = 130;
        editor::syncLevelAndRatio(leg, k.levelChanged, k.isRun);
        EXPECT_EQ(leg.legLevel, k.levelAfter);
        EXPECT_EQ(leg.levelRatio, k.ratioAfter);
        EXPECT_EQ(leg.levelRatioEnd, k.endAfter);
    }
    // The default heart rate steps at the band edges: ratios 65 and 66 give 60 and 70, and ratios
    // 85 and 86 give 80 and 90.
    EXPECT_EQ(editor::defaultBpmFromRatio(65), 60);
    EXPECT_EQ(editor::defaultBpmFromRatio(66), 70);
    EXPECT_EQ(editor::defaultBpmFromRatio(85), 80);
    EXPECT_EQ(editor::defaultBpmFromRatio(86), 90);
}

// Entry 0 is the "Loops" heading, entry 13 is "1", and entries 14 to 24 are "2-" to "20-".
TEST(LoopsField, EntriesAndTexts) {
    const auto items = editor::loopsEntries();
    ASSERT_EQ(items.size(), 25u);
    EXPECT_EQ(items[0], "Loops");
    EXPECT_EQ(items[13], "1");
    EXPECT_EQ(items[14], "2-");
    EXPECT_EQ(items[24], "20-");
    struct Case {
        const char* entry;
        bool ok;
        int loops;
        bool first, last;
    };
    // A leading dash means the first leg is skipped and a trailing dash means the last leg is
    // skipped, so "-2-" is two loops skipping both. The heading and the empty text are refused.
    for (const Case& k : {Case{"3-", true, 3, false, true}, Case{"1", true, 1, false, false},
                          Case{"-2-", true, 2, true, true}, Case{"Loops", false, 0, false, false},
                          Case{"", false, 0, false, false}}) {
        SCOPED_TRACE(k.entry);
        int loops = 0;
        bool first = false, last = false;
        EXPECT_EQ(editor::parseLoopsEntry(k.entry, loops, first, last), k.ok);
        // On a refused entry the outputs are not checked.
        if (!k.ok) continue;
        EXPECT_EQ(loops, k.loops);
        EXPECT_EQ(first, k.first);
        EXPECT_EQ(last, k.last);
    }
    // Writing the text is the reverse of reading it: four loops with both skips give "-4-".
    TSequence seq;
    seq.loops = 4;
    seq.skipFirstLeg = true;
    seq.skipLastLeg = true;
    EXPECT_EQ(editor::sequenceLoopsText(seq), "-4-");
}

// Which keys a field accepts depends on the field, the sport and the ratio flag. For example, the
// colon is accepted only for a run pace target, "/" and "s" only for a bike target, and "+" only
// for run targets.
TEST(KeyFilters, CharactersPerField) {
    using editor::LegField;
    struct Case {
        LegField field;
        bool isRun, isRatio;
        const char* allowed;
        const char* refused;
    };
    for (const Case& k : {Case{LegField::Cadence, false, false, "09", "-a%"},
                          Case{LegField::HeartRate, true, true, "5", "+:"},
                          Case{LegField::Target, false, false, "-0ms%/", "+:x"},
                          Case{LegField::Target, true, true, "-0%+", ":/s"},
                          Case{LegField::Target, true, false, "-0%+:", "/m"}}) {
        // Each character is checked on its own, and a failure names the character.
        for (const char* c = k.allowed; *c; ++c) EXPECT_TRUE(editor::keyAllowed(k.field, k.isRun, k.isRatio, *c)) << *c;
        for (const char* c = k.refused; *c; ++c) EXPECT_FALSE(editor::keyAllowed(k.field, k.isRun, k.isRatio, *c)) << *c;
    }
}

}  // namespace
