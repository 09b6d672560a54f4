#pragma once
// Distances, speeds, heights and lengths as display texts in metric or imperial units.
// Stateless; safe on any thread. A mile counts 1.60973 km.

#include <string>

#include "core/FormatSettings.h"

namespace ui {
class Memo;
class TextMetrics;
}  // namespace ui

namespace mainform {

// Below 3000 m the whole metres grouped + " m", else km to one tenth + " km"; imperial:
// miles to one tenth + " mi".
std::string getDistanceWithUnit(double metres, bool metricSystem, const TFormatSettings& fs);
std::string getDistanceValue(double metres, bool metricSystem, const TFormatSettings& fs);
// km/h (or mph) with one decimal.
std::string getSpeedValue(double kmh, bool metricSystem, const TFormatSettings& fs);
// Whole metres (or feet), grouped.
std::string getHeightValue(float metres, bool metricSystem);
// Millimetres as cm (or inches) with one decimal.
std::string getLengthValue(float millimetres, bool metricSystem, const TFormatSettings& fs);
// The height the memo's text needs at the memo's width and font, + 10.
float getMemoTextHeight(const ui::Memo& memo, const ui::TextMetrics& metrics);

}  // namespace mainform
