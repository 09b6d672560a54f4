#pragma once
// Small readers and writers the platforms' list answers and requests share.

#include <string>

#include "core/Clock.h"

namespace online::downloads {

// The text after `key` up to the next '"' (to the end without one); empty without the key.
std::string textAfter(const std::string& entry, const std::string& key);
// "YYYY-MM-DD", optionally followed by " hh:mm:ss" or "Thh:mm:ss"; throws std::runtime_error
// for any other text.
TDateTime plannedDate(const std::string& text);
// The day as "YYYY-MM-DD".
std::string isoDay(TDateTime day);

}  // namespace online::downloads
