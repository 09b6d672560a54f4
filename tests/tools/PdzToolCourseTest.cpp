// pdztool course step and course repair: golden step outputs of a small course in both modes,
// and both repair tools without dialogs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ToolRun.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

// The trailing slash lets file names be appended directly.
const std::string kCourses = std::string(PEDALZON_TEST_DATA) + "/courses/";

// Reads the whole file as bytes; a file that cannot be read gives an empty string, which then
// fails the golden comparison.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PdzToolCourseTest, StepOutputsMatchTheGoldens) {
    struct Case {
        const char* golden;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"climb-time-erg.txt", {"--ratio", "100", "--trainer", "erg"}},
        {"climb-distance-half.txt",
         {"--mode", "distance", "--ratio", "50", "--trainer", "slope", "--speeds", kCourses + "speeds.txt"}},
    };
    for (const Case& c : cases) {
        // Names the golden in every failure inside this loop iteration.
        SCOPED_TRACE(c.golden);
        std::vector<std::string> args = {"course", "step", kCourses + "climb.gpx"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = tooltest::runTool(args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, readText(kCourses + c.golden));
    }
}

TEST(PdzToolCourseTest, StepRefusesBadArguments) {
    // Usage errors, a missing course or an unknown mode, give 64; a course file that does not
    // exist gives 1.
    EXPECT_EQ(tooltest::runTool({"course", "step"}).exitCode, 64);
    EXPECT_EQ(tooltest::runTool({"course", "step", kCourses + "climb.gpx", "--mode", "fast"}).exitCode, 64);
    EXPECT_EQ(tooltest::runTool({"course", "step", kCourses + "missing.gpx"}).exitCode, 1);
}

TEST(PdzToolCourseTest, RepairClosesGapsAndCountsNames) {
    testsupport::TempDir tmp;
    // The four track points are two points 5 s apart, a gap of almost two minutes, then two more
    // points 5 s apart.
    std::string text = "<gpx>\n<metadata>\n<time>2024-05-01T07:00:00Z</time>\n</metadata>\n<trk><trkseg>\n";
    for (const char* t : {"10:00:00", "10:00:05", "10:02:00", "10:02:05"})
        text += "<trkpt lat=\"50\" lon=\"8\">\n<ele>1</ele>\n<time>2024-05-01T" + std::string(t) +
                "Z</time>\n</trkpt>\n";
    text += "</trkseg></trk>\n</gpx>\n";
    // The name ends in _9, so the repaired copy takes the next number, _10, and not _09.
    const std::string nine = tmp.write("tour_9.gpx", text);
    const auto result = tooltest::runTool({"course", "repair", nine});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "written " + tmp.file("tour_10.gpx") + "\n");
    const std::string repaired = readText(tmp.file("tour_10.gpx"));
    // The metadata time and the first two points keep their times, and the points after the gap
    // now follow one second apart at 10:00:06 and 10:00:07.
    for (const char* kept : {"2024-05-01T07:00:00Z", "2024-05-01T10:00:00Z", "2024-05-01T10:00:05Z",
                             "2024-05-01T10:00:06Z", "2024-05-01T10:00:07Z"})
        EXPECT_NE(repaired.find(kept), std::string::npos) << kept;
    // No time from after the gap may be left in the file.
    EXPECT_EQ(repaired.find("10:02:"), std::string::npos);

    const std::string plain = tmp.write("tour.gpx", text);
    // A name without a number suffix gets _01.
    EXPECT_EQ(tooltest::runTool({"course", "repair", plain}).out, "written " + tmp.file("tour_01.gpx") + "\n");

    const std::string other = tmp.write("other/garmin.gpx", "<ele>7</ele>\n");
    // With --elevation, heights are taken from the other file and the output name ends in _recalc,
    // whatever suffix the input had.
    const auto copied = tooltest::runTool({"course", "repair", plain, "--elevation", other});
    EXPECT_EQ(copied.out, "written " + tmp.file("tour_recalc.gpx") + "\n");
    EXPECT_NE(readText(tmp.file("tour_recalc.gpx")).find("<ele>7</ele>"), std::string::npos);

    const std::string bad = tmp.write("bad_x.gpx", text);
    // A suffix after the underscore that is not a number makes repair fail with exit code 2.
    EXPECT_EQ(tooltest::runTool({"course", "repair", bad}).exitCode, 2);
}

}  // namespace
