// "pdztool storage": the storage page headless over the storage fixtures: the clean-up check
// with a library and its playlist, deleting ticked rows, and a copy listing processed.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace {

// The printed line of a file-list row ("N ..."), empty when none.
std::string row(const std::string& out, int n) {
    // Returns the first line that starts with the number and a space, so row 1 never matches a
    // line that starts with "10 "; a row that is not printed gives empty text, and the find checks
    // on it then fail.
    std::istringstream in(out);
    std::string line;
    const std::string head = std::to_string(n) + " ";
    while (std::getline(in, line))
        if (line.rfind(head, 0) == 0) return line;
    return {};
}

// Each test gets its own copy of the storage fixtures under a temporary root, and HOME points at
// that root.
class PdzToolStorage : public ::testing::Test {
protected:
    void SetUp() override {
        // The whole storage fixture tree is copied into the root; the app directory is made
        // afterwards because the tests pass it as --app.
        fs::copy(std::string(PEDALZON_TEST_DATA) + "/storage", root.dir(), fs::copy_options::recursive);
        fs::create_directories(root.file("app"));
    }
    // The standard and alt1 storage roots inside the copied fixtures, passed to the tool as --std
    // and --alt1.
    std::string std_() const { return root.file("cleanup/std"); }
    std::string alt1() const { return root.file("cleanup/alt1"); }
    testsupport::TempDir root{"pdztool-storage"};
    // Members are set up in the order they are declared, so root exists before home reads
    // root.dir(); declaring home first would read an unbuilt TempDir.
    testsupport::EnvVar home{"HOME", root.dir()};
};

}  // namespace

TEST_F(PdzToolStorage, CleanUpListsUnusedDuplicateAndMissingFilesAndDeletesTheTickedOnes) {
    // --delete 1,5 ticks row 1, the unused Old1, and row 5, the surplus Song copy on the alt1
    // storage.
    auto run = tooltest::runTool({"storage", "cleanup", "--std", std_(), "--alt1", alt1(), "--app", root.file("app"),
                                  "--delete", "1,5"},
                                 true);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("lStorage: 5 entries (3/1/1)"), std::string::npos) << run.out;
    EXPECT_NE(row(run.out, 1).find("[ ] | {appRef}/downloads/media/ | Old1 | mp4"), std::string::npos) << run.out;
    EXPECT_NE(row(run.out, 3).find("{ext1}/downloads/media/ | Old3 | mp4"), std::string::npos) << run.out;
    const std::string missing = row(run.out, 4);
    EXPECT_EQ(missing.find('['), std::string::npos) << missing;  // no check box
    EXPECT_NE(missing.find("| gone | jpg | - | not found ("), std::string::npos) << missing;
    EXPECT_NE(row(run.out, 5).find("{ext1}/downloads/media/ | Song | mp3"), std::string::npos) << run.out;
    EXPECT_NE(row(run.out, 5).find("| duplicate |"), std::string::npos) << run.out;
    // Own files, rides and lists are never offered.
    for (const char* kept : {"Hill", "RiderPlan_1", "2024-01-01_Ride", "Pedalzon.pdzc"})
        EXPECT_EQ(run.out.find("| " + std::string(kept) + " |"), std::string::npos) << kept;
    // Deleted: the first unused file and the surplus copy; the check ran again.
    EXPECT_FALSE(fs::exists(std_() + "/downloads/media/Old1.mp4"));
    // Only the alt1 copy of Song.mp3 goes; the standard copy stays because row 5 named the alt1
    // one.
    EXPECT_FALSE(fs::exists(alt1() + "/downloads/media/Song.mp3"));
    EXPECT_TRUE(fs::exists(std_() + "/downloads/media/Song.mp3"));
    EXPECT_NE(run.out.find("lStorage: 2 files deleted."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Info: 2 files deleted."), std::string::npos) << run.out;
}

// With --media-target 1, the duplicate row names the {appRef} copy of Song instead of the {ext1}
// one.
TEST_F(PdzToolStorage, MediaTargetOnTheStickMakesTheStandardCopyTheDuplicate) {
    auto run = tooltest::runTool(
        {"storage", "cleanup", "--std", std_(), "--alt1", alt1(), "--app", root.file("app"), "--media-target", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(row(run.out, 5).find("{appRef}/downloads/media/ | Song | mp3"), std::string::npos) << run.out;
}

TEST_F(PdzToolStorage, CopyFromTheStickTakesTheCompanions) {
    const std::string stick = root.file("stick/Pedalzon");
    const std::string target = root.file("Documents/Pedalzon");
    fs::create_directories(target);
    // Copies storage 2 (the stick, given as --alt1) to storage 1 (the target, given as --std) with
    // row 1 ticked.
    auto run = tooltest::runTool({"storage", "copy", "--from", "2", "--to", "1", "--std", target, "--alt1", stick,
                                  "--tick", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(row(run.out, 5).find("| downloads/exercises/ | Ride | pdzx+pdzp |"), std::string::npos) << run.out;
    // Five files are copied, and four of them are checked by name below.
    EXPECT_NE(run.out.find("lStorage: 5 files copied."), std::string::npos) << run.out;
    for (const char* f : {"downloads/media/Song.en.txt", "downloads/exercises/Ride.pdzx", "downloads/media/known.pdzf",
                          "downloads/media/03 - Song.mp3"})
        EXPECT_TRUE(fs::exists(target + "/" + f)) << f;
    // Copying storage 2 onto itself is rejected as a usage error with exit code 64.
    const auto bad = tooltest::runTool({"storage", "copy", "--from", "2", "--to", "2", "--std", target}, true);
    EXPECT_EQ(bad.exitCode, 64);
}
