// pdztool intake replay: a capture of two riders' notifications against its golden output,
// the values it must show, and captures the command refuses.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

// Folder of captures and goldens; the trailing slash lets file names be appended directly.
const std::string kIntake = std::string(PEDALZON_TEST_DATA) + "/intake/";

// Reads the whole file in binary mode, so line endings compare byte for byte with the tool's
// output. A missing file yields an empty string, which then fails the comparison.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PdzToolIntakeReplay, TwoRidersMatchTheGolden) {
    const auto result = tooltest::runTool({"intake", "replay", kIntake + "two-riders.cap"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, readText(kIntake + "two-riders.golden"));
    // The values the intake must show, whatever else the golden holds.
    for (const char* shown : {"rider1 cell 2 0 \"150-79\u066A\"", "rider1 cell 0 0 \"240-96\u066A\"",
                              "rider1 balance 104", "rider1 header watt \"37.1\u00B0C/2.5\"",
                              "rider2 header watt \"65.3%\"", "rider1 flags watt", "\"87%\""})
        EXPECT_NE(result.out.find(shown), std::string::npos) << shown;
}

// The same capture is run with and without --logs: "  log " lines appear only in the second run,
// and one of them states the watts and the balance.
TEST(PdzToolIntakeReplay, LogsOnlyWhenAsked) {
    const auto plain = tooltest::runTool({"intake", "replay", kIntake + "two-riders.cap"});
    const auto logged = tooltest::runTool({"intake", "replay", kIntake + "two-riders.cap", "--logs"});
    EXPECT_EQ(logged.exitCode, 0);
    EXPECT_EQ(plain.out.find("  log "), std::string::npos);
    EXPECT_NE(logged.out.find("  log "), std::string::npos);
    EXPECT_NE(logged.out.find("240 Watt(x*2), Balance 52:48"), std::string::npos);
}

TEST(PdzToolIntakeReplay, RefusesBadCaptures) {
    testsupport::TempDir dir("pdz-intake");
    struct Case {
        std::vector<std::string> lines;
        std::string error;
    } cases[] = {
        {{"slot bpm3 hr"}, "line 1: unknown slot: bpm3"},
        {{"slot bpm1 power"}, "line 1: slot bpm1 cannot take power"},
        {{"slot bpm1 hr", "slot bpm1 hr"}, "line 2: slot bpm1 given twice"},
        {{"slot bpm1 hr", "100 bpm1 {00002A37-0000-1000-8000-00805F9B34FB} 0"}, "line 2: odd number of hex digits"},
        {{"slot bpm1 hr", "100 bpm2 {00002A37-0000-1000-8000-00805F9B34FB} 00"}, "line 2: unknown slot or command"},
        {{"200 start 1", "100 start 2"}, "line 2: the time goes back"},
        {{"100 start 3"}, "line 1: start needs the rider 1 or 2"},
        {{"rider1 ftp"}, "line 1: a rider line takes pairs"},
        {{"rider1 ftp x"}, "line 1: not a number: x"},
    };
    for (const Case& c : cases) {
        // Names the case in any failure inside this iteration.
        SCOPED_TRACE(c.error);
        std::string text;
        for (const std::string& l : c.lines) text += l + "\n";
        const auto result = tooltest::runTool({"intake", "replay", dir.write("bad.cap", text)}, true);
        // Exit 2 for a malformed capture, 1 for a file that does not exist, and 64 when the path
        // is missing.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.out.find(c.error), std::string::npos) << result.out;
    }
    EXPECT_EQ(tooltest::runTool({"intake", "replay", dir.dir() + "none.cap"}).exitCode, 1);
    EXPECT_EQ(tooltest::runTool({"intake", "replay"}).exitCode, 64);
}

}  // namespace
