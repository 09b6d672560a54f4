#pragma once
// Text pieces shared by the TCX and GPX writers of a ride.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Clock.h"
#include "core/FormatSettings.h"

namespace ride {

// Whole milliseconds of a date-time, and back.
inline std::int64_t dateTimeToMs(TDateTime value) { return std::llround(value * core::kMSecsPerDay); }
inline TDateTime msToDateTime(std::int64_t ms) { return static_cast<double>(ms) / core::kMSecsPerDay; }

// True when the text is not empty and holds only digits, signs, "." and "e"/"E".
bool isPlainNumberText(const std::string& text);

// A coordinate or altitude text taken from a course file, safe to place in XML:
// a plain number text unchanged; another text that reads as a number written
// anew; anything else without control characters and with its special
// characters replaced by character references.
std::string courseNumberText(const std::string& text);


}  // namespace ride
