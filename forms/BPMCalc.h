#pragma once
// Calculations of the fitness-test pages: power ranges from best powers, the do-it-yourself
// diagnostic, the power profile chart and the heart-rate table. Pure functions of their
// inputs; the form only places their results into its grid.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"

namespace bpm {

// ---- Power ranges

// A best power typed in: the value of a non-empty all-digits text in the 32-bit range, else -1.
std::int32_t readBest(const std::string& text);
// The threshold power of a 20-minute best: round(best × 0.95).
std::int32_t ftpOf20min(std::int32_t best20min);
// The 20-minute best a threshold power stands for: round(ftp ÷ 0.95).
std::int32_t best20minOfFTP(std::int32_t ftp);

// The result labels of one rider (empty texts stay empty on the page).
struct PowerResults {
    std::string ftp, cp, awc, vo2max;
};
// From a 20-minute best (at least 1), a 5-minute best (below 1: none) and the weight in
// tenths of a kilogram (below 1: none).
PowerResults powerResults(std::int32_t best5min, std::int32_t best20min, std::int32_t weightTenths,
                          const TFormatSettings& fs);

// The four power-ranges columns of one rider, rows 0..9: heart-rate share, heart rate, power
// share, power. hrMax and ftp below 1 leave their value cells empty; `present` is false for
// an absent rider (its power rows 6 and 7 then read by share). Texts of row 0 are translated.
using RangeColumns = std::array<std::array<std::string, 4>, 10>;
RangeColumns rangeColumns(bool present, std::int32_t hrMax, std::int32_t ftp, std::int32_t best1min,
                          std::int32_t best5sec);

// ---- Do-it-yourself diagnostic

enum class RiderType { Diesel, Allrounder, Sprinter };
struct DiyInput {
    std::string name;
    TDateTime dateOfBirth = 0;  // 0: none
    std::int32_t heightMm = 0;
    std::int32_t weightTenths = 0;
    std::int32_t best20sec = 0, best4min = 0, best20min = 0;
};
// round(P20s × 10 ÷ (P20 × 0.95)); 0 without a 20-minute best.
std::int32_t sprintRatio(std::int32_t best20sec, std::int32_t best20min);
RiderType riderType(std::int32_t sprintRatio);
// The type's threshold power and pacing powers (sprint, olympic, half, long distance).
std::int32_t typeFTP(RiderType type, std::int32_t best20min);
std::array<std::int32_t, 4> pacing(RiderType type, std::int32_t ftp);
// "1.050": whole watts with "." between thousands.
std::string thousands(std::int64_t value);
// The report: 38 rows of 6 cells; `fs` gives the decimal separator of the decimals.
using Report = std::vector<std::array<std::string, 6>>;
Report diagnostic(const DiyInput& in, bool metric, TDateTime today, const TFormatSettings& fs);
// The report's section rows (fill and merge over the row).
inline constexpr std::array<int, 6> kSectionRows{0, 9, 13, 16, 19, 33};

// ---- Power profile

inline constexpr int kChartRows = 57;
// The chart of one gender: "5s/1min/5min/FT" rows separated by ";", best level first.
const std::string& chartText(bool men);
// Cell texts of chart row i (0..56), column c (0..3).
std::string chartCell(bool men, int row, int col);
// A rider's value per kilogram as the head shows it, without the trailing "W": value × 10 ÷
// weight to three significant digits and two decimals; empty below 1 W or without a weight.
std::string perKilo(std::int32_t watts, std::int32_t weightTenths, const TFormatSettings& fs);
// The rows (3..59 for chart rows 0..56) marked for a rider's text in one chart column: the
// first row whose value is not greater than the rider's and, when it is smaller, the row
// above (row 2 above the top level). `found` receives the first row (-1: none).
std::vector<int> markedRows(const std::vector<std::string>& column, const std::string& riderText, int& found);
// The first chart row shown so that the lowest marked row X is in view.
int profileTopRow(int lowestMarked, int visibleRows);

// ---- Heart-rate table

// round(maxHr × (row × 0.05 + 0.45)) for rows 1..11 (50 % .. 100 %).
std::int32_t heartRateAt(std::int32_t maxHr, int row);
// The maxima of the value columns 1..C-2 and whether each is a rider's (1, 2) or standard (0).
struct HrColumn {
    std::int32_t max = 0;
    int rider = 0;
};
std::vector<HrColumn> hrColumns(bool rider1Counts, std::int32_t hr1, bool rider2Counts, std::int32_t hr2);
// The highlighted rows S..E of a leg's range (S > E: none) in a table of `rowCount` rows.
void highlightRows(std::int32_t bpmMin, std::int32_t bpmMax, int rowCount, int& first, int& last);

}  // namespace bpm
