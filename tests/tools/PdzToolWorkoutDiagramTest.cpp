// Runs the built pdztool's "workout diagram" on a workout of loops, ramps and skipped legs
// and on a course workout, against golden display lists, and checks its PNG.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace {

std::string golden(const std::string& name) {
    std::ifstream in(std::string(PEDALZON_TEST_DATA) + "/diagram/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string data(const std::string& name) { return std::string(PEDALZON_TEST_DATA) + "/" + name; }

// Each case compares the tool's whole standard output, byte for byte, with its golden display
// list, so any change in what the tool prints makes the golden file change with it.
TEST(PdzToolWorkoutDiagram, DrawsLikeTheGoldenLists) {
    testsupport::TempDir home("pdztool-diagram");
    // HOME points at an empty temporary folder for the test, so the output cannot depend on what
    // lies in the running user's own home folder.
    testsupport::EnvVar homeVar("HOME", home.dir());
    struct Case {
        const char* golden;
        std::vector<std::string> args;
    };
    // The plain case adds --plain at a smaller size, and the course case passes two GPX files and
    // a --resume value; each golden file holds the output for exactly its own arguments.
    const Case cases[] = {
        {"loops.golden", {data("diagram/loops.pdzx"), "--width", "900", "--height", "160"}},
        {"loops-plain.golden", {data("diagram/loops.pdzx"), "--width", "300", "--height", "80", "--plain"}},
        {"course.golden",
         {data("diagram/warmup.pdzx"), "--gpx", data("gpx/public/gpxpy/korita-zbevnica.gpx"), "--gpx",
          data("gpx/steps.gpx"), "--resume", "1,40", "--width", "900", "--height", "160"}},
    };
    for (const Case& c : cases) {
        // The cases share the same assertions, so the trace puts the golden file's name into any
        // failure message.
        SCOPED_TRACE(c.golden);
        std::vector<std::string> args = {"workout", "diagram"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = tooltest::runTool(args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, golden(c.golden));
    }
}

TEST(PdzToolWorkoutDiagram, WritesAPngAndRefusesBadArguments) {
    testsupport::TempDir home("pdztool-diagram-png");
    testsupport::EnvVar homeVar("HOME", home.dir());
    // Qt's offscreen platform lets the PNG be drawn where no display is available.
    testsupport::EnvVar platform("QT_QPA_PLATFORM", "offscreen");
    const std::string png = home.file("diagram.png");
    const auto result = tooltest::runTool(
        {"workout", "diagram", data("diagram/loops.pdzx"), "--width", "400", "--height", "100", "--png", png});
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(png));
    std::ifstream in(png, std::ios::binary);
    // The buffer starts zeroed, so a file shorter than four bytes fails the check instead of
    // comparing leftover memory.
    char magic[4] = {};
    in.read(magic, 4);
    // In the PNG signature, bytes 1 to 3 are the letters "PNG"; byte 0 is not a printable
    // character, so it is skipped.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    // A zero width and a missing size both give the usage exit code 64, while a missing workout
    // with valid sizes gives 1, which keeps the two kinds of failure apart.
    EXPECT_EQ(tooltest::runTool({"workout", "diagram", data("diagram/loops.pdzx"), "--width", "0", "--height", "9"})
                  .exitCode,
              64);
    EXPECT_EQ(tooltest::runTool({"workout", "diagram", data("diagram/loops.pdzx")}).exitCode, 64);
    EXPECT_EQ(tooltest::runTool({"workout", "diagram", home.file("none.pdzx"), "--width", "9", "--height", "9"})
                  .exitCode,
              1);
}

}  // namespace
