// Runs the built pdztool's ride export on a ride file.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

struct RunResult {
    int exitCode = -1;
    std::string out;
};

std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

RunResult runTool(const std::vector<std::string>& args) {
    std::string command = quoted(PEDALZON_PDZTOOL);
    for (const auto& a : args) command += " " + quoted(a);
    command += " 2>/dev/null";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.out.append(buf, n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

const std::string kRide = std::string(PEDALZON_TEST_DATA) + "/rides/two-laps.pdzt";

TEST(PdzToolRideExport, StoresTheRideAgainUnchanged) {
    testsupport::TempDir dir;
    const std::string outDir = dir.file("out/rides");
    const RunResult r = runTool({"ride", "export", kRide, "--out", outDir});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string written = outDir + "/two-laps.pdzt";
    EXPECT_NE(r.out.find("written " + written + "\n"), std::string::npos) << r.out;
    // A file the program wrote reads and writes back byte for byte.
    EXPECT_EQ(testsupport::readFile(written), testsupport::readFile(kRide));
    // The ride has data, so its TCX export is written beside it.
    const std::string tcx = outDir + "/two-laps.tcx";
    EXPECT_NE(r.out.find("written " + tcx + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(testsupport::readFile(tcx).rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"", 0),
              0u);
}

TEST(PdzToolRideExport, Refusals) {
    testsupport::TempDir dir;
    const std::string copy = dir.copy(kRide);
    const std::string original = testsupport::readFile(copy);
    const std::string broken = dir.write("broken.pdzt", "<Pedalzon><PedalzonTraining>");
    const std::string two =
        dir.write("two.pdzt", "<Pedalzon><PedalzonTraining/><PedalzonTraining/></Pedalzon>");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    };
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
        EXPECT_EQ(r.out, "") << c.name;
    }
    EXPECT_EQ(testsupport::readFile(copy), original);
    EXPECT_FALSE(std::filesystem::exists(dir.file("o/broken.pdzt")));
}

}  // namespace
