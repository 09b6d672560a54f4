/*
 * Unit tests for the workout model: legs, sequences and exercises, and the lists that hold them.
 * Each test builds its own objects locally or in an owning list, so no test depends on another.
 * Some tests fix default and reset values. Others count deletions through a counting subclass to
 * show which lists own their items. Others trace derived values such as the BPM midpoint,
 * bracketed targets parsed out of comments, level texts and colours, folder/name ordering and the
 * free-training workout, case by case in tables.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/RLV.h"

namespace {

// Pins the defaults of a freshly built leg, sequence and exercise. The -1 and -99 markers seen
// here are the same values setStandardLeg writes back in a later test, so changing one default
// affects both expectations.
TEST(ExerciseModelTest, NewObjectsCarryTheirDefaults) {
    const TLeg leg;
    EXPECT_EQ(leg.legLevel, TLegLevel::XS);
    EXPECT_EQ(leg.rpm, 0);
    EXPECT_EQ(leg.levelRatio, 0);
    EXPECT_EQ(leg.levelRatioEnd, -1);
    EXPECT_EQ(leg.levelResistance, -99);
    EXPECT_EQ(leg.levelRatio5s, -1);
    EXPECT_EQ(leg.levelRatio1m, -1);
    EXPECT_EQ(leg.levelResistanceAlt1, -99);
    EXPECT_EQ(leg.levelResistanceAlt2, -99);
    EXPECT_FALSE(leg.bpmDefault);
    EXPECT_EQ(leg.bpmMin, 0);
    EXPECT_EQ(leg.bpmMax, 0);
    EXPECT_EQ(leg.duration, 0);
    EXPECT_EQ(leg.targetMeter, -1);
    EXPECT_TRUE(leg.positionTrans.empty());
    EXPECT_TRUE(leg.commentTrans.empty());

    const TSequence seq;
    EXPECT_EQ(seq.loops, 1);
    EXPECT_EQ(seq.gpxOffset, 0);
    EXPECT_EQ(seq.minGpxStepDur, 0);
    EXPECT_EQ(seq.maxGpxStepDur, -1);
    // The sequence's leg list owns its legs by default; OwnersFreeWhatTheyOwn relies on this when
    // it counts deletions.
    EXPECT_TRUE(seq.legList.ownsObjects());
    EXPECT_EQ(seq.gpxList, nullptr);
    EXPECT_EQ(seq.gpxRawList, nullptr);
    EXPECT_EQ(seq.gpxBounds, nullptr);
    EXPECT_EQ(seq.rlvContent, nullptr);
    // The three flags are folded into one check: it fails if any of them starts true, but it does
    // not say which one.
    EXPECT_FALSE(seq.skipFirstLeg || seq.skipLastLeg || seq.gpxDisplayAllPoints);

    const TExercise ex;
    EXPECT_EQ(ex.np, -1);
    EXPECT_EQ(ex.tss, -1);
    EXPECT_EQ(ex.durationNP, -1);
    EXPECT_EQ(ex.platformSource, -1);
    EXPECT_EQ(ex.maxLevelRatioDisplay, 100);
    EXPECT_EQ(ex.nrInFile, 0);
    EXPECT_EQ(ex.versionNr, 6);
    EXPECT_EQ(ex.smoothFactor, 0);
    EXPECT_EQ(ex.lastUpdate, 0);
    EXPECT_FALSE(ex.ratioExercise);
    EXPECT_FALSE(ex.containsVideo || ex.containsAudio || ex.bpmErg);
    EXPECT_EQ(ex.exerciseLevel, TExerciseLevel::BEGINNER);
    EXPECT_EQ(ex.exerciseType, TExerciseType::ENDURANCE);
    EXPECT_TRUE(ex.sequenceList.ownsObjects());
    EXPECT_TRUE(ex.sequenceList.empty());
    EXPECT_FALSE(ex.incomplete);
}

// Adds to any model type a destructor that bumps an outside counter, so a test can count how many
// objects an owner deleted. Because of the override, Base must have a virtual destructor or this
// does not compile.
template <class Base>
struct Tracked : Base {
    // The counter lives outside the object, so it can still be read after the object is gone.
    explicit Tracked(int* freedCount) : freed(freedCount) {}
    ~Tracked() override { ++*freed; }
    int* freed;
};

TEST(ExerciseModelTest, OwnersFreeWhatTheyOwn) {
    int freed = 0;
    {
        TExercise ex;
        auto* seq = new TSequence();
        ex.sequenceList.add(seq);
        // gpxList and gpxRawList take the tracked objects as smart pointers, so the sequence frees
        // them when it is destroyed.
        seq->gpxList.reset(new Tracked<TGPXList>(&freed));
        seq->gpxRawList.reset(new Tracked<TGPXRawList>(&freed));
        // gpxBounds is a plain object and adds nothing to the count. The expected 4 is gpxList +
        // gpxRawList + two legs.
        seq->gpxBounds = std::make_unique<TGPXBounds>();
        seq->legList.add(new Tracked<TLeg>(&freed));
        seq->legList.add(new Tracked<TLeg>(&freed));
    }
    // Leaving the block destroys ex, which deletes its sequence, which frees its two pointers and
    // two legs: 4.
    EXPECT_EQ(freed, 4);

    freed = 0;
    auto* leg = new Tracked<TLeg>(&freed);
    {
        // A list built with false does not own its items. Destroying it must leave the leg alive,
        // so freed stays 0.
        TLegList view(false);
        view.add(leg);
    }
    EXPECT_EQ(freed, 0);
    // The test deletes the leg itself, and exactly one destructor runs.
    delete leg;
    EXPECT_EQ(freed, 1);
}

// Per the table, two bounds of at least zero give their midpoint, rounded down: (120 + 131) / 2 =
// 125. A negative bound is ignored in favour of the other bound (-1/150 gives 150). Two negative
// bounds give -1.
TEST(ExerciseModelTest, GetBPM) {
    struct Case {
        int bpmMin, bpmMax, expected;
    };
    const Case cases[] = {
        {0, 0, 0},    {120, 131, 125}, {-1, 150, 150},  {140, -1, 140},
        {-1, -1, -1}, {-5, -3, -1},    {100, 100, 100},
    };
    for (const Case& c : cases) {
        TLeg leg;
        leg.bpmMin = c.bpmMin;
        leg.bpmMax = c.bpmMax;
        EXPECT_EQ(leg.getBPM(), c.expected) << c.bpmMin << "/" << c.bpmMax;
    }
    TLeg standard;
    // setStandardLeg sets both BPM bounds to -1, as the next test shows, so getBPM reports -1.
    standard.setStandardLeg();
    EXPECT_EQ(standard.getBPM(), -1);
}

// Every field is first changed away from its default, so the checks show which fields
// setStandardLeg overwrites and which ones survive.
TEST(ExerciseModelTest, SetStandardLegResetsTargetsOnly) {
    TLeg leg;
    leg.legLevel = TLegLevel::XL;
    leg.levelRatio = 120;
    leg.levelRatioEnd = 130;
    leg.levelResistance = 4;
    leg.levelResistanceAlt1 = 5;
    leg.levelResistanceAlt2 = 6;
    leg.levelRatio5s = 150;
    leg.levelRatio1m = 110;
    leg.rpm = 95;
    leg.bpmMin = 120;
    leg.bpmMax = 140;
    leg.position = "up";
    leg.comment = "go";
    leg.duration = 30;
    leg.targetMeter = 400;
    leg.displayChange = "dc";
    leg.bpmDefault = true;
    leg.setStandardLeg();
    EXPECT_EQ(leg.legLevel, TLegLevel::XS);
    // The standard leg aims at 55 and lasts 900 s. These are the same values the non-run
    // free-training leg carries in FreeTraining below.
    EXPECT_EQ(leg.levelRatio, 55);
    EXPECT_EQ(leg.levelRatioEnd, -1);
    EXPECT_EQ(leg.levelResistance, -99);
    EXPECT_EQ(leg.levelResistanceAlt1, -99);
    EXPECT_EQ(leg.levelResistanceAlt2, -99);
    EXPECT_EQ(leg.levelRatio5s, -1);
    EXPECT_EQ(leg.levelRatio1m, -1);
    EXPECT_EQ(leg.rpm, -1);
    EXPECT_EQ(leg.bpmMin, -1);
    EXPECT_EQ(leg.bpmMax, -1);
    EXPECT_EQ(leg.position, "");
    EXPECT_EQ(leg.comment, "");
    EXPECT_EQ(leg.duration, 900);
    // Left as they were.
    EXPECT_EQ(leg.targetMeter, 400);
    EXPECT_EQ(leg.displayChange, "dc");
    EXPECT_TRUE(leg.bpmDefault);
}

// checkComment looks only at the first '['. If the text up to the next ']' is exactly four
// slash-separated integers, negatives allowed, the block is cut out of the comment and fills the 5
// s, 1 min, Alt1 and Alt2 fields in that order. Three or five numbers, a letter, an empty number
// or a missing ']' leave the leg untouched. A stray ']' before the '[' is ignored, and a later
// block is not looked at, as the last two cases show.
TEST(ExerciseModelTest, CheckComment) {
    struct Case {
        const char* comment;
        const char* expectedComment;
        int r5s, r1m, alt1, alt2;
    };
    // Untouched legs keep the starting values 7, 8, 9, 10.
    const Case cases[] = {
        {"Sprint [150/120/5/-99]", "Sprint ", 150, 120, 5, -99},
        {"x[-1/-2/-3/-4]y", "xy", -1, -2, -3, -4},
        {"[1/2/3]", "[1/2/3]", 7, 8, 9, 10},
        {"[a/2/3/4]", "[a/2/3/4]", 7, 8, 9, 10},
        {"[1/2/3/4", "[1/2/3/4", 7, 8, 9, 10},
        {"no block", "no block", 7, 8, 9, 10},
        {"[1/2/3/4/5]", "[1/2/3/4/5]", 7, 8, 9, 10},
        {"[1//3/4]", "[1//3/4]", 7, 8, 9, 10},
        {"a] [1/2/3/4] b [5/6/7/8]", "a]  b [5/6/7/8]", 1, 2, 3, 4},
        {"[x] [1/2/3/4]", "[x] [1/2/3/4]", 7, 8, 9, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        TLeg leg;
        leg.comment = c.comment;
        // None of these starting values matches a default or a parsed number, so an untouched
        // field can be told apart from one that was set.
        leg.levelRatio5s = 7;
        leg.levelRatio1m = 8;
        leg.levelResistanceAlt1 = 9;
        leg.levelResistanceAlt2 = 10;
        leg.checkComment();
        EXPECT_EQ(leg.comment, c.expectedComment);
        EXPECT_EQ(leg.levelRatio5s, c.r5s);
        EXPECT_EQ(leg.levelRatio1m, c.r1m);
        EXPECT_EQ(leg.levelResistanceAlt1, c.alt1);
        EXPECT_EQ(leg.levelResistanceAlt2, c.alt2);
    }
}

// copyLeg returns a unique_ptr, so the caller owns the copy. Targets, texts and targetMeter carry
// over; displayChange comes back empty and both translation sets stay empty.
TEST(ExerciseModelTest, CopyLegTakesTargetsButNotDisplayChangeOrTranslations) {
    TLeg leg;
    leg.legLevel = TLegLevel::XXL;
    leg.rpm = 100;
    leg.levelRatio = 150;
    leg.levelRatio5s = 160;
    leg.levelRatio1m = 140;
    leg.levelRatioEnd = 170;
    leg.levelResistance = 3;
    leg.levelResistanceAlt1 = 4;
    leg.levelResistanceAlt2 = 5;
    leg.bpmMin = 150;
    leg.bpmMax = 170;
    leg.bpmDefault = true;
    leg.duration = 45;
    leg.position = "standing";
    leg.comment = "all out";
    leg.targetMeter = 500;
    leg.displayChange = "show";
    // The source translations are filled on purpose, so the empty result in the copy shows they
    // were not copied.
    leg.positionTrans.setText("standing", "");
    leg.positionTrans.setText("stehend", "DE");
    leg.commentTrans.setText("all out", "");

    const std::unique_ptr<TLeg> copy = leg.copyLeg();
    EXPECT_EQ(copy->legLevel, TLegLevel::XXL);
    EXPECT_EQ(copy->rpm, 100);
    EXPECT_EQ(copy->levelRatio, 150);
    EXPECT_EQ(copy->levelRatio5s, 160);
    EXPECT_EQ(copy->levelRatio1m, 140);
    EXPECT_EQ(copy->levelRatioEnd, 170);
    EXPECT_EQ(copy->levelResistance, 3);
    EXPECT_EQ(copy->levelResistanceAlt1, 4);
    EXPECT_EQ(copy->levelResistanceAlt2, 5);
    EXPECT_EQ(copy->bpmMin, 150);
    EXPECT_EQ(copy->bpmMax, 170);
    EXPECT_TRUE(copy->bpmDefault);
    EXPECT_EQ(copy->duration, 45);
    EXPECT_EQ(copy->position, "standing");
    EXPECT_EQ(copy->comment, "all out");
    EXPECT_EQ(copy->targetMeter, 500);
    EXPECT_EQ(copy->displayChange, "");
    EXPECT_TRUE(copy->positionTrans.empty());
    EXPECT_TRUE(copy->commentTrans.empty());
}

// Levels 0 to 6 map to a short text, a long text and two colour variants. Values 7, 255 and -1
// fall back to "-" and to 0xFFFFFFFF for both variants.
TEST(ExerciseModelTest, LegLevelTextsAndColours) {
    struct Case {
        int level;
        const char* shortText;
        const char* longText;
        std::uint32_t opaque, translucent;
    };
    const Case cases[] = {
        {0, "XS", "Active Recovery", 0xFF8520D3, 0x708520D3},
        {1, "S", "Endurance", 0xFF9C23C2, 0x709C23C2},
        {2, "M", "Tempo", 0xFFC92AA0, 0x70C92AA0},
        {3, "L", "Lactate threshold", 0xFFE54D73, 0x70E54D73},
        {4, "XL", "VO²max", 0xFFEB7057, 0x70EB7057},
        {5, "XXL", "Anaerobic capacity", 0xFFF8B41F, 0x70F8B41F},
        {6, "XXXL", "Neuromuscular power/Sprint", 0xFFFED702, 0x70FED702},
        {7, "-", "-", 0xFFFFFFFF, 0xFFFFFFFF},
        {255, "-", "-", 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TLeg leg;
        // 7 and 255 have no named enumerator, so these casts drive the getters into their fallback
        // branch.
        leg.legLevel = static_cast<TLegLevel>(c.level);
        EXPECT_EQ(leg.getLegLevelStr(), c.shortText);
        EXPECT_EQ(leg.getLegLevelStrX(), c.longText);
        EXPECT_EQ(leg.getLegLevelColor(), c.opaque);
        // The static X and Y getters take a plain int, which is how -1 can be tested below without
        // an enum cast.
        EXPECT_EQ(TLeg::getLegLevelColorX(c.level), c.opaque);
        EXPECT_EQ(TLeg::getLegLevelColorY(c.level), c.translucent);
    }
    EXPECT_EQ(TLeg::getLegLevelColorX(-1), 0xFFFFFFFFu);
    EXPECT_EQ(TLeg::getLegLevelColorY(-1), 0xFFFFFFFFu);
}

// Level 4 has no text and shows "-". The translated getter is expected to give the same English
// text as the plain one.
TEST(ExerciseModelTest, ExerciseLevelTexts) {
    struct Case {
        int level;
        const char* shown;
    };
    const Case cases[] = {{0, "Beginner"}, {1, "Advanced"}, {2, "Pro"}, {3, "All"}, {4, "-"}};
    for (const Case& c : cases) {
        TExercise ex;
        ex.exerciseLevel = static_cast<TExerciseLevel>(c.level);
        EXPECT_EQ(ex.getExerciseLevelStr(), c.shown) << c.level;
        EXPECT_EQ(ex.getExerciseLevelStrTrans(), c.shown) << c.level;
    }
}

// Type 4 is the only case where the stored key ("ReCom") differs from the shown text ("LIT"). Type
// 8 falls back to "-" in all three getters.
TEST(ExerciseModelTest, ExerciseTypeTexts) {
    struct Case {
        int type;
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {0, "Endurance", "Endurance"}, {1, "Speed", "Speed"}, {2, "HIIT", "HIIT"},
        {3, "Power", "Power"},         {4, "ReCom", "LIT"},   {5, "Test", "Test"},
        {6, "Race", "Race"},           {7, "Misc", "Misc"},   {8, "-", "-"},
    };
    for (const Case& c : cases) {
        TExercise ex;
        ex.exerciseType = static_cast<TExerciseType>(c.type);
        EXPECT_EQ(ex.getExerciseTypeStrToStore(), c.stored) << c.type;
        EXPECT_EQ(ex.getExerciseTypeStr(), c.shown) << c.type;
        EXPECT_EQ(ex.getExerciseTypeStrTrans(), c.shown) << c.type;
    }
}

// getDirectory keeps everything up to and including the last separator, accepting either '/' or
// '\\'. An empty filename gives an empty string.
TEST(ExerciseModelTest, GetDirectory) {
    TExercise ex;
    EXPECT_EQ(ex.getDirectory(), "");
    ex.filename = "/data/workouts/a.pdzx";
    EXPECT_EQ(ex.getDirectory(), "/data/workouts/");
    ex.filename = "C:\\w\\b.pdzx";
    EXPECT_EQ(ex.getDirectory(), "C:\\w\\");
}

// Returns a raw new pointer; the caller must pass it to an owning list or a unique_ptr.
TExercise* makeExercise(const std::string& filename, const std::string& name) {
    auto* ex = new TExercise();
    ex->filename = filename;
    ex->name = name;
    return ex;
}

// Collects names in list order, so a sort result can be compared in one step.
std::vector<std::string> namesOf(const TExerciseList& list) {
    std::vector<std::string> names;
    for (const TExercise* ex : list) names.push_back(ex->name);
    return names;
}

// When both exercises have a file, the folder decides first and the name breaks ties. When either
// has no file, only the names are compared. Comparison is ordinal, so capital letters sort first
// in both names and folders ("/w/A/" before "/w/a/").
TEST(ExerciseListTest, ComparerOrdersByFolderThenName) {
    struct Case {
        const char* fileA;
        const char* nameA;
        const char* fileB;
        const char* nameB;
        int sign;
    };
    const Case cases[] = {
        {"/w/a/x.pdzx", "b", "/w/a/y.pdzx", "a", 1},   // same folder: by name
        {"/w/a/x.pdzx", "a", "/w/b/y.pdzx", "z", -1},  // folder decides
        {"", "b", "/w/a/y.pdzx", "a", 1},              // without a file: name alone
        {"/w/z/x.pdzx", "a", "", "b", -1},
        {"/w/a/x.pdzx", "Zebra", "/w/a/y.pdzx", "apple", -1},  // ordinal: capital Z first
        {"/w/A/x.pdzx", "z", "/w/a/y.pdzx", "a", -1},
        {"", "same", "", "same", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nameA) + " / " + c.nameB);
        std::unique_ptr<TExercise> a(makeExercise(c.fileA, c.nameA));
        std::unique_ptr<TExercise> b(makeExercise(c.fileB, c.nameB));
        // A non-owning list; the unique_ptrs above free the two exercises.
        TExerciseList list(false);
        const int result = list.Comparer(a.get(), b.get());
        // Only the sign counts: (r > 0) - (r < 0) maps any result to -1, 0 or 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
        // Swapping the arguments must flip the sign, which a sort needs in order to be consistent.
        const int reverse = list.Comparer(b.get(), a.get());
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
    }
}

TEST(ExerciseListTest, SortIsStableAndSafeWithAMixedComparer) {
    TExerciseList list(true);
    // A sorts before C by folder, C before B by name and B before A by name:
    // no ordering exists, the sort must still keep every workout once.
    list.add(makeExercise("/w/f1/a.pdzx", "z"));
    list.add(makeExercise("", "m"));
    list.add(makeExercise("/w/f2/c.pdzx", "a"));
    list.add(makeExercise("/w/f1/d.pdzx", "k"));
    list.add(makeExercise("/w/f1/e.pdzx", "k"));
    std::vector<TExercise*> before(list.begin(), list.end());
    // Sorting with a comparer that has no consistent order must still neither lose nor duplicate
    // any element.
    list.sort(list.Comparer);
    std::vector<TExercise*> after(list.begin(), list.end());
    ASSERT_EQ(after.size(), before.size());
    // Sorting both snapshots by address turns the comparison into a check that the same pointers
    // are present the same number of times.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);

    // This list has a consistent order. The two "same" entries sit in one folder and compare
    // equal, so keeping 2.pdzx before 4.pdzx proves the sort is stable.
    TExerciseList plain(true);
    plain.add(makeExercise("/w/b/1.pdzx", "b"));
    plain.add(makeExercise("/w/a/2.pdzx", "same"));
    plain.add(makeExercise("/w/a/3.pdzx", "a"));
    plain.add(makeExercise("/w/a/4.pdzx", "same"));
    plain.sort(plain.Comparer);
    EXPECT_EQ(namesOf(plain), (std::vector<std::string>{"a", "same", "same", "b"}));
    EXPECT_EQ(plain[1]->filename, "/w/a/2.pdzx");
    EXPECT_EQ(plain[2]->filename, "/w/a/4.pdzx");
}

TEST(ExerciseListTest, DisplayListSortsByName) {
    TDisplayExerciseBaseList list(true);
    // makeExercise returns TExercise*, which the display list accepts, so TExercise derives from
    // TDisplayExerciseBase.
    for (const char* name : {"b", "Z", "a", "B"}) list.add(makeExercise("/w/x.pdzx", name));
    // The display list compares names alone and ordinally, so "B" and "Z" come before "a" and "b".
    list.sort(list.Comparer);
    std::vector<std::string> names;
    for (const TDisplayExerciseBase* e : list) names.push_back(e->name);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "Z", "a", "b"}));
}

TEST(ExerciseListTest, FreeTraining) {
    struct Case {
        bool isRun;
        const char* sport;
        bool ratio;
        int maxDisplay;
        int target;
    };
    // The run variant is not a ratio workout, has a display maximum of 720 and targets 600. The
    // other sports use ratio, 100 and 55.
    const Case cases[] = {{false, "Road", true, 100, 55}, {true, "Run", false, 720, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sport);
        // The static X variant builds a stand-alone workout and gives ownership to the caller.
        const std::unique_ptr<TExercise> ex = TExerciseList::createEmptyExerciseX(c.isRun, c.sport);
        EXPECT_EQ(ex->name, "Free Training");
        EXPECT_EQ(ex->comment, "Free Training");
        EXPECT_EQ(ex->author, "Pedalzon");
        EXPECT_EQ(ex->group, "Free");
        EXPECT_EQ(ex->sportType, c.sport);
        EXPECT_EQ(ex->filename, "");
        EXPECT_EQ(ex->versionNr, 6);
        EXPECT_EQ(ex->exerciseLevel, TExerciseLevel::ALL);
        EXPECT_EQ(ex->exerciseType, TExerciseType::ENDURANCE);
        EXPECT_EQ(ex->ratioExercise, c.ratio);
        EXPECT_EQ(ex->maxLevelRatioDisplay, c.maxDisplay);
        ASSERT_EQ(ex->sequenceList.count(), 1);
        const TSequence* seq = ex->sequenceList[0];
        EXPECT_EQ(seq->name, "15min Loop");
        ASSERT_EQ(seq->legList.count(), 1);
        EXPECT_EQ(seq->legList[0]->legLevel, TLegLevel::XS);
        EXPECT_EQ(seq->legList[0]->levelRatio, c.target);
        EXPECT_EQ(seq->legList[0]->duration, 900);
    }

    TExerciseList list(true);
    list.add(makeExercise("", "first"));
    // The member variant inserts the new workout at index 0 and returns a pointer the list still
    // owns.
    TExercise* inserted = list.createEmptyExercise(false, "MTB");
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list[0], inserted);
    EXPECT_EQ(list[1]->name, "first");
}

}  // namespace
