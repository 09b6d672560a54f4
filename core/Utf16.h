#pragma once
// UTF-8 text measured in UTF-16 code units.
//
// Text is held as UTF-8; lengths, positions and substrings that the program
// counts in characters count UTF-16 code units. A malformed UTF-8 byte counts
// as one unit (it stands for U+FFFD) and is kept as it is where text is copied.

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

inline constexpr std::size_t npos16 = static_cast<std::size_t>(-1);

// Conversion. Malformed UTF-8 becomes U+FFFD; a lone surrogate becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// One code point as UTF-8; a surrogate or a value above U+10FFFF gives U+FFFD.
std::string codePointToUtf8(char32_t cp);

// Number of UTF-16 code units of the text.
std::size_t utf16Length(std::string_view utf8);

// Byte offset at which the code unit `unitIndex` starts (text size when at or
// past the end). An index that falls on the low half of a surrogate pair gives
// the offset of the character holding it.
std::size_t utf16IndexToByte(std::string_view utf8, std::size_t unitIndex);

// Number of UTF-16 code units of the first `byteOffset` bytes.
std::size_t byteToUtf16Index(std::string_view utf8, std::size_t byteOffset);

// Substring of `count` code units from the 0-based unit `start`. Half of a
// surrogate pair cut off by either end becomes U+FFFD.
std::string utf16Substr(std::string_view utf8, std::size_t start, std::size_t count = npos16);

// 0-based unit index of the first occurrence of `needle` at or after unit
// `fromUnit`, npos16 when none (also for an empty needle).
std::size_t utf16Find(std::string_view haystack, std::string_view needle, std::size_t fromUnit = 0);

// 0-based unit index of the last occurrence of `needle`, npos16 when none.
std::size_t utf16RFind(std::string_view haystack, std::string_view needle);

// Ordinal comparison by UTF-16 code units: <0, 0 or >0.
int utf16Compare(std::string_view a, std::string_view b);

}  // namespace core
