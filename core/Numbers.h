#pragma once
// Rounding, number parsing and number text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/FormatSettings.h"

// Raised when a text cannot be read as the number or date asked for.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace core {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Values outside the 64-bit range (and NaN) throw EConvertError.
std::int64_t roundHalfEven(double value);
// The same for a 32-bit result; values outside its range throw EConvertError.
std::int32_t roundHalfEvenInt(double value);
// The same, but answers `fallback` for NaN and values outside the 32-bit range
// (for values computed from outside input, such as sensor notifications).
std::int32_t roundHalfEvenIntOr(double value, std::int32_t fallback);
// Whole part toward zero, as an integer (3.9 -> 3, -3.9 -> -3); throws
// EConvertError outside the 64-bit range.
std::int64_t truncToInt64(double value);

// Integer syntax: optional leading blanks, optional sign, decimal digits, or
// hexadecimal digits after "$", "x" or "0x"; nothing after them. Hexadecimal
// values fill the full width (the 32-bit "$FFFFFFFF" is -1).
bool tryStrToInt(std::string_view text, std::int32_t& out);
bool tryStrToInt64(std::string_view text, std::int64_t& out);
// Throw EConvertError for a text that is not an integer of the range.
std::int32_t strToInt(std::string_view text);
std::int64_t strToInt64(std::string_view text);
// With a default: a text that is not an integer gives the default and is logged
// as "Can´t convert " + text + " to Int" (an empty or blank text is not logged).
std::int32_t strToIntDef(std::string_view text, std::int32_t defaultValue);
std::int64_t strToInt64Def(std::string_view text, std::int64_t defaultValue);

// Floating-point syntax: optional blanks, sign, digits with the settings'
// decimal separator, optional exponent (e/E, sign, digits), optional blanks.
bool tryStrToFloat(std::string_view text, double& out, const TFormatSettings& fs);
// Throws EConvertError.
double strToFloat(std::string_view text, const TFormatSettings& fs);
// With a default: a text that is not a number gives the default and is logged
// as "Can´t convert " + text + " to Float" (an empty or blank text is not logged).
double strToFloatDef(std::string_view text, double defaultValue, const TFormatSettings& fs);

// Shortest text of up to 15 significant digits with the settings' decimal
// separator (1.5 -> "1.5", 100 -> "100", 1e20 -> "1E20", 0.00001 -> "1E-5").
std::string floatToStr(double value, const TFormatSettings& fs);
// Fixed-point text: the value rounded to `precision` significant digits and to
// `digits` decimals, always `digits` decimals. Scientific when the whole part
// has more than `precision` digits.
std::string floatToStrFixed(double value, int precision, int digits, const TFormatSettings& fs);
// As floatToStrFixed with the settings' thousands separator in the whole part.
std::string floatToStrNumber(double value, int precision, int digits, const TFormatSettings& fs);

}  // namespace core
