// The CSV export of a ride's results: the block's lines and formulas, two riders side by side,
// and text cells that cannot turn into formulas or shift columns.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "mainform/history/RideHistoryActionsCsv.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "tests/ride/FitRideBuilder.h"
#include "tests/support/TestSupport.h"

namespace {

namespace r = mainform::results;

// One lap of the synthetic ride: its length in seconds, its per-second power, cadence and heart
// rate (-1 for none), and a pause added after the riding time.
struct LapPlan {
    std::int64_t seconds;
    std::int32_t watt;
    std::int32_t rpm;
    std::int32_t bpm;
    std::int64_t pausedMs = 0;
};

std::unique_ptr<TTraining> rideOf(const std::vector<LapPlan>& laps, std::int32_t ftp = 250) {
    auto ride = fitride::makeRide("BIKE");
    ride->riderID = "{anna}";
    ride->exercise = "Sweet Spot";
    ride->ftp = ftp;
    ride->maxBPM = 190;
    std::int64_t at = 0;
    for (const LapPlan& plan : laps) {
        // The lap's first duration includes the pause and the second does not, matching the brutto
        // and netto totals added to the ride below.
        TLap& lap = fitride::addLap(*ride, at, plan.seconds * 1000 + plan.pausedMs, plan.seconds * 1000);
        for (std::int64_t s = 0; s < plan.seconds; ++s) {
            fitride::Entry e;
            // One entry per second, each 1000 ms long and 8 m of distance; 240 entries give 1920
            // m, which is written as 1.9 km.
            e.start = static_cast<std::int32_t>(at + s * 1000);
            e.end = e.start + 1000;
            e.watt = plan.watt;
            e.rpm = plan.rpm;
            e.bpm = plan.bpm;
            e.distance = 8;
            fitride::addCounted(*ride, lap, e);
        }
        // The pause moves the next lap's start, so laps never overlap in time.
        at += plan.seconds * 1000 + plan.pausedMs;
        ride->durationNetto += plan.seconds * 1000;
        ride->durationBrutto += plan.seconds * 1000 + plan.pausedMs;
    }
    return ride;
}

void anna(TRider& rider) {
    rider.riderID = "{anna}";
    rider.name = "Anna";
    rider.riderDetailsList = std::make_unique<TRiderDetailsList>();
    // From these details, 725 appears in the CSV header as weight 72.5, 250 as the FTP and 190 as
    // MaxBPM.
    rider.checkForNewRiderDetails(190, 250, 725, 1800);
}

TEST(RideCsv, SingleRideBlock) {
    // Laps of 120 s, of 60 s with a 5 s pause, and of 60 s with no readings.
    auto ride = rideOf({{120, 200, 90, 140}, {60, 300, 95, 160, 5000}, {60, -1, -1, -1}});
    ride->max5SecondsWatt = 1250;
    ride->max1MinWatt = 300;
    ride->max5MinWatt = 0;
    ride->max20MinWatt = 0;
    TRider rider;
    anna(rider);
    const std::vector<std::string> lines = r::trainingCSV(*ride, &rider, nullptr, nullptr, nullptr);
    // 17 lines: "sep=,", twelve fixed lines, the sum line and three laps.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "sep=,");
    EXPECT_EQ(lines[1], "Rider,\"Anna\",Weight,72.5,FTP,250,MaxBPM,190");
    EXPECT_EQ(lines[2].substr(0, 27), "Exercise,\"Sweet Spot\",Devic");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4].substr(0, 7), "km,1.9,");  // 240 entries of 8 m
    EXPECT_EQ(lines[5].substr(0, 3), "NP,");
    // Row references count the Rider line as row 1, so "sep=," is not a row: D1 is the weight
    // 72.5, F1 the FTP 250, H1 the MaxBPM 190, and B5 the NP value on this line.
    EXPECT_NE(lines[5].find(",IF,=B5/F1,TSS,"), std::string::npos) << lines[5];
    EXPECT_EQ(lines[7], "Max W 5s,,1250,,,,,=C7/D1");
    EXPECT_EQ(lines[8], "Max W 1m,,300,,,,,=C8/D1");
    // A maximum of 0 leaves out both the value and its W/kg formula, so Max W 5m shows only empty
    // cells.
    EXPECT_EQ(lines[9], "Max W 5m,,,,,,,");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[12], "Lap,Duration,Watt,\"%FTP\",RPM,BPM,\"%maxBPM\",\"W/kg\"");
    // 120 s at 200 W and 60 s at 300 W: the third lap has no power.
    EXPECT_EQ(lines[13], "SUM*,04:00,233,=(C13/F1)*100,92,147,=(F13/H1)*100,=C13/D1");
    // Lap numbers are written as formulas such as ="1", with the star inside the quotes.
    EXPECT_EQ(lines[14], "=\"1\",02:00,200,=(C14/F1)*100,90,140,=(F14/H1)*100,=C14/D1");
    EXPECT_EQ(lines[15], "=\"2*\",01:00,300,=(C15/F1)*100,95,160,=(F15/H1)*100,=C15/D1");
    // A lap without readings keeps only its duration and the W/kg formula.
    EXPECT_EQ(lines[16], "=\"3\",01:00,,,,,,=C16/D1");
}

TEST(RideCsv, MaximumPowerAndNPAreWholeNumbers) {
    auto ride = rideOf({{60, 1250, 90, 150}});
    TRider rider;
    anna(rider);
    // trainingCSVLines gives one block without the "sep=," line, so every index here is one lower
    // than in the test above.
    const std::vector<std::string> lines = r::trainingCSVLines(*ride, &rider, nullptr, r::kFirstBlock);
    // A 60 s lap held at 1250 W makes 1250 both the ride's maximum and its NP, written without
    // decimals.
    EXPECT_EQ(lines[5], "Max W,,1250,,,,,=C6/D1");
    EXPECT_EQ(lines[4].substr(0, 8), "NP,1250,") << lines[4];
}

TEST(RideCsv, NoThresholdNoWeightNoDistance) {
    auto ride = rideOf({{60, 200, 90, 150}}, 0);
    ride->max5SecondsWatt = 210;
    ride->distance = 0;
    // Not in the rider list: the id bare, weight 0, no W/kg formula on the best powers.
    const std::vector<std::string> lines = r::trainingCSVLines(*ride, nullptr, nullptr, r::kFirstBlock);
    EXPECT_EQ(lines[0], "Rider,{anna},Weight,0,FTP,0,MaxBPM,190");
    // The distance shows as 0.0, and the calories come from the ride's own getKCAL.
    EXPECT_EQ(lines[3], "km,0.0,kcal," + std::to_string(ride->getKCAL()) + ",,");
    EXPECT_EQ(lines[4].substr(0, 3), "NP,");
    // Without a threshold there is neither IF nor TSS.
    EXPECT_EQ(lines[4], "NP,200,,,,,,");
    EXPECT_EQ(lines[6], "Max W 5s,,210,,,,,");
    // With an FTP of 0 the sum's %FTP cell is empty, while the heart-rate and W/kg formulas
    // remain.
    EXPECT_EQ(lines[12], "SUM,01:00,200,,90,150,=(F13/H1)*100,=C13/D1");
}

TEST(RideCsv, TwoRidersSideBySide) {
    auto left = rideOf({{60, 200, 90, 150}, {60, 210, 90, 150}});
    auto right = rideOf({{30, 180, 80, 140}, {30, 190, 80, 140}, {30, 200, 80, 140}, {30, 210, 80, 140}});
    right->distance = 0;
    TRider rider;
    anna(rider);
    const std::vector<std::string> lines = r::trainingCSV(*left, &rider, right.get(), &rider, nullptr);
    ASSERT_EQ(lines.size(), 18u);  // 12 fixed lines, the sum and 4 laps, and sep=,
    // Splits a line into cells on commas outside double quotes and keeps the quote characters in
    // the cell text.
    const auto cells = [](const std::string& line) {
        std::vector<std::string> out(1);
        bool quoted = false;
        for (char c : line) {
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted)
                out.emplace_back();
            else
                out.back() += c;
        }
        return out;
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (i == 3 || i == 11) {
            EXPECT_EQ(lines[i], ",,") << i;
            continue;
        }
        const auto c = cells(lines[i]);
        ASSERT_GE(c.size(), 15u) << i << ": " << lines[i];  // a block without distance ends line 4 early
        EXPECT_EQ(c[8], "") << i;  // column I stays empty: the right block starts in J
    }
    // Right block, J to Q: its formulas name its own columns.
    EXPECT_EQ(cells(lines[13])[9], "SUM");
    // L13 and M1 in the right block take the place of C13 and D1 in the left one.
    EXPECT_EQ(cells(lines[13])[16], "=L13/M1");
    // The sum line ends with the two riders' power compared, C13 against L13.
    const std::string sum = "=L13/M1,,=100-((C13/L13)*100)";
    EXPECT_EQ(lines[13].substr(lines[13].size() - sum.size()), sum);
    const std::string heading = ",,,\"Rider 1 vs Rider 2 Watt-%\"";
    EXPECT_EQ(lines[5].substr(lines[5].size() - heading.size()), heading);
    const std::string best = ",,=100-((C6/L6)*100)";
    EXPECT_EQ(lines[6].substr(lines[6].size() - best.size()), best);
    // The lap heading line carries no comparison formula.
    EXPECT_EQ(lines[12].find("=100-"), std::string::npos);
    EXPECT_EQ(cells(lines[5]).size(), 20u);
    EXPECT_EQ(cells(lines[13]).size(), 19u);
    // The left block's missing laps are seven commas.
    EXPECT_EQ(lines[16].substr(0, 10), ",,,,,,,,,=");
    EXPECT_EQ(lines[17].substr(0, 10), ",,,,,,,,,=");
    EXPECT_EQ(cells(lines[4])[9], "km") << lines[4];
}

TEST(RideCsv, OutsideTextStaysOneCell) {
    struct Case {
        std::string text;
        std::string cell;
    };
    const Case cases[] = {
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "\"'+1\""},
        {"-2", "\"'-2\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tTab", "\"'\tTab\""},
        {"a, b", "\"a, b\""},
        {"plain", "\"plain\""},
    };
    // csvQuoted wraps every case in quotes, doubles inner quotes, and puts an apostrophe before a
    // leading =, +, -, @ or tab.
    for (const Case& c : cases) EXPECT_EQ(r::csvQuoted(c.text), c.cell) << c.text;
    // csvBare adds quotes only when the text holds a comma, a quote or a line break, so an id in
    // braces stays as it is.
    EXPECT_EQ(r::csvBare("{id}"), "{id}");
    EXPECT_EQ(r::csvBare("a,b"), "\"a,b\"");
    EXPECT_EQ(r::csvBare("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(r::csvBare("line\nend"), "\"line\nend\"");
}

// What a spreadsheet reader makes of the file: Python's csv module reads the workout name as one
// cell holding "'" and the name.
TEST(RideCsv, AFormulaNameReadsBackAsText) {
    // The test is skipped where python3 or its csv module cannot run.
    if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    auto ride = rideOf({{60, 200, 90, 150}});
    ride->exercise = "=HYPERLINK(\"x\")";
    TRider rider;
    anna(rider);
    testsupport::TempDir dir{"pedalzon-csv"};
    const std::string file = (dir.path() / "ride.csv").string();
    TFileUtils::writeFile2(file, r::trainingCSV(*ride, &rider, nullptr, nullptr, nullptr));
    const std::string script = (dir.path() / "read.py").string();
    testsupport::writeFile(script,
                           "import csv,sys\n"
                           "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                           "print(rows[2][1])\nprint(len(rows[2]))\n");
    const std::string out = (dir.path() / "out.txt").string();
    // utf-8-sig also accepts a leading byte-order mark; rows[2] is the Exercise line that follows
    // "sep=," and the Rider line.
    ASSERT_EQ(std::system(("python3 " + script + " " + file + " > " + out).c_str()), 0);
    // The name reads back as one cell with its apostrophe, and the Exercise row keeps 8 cells, so
    // the quotes inside the name shifted no column.
    EXPECT_EQ(testsupport::readFile(out), "'=HYPERLINK(\"x\")\n8\n");
}

}  // namespace
