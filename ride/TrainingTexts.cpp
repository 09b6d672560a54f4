// Short texts of single ride values for the result page, the live display and
// the CSV export.

#include <cstdint>
#include <string>

#include "core/Numbers.h"
#include "ride/Training.h"

namespace {

// The percent sign appended by percentOf.
const char* const kPercentSign = "\u066A";

std::int32_t roundInt(double value) { return static_cast<std::int32_t>(core::roundHalfEven(value)); }

// Callers pass a positive reference; the value is taken as a share of it in hundredths.
std::string percentOf(std::int32_t value, std::int32_t reference) {
    return std::to_string(core::roundHalfEven(static_cast<double>(value) / reference * 100.0)) + kPercentSign;
}

// v / 100, rounded to one decimal first: 3712 gives 37.1.
std::string hundredthsText(std::int32_t value, const TFormatSettings& fs) {
    return core::floatToStrNumber(static_cast<double>(roundInt(value / 10.0)) / 10.0, 15, 1, fs);
}

// Core temperature with `unit`, then "/" and the heat-strain index when there is one.
std::string coreText(std::int32_t coreValue, std::int32_t coreHSIValue, const char* unit,
                     const TFormatSettings& fs) {
    // A core value of 0 or less gives an empty text, even with a heat-strain index.
    if (coreValue <= 0) return {};
    std::string text = hundredthsText(coreValue, fs) + unit;
    // The index is in tenths: 42 is shown as 4.2.
    if (coreHSIValue >= 0) text += "/" + core::floatToStrNumber(coreHSIValue / 10.0, 15, 1, fs);
    return text;
}

// The value cell and the formula cell of its share of `referenceCell`.
std::string csvCells(std::int32_t value, std::int32_t reference, std::int32_t lineNr, const std::string& col,
                     const std::string& referenceCell) {
    // Two empty cells.
    if (value <= 0) return ",";
    // Without a reference, the formula cell stays empty.
    if (reference <= 0) return std::to_string(value) + ",";
    // Example: col "C", lineNr 7 and referenceCell "$B$1" give =(C7/$B$1)*100.
    return std::to_string(value) + ",=(" + col + std::to_string(lineNr) + "/" + referenceCell + ")*100";
}

}  // namespace

std::string TTraining::getBPMDisplay(std::int32_t bpmValue) const {
    if (bpmValue <= 0) return {};
    auto guard = lock();
    // Without a known maximum heart rate, only the number is shown.
    if (maxBPM <= 0) return std::to_string(bpmValue);
    return std::to_string(bpmValue) + "-" + percentOf(bpmValue, maxBPM);
}

std::string TTraining::getWattDisplay(std::int32_t wattValue) const {
    if (wattValue <= 0) return {};
    auto guard = lock();
    if (ftp <= 0) return std::to_string(wattValue);
    return std::to_string(wattValue) + "-" + percentOf(wattValue, ftp);
}

// Same as getWattDisplay, but the percent of FTP alone, without the watt value.
std::string TTraining::getWattDisplayX(std::int32_t wattValue) const {
    if (wattValue <= 0) return {};
    auto guard = lock();
    if (ftp <= 0) return std::to_string(wattValue);
    return percentOf(wattValue, ftp);
}

std::string TTraining::getRPMDisplay(std::int32_t rpmValue) const {
    if (rpmValue <= 0) return {};
    return std::to_string(rpmValue);
}

std::string TTraining::getCoreDisplay(std::int32_t coreValue, std::int32_t coreHSIValue,
                                      const TFormatSettings& formatSettings) const {
    return coreText(coreValue, coreHSIValue, "\u00B0C", formatSettings);
}

std::string TTraining::getCoreDisplayShort(std::int32_t coreValue, std::int32_t coreHSIValue,
                                           const TFormatSettings& formatSettings) const {
    return coreText(coreValue, coreHSIValue, "", formatSettings);
}

std::string TTraining::getSmo2Display(std::int32_t smo2Value, const TFormatSettings& formatSettings) const {
    if (smo2Value <= 0) return {};
    return hundredthsText(smo2Value, formatSettings) + "%";
}

std::string TTraining::getClimbDisplay(std::int32_t climbValue, const TFormatSettings& formatSettings) const {
    if (climbValue <= 0) return {};
    return hundredthsText(climbValue, formatSettings);
}

std::string TTraining::getBalanceDisplay(std::int32_t balanceValue) const {
    if (balanceValue <= 0) return {};
    // The value is halved as the left share: 104 gives 52:48.
    const std::int32_t left = roundInt(balanceValue / 2.0);
    return std::to_string(left) + ":" + std::to_string(100 - left);
}

std::string TTraining::getBPMDisplayCSV(std::int32_t bpmValue, std::int32_t lineNr, const std::string& col,
                                        const std::string& bpmCell) const {
    // The lock is held while maxBPM is read.
    auto guard = lock();
    return csvCells(bpmValue, maxBPM, lineNr, col, bpmCell);
}

std::string TTraining::getWattDisplayCSV(std::int32_t wattValue, std::int32_t lineNr, const std::string& col,
                                         const std::string& ftpCell) const {
    auto guard = lock();
    return csvCells(wattValue, ftp, lineNr, col, ftpCell);
}
