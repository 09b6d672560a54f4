/*
 * Tests how exercises are grouped, counted, sorted and looked up for display. `local` builds
 * installed TExercise objects and `offer` builds TDownloadExercise offers. Both go through
 * TDisplayExerciseList::addEntry, which files each one into a per-code TDisplayExercise by its
 * media slot. The library helpers are also checked: folder groups from file names, parsing of
 * "index-suffix" entry keys into slots and suppression flags, and content codes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "model/DisplayExercises.h"
#include "model/RiderPlan.h"

namespace {

using Type = TDisplayExerciseType;

// Filename is "/f/<name>.pdzx", and searchForFilename tests match on it.
std::shared_ptr<TExercise> local(const std::string& code, bool audio, bool video, const std::string& name = "w",
                                 const std::string& group = "Standard") {
    auto e = std::make_shared<TExercise>();
    e->code = code;
    e->containsAudio = audio;
    e->containsVideo = video;
    e->name = name;
    e->group = group;
    e->filename = "/f/" + name + ".pdzx";
    return e;
}

std::shared_ptr<TDownloadExercise> offer(const std::string& code, bool audio, bool video) {
    auto d = std::make_shared<TDownloadExercise>();
    d->code = code;
    d->containsAudio = audio;
    d->containsVideo = video;
    return d;
}

}  // namespace

// The list must hold the only remaining reference to `first`. That way `firstAlive` expiring
// proves the slot was replaced and the old exercise was freed.
TEST(DisplayExercises, AddEntryGroupsByCodeIgnoringCaseAndReplacesTheSlot) {
    TDisplayExerciseList list;
    auto first = local("abc", true, true);
    std::weak_ptr<TExercise> firstAlive = first;
    list.addEntry(first);
    list.addEntry(offer("ABC", true, false));
    first.reset();
    ASSERT_EQ(list.count(), 1);
    // The audio-and-video variant alone counts 4, as CountsAndVariantChoice shows separately.
    EXPECT_EQ(list[0]->getCount(), 4);
    EXPECT_EQ(list[0]->getDownloadCount(), 1);
    // A second audio-and-video variant frees the first.
    list.addEntry(local("Abc", true, true));
    EXPECT_TRUE(firstAlive.expired());
    EXPECT_EQ(list.count(), 1);
    // Empty codes always make groups of their own.
    list.addEntry(local("", false, false));
    list.addEntry(local("", false, false));
    EXPECT_EQ(list.count(), 3);
}

TEST(DisplayExercises, CountsAndVariantChoice) {
    TDisplayExercise onlyAv;
    onlyAv.audioVideoExercise = local("a", true, true);
    EXPECT_EQ(onlyAv.getCount(), 4);
    TDisplayExercise onlyAudio;
    onlyAudio.audioExercise = local("a", true, false);
    EXPECT_EQ(onlyAudio.getCount(), 2);

    // One offered variant answers every question.
    TDisplayExercise single;
    // The purpose argument ranges over 0 to 4. When only exerciseOnly is set, every purpose
    // returns it.
    single.exerciseOnly = offer("a", false, false);
    for (int purpose : {0, 1, 2, 3, 4})
        EXPECT_EQ(single.getCurrentExerciseType(Type::DISPLAY_EXERCISE_TYPE_AUDIO, purpose), single.exerciseOnly);

    TDisplayExercise mixed;
    mixed.videoExercise = local("a", false, true);
    mixed.audioExercise = offer("a", true, false);
    // With a local video and an offered audio, the purpose picks between them: purpose 3, purpose
    // 4 with no type, and the out-of-range 7 all return null.
    EXPECT_EQ(mixed.getCurrentExerciseType(Type::DISPLAY_EXERCISE_TYPE_AUDIO, 3), nullptr);
    EXPECT_EQ(mixed.getCurrentExerciseType(Type::DISPLAY_EXERCISE_TYPE_AUDIO, 0), mixed.audioExercise);
    EXPECT_EQ(mixed.getCurrentExerciseType(Type::DISPLAY_EXERCISE_TYPE_AUDIO, 1), mixed.videoExercise);
    EXPECT_EQ(mixed.getCurrentExerciseType(Type::DISPLAY_EXERCISE_TYPE_AUDIO, 2), mixed.audioExercise);
    EXPECT_EQ(mixed.getCurrentExerciseType(Type::NONE_DISPLAY_EXERCISE_TYPE, 0), mixed.videoExercise);
    EXPECT_EQ(mixed.getCurrentExerciseType(Type::NONE_DISPLAY_EXERCISE_TYPE, 4), nullptr);
    EXPECT_EQ(mixed.getCurrentExerciseType(Type::NONE_DISPLAY_EXERCISE_TYPE, 7), nullptr);
}

// The expected order puts groups as Free, Test, Standard, then My, then others, with the code-less
// offer last. Within Standard, names compare ignoring case, so "Alpha" comes before "alpha2".
TEST(DisplayExercises, ComparerOrdersFreeTestStandardMyThenNames) {
    TDisplayExerciseList list;
    list.addEntry(local("", false, false, "zeta", "Other"));
    list.addEntry(local("", false, false, "beta", "My\\Week"));
    list.addEntry(local("", false, false, "Alpha", "Standard"));
    list.addEntry(local("", false, false, "alpha2", "Standard"));
    list.addEntry(offer("o", false, false));
    list.addEntry(local("", false, false, "free", "Free"));
    list.addEntry(local("", false, false, "ramp", "Test"));
    list.sort(list.Comparer);
    std::vector<std::string> order;
    for (const TDisplayExercise* e : list) order.push_back(e->getHighestExerciseType()->name);
    EXPECT_EQ(order, (std::vector<std::string>{"free", "ramp", "Alpha", "alpha2", "beta", "zeta", ""}));
}

// The result is "<list index>-<slot letter>". An unknown file gives "", and a string that is
// already a key is returned unchanged.
TEST(DisplayExercises, SearchForFilenameGivesIndexAndSlot) {
    TDisplayExerciseList list;
    list.addEntry(local("a", false, false, "one"));
    list.addEntry(local("b", false, false, "two"));
    list.addEntry(local("c", false, true, "three"));
    EXPECT_EQ(list.searchForFilename("/f/three.pdzx"), "2-V");
    EXPECT_EQ(list.searchForFilename("/f/one.pdzx"), "0-E");
    EXPECT_EQ(list.searchForFilename("/f/none.pdzx"), "");
    EXPECT_EQ(list.searchForFilename("5-B"), "5-B");
}

// The earliest name that is not done wins: "A day" first. Once "orig" is recorded as done, the
// exercise whose originalCode is "orig" is skipped, so "B day" follows.
TEST(DisplayExercises, NextPlanWorkoutSkipsDoneCodesAndOriginalCodes) {
    TDisplayExerciseList list;
    auto a = local("p1", false, false, "B day");
    a->plan = "Plan";
    auto b = local("p2", false, false, "A day");
    b->plan = "Plan";
    b->originalCode = "orig";
    auto c = local("p3", false, false, "C day");
    c->plan = "Plan";
    list.addEntry(a);
    list.addEntry(b);
    list.addEntry(c);
    TRiderPlan plan;
    plan.plan = "Plan";
    EXPECT_EQ(list.getNextPlanExercise(&plan), b);
    plan.addDoneExercise("orig", "", 0, 0, 0);
    EXPECT_EQ(list.getNextPlanExercise(&plan), a);
    EXPECT_EQ(list.getNextPlanExercise(nullptr), nullptr);
}

TEST(LibraryRules, UserFolderGroupsByFileName) {
    const struct {
        const char* file;
        const char* code;
        const char* group;
    } cases[] = {{"GP_x.pdzx", "c", "My\\Group"},           {"GP_x.pdzx", "", "My"},
                 {"TP_x.pdzx", "", "My\\TrainingPeaks"},    {"FreeTraining_1.pdzx", "", "My\\FreeTraining"},
                 {"AT_a.pdzx", "", "My\\Athletica"},        {"2P_a.pdzx", "", "My\\2Peak"},
                 {"tp_x.pdzx", "", "My"},                   {"xTP_x.pdzx", "", "My"}};
    // A non-empty code gives "My\\Group". Otherwise only an exact, case-sensitive prefix at the
    // start of the file name picks a subfolder: "tp_" and "xTP_" fall back to "My".
    for (const auto& c : cases) EXPECT_EQ(library::myFolderGroup(c.file, c.code), c.group) << c.file;
}

TEST(LibraryRules, EntryKeysAndTheirSlots) {
    TDisplayExercise entry;
    entry.audioExercise = local("a", true, false);
    entry.videoExercise = local("a", false, true);
    entry.audioVideoExercise = local("a", true, true);
    const struct {
        const char* key;
        bool valid;
        int index;
        TDisplayExercisePtr slot;
        bool audioOff;
        bool videoOff;
    } cases[] = {{"7", true, 7, nullptr, false, false},
                 {"7-B", true, 7, entry.audioVideoExercise, false, false},
                 {"7-A", true, 7, entry.audioExercise, false, false},
                 {"7-A1", true, 7, entry.audioVideoExercise, false, true},
                 {"7-V", true, 7, entry.videoExercise, false, false},
                 {"7-V1", true, 7, entry.audioVideoExercise, true, false},
                 {"7-E", true, 7, nullptr, false, false},
                 {"7-E1", true, 7, entry.audioVideoExercise, true, true},
                 {"7-E2", true, 7, entry.audioExercise, true, true},
                 {"7-E3", true, 7, entry.videoExercise, true, true},
                 {"7-X", false, 7, nullptr, false, false},
                 {"x", false, -1, nullptr, false, false},
                 {"", false, -1, nullptr, false, false}};
    // A bare index is valid and has no suffix. A digit after A, V or E sets the suppression flags.
    // An unknown letter is invalid, and a non-numeric or empty key reports index -1.
    for (const auto& c : cases) {
        const library::EntryKey k = library::decodeEntryKey(c.key);
        EXPECT_EQ(k.valid, c.valid) << c.key;
        if (!k.valid) continue;
        EXPECT_EQ(k.index, c.index) << c.key;
        EXPECT_EQ(k.suppressAudio, c.audioOff) << c.key;
        EXPECT_EQ(k.suppressVideo, c.videoOff) << c.key;
        // Slot lookup runs only for keys that have a suffix.
        if (!k.suffix.empty()) {
            EXPECT_EQ(library::slotForSuffix(entry, k.suffix), c.slot) << c.key;
        }
    }
}

// The content code depends on the entry and on the chosen variant, installed or offered, with or
// without media. An entry holding only a plain offer yields a different code.
TEST(LibraryRules, ContentCodeByMediaAndKind) {
    TDisplayExercise entry;
    entry.audioExercise = local("a", true, false);
    entry.videoExercise = offer("a", false, true);
    EXPECT_EQ(library::contentCode(entry, entry.audioExercise.get()), "/C:4P:X/");
    TDisplayExercise plain;
    plain.exerciseOnly = offer("b", false, false);
    EXPECT_EQ(library::contentCode(plain, plain.exerciseOnly.get()), "/C:1D:X/");
    EXPECT_EQ(library::contentIconName(*entry.audioExercise), "ContentAudio");
}
