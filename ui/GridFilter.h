#pragma once
// The condition language of grid filters: "*" wildcards, plain or "quoted" equality, "="
// for an empty cell, "<=" and ">" comparisons (durations "h:mm:ss" as durations, other
// values as numbers), "&" and "|" joins and "!" negation.

#include <optional>
#include <string_view>

namespace ui::GridFilter {

bool matches(std::string_view cell, std::string_view condition, bool caseSensitive);
// "*" any run of characters, "?" one byte.
// Seconds of "h:mm:ss" or "mm:ss", else the number; nothing when the text is neither.
std::optional<double> valueOf(std::string_view text);
bool wildcardMatch(std::string_view text, std::string_view pattern, bool caseSensitive);

}  // namespace ui::GridFilter
