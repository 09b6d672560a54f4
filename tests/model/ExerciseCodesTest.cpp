/*
 * Tests TMyCodeList and TExercise::checkForCode. The list cuts a workout path after a media-folder
 * word to get its name, reads and writes name|code lines, and getCode or getCouponCode returns the
 * first listed code for a name or draws a new one and appends it. checkForCode keeps a workout's
 * own code, else takes or draws one through a code file, saves the workout and writes the code
 * file back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "model/ExerciseCodes.h"
#include "model/Exercises.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using testsupport::LogCapture;
using testsupport::readFile;
using testsupport::TempDir;

// A path unique within the run, made from the process id and a counter; nothing exists until write
// is called, and the destructor removes whatever is there.
class TempFile {
public:
    TempFile() {
        // Static, so two TempFile objects in one test never share a path.
        static int counter = 0;
        path_ = (fs::temp_directory_path() /
                 ("codes_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".txt"))
                    .string();
    }
    ~TempFile() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when the file was never
        // written.
        fs::remove(path_, ec);
    }
    const std::string& path() const { return path_; }
    void write(const std::string& bytes) const { testsupport::writeFile(path_, bytes); }
    std::string read() const { return readFile(path_); }

private:
    std::string path_;
};

// The freeVideo/Climb folder gives the workout the code name Climb/Alpe.pdzx that the checkForCode
// tests expect; it has one sequence with one 600-second leg at ratio 80.
std::unique_ptr<TExercise> climbWorkout(const TempDir& folder) {
    fs::create_directories(folder.file("freeVideo/Climb"));
    auto ex = std::make_unique<TExercise>();
    ex->name = "Alpe";
    ex->ratioExercise = true;
    ex->filename = folder.file("freeVideo/Climb/Alpe.pdzx");
    auto* seq = new TSequence();
    auto* leg = new TLeg();
    leg->duration = 600;
    leg->levelRatio = 80;
    seq->legList.add(leg);
    ex->sequenceList.add(seq);
    return ex;
}

// Codes are drawn from these 36 characters; q, x and y never open a getCode draw, which leaves 33
// first characters.
const std::string kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

// Gives (name, code) pairs in list order, so a whole list compares in one assertion.
std::vector<std::pair<std::string, std::string>> entries(const TMyCodeList& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const TMyCode* c : list) out.emplace_back(c->name, c->code);
    return out;
}

// True when every character is in kAlphabet; an empty code passes too.
bool inAlphabet(const std::string& code) { return code.find_first_not_of(kAlphabet) == std::string::npos; }

}  // namespace

// For C:\Media\freeVideo\Climb\Alpe.pdzx the name starts 10 characters after the f of freeVideo,
// past the word and its separator, giving Climb\Alpe.pdzx. Without a media word the path comes
// back whole.
TEST(MyCodeList, CodeNameDropsTheMediaFolderWord) {
    struct Case {
        std::string filename;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\Media\\freeVideo\\Climb\\Alpe.pdzx", "Climb\\Alpe.pdzx"},
        {"/home/u/Pedalzon/media/freeAudio/Intervals/4x4.pdzx", "Intervals/4x4.pdzx"},
        {"D:\\media\\freeMedia\\GPX\\Kayak\\River.pdzx", "GPX\\Kayak\\River.pdzx"},
        {"D:\\media\\noMedia\\Base.pdzx", "Base.pdzx"},
        // freeAudio is looked for before freeMedia, whatever comes first.
        {"X:\\freeMedia\\a\\freeAudio\\b.pdzx", "b.pdzx"},
        {"X:\\freeAudio\\a\\freeMedia\\b.pdzx", "a\\freeMedia\\b.pdzx"},
        {"X:\\noMedia\\a\\freeVideo\\b.pdzx", "b.pdzx"},
        {"C:\\Workouts\\Own\\Ramp.pdzx", "C:\\Workouts\\Own\\Ramp.pdzx"},
        {"", ""},
        // The word is compared with its case.
        {"C:\\freevideo\\x.pdzx", "C:\\freevideo\\x.pdzx"},
        // The name begins 10 characters after the word's first letter (UTF-16 units).
        {"\xC3\xBC\xE2\x82\xAC/freeVideo/\xC3\xA4x.pdzx", "\xC3\xA4x.pdzx"},
        {"freeVideo", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename);
        EXPECT_EQ(TMyCodeList::codeName(c.filename), c.expected);
    }
}

// The expected list shows the byte order mark dropped, the line without a bar skipped, the split
// made at the first bar only, empty names and codes kept, codes lowered, and both CR LF and LF
// endings accepted.
TEST(MyCodeList, ReadListParsesBarLines) {
    TempFile file;
    file.write(
        "\xEF\xBB\xBFGPX\\Kayak\\River.pdzx|a7k2\r\n"
        "no bar here\r\n"
        "Climb\\Alpe.pdzx|AB9Z\r\n"
        "Two|bars|x\r\n"
        "|emptyname\r\n"
        "Empty code|\n"
        "Gro\xC3\x9F\\Name.pdzx|Q1W2\n");
    TMyCodeList list(true);
    // Added first, to show that readList appends to what the list already holds.
    list.add(new TMyCode("kept", "k000"));
    list.readList(file.path());
    std::vector<std::pair<std::string, std::string>> expected = {
        {"kept", "k000"},
        {"GPX\\Kayak\\River.pdzx", "a7k2"},
        {"Climb\\Alpe.pdzx", "ab9z"},
        {"Two", "bars|x"},
        {"", "emptyname"},
        {"Empty code", ""},
        {"Gro\xC3\x9F\\Name.pdzx", "q1w2"},
    };
    EXPECT_EQ(entries(list), expected);
}

// A path that cannot be opened neither throws nor adds anything.
TEST(MyCodeList, ReadListOfAMissingFileAddsNothing) {
    TMyCodeList list(true);
    list.readList("/nonexistent-folder-for-codes/myExerciseCodes.txt");
    EXPECT_EQ(list.count(), 0);
}

// Names sort by UTF-16 code units: B before a, a name before a longer one it begins, and the
// surrogate-pair name before the U+FF21 one. Equal names keep their insertion order, codes are
// written lowered, and every line ends with CR LF.
TEST(MyCodeList, WriteListSortsOrdinallyAndLowersCodes) {
    TempFile file;
    TMyCodeList list(true);
    list.add(new TMyCode("apple\\x.pdzx", "AAAA"));
    list.add(new TMyCode("Banana\\y.pdzx", "bbbb"));
    list.add(new TMyCode("apple", "cccc"));
    list.add(new TMyCode("\xEF\xBC\xA1wide", "dddd"));  // U+FF21
    list.add(
        new TMyCode("\xF0\x9F\x9A\xB2"
                    "bike",
                    "eeee"));  // U+1F6B2, a surrogate pair
    list.add(new TMyCode("apple", "ffff"));
    list.writeList(file.path());
    EXPECT_EQ(file.read(),
              "\xEF\xBB\xBF"
              "Banana\\y.pdzx|bbbb\r\n"
              "apple|cccc\r\n"
              "apple|ffff\r\n"
              "apple\\x.pdzx|aaaa\r\n"
              "\xF0\x9F\x9A\xB2"
              "bike|eeee\r\n"
              "\xEF\xBC\xA1wide|dddd\r\n");
    // The list itself is left sorted.
    EXPECT_EQ(list[0]->name, "Banana\\y.pdzx");

    TMyCodeList again(true);
    again.readList(file.path());
    EXPECT_EQ(again.count(), 6);
    EXPECT_EQ(again[3]->code, "aaaa");
}

// The path is reduced with codeName before the lookup; of two entries with that name, the first
// one's code is returned and nothing is added.
TEST(MyCodeList, GetCodeReturnsTheListedCodeOrAppendsANewOne) {
    TMyCodeList list(true);
    list.add(new TMyCode("Climb\\Alpe.pdzx", "k2j4"));
    list.add(new TMyCode("Climb\\Alpe.pdzx", "zzzz"));
    EXPECT_EQ(list.getCode("C:\\media\\freeVideo\\Climb\\Alpe.pdzx", 4), "k2j4");
    EXPECT_EQ(list.count(), 2);

    // No media word here, so the new entry is stored under the whole path.
    std::string code = list.getCode("C:\\own\\New.pdzx", 4);
    EXPECT_EQ(code.size(), 4u);
    EXPECT_TRUE(inAlphabet(code)) << code;
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list[2]->name, "C:\\own\\New.pdzx");
    EXPECT_EQ(list[2]->code, code);
    // Asked again, the same code.
    EXPECT_EQ(list.getCode("C:\\own\\New.pdzx", 4), code);
    EXPECT_EQ(list.count(), 3);
}

// freeChar runs through characters at both ends of the digits and of the letters; q, x and y are
// left unlisted, yet they are never drawn.
TEST(MyCodeList, DrawnCodesAvoidReservedStartsAndListedCodes) {
    // With one character, 33 codes are allowed; list all but one of them, and
    // the draw can only give that one.
    for (char freeChar : std::string("07aksz")) {
        SCOPED_TRACE(std::string(1, freeChar));
        TMyCodeList list(true);
        for (char c : kAlphabet)
            if (c != freeChar && c != 'q' && c != 'x' && c != 'y')
                list.add(new TMyCode("n" + std::string(1, c), std::string(1, c)));
        EXPECT_EQ(list.getCode("fresh.pdzx", 1), std::string(1, freeChar));
    }

    // Many draws of four characters: never a reserved start, never a repeat.
    TMyCodeList list(true);
    // Each drawn code is appended to the list, so every later draw must avoid it.
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        std::string code = list.getCode("w" + std::to_string(i) + ".pdzx", 4);
        ASSERT_EQ(code.size(), 4u);
        ASSERT_TRUE(inAlphabet(code)) << code;
        ASSERT_TRUE(code[0] != 'q' && code[0] != 'x' && code[0] != 'y') << code;
        ASSERT_TRUE(seen.insert(code).second) << code;
    }
}

// All 36 characters turn up after the first place but only 33 in it, so the exclusion covers the
// first place alone.
TEST(MyCodeList, EveryCharacterOfTheAlphabetIsDrawn) {
    TMyCodeList list(true);
    std::set<char> firsts;
    std::set<char> others;
    for (int i = 0; i < 600; ++i) {
        std::string code = list.getCode("w" + std::to_string(i), 3);
        firsts.insert(code[0]);
        others.insert(code[1]);
        others.insert(code[2]);
    }
    EXPECT_EQ(firsts.size(), 33u);
    EXPECT_EQ(others.size(), 36u);
}

// The prefix is taken as given, even q, and the new code is listed under the given name.
TEST(MyCodeList, CouponCodesStartWithTheGivenCharacter) {
    TMyCodeList list(true);
    std::string code = list.getCouponCode("q", "session", 5);
    EXPECT_EQ(code.size(), 5u);
    EXPECT_EQ(code[0], 'q');
    EXPECT_TRUE(inAlphabet(code));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list[0]->name, "session");
    EXPECT_EQ(list[0]->code, code);

    // With two characters and all but one second character taken, that one is drawn.
    TMyCodeList full(true);
    for (char c : kAlphabet)
        if (c != 'm') full.add(new TMyCode("s", std::string("q") + c));
    EXPECT_EQ(full.getCouponCode("q", "last", 2), "qm");
}

// Both draw methods throw rather than retry forever, and a length of zero throws invalid_argument.
// None of them adds an entry, and the name lookup runs before any draw, so n still gives its first
// code, 0.
TEST(MyCodeList, ImpossibleDrawsRaiseInsteadOfLooping) {
    TMyCodeList list(true);
    for (char c : kAlphabet) list.add(new TMyCode("n", std::string(1, c)));
    EXPECT_THROW(list.getCode("fresh.pdzx", 1), std::runtime_error);
    EXPECT_THROW(list.getCouponCode("q", "s", 1), std::runtime_error);
    EXPECT_THROW(list.getCode("fresh.pdzx", 0), std::invalid_argument);
    EXPECT_THROW(list.getCouponCode("q", "s", 0), std::invalid_argument);
    EXPECT_EQ(list.count(), 36);
    // A listed name still gives its code.
    EXPECT_EQ(list.getCode("n", 1), "0");
}

// An existing code is returned without creating either the code file or the workout file.
TEST(ExerciseCheckForCode, KeepsAnExistingCode) {
    TempDir folder("codes_dir");
    auto ex = climbWorkout(folder);
    ex->code = "ab12";
    const std::string codes = folder.file(kExerciseCodesFilename);
    EXPECT_EQ(ex->checkForCode(codes, "", folder.file(""), "", ""), "ab12");
    EXPECT_FALSE(fs::exists(codes));
    EXPECT_FALSE(fs::exists(ex->filename));
}

TEST(ExerciseCheckForCode, TakesTheListedCodeAndSavesBoth) {
    TempDir folder("codes_dir");
    auto ex = climbWorkout(folder);
    const std::string codes = folder.file(kExerciseCodesFilename);
    {
        std::ofstream out(codes, std::ios::binary);
        out << "Zeta.pdzx|zz11\r\nClimb/Alpe.pdzx|K2J4\r\nAlpha.pdzx|aa11\r\n";
    }
    // K2J4 is read back lowered, and the file is written back sorted.
    EXPECT_EQ(ex->checkForCode(codes, "", folder.file(""), "", ""), "k2j4");
    EXPECT_EQ(ex->code, "k2j4");
    // The workout was saved with its code and the code file written back sorted.
    EXPECT_NE(readFile(ex->filename).find("k2j4"), std::string::npos);
    EXPECT_EQ(readFile(codes),
              "\xEF\xBB\xBF"
              "Alpha.pdzx|aa11\r\n"
              "Climb/Alpe.pdzx|k2j4\r\n"
              "Zeta.pdzx|zz11\r\n");
}

// Without a code file, a code is drawn and a file holding just that entry is created.
TEST(ExerciseCheckForCode, DrawsANewCodeWhenNoneIsListed) {
    TempDir folder("codes_dir");
    auto ex = climbWorkout(folder);
    const std::string codes = folder.file(kExerciseCodesFilename);
    const std::string code = ex->checkForCode(codes, "", folder.file(""), "", "");
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(ex->code, code);
    EXPECT_EQ(readFile(codes),
              "\xEF\xBB\xBF"
              "Climb/Alpe.pdzx|" +
                  code + "\r\n");
    EXPECT_TRUE(fs::exists(ex->filename));
}

// The code is already set when the save fails; the failure is logged, an empty string is returned
// and the code file is never written.
TEST(ExerciseCheckForCode, SaveFailureIsLoggedAndReturnsEmpty) {
    TempDir folder("codes_dir");
    auto ex = climbWorkout(folder);
    ex->incomplete = true;  // saveAs refuses such a workout
    const std::string codes = folder.file(kExerciseCodesFilename);
    LogCapture log;
    EXPECT_EQ(ex->checkForCode(codes, "", folder.file(""), "", ""), "");
    EXPECT_EQ(ex->code.size(), 4u);
    EXPECT_NE(log.text().find("Error in TExercise.checkForCode: "), std::string::npos);
    EXPECT_FALSE(fs::exists(codes));
}
