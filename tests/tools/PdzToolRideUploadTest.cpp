// Runs the built pdztool's "ride upload": the uploads a stored ride queues for its rider's
// platforms, each run as the window runs it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace {

using tooltest::runTool;

// The stored ride and its riders file are read in place; only `ridersWith` writes a changed copy.
const std::string kRide = std::string(PEDALZON_TEST_DATA) + "/window/anna-uploads-ride.pdzt";
const std::string kRiders = std::string(PEDALZON_TEST_DATA) + "/window/anna-uploads.pzcc";

class RideUploadTool : public ::testing::Test {
protected:
    // Anna's riders file with other upload platforms.
    std::string ridersWith(std::int64_t platforms) {
        // The returned path points to a copy with the first "<useTrainingDataPlatform>1025<"
        // replaced. The tests read 1025 as a sum of platform bits: Strava (1) plus Runalyze
        // (1024).
        std::string text = testsupport::readFile(kRiders);
        const std::string from = "<useTrainingDataPlatform>1025<";
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos);
        text.replace(at, from.size(), "<useTrainingDataPlatform>" + std::to_string(platforms) + "<");
        // The copy lives in the fixture's temporary folder and is removed with it.
        const std::string path = tmp.dir() + "riders.pzcc";
        testsupport::writeFile(path, text);
        return path;
    }
    testsupport::TempDir tmp{"pdztool-upload"};
};

TEST_F(RideUploadTool, PlatformsWithoutUploadAreNotAvailable) {
    const auto r = runTool({"ride", "upload", kRide, "--riders", kRiders}, true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<std::string> lines = {
        "entry 1: Strava (1)\n",
        "entry 2: Runalyze (1024)\n",
        "upload Strava: not available: Uploads to Strava are not available in this version.\n",
        "upload Runalyze: not available: Uploads to Runalyze are not available in this version.\n",
        "bits 0\n",
        "startUploadTraining false\n",
    };
    // `at` moves to each match, so every line must appear at or after the start of the previous
    // one, in the listed order.
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = r.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << r.out;
        if (found != std::string::npos) at = found;
    }
    // No question is asked, and only the two entries of the 1025 mask are queued.
    EXPECT_EQ(r.out.find("question"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("entry 3"), std::string::npos) << r.out;
}

// A SpeedVille rider's rides go through Strava: one Strava entry, not available either.
TEST_F(RideUploadTool, SpeedVilleRidesGoThroughStrava) {
    // With 512 in the mask, the single entry shown is Strava.
    const auto r = runTool({"ride", "upload", kRide, "--riders", ridersWith(512), "--answers", "yes"}, true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("entry 1: Strava (1)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("entry 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("upload Strava: not available"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("startUploadTraining false\n"), std::string::npos) << r.out;
}

TEST_F(RideUploadTool, WrongArgumentsAndMissingRide) {
    // Leaving out `--riders` is a usage error (64); a missing ride file gives 1.
    EXPECT_EQ(runTool({"ride", "upload", kRide}).exitCode, 64);
    EXPECT_EQ(runTool({"ride", "upload", tmp.dir() + "none.pdzt", "--riders", kRiders}).exitCode, 1);
}

}  // namespace
