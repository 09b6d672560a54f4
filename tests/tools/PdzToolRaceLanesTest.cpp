// pdztool race lanes: the race view built from grid-row fixtures, as text.

#include <gtest/gtest.h>

#include "tests/tools/ToolRun.h"

namespace {

using tooltest::runTool;

const std::string kData = std::string(PEDALZON_TEST_DATA) + "/race/";

bool hasLine(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

// Replays run 1 of the k500 event onto the lanes in lanes.csv on a 1280x720 area, with target 500
// and role 2.
TEST(PdzToolRaceLanes, AnEventRunFromItsLoadFile) {
    const auto r = runTool({"race", "lanes", kData + "lanes.csv", "--size", "1280x720", "--target", "500", "--event",
                            kData + "k500.csv", "--run", "1", "--role", "2"});
    // This is an ASSERT, so a failed run stops here and prints the tool's output instead of a list
    // of missing lines.
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // Each expected line must appear whole, ending at a newline. Their order in the output is not
    // checked.
    for (const char* line : {
             "area 1280.0x720.0 lanes 4",
             "H 153.7 R 1270.0 boat 245.9x123.0 raceWidth 1024.1",
             "LANELINE1 x=0.0 y=230.5 w=1270.0 h=3.0 colour=FFFF0000",
             "LANELINE3 x=0.0 y=537.9 w=1270.0 h=3.0 colour=FFFFFFFF",
             "BUOY1-5 x=750.3 y=227.9 w=15.4 h=15.4 colour=FF0026FF",
             "BUOY0-5 x=750.3 y=74.2 w=15.4 h=15.4 colour=FF9B0000",
             "BUOYLABEL5 x=688.8 y=36.4 w=69.2 h=30.0 text=\"250\" align=right",
             "LANENAME1 x=359.5 y=81.8 w=250.0 h=153.7 text=\"Tom Berg (300m)\" align=right",
             "LANENAME2 x=496.7 y=235.5 w=250.0 h=153.7 text=\"Eva Lind (-180m)\" align=left",
             "KAYAK4 x=1048.7 y=560.4 w=245.9 h=123.0",
             "row 1: [Tom Berg] [] [] [300m] [] colour=FF7FFF00",
             "row 3: [] [] [] [] [] colour=FF909090",
         })
        EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;
    // No KAYAK3 item may appear anywhere in the output, as text or as a prefix.
    EXPECT_EQ(r.out.find("KAYAK3"), std::string::npos);
    // Only the start of the LANEPOS4 line is compared. Its text is checked only up to "1. in ".
    EXPECT_NE(r.out.find("LANEPOS4 x=1175.0 y=543.9 w=100.0 h=30.0 text=\"1. in "), std::string::npos) << r.out;
}

// Each refusal is told apart by its exit code alone.
TEST(PdzToolRaceLanes, BadInputIsRefused) {
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    // Code 64 is for missing arguments or a size that does not parse. Code 1 is for a lanes file
    // that does not exist. Code 2 is for an existing file of the wrong kind, here the event file
    // given as the lanes file.
    const Case cases[] = {
        {{"race", "lanes"}, 64},
        {{"race", "lanes", kData + "lanes.csv"}, 64},
        {{"race", "lanes", kData + "lanes.csv", "--size", "wide"}, 64},
        {{"race", "lanes", kData + "missing.csv", "--size", "800x600"}, 1},
        {{"race", "lanes", kData + "k500.csv", "--size", "800x600"}, 2},
    };
    // The last argument of each case is printed so a failing case can be found.
    for (const Case& c : cases) EXPECT_EQ(runTool(c.args, true).exitCode, c.code) << c.args.back();
}

}  // namespace
