/*
 * Checks the workout queries on TExercise and the grouping done by TExerciseList::workGroup, using
 * table-driven gtest cases. Each case builds a fresh exercise from plain LegRow rows through
 * addSequence, then compares one query result with a value worked out by hand. The tables pin down
 * the scaling rules (reference defaults, the 1.6 x and 1.1 x floors, rounding) and the group-name
 * rules (prefix, media words, plans).
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Exercises.h"

namespace {

// Plain row of leg settings, copied field by field into a TLeg; the defaults give a 60-second leg
// with no ramp end and no 5-second or 1-minute ratio.
struct LegRow {
    int ratio = 0;
    int ratioEnd = -1;
    int ratio5s = -1;
    int ratio1m = -1;
    int rpm = 0;
    int bpmMin = 0;
    int bpmMax = 0;
    int duration = 60;
};

// Creates the sequence and one TLeg per row with new, in row order, and appends the sequence to
// ex.sequenceList; the test never deletes them. An empty row list still adds an empty sequence.
TSequence* addSequence(TExercise& ex, const std::vector<LegRow>& legs, int loops = 1) {
    auto* seq = new TSequence();
    seq->loops = loops;
    for (const LegRow& row : legs) {
        auto* leg = new TLeg();
        leg->levelRatio = row.ratio;
        leg->levelRatioEnd = row.ratioEnd;
        leg->levelRatio5s = row.ratio5s;
        leg->levelRatio1m = row.ratio1m;
        leg->rpm = row.rpm;
        leg->bpmMin = row.bpmMin;
        leg->bpmMax = row.bpmMax;
        leg->duration = row.duration;
        seq->legList.add(leg);
    }
    ex.sequenceList.add(seq);
    return seq;
}

// Shortcut for a leg that only sets a start ratio and, for a ramp, an end ratio.
LegRow ratioLeg(int ratio, int ratioEnd = -1) {
    LegRow s;
    s.ratio = ratio;
    s.ratioEnd = ratioEnd;
    return s;
}

}  // namespace

TEST(ExerciseScale, IsBikeIgnoresCase) {
    struct Case {
        const char* sport;
        bool bike;
    };
    // "Roads" being false shows the whole name must match, not a prefix, while letter case is
    // ignored.
    const Case cases[] = {{"Road", true},      {"MTB", true},    {"TRIATHLON", true},
                          {"triathlon", true}, {"mtb", true},    {"Run", false},
                          {"", false},         {"Roads", false}, {"All", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sport);
        TExercise ex;
        ex.sportType = c.sport;
        EXPECT_EQ(ex.isBike(), c.bike);
    }
}

TEST(ExerciseScale, HighestCadenceAndTarget) {
    struct Case {
        const char* name;
        std::vector<std::vector<LegRow>> sequences;
        int maxRpm;
        int maxRatio;
    };
    LegRow cadence95 = ratioLeg(80);
    cadence95.rpm = 95;
    LegRow cadence60 = ratioLeg(60, 140);
    cadence60.rpm = 60;
    // Both the start and the ramp end of a leg count toward the highest ratio: the 60 to 140 ramp
    // gives 140, and the 150 to 90 ramp gives 150. Legs without cadence leave the highest cadence
    // at 0.
    const Case cases[] = {
        {"no legs", {}, 0, 0},
        {"empty sequences", {{}, {}}, 0, 0},
        {"end value counts", {{cadence95}, {cadence60}}, 95, 140},
        {"start value counts", {{ratioLeg(150, 90)}, {ratioLeg(55)}}, 0, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExercise ex;
        for (const auto& legs : c.sequences) addSequence(ex, legs);
        EXPECT_EQ(ex.getMaxRPM(), c.maxRpm);
        EXPECT_EQ(ex.getMaxLevelRatio(), c.maxRatio);
    }
}

TEST(ExerciseScale, HighestPower) {
    struct Case {
        const char* name;
        bool ratio;
        std::vector<LegRow> legs;
        int ftp;
        int ftpS;
        int ftpM;
        int expected;
    };
    LegRow sprint = ratioLeg(100);
    sprint.ratio5s = 150;
    LegRow minute = ratioLeg(100);
    minute.ratio1m = 110;
    // Ratio legs are percentages of the matching reference power, and a missing threshold power
    // becomes 100, so 120 becomes 120 W. A positive threshold power sets a floor of 1.6 x, e.g.
    // 1.6 x 250 = 400 beats 120% of 250 = 300. 170% of 245 is 416.5, which becomes 416. The
    // 5-second ratio uses the 5-second power: 150% of 800 = 1200. Zero or negative reference
    // powers give no floor.
    const Case cases[] = {
        {"ratio leg without threshold power uses 100", true, {ratioLeg(120)}, 0, 0, 0, 120},
        {"1.6 x threshold power is larger", true, {ratioLeg(120)}, 250, 0, 0, 400},
        {"leg above 1.6 x", true, {ratioLeg(180)}, 250, 0, 0, 450},
        {"ramp end", true, {ratioLeg(100, 170)}, 250, 0, 0, 425},
        {"rounding halves to even", true, {ratioLeg(170)}, 245, 0, 0, 416},
        {"5-second target", true, {sprint}, 200, 800, 0, 1200},
        {"1-minute target", true, {minute}, 200, 0, 500, 550},
        {"reference powers get no default", true, {sprint}, 0, 0, 0, 100},
        {"negative threshold power", true, {ratioLeg(90)}, -5, 0, 0, 90},
        {"absolute watts", false, {ratioLeg(350), ratioLeg(200, 500)}, 250, 0, 0, 500},
        {"absolute watts below 1.6 x", false, {ratioLeg(350)}, 250, 0, 0, 400},
        {"no legs", true, {}, 250, 0, 0, 400},
        {"no legs, no threshold power", true, {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExercise ex;
        ex.ratioExercise = c.ratio;
        addSequence(ex, c.legs);
        EXPECT_EQ(ex.getMaxWatt(c.ftp, c.ftpS, c.ftpM), c.expected);
    }
}

TEST(ExerciseScale, HighestHeartRate) {
    struct Case {
        const char* name;
        int bpmMin;
        int bpmMax;
        int maxBPM;
        int expected;
    };
    // The target is the middle of the range as a percent of the maximum, 180 if none is given: (80
    // + 90) / 2 = 85% of 180 = 153. A positive maximum adds a floor of 1.1 x, so 1.1 x 190 = 209.
    // (121 + 130) / 2 = 125.5% of 100 = 125.5, which becomes 126. An upper bound of 0 or below
    // means the lower bound alone is used, and a lower bound of 0 gives 0.
    const Case cases[] = {
        {"range without maximum uses 180", 80, 90, 0, 153},
        {"1.1 x maximum is larger", 80, 90, 190, 209},
        {"range above 1.1 x", 110, 120, 180, 207},
        {"half of an odd sum is kept before rounding", 121, 130, 100, 126},
        {"lower bound only", 90, 0, 200, 220},
        {"lower bound above 1.1 x", 120, -1, 180, 216},
        {"lower bound 0 ignores the upper", 0, 120, 0, 0},
        {"unset bounds", -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExercise ex;
        LegRow leg;
        leg.bpmMin = c.bpmMin;
        leg.bpmMax = c.bpmMax;
        addSequence(ex, {leg});
        EXPECT_EQ(ex.getMaxBPM(c.maxBPM), c.expected);
    }
}

TEST(ExerciseScale, AutomaticExerciseType) {
    struct Case {
        int highest;
        TExerciseType expected;
    };
    // Boundaries on the highest ratio: above 125 is HIIT, 111 to 125 SPEED, 91 to 110 POWER, 66 to
    // 90 ENDURANCE, 65 and below RECOM.
    const Case cases[] = {
        {126, TExerciseType::HIIT},     {125, TExerciseType::SPEED}, {111, TExerciseType::SPEED},
        {110, TExerciseType::POWER},    {91, TExerciseType::POWER},  {90, TExerciseType::ENDURANCE},
        {66, TExerciseType::ENDURANCE}, {65, TExerciseType::RECOM},  {0, TExerciseType::RECOM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highest);
        TExercise ex;
        ex.ratioExercise = true;
        ex.exerciseType = TExerciseType::TEST;
        // The ramp end carries the tested value; with 0, the 50 start is the highest, which still
        // gives RECOM.
        addSequence(ex, {ratioLeg(50), ratioLeg(40, c.highest)});
        ex.autoSetExerciseType();
        EXPECT_EQ(ex.exerciseType, c.expected);

        // Workouts of absolute targets keep their type.
        TExercise abs;
        abs.exerciseType = TExerciseType::TEST;
        addSequence(abs, {ratioLeg(50), ratioLeg(40, c.highest)});
        abs.autoSetExerciseType();
        EXPECT_EQ(abs.exerciseType, TExerciseType::TEST);
    }
}

TEST(ExerciseScale, DebugDescription) {
    TExercise ex;
    LegRow a;
    a.duration = 300;
    LegRow b;
    b.duration = 60;
    addSequence(ex, {a}, 1);
    addSequence(ex, {a, b}, 4);
    addSequence(ex, {}, 2);
    // Lines end in CRLF, and a sequence with no legs prints only its header line.
    EXPECT_EQ(ex.toDebugString(),
              "Exercise with 3 sequences\r\n"
              "  Sequence 0 Loops 1 and 1 legs\r\n"
              "    Leg 0 Duration 300\r\n"
              "  Sequence 1 Loops 4 and 2 legs\r\n"
              "    Leg 0 Duration 300\r\n"
              "    Leg 1 Duration 60\r\n"
              "  Sequence 2 Loops 2 and 0 legs\r\n");
    TExercise empty;
    EXPECT_EQ(empty.toDebugString(), "Exercise with 0 sequences\r\n");
}

TEST(ExerciseLibraryGroups, GroupsFromFoldersAndPlans) {
    struct Workout {
        std::string filename{};
        std::string plan{};
        TExerciseType type = TExerciseType::ENDURANCE;
    };
    struct Case {
        const char* name;
        std::string path;
        std::vector<Workout> workouts;
        std::vector<std::string> groups;
    };
    // File paths lose the library path and then any folder prefix shared by all file-based
    // workouts, but never GPX alone. Separators come out as backslashes. Groups from plans are
    // taken as written, apart from the separators. They are not used to find the shared prefix, so
    // Climb is still removed beside "Base Plan". A media word is removed only when followed by a
    // separator. A workout in the library folder itself, or with no file, gets Standard, or Test
    // for a TEST workout.
    const Case cases[] = {
        {"shared folder prefix is removed",
         "/lib/",
         {{"/lib/Climb/Alps/a.pdzx"}, {"/lib/Climb/Pyrenees/b.pdzx"}},
         {"Alps", "Pyrenees"}},
        {"GPX alone is never the prefix",
         "/lib/",
         {{"/lib/GPX/Kayak/a.pdzx"}, {"/lib/GPX/Run/b.pdzx"}},
         {"GPX\\Kayak", "GPX\\Run"}},
        {"deeper shared prefix below GPX",
         "/lib/",
         {{"/lib/GPX/Alps/East/a.pdzx"}, {"/lib/GPX/Alps/West/b.pdzx"}},
         {"East", "West"}},
        {"media folder words are removed",
         "/lib/",
         {{"/lib/freeVideo/Climb/a.pdzx"}, {"/lib/noMedia/Base/b.pdzx"}, {"/lib/freeMedia/c.pdzx"}},
         // The word is removed with its separator only.
         {"Climb", "Base", "freeMedia"}},
        {"each word is removed once", "/lib/", {{"/lib/freeVideo/freeAudio/a.pdzx"}}, {"freeAudio"}},
        {"library folder itself gives Standard or Test",
         "/lib/",
         {{"/lib/a.pdzx"}, {"/lib/t.pdzx", "", TExerciseType::TEST}},
         {"Standard", "Test"}},
        {"single workout keeps its group", "/lib/", {{"/lib/Climb/Alps/a.pdzx"}}, {"Climb\\Alps"}},
        {"backslash paths",
         "C:\\lib\\",
         {{"C:\\lib\\Climb\\Alps\\a.pdzx"}, {"C:\\lib\\Climb\\Dolomites\\b.pdzx"}},
         {"Alps", "Dolomites"}},
        {"plans become groups and are not looked at",
         "/lib/",
         {{"/lib/Climb/Alps/a.pdzx"}, {"/lib/Other/b.pdzx", "Base Plan"}, {"/lib/Climb/Jura/c.pdzx"}},
         {"Alps", "Base Plan", "Jura"}},
        {"plan text keeps its media words but gets backslashes",
         "/lib/",
         {{"/lib/x/a.pdzx", "freeVideo/Plan"}},
         {"freeVideo\\Plan"}},
        {"no shared prefix",
         "/lib/",
         {{"/lib/Climb/Alps/a.pdzx"}, {"/lib/Flat/b.pdzx"}},
         {"Climb\\Alps", "Flat"}},
        {"workout without file", "/lib/", {{""}, {"/lib/Climb/a.pdzx"}}, {"Standard", "Climb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExerciseList list(true);
        for (const Workout& w : c.workouts) {
            auto* ex = new TExercise();
            ex->filename = w.filename;
            ex->plan = w.plan;
            ex->exerciseType = w.type;
            // The "old" value shows that workGroup overwrites every group.
            ex->group = "old";
            list.add(ex);
        }
        list.workGroup(c.path);
        std::vector<std::string> groups;
        // The order of groups follows the order the workouts were added.
        for (const TExercise* ex : list) groups.push_back(ex->group);
        EXPECT_EQ(groups, c.groups);
    }
}
