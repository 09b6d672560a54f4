/*
 * Checks the pure calculations of the bpm namespace: parsing typed best values, FTP and 20-minute
 * power, the labels for FTP, CP, AWC and VO²max, the zone range columns, rider type diagnosis with
 * its report table, the power profile chart with its marks, and the heart-rate tables. Each test
 * feeds fixed inputs and compares with exact strings or numbers. Number text uses kDot, with a
 * copy whose decimal separator is a comma to check locale. The expected roundings show halves
 * going to the even neighbour throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "forms/BPMCalc.h"

namespace {

// File format settings with a dot as decimal separator; tests copy it and set the separator to a
// comma to check locale output.
const TFormatSettings kDot = core::fileFormatSettings();

TEST(BPMPowerRanges, BestValuesTypedIn) {
    struct Case {
        std::string text;
        int value;
    } cases[] = {{"300", 300}, {"0", 0}, {"", -1}, {"3a0", -1}, {" 300", -1}, {"-5", -1}, {"$FF", -1},
                 {"2147483647", 2147483647}, {"2147483648", -1}, {"99999999999999999999", -1}};
    // Only plain non-negative decimal digits that fit an int are read: empty text, letters, a
    // leading space, a sign, hex and values past 2147483647 all give -1.
    for (const Case& c : cases) EXPECT_EQ(bpm::readBest(c.text), c.value) << c.text;
}

TEST(BPMPowerRanges, ThresholdAndTwentyMinutes) {
    // 237.5 and 218.5 go to the even neighbour; 200 / 0.95 = 210.53.
    EXPECT_EQ(bpm::ftpOf20min(250), 238);
    EXPECT_EQ(bpm::ftpOf20min(230), 218);
    EXPECT_EQ(bpm::best20minOfFTP(200), 211);
    // 211 × 0.95 = 200.45, which rounds back to 200.
    EXPECT_EQ(bpm::ftpOf20min(211), 200);
    // 225 × 20 / 19 is 236 in integers; 237 × 0.95 = 225.15 rounds to 225.
    EXPECT_EQ(bpm::ftpOf20min(225 * 20 / 19 + 1), 225);
}

TEST(BPMPowerRanges, ResultLabels) {
    struct Case {
        int best5min, best20min, weight;
        const char *ftp, *cp, *awc, *vo2;
    } cases[] = {
        {400, 300, 700, "FTP 285 W, 4.1 W/kg", "CP 266.7 W", "AWC 40.0 kJ", "VO²max 63.3 ml/min/kg"},
        // No weight: no W/kg, no VO²max.
        {400, 300, 0, "FTP 285 W", "CP 266.7 W", "AWC 40.0 kJ", ""},
        // No 5-minute best: CP, AWC and VO²max empty.
        {0, 300, 700, "FTP 285 W, 4.1 W/kg", "", "", ""},
        // A 5-minute best below the 20-minute best: negative AWC.
        {250, 300, 700, "FTP 285 W, 4.1 W/kg", "CP 316.7 W", "AWC -20.0 kJ", "VO²max 51.0 ml/min/kg"},
        // Whole-number products in 64 bits: 1200 × 2e9 does not fit 32 bits.
        {2000000000, 2000000000, 700, "FTP 1900000000 W, 2.714E7 W/kg", "CP 2E9 W", "AWC 0.0 kJ",
         "VO²max 3.26E8 ml/min/kg"},
    };
    for (const Case& c : cases) {
        const auto r = bpm::powerResults(c.best5min, c.best20min, c.weight, kDot);
        EXPECT_EQ(r.ftp, c.ftp) << c.best5min;
        EXPECT_EQ(r.cp, c.cp) << c.best5min;
        EXPECT_EQ(r.awc, c.awc) << c.best5min;
        EXPECT_EQ(r.vo2max, c.vo2) << c.best5min;
    }
    TFormatSettings comma = kDot;
    comma.decimalSeparator = ",";
    // Only the separator changes; the digits and rounding stay those of the dot case.
    EXPECT_EQ(bpm::powerResults(400, 300, 700, comma).cp, "CP 266,7 W");
}

TEST(BPMPowerRanges, RangeColumns) {
    // With heart rate 190 and FTP 285, the BPM cells are 190 × 0.6 = 114, 133, 152 and 171; the
    // watt cells are 285 × 0.55 = 156.75 → 157, 214, 256.5 → 256, 299, 342 and 427.5 → 428.
    const auto c = bpm::rangeColumns(true, 190, 285, 0, 0);
    const std::vector<std::vector<std::string>> expected = {
        {"BPM-%", "", "Watt-%", ""},        {"50-60%", "<=114", "<=55%", "<=157"},
        {"60-70%", "<=133", "55-75%", "<=214"}, {"70-80%", "<=152", "75-90%", "<=256"},
        {"80-90%", "<=171", "90-105%", "<=299"}, {"", "", "105-120%", "<=342"},
        {"", "", "120-150%", "<=428"},          {"", "", ">150%", ">428"},
        {"90-100%", ">171", "", ""},             {"100%", "190", "", ""}};
    for (int r = 0; r < 10; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(c[r][k], expected[r][k]) << r << "/" << k;

    struct Case {
        int best1min, best5sec;
        const char *share6, *value6, *share7, *value7;
    } cases[] = {{400, 0, "1 min", "300-400", ">1min", ">400"},
                 {400, 900, "1 min", "300-400", "5 Sek", "810-990"},
                 {0, 900, "120-150%", "<=428", ">150%", ">428"}};
    for (const Case& k : cases) {
        const auto col = bpm::rangeColumns(true, 190, 285, k.best1min, k.best5sec);
        EXPECT_EQ(col[6][2], k.share6);
        EXPECT_EQ(col[6][3], k.value6);
        EXPECT_EQ(col[7][2], k.share7);
        EXPECT_EQ(col[7][3], k.value7);
    }
    // No heart rate, no threshold: the value cells are empty, the shares stay.
    const auto none = bpm::rangeColumns(false, 0, 0, 400, 900);
    for (int r = 1; r < 10; ++r) {
        EXPECT_EQ(none[r][1], "") << r;
        EXPECT_EQ(none[r][3], "") << r;
    }
    EXPECT_EQ(none[6][2], "120-150%");
}

TEST(BPMDiagnostic, RiderTypes) {
    struct Case {
        int p20s, k;
        bpm::RiderType type;
        int ftp;
        std::array<int, 4> pacing;
    } cases[] = {
        {600, 21, bpm::RiderType::Diesel, 285, {285, 265, 242, 200}},
        // 2.5 is not below 2.5.
        {700, 25, bpm::RiderType::Allrounder, 279, {271, 248, 223, 181}},
        {1100, 39, bpm::RiderType::Sprinter, 273, {257, 232, 205, 164}},
    };
    for (const Case& c : cases) {
        // The ratio is in tenths of the 20-second best over the 20-minute best × 0.95: 600 / 285 =
        // 2.105 → 21, 700 / 285 = 2.456 → 25, 1100 / 285 = 3.86 → 39.
        const int k = bpm::sprintRatio(c.p20s, 300);
        EXPECT_EQ(k, c.k) << c.p20s;
        EXPECT_EQ(bpm::riderType(k), c.type) << c.p20s;
        // The expected FTPs are 300 × 0.95 = 285, 300 × 0.93 = 279 and 300 × 0.91 = 273 for the
        // three types.
        const int a = bpm::typeFTP(c.type, 300);
        EXPECT_EQ(a, c.ftp) << c.p20s;
        EXPECT_EQ(bpm::pacing(c.type, a), c.pacing) << c.p20s;
    }
    EXPECT_EQ(bpm::riderType(35), bpm::RiderType::Allrounder);
    // The type boundaries: 35 is still an allrounder, 36 a sprinter.
    EXPECT_EQ(bpm::riderType(36), bpm::RiderType::Sprinter);
    // Thousands are grouped with dots, and numbers below 1000 get no separator.
    EXPECT_EQ(bpm::thousands(1050), "1.050");
    EXPECT_EQ(bpm::thousands(4200000), "4.200.000");
    EXPECT_EQ(bpm::thousands(999), "999");
}

bpm::DiyInput diyRider() {
    bpm::DiyInput in;
    in.name = "Anna";
    in.heightMm = 1800;
    in.weightTenths = 700;
    in.best20sec = 600;
    in.best4min = 350;
    in.best20min = 300;
    return in;
}

TEST(BPMDiagnostic, Report) {
    bpm::DiyInput in = diyRider();
    in.dateOfBirth = 45000 - 365.25 * 40 + 1;  // one day short of 40
    // Body mass index 70 / 1.8² = 21.6; FTP 285 and 285 / 70 = 4.07; the ratio 21 makes the rider
    // a diesel, so the pacing rows repeat that type's pacing for 285.
    const auto t = bpm::diagnostic(in, true, 45000, kDot);
    ASSERT_EQ(t.size(), 38u);
    struct Cell {
        int row, col;
        const char* text;
    } cells[] = {
        {1, 1, "Anna"},   {2, 1, "39"},      {2, 2, " Years"},  {3, 1, "180"},     {3, 2, " cm"},
        {4, 1, "70"},     {5, 1, "21.6"},    {6, 1, "600"},     {6, 3, "2.1 /(20min*0.95)"},
        {11, 1, "60"},    {12, 1, "4.200"},  {14, 1, "0,3-0,4"}, {15, 1, "DIESEL"}, {17, 1, "285"},
        {18, 1, "4.07"},  {19, 5, " % FTP"},
        // Zone rows of FTP 285.
        {20, 1, "0"},     {20, 3, "157"},    {21, 1, "158"},    {21, 3, "214"},    {22, 1, "215"},
        {22, 3, "256"},   {23, 1, "257"},    {23, 3, "299"},    {24, 1, "300"},    {24, 3, "342"},
        {25, 1, "343"},   {25, 3, "428"},    {27, 1, "248"},    {27, 3, "262"},    {31, 3, "315"},
        {32, 3, "350"},   {34, 1, "285"},    {35, 1, "265"},    {36, 1, "242"},    {37, 1, "200"},
    };
    for (const Cell& c : cells) EXPECT_EQ(t[c.row][c.col], c.text) << c.row << "/" << c.col;
}

TEST(BPMDiagnostic, MissingDataUnitsAndLocale) {
    bpm::DiyInput in = diyRider();
    const auto inch = bpm::diagnostic(in, false, 45000, kDot);
    // Without metric units the 1800 mm height is shown as 1800 / 25.4 = 70.87 → 70.9 inch.
    EXPECT_EQ(inch[3][1], "70.9");
    EXPECT_EQ(inch[3][2], " inch");
    EXPECT_EQ(inch[2][1], "");  // no date of birth

    TFormatSettings comma = kDot;
    comma.decimalSeparator = ",";
    const auto de = bpm::diagnostic(in, true, 45000, comma);
    EXPECT_EQ(de[5][1], "21,6");
    EXPECT_EQ(de[18][1], "4,07");

    in.weightTenths = 0;
    const auto light = bpm::diagnostic(in, true, 45000, kDot);
    // With no weight, the weight-based cells are empty while the FTP stays.
    for (int row : {4, 5, 11, 18}) EXPECT_EQ(light[row][1], "") << row;
    EXPECT_EQ(light[17][1], "285");

    // 250 kg: the weight times a million does not fit 32 bits.
    in.weightTenths = 2500;
    // 250 kg over 1.8² gives 77.16 → 77.2.
    EXPECT_EQ(bpm::diagnostic(in, true, 45000, kDot)[5][1], "77.2");
    in.heightMm = 0;
    const auto noHeight = bpm::diagnostic(in, true, 45000, kDot);
    EXPECT_EQ(noHeight[3][1], "");
    EXPECT_EQ(noHeight[5][1], "");
}

// Collects one column's cells over all chart rows, top to bottom.
std::vector<std::string> chartColumn(bool men, int col) {
    std::vector<std::string> v;
    for (int i = 0; i < bpm::kChartRows; ++i) v.push_back(bpm::chartCell(men, i, col));
    return v;
}

TEST(BPMProfile, ChartTellingRows) {
    struct Case {
        bool men;
        int row;
        std::array<const char*, 4> values;
    } cases[] = {{true, 3, {"25.18", "11.50", "7.60", "6.60"}},  {true, 29, {"17.31", "8.45", "4.85", "4.12"}},
                 {true, 59, {"8.23", "4.93", "1.68", "1.27"}},   {false, 3, {"19.42", "9.29", "6.74", "5.74"}},
                 {false, 29, {"13.69", "6.88", "4.21", "3.53"}}, {false, 59, {"7.09", "4.10", "1.29", "0.98"}}};
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(bpm::chartCell(c.men, c.row - 3, k), c.values[k]) << c.row << "/" << k;
    // The chart text joins one row's four cells with slashes and ends the row with a semicolon.
    EXPECT_EQ(bpm::chartText(true).rfind("25.18/11.50/7.60/6.60;", 0), 0u);
    // Each column falls from top to bottom, within 0.01 of the straight line.
    for (bool men : {true, false})
        for (int k = 0; k < 4; ++k) {
            const auto col = chartColumn(men, k);
            const double top = std::stod(col.front()), bottom = std::stod(col.back());
            for (int i = 0; i < bpm::kChartRows; ++i) {
                const double v = std::stod(col[i]);
                // Index i of 56 gives the point of the straight line from the top value to the
                // bottom value.
                EXPECT_NEAR(v, top + (bottom - top) * i / 56.0, 0.0101) << men << k << i;
                if (i > 0) {
                    EXPECT_LT(v, std::stod(col[i - 1])) << men << k << i;
                }
            }
        }
}

TEST(BPMProfile, PerKiloAndMarks) {
    EXPECT_EQ(bpm::perKilo(1097, 700, kDot), "15.70");  // 15.671
    // 320 / 70 = 4.571 → 4.57; a zero power or weight gives an empty text.
    EXPECT_EQ(bpm::perKilo(320, 700, kDot), "4.57");
    EXPECT_EQ(bpm::perKilo(0, 700, kDot), "");
    EXPECT_EQ(bpm::perKilo(320, 0, kDot), "");

    const auto womenFT = chartColumn(false, 3);
    const auto menFT = chartColumn(true, 3);
    struct Case {
        const std::vector<std::string>* column;
        std::string rider;
        int found;
        std::vector<int> marks;
    } cases[] = {
        {&womenFT, "5.74", 3, {3}},        // the top level exactly
        {&womenFT, "6.00", 3, {2, 3}},     // above the top level: the rider's own cell too
        {&menFT, "1.20", -1, {}},          // below the lowest level
        {&menFT, "4.12", 29, {29}},
        {&menFT, "4.11", 30, {29, 30}},    // between two levels
        {&menFT, "", -1, {}},
    };
    for (const Case& c : cases) {
        int found = 0;
        // found is the chart row (index + 3) of the first level not above the rider's value, or -1
        // if none; the marks add the row above when the value lies above that level.
        EXPECT_EQ(bpm::markedRows(*c.column, c.rider, found), c.marks) << c.rider;
        EXPECT_EQ(found, c.found) << c.rider;
    }
    // 4.57 is compared as 04.57, so it stands below 11.50 and above 1.27.
    const std::vector<std::string> mixed{"11.50", "9.00", "4.60", "4.50", "1.27"};
    int found = 0;
    EXPECT_EQ(bpm::markedRows(mixed, "4.57", found), (std::vector<int>{5, 6}));
    EXPECT_EQ(found, 6);

    EXPECT_EQ(bpm::profileTopRow(10, 20), 3);
    EXPECT_EQ(bpm::profileTopRow(50, 20), 31);
}

TEST(BPMHeartRateTable, Values) {
    struct Case {
        int max;
        std::vector<int> rows;  // 50 % .. 100 %
    } cases[] = {{150, {75, 82, 90, 98, 105, 112, 120, 128, 135, 142, 150}},
                 {187, {94, 103, 112, 122, 131, 140, 150, 159, 168, 178, 187}}};
    for (const Case& c : cases)
        for (int r = 1; r <= 11; ++r) EXPECT_EQ(bpm::heartRateAt(c.max, r), c.rows[r - 1]) << c.max << " row " << r;
    // Rows run from 50 % to 100 % of the maximum in steps of 5 %; 155 × 0.5 = 77.5 and 155 × 0.7 =
    // 108.5 go to the even neighbours 78 and 108.
    EXPECT_EQ(bpm::heartRateAt(155, 1), 78);  // 77.5
    EXPECT_EQ(bpm::heartRateAt(155, 5), 108);  // 108.5
}

TEST(BPMHeartRateTable, Columns) {
    struct Case {
        bool r1;
        int hr1;
        bool r2;
        int hr2;
        std::size_t count;
        int riderCol1, riderCol2;  // index of the rider's column (-1: none)
        int firstStandard;
    } cases[] = {{false, 0, false, 0, 15, -1, -1, 150},
                 {true, 187, false, 0, 16, 0, -1, 150},
                 {false, 0, true, 180, 16, -1, 15, 150},
                 {true, 187, true, 180, 17, 0, 16, 150}};
    for (const Case& c : cases) {
        // The 15 standard columns run from 150 to 220 in steps of 5; rider 1's column is put first
        // and rider 2's column last.
        const auto cols = bpm::hrColumns(c.r1, c.hr1, c.r2, c.hr2);
        ASSERT_EQ(cols.size(), c.count);
        std::vector<int> standard;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (cols[i].rider == 0) {
                standard.push_back(cols[i].max);
            } else {
                EXPECT_EQ(static_cast<int>(i), cols[i].rider == 1 ? c.riderCol1 : c.riderCol2);
            }
        }
        ASSERT_EQ(standard.size(), 15u);
        for (int i = 0; i < 15; ++i) EXPECT_EQ(standard[i], c.firstStandard + 5 * i);
    }
}

TEST(BPMHeartRateTable, HighlightRows) {
    struct Case {
        int min, max, first, last;
    } cases[] = {{60, 70, 3, 5}, {62, 70, 11, 5}, {62, 100, 11, 11}, {70, 60, 11, 3},
                 {-1, -1, 11, 1}, {50, 100, 1, 11}, {0, 0, 11, 1}};
    for (const Case& c : cases) {
        int first = 0, last = 0;
        // 60 % and 70 % match rows 3 and 5; a minimum that matches no row, or that lies above the
        // maximum, leaves first at 11, and a maximum that matches no row leaves last at 1.
        bpm::highlightRows(c.min, c.max, 13, first, last);
        EXPECT_EQ(first, c.first) << c.min << "-" << c.max;
        EXPECT_EQ(last, c.last) << c.min << "-" << c.max;
    }
}

}  // namespace
