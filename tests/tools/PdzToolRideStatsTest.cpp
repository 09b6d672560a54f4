// Runs the built pdztool's "ride stats" on ride scripts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"

namespace {

using tooltest::RunResult;
using tooltest::runTool;

// The first output line that starts with `prefix`, read as name/value pairs from
// the word after the prefix ("  best 5s 400 10s 380": 5s=400, 10s=380), or with
// `fromStart` from the line's first word ("  np 225 tss 27": np=225, tss=27).
std::map<std::string, std::string> pairsOf(const std::string& out, const std::string& prefix,
                                           bool fromStart = false) {
    std::map<std::string, std::string> pairs;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::istringstream words(fromStart ? line : line.substr(prefix.size()));
        std::string name;
        std::string value;
        while (words >> name >> value) pairs[name] = value;
        break;
    }
    return pairs;
}

// 20 minutes at 200 W with one minute at 400 W from 600 s, a lap at 600 s, the stop at 1200.5 s.
std::vector<std::pair<std::int64_t, std::int32_t>> samples() {
    std::vector<std::pair<std::int64_t, std::int32_t>> out;
    for (std::int32_t s = 1; s <= 1200; ++s) out.emplace_back(s * 1000LL, s >= 600 && s < 660 ? 400 : 200);
    return out;
}

std::string script() {
    std::string text = "rider ftp 250 weight 75 hrmax 190\n0 target 200\n0 start\n";
    for (const auto& [ms, watt] : samples()) {
        text += std::to_string(ms) + " watt " + std::to_string(watt) + "\n";
        text += std::to_string(ms) + " bpm 150\n";
        text += std::to_string(ms) + " speed 30\n";
        if (ms == 600000) text += "600000 lap\n";
    }
    return text + "1200500 stop\n";
}

TEST(PdzToolRideStats, StatisticsOfAReplayedRide) {
    testsupport::TempDir dir("pdz-stats");
    const RunResult r = runTool({"ride", "stats", dir.write("ride.txt", script())});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("rider 1 BIKE\n"), std::string::npos) << r.out;

    // Normalized power against the 30-s blocks of the samples themselves.
    const auto all = samples();
    double total = 0;
    double weight = 0;
    std::int64_t begin = 0;
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        sum += all[i].second;
        ++count;
        const std::int64_t end = all[i].first;
        if (end - begin > 30000 || i + 1 == all.size()) {
            total += std::pow(sum / count, 4) * (end - begin) / 30000.0;
            weight += (end - begin) / 30000.0;
            sum = 0;
            count = 0;
            begin = end;
        }
    }
    const double plainNP = std::pow(total / weight, 0.25);
    const auto totals = pairsOf(r.out, "  np ", true);
    ASSERT_EQ(totals.size(), 3u) << r.out;
    const double np = std::stod(totals.at("np"));
    EXPECT_NEAR(np, plainNP, 1.0);
    EXPECT_EQ(totals.at("tss"), std::to_string(std::lround(1200.5 * np * (np / 250) / (250 * 3600) * 100)));
    // Mean 210 W over 1200.5 s.
    EXPECT_EQ(totals.at("kcal"), std::to_string(std::lround(210 * 1200.5 / 1046.5)));

    // Best powers: 5 s lies within the minute at 400 W; the best minute holds 61 samples.
    const auto best = pairsOf(r.out, "  best ");
    EXPECT_EQ(best.at("5s"), "400");
    EXPECT_EQ(best.at("1min"), std::to_string((60 * 400 + 200) / 61));
    // The ride lasts 20 minutes from its start: the mean of all its samples.
    EXPECT_EQ(best.at("20min"), "210");
    EXPECT_EQ(best.at("60min"), "0");

    EXPECT_NE(r.out.find("  extremes watt 200..400 target 200..200 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" speed 8.3\n"), std::string::npos) << r.out;  // 30 km/h
    EXPECT_NE(r.out.find("  texts watt \"210-84\u066A\" share \"84\u066A\" bpm \"150-79\u066A\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  zones watt "), std::string::npos);
    EXPECT_NE(r.out.find(" | hsi none | "), std::string::npos);
    EXPECT_NE(r.out.find("  date \"2023-03-15 12:00:00.000-12:20:00.500 [Duration: 20:00,5]\u00B2\"\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  lap 1 np 200 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  lap 2 "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("  lap 3 "), std::string::npos) << r.out;
}

TEST(PdzToolRideStats, StoredRideGivesTheSameFigures) {
    testsupport::TempDir dir("pdz-stats");
    const std::string file = dir.write("ride.txt", script());
    const RunResult live = runTool({"ride", "stats", file});
    ASSERT_EQ(live.exitCode, 0) << live.out;
    ASSERT_EQ(runTool({"ride", "replay", file, "--out", dir.file("out")}).exitCode, 0);
    const RunResult stored = runTool({"ride", "stats", dir.file("out/rider1.pdzt")});
    ASSERT_EQ(stored.exitCode, 0) << stored.out;

    EXPECT_EQ(pairsOf(stored.out, "  np ", true), pairsOf(live.out, "  np ", true));
    // Every best power the ride had is stored with it.
    EXPECT_EQ(pairsOf(stored.out, "  best "), pairsOf(live.out, "  best "));
    EXPECT_NE(stored.out.find("  lap 2 "), std::string::npos) << stored.out;
    EXPECT_EQ(stored.out.find("  lap 3 "), std::string::npos) << stored.out;

    EXPECT_EQ(runTool({"ride", "stats", dir.file("none.pdzt")}).exitCode, 1);
    EXPECT_EQ(runTool({"ride", "stats", dir.write("broken.pdzt", "<Pedalzon><PedalzonTraining>")}).exitCode, 2);
}

// A script of one sample a second from `from` to `to` s (power by second),
// with an optional pause, stopped at `stopMs`.
std::string secondsScript(std::int32_t from, std::int32_t to, std::int32_t (*watt)(std::int32_t),
                          std::int32_t pauseAt, std::int32_t resumeAt, std::int64_t stopMs) {
    std::string text = "0 start\n";
    for (std::int32_t s = from; s <= to; ++s) {
        if (s == pauseAt) text += std::to_string(s * 1000LL) + " pause\n";
        if (s == resumeAt) text += std::to_string(s * 1000LL) + " resume\n";
        text += std::to_string(s * 1000LL) + " watt " + std::to_string(watt(s)) + "\n";
    }
    return text + std::to_string(stopMs) + " stop\n";
}

std::int32_t constant200(std::int32_t) { return 200; }
std::int32_t constant250(std::int32_t) { return 250; }
// Steps of a minute at 150, 250 and 350 W with a short sprint every five minutes.
std::int32_t varying(std::int32_t s) { return s % 300 < 8 ? 600 : 150 + 100 * ((s / 60) % 3); }

// Rides whose statistics once went wrong, live and read back from their file.
TEST(PdzToolRideStats, RidesLiveAndReadBack) {
    struct Case {
        const char* name;
        std::string script;
        const char* interval;                     // merge interval, ms
        std::map<std::string, std::string> best;  // expected best powers
        std::string np;
    };
    const std::vector<Case> cases = {
        // 28 of 30 minutes ridden, the pause in the middle: no window spans it.
        {"pause in the middle",
         secondsScript(1, 1800, constant200, 900, 1020, 1800500),
         "3000",
         {{"5s", "200"}, {"10min", "200"}, {"20min", "0"}, {"60min", "0"}},
         "200"},
        {"19 min, a pause of 2 min, 9 min",
         secondsScript(1, 1800, constant200, 1141, 1261, 1800500),
         "3000",
         {{"10min", "200"}, {"20min", "0"}},
         "200"},
        {"a pause, then 20 min",
         secondsScript(1, 1500, constant250, 120, 300, 1500500),
         "3000",
         {{"20min", "250"}, {"60min", "0"}},
         "250"},
        {"exactly twenty minutes",
         secondsScript(0, 1199, constant250, -1, -1, 1200000),
         "3000",
         {{"20min", "250"}, {"60min", "0"}},
         "250"},
        {"a few seconds",
         secondsScript(1, 5, constant200, -1, -1, 5500),
         "3000",
         {{"5s", "200"}, {"10s", "0"}},
         "200"},
        {"one merge over the ride",
         secondsScript(1, 600, constant200, -1, -1, 600500),
         "600000",
         {{"5s", "200"}, {"5min", "200"}, {"20min", "0"}},
         "200"},
        {"varying power with a pause",
         secondsScript(1, 2400, varying, 1300, 1420, 2400500),
         "3000",
         {{"5s", "600"}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir("pdz-stats");
        const std::string file = dir.write("ride.txt", c.script);
        const RunResult live = runTool({"ride", "stats", file, "--interval", c.interval});
        ASSERT_EQ(live.exitCode, 0) << live.out;
        ASSERT_EQ(
            runTool({"ride", "replay", file, "--interval", c.interval, "--out", dir.file("out")}).exitCode,
            0);
        const RunResult stored = runTool({"ride", "stats", dir.file("out/rider1.pdzt")});
        ASSERT_EQ(stored.exitCode, 0) << stored.out;
        const auto liveBest = pairsOf(live.out, "  best ");
        for (const auto& [name, value] : c.best) EXPECT_EQ(liveBest.at(name), value) << name;
        EXPECT_EQ(pairsOf(stored.out, "  best "), liveBest);
        const auto liveNp = pairsOf(live.out, "  np ", true);
        if (!c.np.empty()) {
            EXPECT_EQ(liveNp.at("np"), c.np);
        }
        EXPECT_EQ(pairsOf(stored.out, "  np ", true).at("np"), liveNp.at("np"));
        // Never above the highest power of the ride.
        EXPECT_LE(std::stoi(liveNp.at("np")), 600);
    }
}

TEST(PdzToolRideStats, SecondRiderAndBadArguments) {
    testsupport::TempDir dir("pdz-stats");
    const std::string twoRiders =
        "rider ftp 250\nrider2 ftp 200\n0 start\nr2 0 start\n1000 watt 200\nr2 1000 watt 180\n"
        "2000 watt 210\nr2 2000 watt 220\n3000 stop\nr2 3000 stop\n";
    const RunResult two = runTool({"ride", "stats", dir.write("two.txt", twoRiders)}, true);
    ASSERT_EQ(two.exitCode, 0) << two.out;
    EXPECT_NE(two.out.find("rider 1 BIKE\n"), std::string::npos) << two.out;
    EXPECT_NE(two.out.find("rider 2 BIKE\n"), std::string::npos) << two.out;
    // Rider 2's share of its own FTP: 200 W is 100 %.
    EXPECT_NE(two.out.find("texts watt \"200-100\u066A\""), std::string::npos) << two.out;

    const RunResult bad = runTool({"ride", "stats", dir.write("bad.txt", "0 start\n500 watt 2x0\n")}, true);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.out.find("line 2: not a whole number: 2x0"), std::string::npos) << bad.out;
    EXPECT_EQ(runTool({"ride", "stats"}).exitCode, 64);
    EXPECT_EQ(runTool({"ride", "stats", dir.file("missing.txt")}).exitCode, 1);
    EXPECT_EQ(runTool({"ride", "stats", dir.write("ok.txt", "0 start\n"), "--interval", "0"}).exitCode, 64);
}

}  // namespace
