#pragma once
// Small readers and writers the platforms' list answers and requests share.

#include <string>
#include <vector>

#include "core/Clock.h"

namespace online::downloads {

// The text after `key` up to the next '"' (to the end without one); empty without the key.
std::string textAfter(const std::string& entry, const std::string& key);
// "YYYY-MM-DD", optionally followed by " hh:mm:ss" or "Thh:mm:ss"; throws std::runtime_error
// for any other text.
TDateTime plannedDate(const std::string& text);
// The day as "YYYY-MM-DD".
std::string isoDay(TDateTime day);
// The objects of a JSON array answer, each starting where "[" + `first` or "," + `first` stands
// and running to the next such start (the last one to the array's closing bracket).
std::vector<std::string> arrayObjects(const std::string& text, const std::string& first);

}  // namespace online::downloads
