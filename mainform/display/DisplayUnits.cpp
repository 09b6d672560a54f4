/*
 * Formats distances, speeds, heights and lengths as display texts, converting to imperial units
 * when metricSystem is false. Texts with one decimal go through oneDecimal with the caller's
 * format settings; whole numbers go through the grouped integer formatter. getDistanceWithUnit
 * builds on getDistanceValue with the same 3000 m cut-off, and getMemoTextHeight measures a memo's
 * text with the given metrics.
 */
#include "mainform/display/DisplayUnits.h"

#include <cmath>
#include <cstdint>

#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "ui/Control.h"
#include "ui/TextMetrics.h"

namespace mainform {

namespace {

constexpr double kMileKm = 1.60973;
constexpr double kFootM = 0.3048;
constexpr double kInchMm = 25.4;

// One-decimal text in the number format given by fs.
std::string oneDecimal(double value, const TFormatSettings& fs) { return core::floatToStrFixed(value, 4, 1, fs); }

}  // namespace

std::string getDistanceValue(double metres, bool metricSystem, const TFormatSettings& fs) {
    // Imperial distances are truncated, not rounded, to tenths of a mile: 5000 m gives trunc(5000
    // / 160.973) = 31, shown as 3.1.
    if (!metricSystem) return oneDecimal(std::trunc(metres / (kMileKm * 100.0)) / 10.0, fs);
    // Below 3000 m the metres are truncated to a whole number, e.g. 2999.9 gives 2999.
    if (metres < 3000) return TStringUtils::IntToStrFormated(static_cast<std::int64_t>(std::trunc(metres)));
    // From 3000 m, truncated tenths of a km: 3456 m gives trunc(34.56) = 34, shown as 3.4.
    return oneDecimal(std::trunc(metres / 100.0) / 10.0, fs);
}

std::string getDistanceWithUnit(double metres, bool metricSystem, const TFormatSettings& fs) {
    const std::string value = getDistanceValue(metres, metricSystem, fs);
    if (!metricSystem) return value + " mi";
    // The unit follows the same 3000 m cut as getDistanceValue, so the value and its unit always
    // agree.
    return value + (metres < 3000 ? " m" : " km");
}

std::string getSpeedValue(double kmh, bool metricSystem, const TFormatSettings& fs) {
    return oneDecimal(metricSystem ? kmh : kmh / kMileKm, fs);
}

std::string getHeightValue(float metres, bool metricSystem) {
    const double value = metricSystem ? metres : metres / kFootM;
    // Converted to feet when imperial, then made whole by core::roundHalfEven before grouping.
    return TStringUtils::IntToStrFormated(core::roundHalfEven(value));
}

std::string getLengthValue(float millimetres, bool metricSystem, const TFormatSettings& fs) {
    // Metric gives centimetres (mm / 10), imperial gives inches (mm / 25.4): 254 mm gives 25.4 or
    // 10.0.
    return oneDecimal(metricSystem ? millimetres / 10.0 : millimetres / kInchMm, fs);
}

float getMemoTextHeight(const ui::Memo& memo, const ui::TextMetrics& metrics) {
    // Width 0 is passed when neither wrap flag is set, so the text is measured unwrapped;
    // otherwise it is measured at the memo's width. 10 is added to the measured height.
    const float width = memo.wordWrap || memo.textSettings.wordWrap ? memo.width : 0.0f;
    return metrics.wrappedHeight(memo.text(), memo.textSettings.font, width) + 10.0f;
}

}  // namespace mainform
