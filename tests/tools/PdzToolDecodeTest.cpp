// Runs the built pdztool's decode command on notification sequences.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/tools/ToolRun.h"

namespace {

using tooltest::RunResult;
using tooltest::runTool;

// Joins the expected lines the way the tool prints them, so a whole output compares as one string.
std::string lines(const std::vector<std::string>& list) { return tooltest::joinedLines(list); }

// name labels failures, args starts with the decode command and its kind, and expected holds one
// output line per notification.
struct DecodeCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> expected;
};

// Without an "@ms" token, each notification is stamped 1000 ms after the one before, starting at
// 0. An "@ms" token sets the time of the next notification only: in the cadence case, "@2500"
// stamps 020C00000A at 2500 and the untimed 020E00000E follows at 3500. The same bytes parse alike
// with spaces, colons or no separators.
TEST(PdzToolDecode, Sequences) {
    // An empty notification still yields a line: the trailing "" of the heart rate case prints
    // "@5000 bpm=-1" without a contact field. Decoder state carries from one notification to the
    // next within a case, as the wrap-around, standing-crank and gear cases rely on.
    const std::vector<DecodeCase> cases = {
        {"heart rate: 8 and 16 bit, contact bits, out of range, short",
         {"decode", "hr", "06 48", "04 48", "01 2C 01", "05 2D 01", "01 48", ""},
         {"@0 bpm=72 contact=yes", "@1000 bpm=72 contact=no", "@2000 bpm=300 contact=unsupported",
          "@3000 bpm=-1 contact=no", "@4000 bpm=-1 contact=unsupported", "@5000 bpm=-1"}},
        {"cadence sensor keeps its crank state; same event time repeats the last cadence",
         {"decode", "csc", "@0", "02 0A 00 00 04", "@1000", "02 0B 00 00 08", "@2000", "02:0C:00:00:0A",
          "@2500", "020C00000A", "020E00000E"},
         {"@0 rpm=0 speed=none", "@1000 rpm=60 speed=none", "@2000 rpm=120 speed=none",
          "@2500 rpm=120 speed=none", "@3500 rpm=120 speed=none"}},
        {"crank counters wrap around",
         {"decode", "csc", "02 FF FF 00 FC", "02 01 00 00 00"},
         {"@0 rpm=0 speed=none", "@1000 rpm=120 speed=none"}},
        {"wheel revolutions with the slot's wheel size",
         {"decode", "csc", "--wheel", "2096 mm", "01 64 00 00 00 00 04", "01 66 00 00 00 00 08",
          "01 66 00 00 00 00 08", "01 66 00 00 00 00 08"},
         {"@0 rpm=-2 kmh=0 ms=0 m=0.00", "@1000 rpm=-2 kmh=15.0912 ms=1000 m=4.19",
          "@2000 rpm=-2 kmh=15.0912 ms=0 m=0.00", "@3000 rpm=-2 kmh=0 ms=0 m=0.00"}},
        {"cycling power: power, balance, crank cadence",
         {"decode", "power", "00 00 C8 00", "01 00 2C 01 64", "20 00 C8 00 0A 00 00 04",
          "20 00 C8 00 0B 00 00 08"},
         {"@0 watt=200 balance=-1 rpm=-2", "@1000 watt=300 balance=100 rpm=-2",
          "@2000 watt=200 balance=-1 rpm=-1", "@3000 watt=200 balance=-1 rpm=60"}},
        {"cycling power: a standing crank drops to 0 only after 3 s of repeats",
         {"decode", "power", "@0", "20 00 64 00 0A 00 00 04", "@1000", "20 00 64 00 0B 00 00 08", "@1100",
          "20 00 64 00 0B 00 00 08", "@1200", "20 00 64 00 0B 00 00 08", "@1300", "20 00 64 00 0B 00 00 08",
          "@1400", "20 00 64 00 0B 00 00 08", "@1500", "20 00 64 00 0B 00 00 08", "@4000",
          "20 00 64 00 0B 00 00 08"},
         {"@0 watt=100 balance=-1 rpm=-1", "@1000 watt=100 balance=-1 rpm=60",
          "@1100 watt=100 balance=-1 rpm=60", "@1200 watt=100 balance=-1 rpm=60",
          "@1300 watt=100 balance=-1 rpm=60", "@1400 watt=100 balance=-1 rpm=60",
          "@1500 watt=100 balance=-1 rpm=60", "@4000 watt=100 balance=-1 rpm=0"}},
        {"cycling power of that maker: crank fields at other places",
         {"decode", "power", "--bkool", "20 00 C8 00 0A 00 00 00 00 04", "20 00 C8 00 0B 00 00 00 00 08"},
         {"@0 watt=200 balance=-1 rpm=-1", "@1000 watt=200 balance=-1 rpm=2"}},
        {"CSC measurement of a power meter",
         {"decode", "powercsc", "02 0A 00 00 04", "02 0B 00 00 08", "00"},
         {"@0 rpm=0", "@1000 rpm=60", "@2000 rpm=-2"}},
        {"indoor bike data with and without heart rate",
         {"decode", "indoorbike", "44 00 10 0E B4 00 FA 00", "44 02 10 0E B4 00 FA 00 8C",
          "44 02 10 0E B4 00"},
         {"@0 watt=250 rpm=90 bpm=-2", "@1000 watt=250 rpm=90 bpm=140", "@2000 watt=-1 rpm=90 bpm=-1"}},
        {"rower: pace speed, then a distance that stands still",
         {"decode", "rower", "@0", "2C 00 28 03 00 64 00 00 78 00 96 00", "@1000",
          "2C 00 28 03 00 69 00 00 78 00 96 00", "@5000", "2C 00 28 03 00 69 00 00 78 00 96 00"},
         {"@0 watt=150 rpm=20 bpm=-2 distance=100 pace=120 speed=none",
          "@1000 watt=150 rpm=20 bpm=-2 distance=105 pace=120 kmh=2.4 ms=1000 m=4.17",
          "@5000 watt=0 rpm=0 bpm=-2 distance=105 pace=120 kmh=0 ms=4000 m=0.00"}},
        {"treadmill speed and inclination",
         {"decode", "treadmill", "08 00 E8 03 32 00 00 00", "08 00 E8 03 CE FF 00 00", "00 01 E8 03 78"},
         {"@0 kmh=10 ms=0 m=0.00 climb=5 bpm=-1", "@1000 kmh=10 ms=1000 m=2.78 climb=-5 bpm=-1",
          "@2000 kmh=10 ms=1000 m=2.78 climb=-1 bpm=120"}},
        {"core temperature in Celsius and Fahrenheit, heat strain, short",
         {"decode", "coretemp", "00 80 0E", "28 9A 26 00 00 00 00 00 00 19", "00 80"},
         {"@0 temp=3712 hsi=-1", "@1000 temp=3712 hsi=25", "@2000 temp=-1 hsi=-1"}},
        {"gear unit: teeth from the patterns, an unchanged message gives nothing",
         {"decode", "di2", "00 00 00 02 02 05 0B 00 00 00 00 00 00 04 00 00 00",
          "00 00 00 02 02 05 0B 00 00 00 00 00 00 04 00 00 00",
          "00 00 00 02 02 06 0B 00 00 00 00 00 00 04 00 00 00", "00 00 00 01 02 06 0B"},
         {"@0 gear=2,2,5,11,52,24", "@1000 gear=none", "@2000 gear=2,2,6,11,52,21", "@3000 gear=none"}},
        {"gear unit buttons",
         {"decode", "di2buttons", "00 01 00", "00 01 01", "00 01 01", "00 01"},
         {"@0 button=1", "@1000 button=2", "@2000 button=-1", "@3000 button=-1"}},
        {"click remote: short codes, long messages with the 300 ms guard",
         {"decode", "click", "@0", "04", "@100", "01", "@1000", "00 00 00 00 00 00 00 00 01 00 00", "@1100",
          "00 00 00 00 00 00 00 00 02 00 00", "@1500", "00 00 00 00 00 00 00 00 01 01 00"},
         {"@0 button=1", "@100 button=2", "@1000 button=2", "@1100 button=0", "@1500 button=1"}},
        {"muscle oxygen", {"decode", "moxy", "00 00 A0 02", "00 00 A0"}, {"@0 smo2=6720", "@1000 smo2=-1"}},
        {"muscle oxygen as a float",
         {"decode", "trainred", "00 00 00 3F 00 00 00 00 00 00 00 00 00 00 00 00 00", "00 00 00 3F"},
         {"@0 smo2=50", "@1000 smo2=-1"}},
    };
    // Each case runs the tool once with its whole argument list, so state is carried only between
    // that case's notifications.
    for (const auto& c : cases) {
        const RunResult r = runTool(c.args);
        // The case name labels both checks, so the failing sequence can be found among the many.
        EXPECT_EQ(r.exitCode, 0) << c.name;
        // The whole output must match, so an extra or missing line fails; repeated or unchanged
        // notifications must still produce their own line, as gear=none and button=-1 show.
        EXPECT_EQ(r.out, lines(c.expected)) << c.name;
    }
}

TEST(PdzToolDecode, RejectsMalformedArguments) {
    // The cases cover each part of the argument list: a kind, at least one notification, hex
    // digits in pairs, "@" tokens that are followed by a notification and are non-negative
    // numbers, and options that belong to the kind.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"no kind", {"decode"}},
        {"unknown kind", {"decode", "scale", "00"}},
        {"no notification", {"decode", "hr"}},
        {"not hex", {"decode", "hr", "0G 48"}},
        {"odd digit count", {"decode", "hr", "06 4"}},
        {"time without a notification", {"decode", "hr", "06 48", "@5"}},
        {"time not a number", {"decode", "hr", "@x", "06 48"}},
        {"negative time", {"decode", "hr", "@-5", "06 48"}},
        {"option of another kind", {"decode", "hr", "--wheel", "2096", "06 48"}},
        {"unknown option", {"decode", "power", "--fast", "00 00 C8 00"}},
    };
    // Each pair binds to a label and the arguments to run.
    for (const auto& [name, args] : cases) {
        const RunResult r = runTool(args);
        EXPECT_EQ(r.exitCode, 64) << name;
        // A refused command must print nothing at all, not a partial decode.
        EXPECT_EQ(r.out, "") << name;
    }
}

}  // namespace
