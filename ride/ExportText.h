#pragma once
// Text pieces shared by the TCX and GPX writers of a ride.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "ride/RideTime.h"

namespace ride {

// True when the text is not empty and holds only digits, signs, "." and "e"/"E".
bool isPlainNumberText(const std::string& text);

// A coordinate or altitude text taken from a course file, safe to place in XML:
// a plain number text unchanged; another text that reads as a number written
// anew; anything else without control characters and with its special
// characters replaced by character references.
std::string courseNumberText(const std::string& text);


}  // namespace ride
