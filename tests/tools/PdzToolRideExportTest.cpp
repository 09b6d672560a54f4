// Runs the built pdztool's ride export on a ride file.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace {

using tooltest::RunResult;
using tooltest::runTool;

const std::string kRide = std::string(PEDALZON_TEST_DATA) + "/rides/two-laps.pdzt";

TEST(PdzToolRideExport, StoresTheRideAgainUnchanged) {
    testsupport::TempDir dir;
    const std::string outDir = dir.file("out/rides");
    // The output folder is two levels deep inside the temporary folder.
    const RunResult r = runTool({"ride", "export", kRide, "--out", outDir});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The stored ride keeps its file name and lands in the given output folder.
    const std::string written = outDir + "/two-laps.pdzt";
    EXPECT_NE(r.out.find("written " + written + "\n"), std::string::npos) << r.out;
    // A file the program wrote reads and writes back byte for byte.
    EXPECT_EQ(testsupport::readFile(written), testsupport::readFile(kRide));
    // The ride has data, so its TCX export is written beside it.
    const std::string tcx = outDir + "/two-laps.tcx";
    EXPECT_NE(r.out.find("written " + tcx + "\n"), std::string::npos) << r.out;
    // A FIT file is also written, and the tool reports it with its own "written" line.
    const std::string fit = outDir + "/two-laps.fit";
    EXPECT_NE(r.out.find("written " + fit + "\n"), std::string::npos) << r.out;
    // Bytes 8 to 11 of a FIT file header hold the ".FIT" signature.
    EXPECT_EQ(testsupport::readFile(fit).substr(8, 4), ".FIT");
    // rfind with position 0 tests a prefix. The TCX file must start with a UTF-8 byte order mark,
    // then the XML declaration.
    EXPECT_EQ(testsupport::readFile(tcx).rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"", 0),
              0u);
}

TEST(PdzToolRideExport, Refusals) {
    testsupport::TempDir dir;
    // The fixture is copied into the temporary folder so one case can point the output at the
    // ride's own folder.
    const std::string copy = dir.copy(kRide);
    const std::string original = testsupport::readFile(copy);
    // The broken file has unclosed elements. The second file holds two trainings, and a file is
    // expected to hold one.
    const std::string broken = dir.write("broken.pdzt", "<Pedalzon><PedalzonTraining>");
    const std::string two =
        dir.write("two.pdzt", "<Pedalzon><PedalzonTraining/><PedalzonTraining/></Pedalzon>");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    };
    // Code 64 is for usage errors, including output over the source. Code 1 is for a missing file.
    // Code 2 is for content that cannot be read as a single ride.
    const std::vector<Case> cases = {
        {"no output folder", {"ride", "export", kRide}, 64},
        {"no ride file", {"ride", "export", "--out", dir.file("o")}, 64},
        {"missing ride file", {"ride", "export", dir.file("none.pdzt"), "--out", dir.file("o")}, 1},
        {"not XML", {"ride", "export", broken, "--out", dir.file("o")}, 2},
        {"two rides", {"ride", "export", two, "--out", dir.file("o")}, 2},
        {"output over the source", {"ride", "export", copy, "--out", dir.dir()}, 64},
    };
    for (const Case& c : cases) {
        const RunResult r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        // A refused export prints nothing on the captured output.
        EXPECT_EQ(r.out, "") << c.name;
    }
    // The case that writes into the ride's own folder must leave the source file untouched.
    EXPECT_EQ(testsupport::readFile(copy), original);
    EXPECT_FALSE(std::filesystem::exists(dir.file("o/broken.pdzt")));
}

// Matches are counted with overlaps allowed, because each search starts one past the previous
// match. For example, "aaa" holds "aa" twice.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
}

TEST(PdzToolRideExport, ReplayStoresEachRide) {
    testsupport::TempDir dir;
    // The script pauses at 5000 ms, resumes at 8000 ms and marks a lap at 9000 ms, which gives two
    // laps and one pause.
    const std::string script = dir.write("ride.txt",
                                         "rider ftp 250 weight 75 hrmax 190\n"
                                         "0 target 200\n0 start\n"
                                         "250 watt 210\n250 rpm 90\n250 bpm 130\n1000 speed 36\n"
                                         "2000 speed 36\n3000 watt 220\n5000 pause\n8000 resume\n"
                                         "8250 watt 240\n9000 lap\n9250 watt 250\n10000 speed 36\n"
                                         "12000 speed 36\n13000 stop\n");
    const std::string outDir = dir.file("out");
    const RunResult r = runTool({"ride", "replay", script, "--out", outDir});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const char* name : {"rider1.pdzt", "rider1.tcx", "rider1.fit"})
        EXPECT_NE(r.out.find("written " + outDir + "/" + name + "\n"), std::string::npos) << name << r.out;
    const std::string rideFile = testsupport::readFile(outDir + "/rider1.pdzt");
    // Each lap element opens on its own line, indented four spaces and ended with CRLF.
    EXPECT_EQ(occurrences(rideFile, "    <lap>\r\n"), 2u);
    EXPECT_EQ(occurrences(rideFile, "<reason>PauseStart</reason>"), 1u);

    // The stored ride reads back with the program's reader.
    const RunResult again = runTool({"ride", "export", outDir + "/rider1.pdzt", "--out", dir.file("again")});
    EXPECT_EQ(again.exitCode, 0) << again.out;
}

}  // namespace
