// Runs the built pdztool's "ride table" over ride scripts and compares with the expected tables.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace {

using tooltest::RunResult;
using tooltest::runTool;

// The trailing slash lets the script and expected-table names be appended directly.
const std::string kTables = std::string(PEDALZON_TEST_DATA) + "/rides/table/";

std::string readFile(const std::string& path) {
    // Binary mode keeps the bytes as they are, so the comparison with the tool's output is exact,
    // line endings included.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The cells of the first table row whose column 1 is `label` (or column 0 for "Total").
std::vector<std::string> rowOf(const std::string& out, const std::string& label) {
    // Each line is split on " | ": for example "a | b | c" gives the cells a, b and c, and the
    // cell after the last separator is added once the loop ends.
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::size_t from = 0;
        for (std::size_t at; (at = line.find(" | ", from)) != std::string::npos; from = at + 3)
            cells.push_back(line.substr(from, at - from));
        cells.push_back(line.substr(from));
        // Lines with fewer than six cells are skipped, which keeps short text lines from matching.
        // The label is checked in both the first and the second cell.
        if (cells.size() >= 6 && (cells[0] == label || cells[1] == label)) return cells;
    }
    return {};
}

// Returns the first whitespace-delimited word after the first occurrence of `key`, or an empty
// string when `key` is absent. With "  np 225 tss 27" and key "  np " it returns "225". For "texts
// watt " the word keeps its quotes, which is why the caller wraps the table cell in quotes before
// comparing.
std::string statsValue(const std::string& out, const std::string& key) {
    const std::size_t at = out.find(key);
    if (at == std::string::npos) return {};
    std::istringstream words(out.substr(at + key.size()));
    std::string value;
    words >> value;
    return value;
}

// Each case pairs a script and its extra options with a file of the expected output; all of these
// files sit under `kTables`.
struct TableCase {
    const char* script;
    std::vector<std::string> options;
    const char* expected;
};

class RideTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(RideTable, MatchesTheExpectedTable) {
    const TableCase& c = GetParam();
    std::vector<std::string> args = {"ride", "table", kTables + c.script};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = runTool(args, true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The whole output must equal the expected file byte for byte.
    EXPECT_EQ(r.out, readFile(kTables + c.expected));
}

// Each case runs as its own test, named by the function below.
INSTANTIATE_TEST_SUITE_P(
    Scripts, RideTable,
    ::testing::Values(TableCase{"plain.ride", {}, "plain.table"},
                      TableCase{"plain.ride", {"--imperial"}, "plain-imperial.table"},
                      TableCase{"plain.ride", {"--share-view"}, "plain-share.table"},
                      TableCase{"laps.ride", {}, "laps.table"}, TableCase{"paused.ride", {}, "paused.table"},
                      TableCase{"no-weight.ride", {}, "no-weight.table"}, TableCase{"ftp-0.ride", {}, "ftp-0.table"},
                      TableCase{"no-power.ride", {}, "no-power.table"}, TableCase{"rower.ride", {}, "rower.table"},
                      TableCase{"swim.ride", {}, "swim.table"}, TableCase{"run.ride", {}, "run.table"},
                      TableCase{"pdt67.ride", {}, "pdt67.table"}, TableCase{"diysd.ride", {}, "diysd.table"},
                      TableCase{"diysd.ride", {"--after-save"}, "diysd-offer.table"}),
    [](const auto& info) {
        // The test name is the expected file's name up to its first dot, with '-' turned into '_'
        // because test names may hold only letters, digits and underscores. For example
        // "plain-imperial.table" becomes "plain_imperial". Every expected file differs, so the
        // names are unique.
        std::string name = std::string(info.param.expected);
        name = name.substr(0, name.find('.'));
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// The total row's mean power and the NP row agree with the ride statistics of the same ride.
TEST(RideTableAgainstStats, TotalPowerAndNormalizedPower) {
    // Each script is run through both "ride table" and "ride stats", and the two outputs are
    // compared.
    for (const char* script : {"plain.ride", "laps.ride", "paused.ride", "diysd.ride"}) {
        SCOPED_TRACE(script);
        const RunResult table = runTool({"ride", "table", kTables + script});
        const RunResult stats = runTool({"ride", "stats", kTables + script});
        ASSERT_EQ(table.exitCode, 0);
        ASSERT_EQ(stats.exitCode, 0);
        const std::vector<std::string> total = rowOf(table.out, "Total");
        ASSERT_FALSE(total.empty()) << table.out;
        // The third cell of the Total row must match the quoted "texts watt" value of the stats
        // output.
        EXPECT_EQ("\"" + total[2] + "\"", statsValue(stats.out, "texts watt "));
        const std::vector<std::string> np = rowOf(table.out, "NP/IF");
        ASSERT_FALSE(np.empty()) << table.out;
        // Only the part of the NP/IF cell before '/' is compared: a cell "225/0.90" gives "225".
        EXPECT_EQ(np[2].substr(0, np[2].find('/')), statsValue(stats.out, "  np "));
    }
}

TEST(RideTableErrors, MissingFileAndBadOption) {
    // Only a nonzero exit is required here; the exact code is not checked.
    EXPECT_NE(runTool({"ride", "table", kTables + "nothing.ride"}).exitCode, 0);
    EXPECT_NE(runTool({"ride", "table", kTables + "plain.ride", "--bogus"}).exitCode, 0);
}

}  // namespace
