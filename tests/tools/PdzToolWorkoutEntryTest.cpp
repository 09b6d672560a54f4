// Runs the built pdztool's "workout entry" over a plan workout in a program-data
// folder against the entry it must print.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

TEST(PdzToolWorkoutEntry, PrintsTheEntryOfAPlanWorkout) {
    testsupport::TempDir root("pdztool-entry");
    const std::string fixtures = std::string(PEDALZON_TEST_DATA) + "/workouts/entry/";
    const std::string workout = root.copy(fixtures + "W05W1.pdzx", "data/Plans/FTP/W05W1.pdzx");
    root.write("data/Plans/FTP/lake.gpx", "<gpx></gpx>\n");
    const auto result = tooltest::runTool({"workout", "entry", workout, "--data", root.file("data")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, testsupport::readFile(fixtures + "tool-W05W1.txt"));

    EXPECT_EQ(tooltest::runTool({"workout", "entry", workout}).exitCode, 64);
    EXPECT_EQ(tooltest::runTool({"workout", "entry", root.file("none.pdzx"), "--data", root.file("data")}).exitCode,
              1);
}
