/*
 * Checks the text forms TTraining gives for ride values. Each TextCase sets ftp and maxBPM on a
 * new ride, runs a lambda that calls one display method, and compares the string it returns. The
 * table covers zero and negative inputs, which give empty text, shares of FTP and of maximum heart
 * rate, half-to-even rounding, and separators taken from the TFormatSettings the caller passes. A
 * second test checks that the CSV forms of watt and heart rate always fill two cells.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "ride/Training.h"
#include "tests/ride/RideEntries.h"

namespace {

// One table row: ftp and maxBPM are written to the ride before text runs, and name only labels a
// failing expectation.
struct TextCase {
    const char* name;
    std::int32_t ftp;
    std::int32_t maxBPM;
    std::function<std::string(const TTraining&)> text;
    std::string expected;
};

TEST(ValueTextsTest, Table) {
    TFormatSettings fs = core::fileFormatSettings();
    // The copy swaps both separators so core values can be shown to follow the settings passed in.
    TFormatSettings comma = fs;
    comma.decimalSeparator = ",";
    comma.thousandSeparator = ".";
    const std::string pct = "\u066A";
    // The expected values follow from the inputs. 250 W against FTP 200 gives 125, 153 bpm against
    // 180 gives 85, and 50 W against 400 gives 12.5, which rounds to the even 12. Balance 104
    // halves to 52, with 48 for the other side, while 101 and 103 give 50.5 and 51.5 and round to
    // 50 and 52. Core 3712 and 25 become 37.1 and 2.5, and climb 123456 becomes 1,234.6.
    const std::vector<TextCase> cases = {
        {"watt with FTP", 200, 0, [](const TTraining& t) { return t.getWattDisplay(250); }, "250-125" + pct},
        {"watt share alone", 200, 0, [](const TTraining& t) { return t.getWattDisplayX(250); }, "125" + pct},
        {"watt without FTP", 0, 0, [](const TTraining& t) { return t.getWattDisplay(250); }, "250"},
        {"watt share without FTP", 0, 0, [](const TTraining& t) { return t.getWattDisplayX(250); }, "250"},
        {"watt 0", 200, 0, [](const TTraining& t) { return t.getWattDisplay(0); }, ""},
        {"watt share -1", 200, 0, [](const TTraining& t) { return t.getWattDisplayX(-1); }, ""},
        {"share rounds half to even", 400, 0, [](const TTraining& t) { return t.getWattDisplayX(50); },
         "12" + pct},  // 12.5
        {"heart rate with maximum", 0, 180, [](const TTraining& t) { return t.getBPMDisplay(153); },
         "153-85" + pct},
        {"heart rate without maximum", 0, 0, [](const TTraining& t) { return t.getBPMDisplay(153); }, "153"},
        {"heart rate 0", 0, 180, [](const TTraining& t) { return t.getBPMDisplay(0); }, ""},
        {"cadence", 0, 0, [](const TTraining& t) { return t.getRPMDisplay(92); }, "92"},
        {"cadence 0", 0, 0, [](const TTraining& t) { return t.getRPMDisplay(0); }, ""},
        {"core", 0, 0, [&](const TTraining& t) { return t.getCoreDisplay(3712, 25, fs); }, "37.1\u00B0C/2.5"},
        {"core short", 0, 0, [&](const TTraining& t) { return t.getCoreDisplayShort(3712, 25, fs); },
         "37.1/2.5"},
        {"core rounds to tenths first", 0, 0,
         [&](const TTraining& t) { return t.getCoreDisplay(3765, 0, fs); },
         "37.6\u00B0C/0.0"},  // 376.5 to the even 376
        {"core in the caller's format", 0, 0,
         [&](const TTraining& t) { return t.getCoreDisplayShort(3712, 25, comma); }, "37,1/2,5"},
        {"core 0", 0, 0, [&](const TTraining& t) { return t.getCoreDisplay(0, 25, fs); }, ""},
        {"core without heat strain", 0, 0, [&](const TTraining& t) { return t.getCoreDisplay(3712, -1, fs); },
         "37.1\u00B0C"},
        {"core short without heat strain", 0, 0,
         [&](const TTraining& t) { return t.getCoreDisplayShort(3712, -1, fs); }, "37.1"},
        {"muscle oxygen", 0, 0, [&](const TTraining& t) { return t.getSmo2Display(6543, fs); }, "65.4%"},
        {"muscle oxygen 0", 0, 0, [&](const TTraining& t) { return t.getSmo2Display(0, fs); }, ""},
        {"grade", 0, 0, [&](const TTraining& t) { return t.getClimbDisplay(250, fs); }, "2.5"},
        {"grade below 0", 0, 0, [&](const TTraining& t) { return t.getClimbDisplay(-120, fs); }, ""},
        {"grade with thousands", 0, 0, [&](const TTraining& t) { return t.getClimbDisplay(123456, fs); },
         "1,234.6"},
        {"balance", 0, 0, [](const TTraining& t) { return t.getBalanceDisplay(104); }, "52:48"},
        {"balance half to even", 0, 0, [](const TTraining& t) { return t.getBalanceDisplay(101); }, "50:50"},
        {"balance half up to even", 0, 0, [](const TTraining& t) { return t.getBalanceDisplay(103); },
         "52:48"},
        {"balance 0", 0, 0, [](const TTraining& t) { return t.getBalanceDisplay(0); }, ""},
    };
    // Each case gets a new ride, so ftp and maxBPM from one row never carry into the next.
    for (const TextCase& c : cases) {
        auto ride = ridetest::newRide();
        ride->ftp = c.ftp;
        ride->maxBPM = c.maxBPM;
        EXPECT_EQ(c.text(*ride), c.expected) << c.name;
    }
}

// The second cell is empty or holds a formula built from the row number 7, column C and the
// reference cell B1, here =(C7/B1)*100.
TEST(ValueTextsTest, CsvCellsAlwaysTwo) {
    struct Case {
        const char* name;
        bool watt;
        std::int32_t reference;
        std::int32_t value;
        std::string expected;
    };
    // Zero and negative values leave both cells empty, while a missing reference empties only the
    // second one.
    const std::vector<Case> cases = {
        {"watt with FTP", true, 250, 200, "200,=(C7/B1)*100"},
        {"watt without FTP", true, 0, 200, "200,"},
        {"watt 0", true, 250, 0, ","},
        {"watt -1", true, 250, -1, ","},
        {"heart rate with maximum", false, 185, 150, "150,=(C7/B1)*100"},
        {"heart rate without maximum", false, 0, 150, "150,"},
        {"heart rate 0", false, 185, 0, ","},
    };
    for (const Case& c : cases) {
        auto ride = ridetest::newRide();
        // Only the field matching the value kind gets the reference; the other is zeroed so it
        // cannot add a share.
        ride->ftp = c.watt ? c.reference : 0;
        ride->maxBPM = c.watt ? 0 : c.reference;
        const std::string cells = c.watt ? ride->getWattDisplayCSV(c.value, 7, "C", "B1")
                                         : ride->getBPMDisplayCSV(c.value, 7, "C", "B1");
        EXPECT_EQ(cells, c.expected) << c.name;
        // With the comma the caller appends, every form fills exactly two cells.
        const std::string line = "1," + cells + ",x";
        // Framed by a leading and a trailing cell, the line has three commas only when the
        // returned text holds exactly one.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 3) << c.name;
    }
}

}  // namespace
