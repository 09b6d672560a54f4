// Runs the built pdztool's "workout describe": the description with the course time of each
// ticked rider at an average power, as the riding screen's description button shows it.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = PEDALZON_TEST_DATA;

struct Times {
    std::string power, first, second, single;
    bool hasCourse = false;
};

// The power and the times of the text's course paragraph (its lines end in CR LF).
Times parse(const std::string& out) {
    Times t;
    std::smatch m;
    if (std::regex_search(out, m, std::regex("With an average of (\\d+) watt, you need approximatly( ([0-9:]+))?\r?\n"))) {
        t.hasCourse = true;
        t.power = m[1];
        t.single = m[3];
    }
    if (std::regex_search(out, m, std::regex("\n([0-9:]+) \\([^)]*\\) / ([0-9:]+) \\([^)]*\\)\r?\n"))) {
        t.first = m[1];
        t.second = m[2];
    }
    return t;
}

}  // namespace

TEST(PdzToolWorkoutDescribe, CourseTimesOfTheTickedRiders) {
    testsupport::TempDir root("pdztool-describe");
    testsupport::EnvVar home("HOME", root.dir());
    const std::string workout = kData + "/workouts/negative-leg.pdzx";
    const std::string riders = kData + "/riders/two-riders.pzcc";
    const std::string course = kData + "/gpx/steps.gpx";
    const auto run = [&](const std::string& file, std::vector<std::string> extra) {
        std::vector<std::string> args = {"workout", "describe", file, "--riders", riders, "--gpx", course};
        args.insert(args.end(), extra.begin(), extra.end());
        return tooltest::runTool(args);
    };

    const auto both = run(workout, {});
    ASSERT_EQ(both.exitCode, 0) << both.out;
    const Times t = parse(both.out);
    ASSERT_TRUE(t.hasCourse) << both.out;
    EXPECT_FALSE(t.first.empty()) << both.out;
    EXPECT_FALSE(t.second.empty()) << both.out;
    EXPECT_TRUE(t.single.empty());
    EXPECT_NE(both.out.find("for this course. You can input an alternative power value"), std::string::npos);

    // One rider ticked: " " and that rider's time after the power line.
    EXPECT_EQ(parse(run(workout, {"--active", "2"}).out).single, t.second);
    EXPECT_EQ(parse(run(workout, {"--active", "1"}).out).single, t.first);
    // A typed power replaces the default; a typed text that is no number falls back to it.
    const Times typed = parse(run(workout, {"--power", "150"}).out);
    EXPECT_EQ(typed.power, "150");
    EXPECT_NE(typed.first, t.first);
    EXPECT_EQ(run(workout, {"--power", "abc"}).out, both.out);

    // Under a folder "MTB" the mountain-bike model rides slower on the same course.
    fs::create_directories(root.file("MTB"));
    fs::copy_file(workout, root.file("MTB/negative-leg.pdzx"));
    const Times mtb = parse(run(root.file("MTB/negative-leg.pdzx"), {}).out);
    EXPECT_EQ(mtb.power, t.power);
    EXPECT_NE(mtb.first, t.first);

    // Two courses: the text alone.
    const auto two = run(workout, {"--gpx", course});
    EXPECT_EQ(two.exitCode, 0);
    EXPECT_FALSE(parse(two.out).hasCourse) << two.out;
    EXPECT_EQ(two.out.substr(0, two.out.find('\n')), both.out.substr(0, both.out.find('\n')));
}

TEST(PdzToolWorkoutDescribe, UsageAndMissingFiles) {
    EXPECT_EQ(tooltest::runTool({"workout", "describe", kData + "/workouts/negative-leg.pdzx"}).exitCode, 64);
    EXPECT_EQ(tooltest::runTool({"workout", "describe", "/nonexistent.pdzx", "--riders",
                                 kData + "/riders/two-riders.pzcc"})
                  .exitCode,
              1);
}
