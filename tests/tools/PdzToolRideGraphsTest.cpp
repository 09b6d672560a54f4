// Runs the built pdztool's "ride graphs" and looks at the pixels of the pictures it writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "ui/Bitmap.h"
#include "BuildPaths.h"

namespace {

using tooltest::runTool;

const std::string kRide = std::string(PEDALZON_TEST_DATA) + "/rides/two-laps.pdzt";

// The result is the sum of the absolute differences of the red, green and low-byte (blue)
// channels, with alpha ignored. For example, 0xFFFFFFFF against 0xFF272727 gives 3 × (255 − 39) =
// 648.
int colourDistance(ui::Color a, ui::Color b) {
    return std::abs(ui::redOf(a) - ui::redOf(b)) + std::abs(ui::greenOf(a) - ui::greenOf(b)) +
           std::abs(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF));
}

TEST(RideGraphsTool, PicturesOfTheRideInBothPalettes) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    struct Case {
        bool dark;
        ui::Color background;
        ui::Color powerCurve;
    };
    // The light palette has a white background with a green power curve. The dark palette has a
    // 0x272727 background with a white curve.
    for (const Case c : {Case{false, 0xFFFFFFFF, 0xFF008000}, Case{true, 0xFF272727, 0xFFFFFFFF}}) {
        testsupport::TempDir dir;
        std::vector<std::string> args = {"ride", "graphs", kRide, "--size", "600x240", "--kinds", "power,bpm", "--out", dir.dir()};
        if (c.dark) args.push_back("--dark");
        const auto r = runTool(args);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const auto graphs = ui::Bitmap::loadPng(dir.dir() + "/graphs.png");
        ASSERT_TRUE(graphs.has_value());
        EXPECT_EQ(graphs->width(), 600);
        EXPECT_EQ(graphs->height(), 240);
        // Inside the panel, away from texts and lines: the background.
        EXPECT_LT(colourDistance(graphs->pixel(300, 238), c.background), 24) << c.dark;
        // The power curve is drawn somewhere in its colour.
        int curve = 0;
        // This scans rows 20 to 239 and columns 60 to 539. It counts pixels within 24 of the curve
        // colour, and more than 8 must be found.
        for (int y = 20; y < 240; ++y)
            for (int x = 60; x < 540; ++x) curve += colourDistance(graphs->pixel(x, y), c.powerCurve) < 24;
        EXPECT_GT(curve, 8) << c.dark;
        // The same run also writes a separate levels-watt.png picture.
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.dir() + "/levels-watt.png")) << r.out;
    }
}

TEST(RideGraphsTool, BadArgumentsAreRefused) {
    testsupport::TempDir dir;
    // The three cases are a size that is too small, the speed kind, and a ride file that does not
    // exist. args[4] is printed to tell the cases apart.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ride", "graphs", kRide, "--size", "10x10", "--out", dir.dir()},
          std::vector<std::string>{"ride", "graphs", kRide, "--size", "600x200", "--kinds", "speed", "--out", dir.dir()},
          std::vector<std::string>{"ride", "graphs", "/nonexistent.pdzt", "--size", "600x200", "--out", dir.dir()}})
        EXPECT_NE(runTool(args, true).exitCode, 0) << args[4];
}

}  // namespace
