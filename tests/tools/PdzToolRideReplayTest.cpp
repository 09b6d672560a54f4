// Runs the built pdztool's "ride replay" on ride scripts.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"

namespace {

using tooltest::RunResult;
using tooltest::runTool;

// lines builds a script or expected output from one string per line.
std::string lines(const std::vector<std::string>& list) { return tooltest::joinedLines(list); }

TEST(PdzToolRideReplay, TwoRidersLapsPauseAndTrainerCalls) {
    testsupport::TempDir dir("pdz-script");
    // Lines starting with "#" are comments, and text after "#" on a line is dropped. "r2" sends a
    // command to the second rider.
    const std::string script =
        dir.write("ride.txt", lines({
                                  "# two riders",     "rider ftp 250 weight 75 hrmax 190",
                                  "rider2 ftp 200",   "0 target 200",
                                  "0 start",          "r2 0 start",
                                  "250 watt 210",     "250 rpm 90",
                                  "250 bpm 130",      "r2 500 watt 150",
                                  "1000 speed 36",    "2000 speed 36",
                                  "3000 watt 220",    "3000 speed 36",
                                  "3250 watt 230",    "r2 4000 watt 160",
                                  "5000 pause",       "r2 5000 stop",
                                  "8000 resume",      "8250 watt 240",
                                  "9000 lap",         "9250 watt 250",
                                  "12000 target 180", "12500 watt 260  # the last value",
                                  "13000 stop",
                              }));
    const RunResult r = runTool({"ride", "replay", script});
    EXPECT_EQ(r.exitCode, 0);
    // In lap 1, brutto runs from 0 to 8999, the last millisecond before the 9000 lap mark. Its
    // netto is 8999 − 3000 = 5999, taking out the pause from 5000 to 8000. The ride's netto is
    // 13000 − 3000 = 10000. Stopping rider 2 at 5000 produces setWatt 0, stop and reset. A pause
    // produces setWatt 0 and pause, and a resume sets the target again.
    EXPECT_EQ(r.out,
              lines({
                  "rider 1 BIKE",
                  "  ride netto 10000 brutto 13000 distance 100.0 watt 235 rpm 90 bpm 130 laps 2 stopped",
                  "  lap 1 start 0 netto 5999 brutto 8999 distance 60.0 watt 225 rpm 90 bpm 130",
                  "    @0 target watt 200",
                  "    250-5000 Force watt 220 rpm 90 bpm 130 distance 50.0",
                  "    @5001 PauseStart",
                  "    @8000 PauseEnd",
                  "    8250-8999 Force watt 240 rpm - bpm - distance 10.0",
                  "  lap 2 start 9000 netto 4000 brutto 4000 distance 40.0 watt 255 rpm - bpm -",
                  "    @9000 target watt 180",
                  "    9250-9250 Time watt 250 rpm - bpm -",
                  "    12500-13000 Force watt 260 rpm - bpm - distance 40.0",
                  "rider 2 BIKE",
                  "  ride netto 5000 brutto 5000 distance 0.0 watt 155 rpm - bpm - laps 1 stopped",
                  "  lap 1 start 0 netto 5000 brutto 5000 distance 0.0 watt 155 rpm - bpm -",
                  "    500-500 Time watt 150 rpm - bpm -",
                  "    4000-4000 Force watt 160 rpm - bpm -",
                  "trainer calls",
                  "  @0 r1 setWatt 200",
                  "  @0 r1 start",
                  "  @0 r1 setWatt 200",
                  "  @0 r2 start",
                  "  @5000 r1 setWatt 0",
                  "  @5000 r1 pause",
                  "  @5000 r2 setWatt 0",
                  "  @5000 r2 stop",
                  "  @5000 r2 reset",
                  "  @8000 r1 resume",
                  "  @8000 r1 setWatt 200",
                  "  @12000 r1 setWatt 180",
                  "  @13000 r1 setWatt 0",
                  "  @13000 r1 stop",
                  "  @13000 r1 reset",
              }));
}

// A ride at 1 Hz for `seconds`, with a lap at 90 s, optionally killed and resumed.
std::string longRide(int seconds, int crashAt, int resumeAt) {
    // The ride has one watt and one speed sample per second. Watt is 200 + t % 7, so it cycles
    // from 200 to 206. Since t starts at 1, no sample is ever at 0 ms, so a crashAt or resumeAt of
    // 0 adds no line.
    std::ostringstream s;
    s << "0 target 200\n0 start\n";
    for (int t = 1; t <= seconds; ++t) {
        const int ms = t * 1000;
        if (ms == crashAt) s << ms << " crash\n";
        if (ms == resumeAt) s << ms << " resume\n";
        if (ms == 90000) s << ms << " lap\n";
        s << ms << " watt " << 200 + t % 7 << "\n" << ms << " speed 30\n";
    }
    // The stop comes 500 ms after the last sample.
    s << seconds * 1000 + 500 << " stop\n";
    return s.str();
}

// The lap lines and their entries that start before `untilMs`.
std::vector<std::string> entriesBefore(const std::string& out, int untilMs) {
    // Only lines indented four spaces are kept, which drops the rider, ride and lap summary lines.
    // "@" events and lines without a range are also dropped. For example, "    250-5000 Force ..."
    // is kept when untilMs is above 250.
    std::vector<std::string> kept;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("    ", 0) != 0) continue;
        const std::string entry = line.substr(4);
        const std::size_t dash = entry.find('-');
        if (entry[0] == '@' || dash == std::string::npos) continue;
        if (std::stoi(entry.substr(0, dash)) < untilMs) kept.push_back(entry);
    }
    return kept;
}

TEST(PdzToolRideReplay, KilledRideResumesFromItsJournal) {
    testsupport::TempDir dir("pdz-script");
    const std::string journal = dir.dir() + "rides/";
    // With 0 for both crashAt and resumeAt, this is the same ride without a crash, used as the
    // reference.
    const RunResult whole = runTool({"ride", "replay", dir.write("whole.txt", longRide(200, 0, 0))});
    ASSERT_EQ(whole.exitCode, 0);
    // The program is killed at 150 s and started again at 170 s.
    const RunResult killed = runTool(
        {"ride", "replay", dir.write("killed.txt", longRide(200, 150000, 170000)), "--journal", journal});
    ASSERT_EQ(killed.exitCode, 0) << killed.out;
    // The journal was last written at 120 s, before that everything came back.
    const std::vector<std::string> before = entriesBefore(whole.out, 117000);
    // This guards against a comparison that passes only because both lists are empty.
    ASSERT_GT(before.size(), 25u);
    EXPECT_EQ(entriesBefore(killed.out, 117000), before);
    // The rebuilt ride's summary reports the crash.
    EXPECT_NE(killed.out.find("laps 2 crashed stopped"), std::string::npos) << killed.out;
    EXPECT_NE(killed.out.find("@170000 PauseEnd"), std::string::npos);
    EXPECT_NE(killed.out.find("@170000 r1 start"), std::string::npos);  // a rebuilt ride restarts the trainer
    // No entry may start at the moment of the crash.
    EXPECT_EQ(killed.out.find("150000-"), std::string::npos);           // nothing while the program was down
    // The journal file rider-1.pdzt.tmp stays in the journal folder.
    const std::string written = testsupport::readFile(journal + "rider-1.pdzt.tmp");
    // It starts with a byte order mark, then a line naming {programData}\rider-1.pdzt.tmp, a blank
    // line, and an S record.
    EXPECT_EQ(written.rfind("\xEF\xBB\xBF{programData}\\rider-1.pdzt.tmp\r\n\r\nS|", 0), 0u)
        << written.substr(0, 80);
    // The resume is journaled as a V record at M170000 and E170000 with reason PauseEnd.
    EXPECT_NE(written.find("\r\n\r\nV|W-1|R-1|B-1|L-1|C-1|H-1|S-1|C-1|D-1|M170000|E170000|PauseEnd\r\n"),
              std::string::npos);
    // The journal ends with an X record followed by CRLF.
    EXPECT_EQ(written.substr(written.size() - 4), "X|\r\n");
}

TEST(PdzToolRideReplay, RejectsBadScripts) {
    testsupport::TempDir dir("pdz-script");
    // Each message names the script line it refers to, counted from 1.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"0 start", "500 jump 3"}, "line 2: unknown command: jump"},
        {{"0 start", "500 watt"}, "line 2: watt needs one value"},
        {{"0 start", "500 watt 2x0"}, "line 2: not a whole number: 2x0"},
        {{"0 start", "500 speed fast"}, "line 2: not a number: fast"},
        {{"500 start", "400 watt 200"}, "line 2: the time goes back: 400"},
        {{"0 start", "500 crash"}, "line 2: crash needs a journal (--journal)"},
        {{"rider ftp"}, "line 1: rider needs pairs of a name and a value"},
        {{"rider cda 3"}, "line 1: unknown rider value: cda"},
        {{"0 start 5"}, "line 1: start takes no value"},
    };
    // n gives each bad script its own file name.
    int n = 0;
    for (const auto& [script, message] : cases) {
        const RunResult r =
            runTool({"ride", "replay", dir.write("bad" + std::to_string(n++) + ".txt", lines(script))}, true);
        // Every bad script ends with exit code 2 and its message in the output.
        EXPECT_EQ(r.exitCode, 2) << message;
        EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
    }
    // No script means a usage error (64), and a script that does not exist gives 1.
    EXPECT_EQ(runTool({"ride", "replay"}).exitCode, 64);
    EXPECT_EQ(runTool({"ride", "replay", dir.file("missing.txt")}).exitCode, 1);
    // An interval of 0 is refused as a usage error even though the script itself is valid.
    EXPECT_EQ(runTool({"ride", "replay", dir.write("ok.txt", "0 start\n"), "--interval", "0"}).exitCode, 64);
}

}  // namespace
