// Runs "pdztool riders" on a riders-and-devices file: each rider's filled slots and,
// with --devices, the known devices.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace {

using tooltest::runTool;

const std::string kData = std::string(PEDALZON_TEST_DATA);

// Replaces only the first occurrence. When `from` is absent the test records a failure and the
// text comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(PdzToolRiders, SlotsInUseAndNotAndTheKnownDevices) {
    testsupport::TempDir dir("pdz-riders");
    // A heart-rate strap named in its slot while the slot is not in use.
    const std::string golden = testsupport::readFile(kData + "/mainform/connections-golden.pzcc");
    // The golden file's empty heart-rate slot gets a device name, giving a named slot that is not
    // in use.
    const std::string file = dir.write(
        "riders.pzcc",
        replaced(golden, "<bpmDeviceID></bpmDeviceID>", "<bpmDeviceID>SIM HRM [5A:17:00:00:00:04]</bpmDeviceID>"));

    const auto plain = runTool({"riders", file});
    EXPECT_EQ(plain.exitCode, 0) << plain.out;
    EXPECT_NE(plain.out.find("Rider A"), std::string::npos) << plain.out;
    // The slots print in this order, each marked with '+' or '-'; the heart-rate slot named above
    // prints as "BPM-".
    EXPECT_NE(plain.out.find("\n  BPM- SIM HRM [5A:17:00:00:00:04]\n"
                             "  Power+ SIM Power [5A:17:00:00:00:02]\n"
                             "  Trainer+ SIM Trainer [5A:17:00:00:00:01]\n"),
              std::string::npos)
        << plain.out;
    // Empty slots print nothing.
    EXPECT_EQ(plain.out.find("  RPM"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("Power-II"), std::string::npos) << plain.out;
    // Without `--devices` the device count line is not printed.
    EXPECT_EQ(plain.out.find(" devices\n"), std::string::npos) << plain.out;

    const auto withDevices = runTool({"riders", file, "--devices"});
    EXPECT_EQ(withDevices.exitCode, 0) << withDevices.out;
    // Two known devices are listed, power and trainer; the strap placed in the heart-rate slot is
    // not among them.
    EXPECT_NE(withDevices.out.find("2 devices\n"
                                   "POWER  SIM Power [5A:17:00:00:00:02]  SIM Power\n"
                                   "TRAINER  SIM Trainer [5A:17:00:00:00:01]  SIM Trainer\n"),
              std::string::npos)
        << withDevices.out;

    // The misspelt "--device" gives a nonzero exit together with the usage line.
    const auto wrong = runTool({"riders", file, "--device"}, true);
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_NE(wrong.out.find("usage: pdztool riders FILE.pzcc [--devices] [--resave]"), std::string::npos)
        << wrong.out;
}

}  // namespace
