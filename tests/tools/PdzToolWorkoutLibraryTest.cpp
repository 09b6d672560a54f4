// Runs the built pdztool's "workout library" over a program folder with the bundled
// workouts, a downloaded-workout folder and a user folder, against a golden listing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;

TEST(PdzToolWorkoutLibrary, ListsTheLibraryLikeTheGolden) {
    testsupport::TempDir root("pdztool-library");
    const std::string data = std::string(PEDALZON_TEST_DATA) + "/workouts/library";
    for (const char* dir : {"app", "data"}) fs::create_directories(root.file(dir));
    fs::copy(std::string(PEDALZON_TEST_DATA) + "/../../resources/exercises", root.file("app/exercises"),
             fs::copy_options::recursive);
    fs::copy(data + "/downloads", root.file("data/downloads"), fs::copy_options::recursive);
    testsupport::EnvVar home("HOME", root.dir());
    const auto result = tooltest::runTool(
        {"workout", "library", "--app", root.file("app"), "--data", root.file("data"), "--my", data + "/my"});
    EXPECT_EQ(result.exitCode, 0);
    std::ifstream in(data + "/golden.txt");
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(result.out, golden.str());
    // The one-word "workout" command does not take the two-word one's arguments.
    EXPECT_EQ(tooltest::runTool({"workout", "library", "--app"}).exitCode, 64);
}
