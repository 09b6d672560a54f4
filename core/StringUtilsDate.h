/*
 * Declares the conversions between numbers, durations, file sizes and dates and their display
 * text, plus checks on the shape of numeric text. Formatting functions take a TFormatSettings only
 * where the decimal separator or date format matters. Parsers either take a default value or
 * throw.
 */
#pragma once
// Number, duration and date text of TStringUtils.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/Numbers.h"

namespace TStringUtils {

// ---- Formatting ----------------------------------------------------------------

std::string IntToStr2(std::int32_t value);
std::string IntToStr3(std::int32_t value);
std::string IntToStr4(std::int32_t value);
std::string IntToStrX(std::int32_t value, int len);
std::string IntToStrFormated(std::int64_t value);
std::string IntToStrPlusMinus(std::int32_t value);
std::string FloatToStrX(double value, int len, const TFormatSettings& myFormatSettings);
std::string formatShortDouble(double value, const TFormatSettings& myFormatSettings);
std::string formatShortDoubleLatLon(double value, const TFormatSettings& myFormatSettings);
std::string minLength(std::string_view text, int len);
std::string BoolToStr(bool value);
std::string myBoolToStr(bool value);

std::string getInMinSecs(std::int32_t seconds);
std::string getInMinSecsPlusMinusRevert(std::int32_t seconds);
std::string getInHourMinSecs(std::int32_t seconds);
// With the default arguments the result is "h:mm:ss", with hours always shown and no tenths;
// negative durations give "Unlimited".
std::string getDurationStr(double duration, bool shortenDisplay = false, bool displayCS = false,
                           bool forceCS = false);
std::string getDurationStrNeg(double duration, bool shortenDisplay = false, bool displayCS = false,
                              bool forceCS = false);
std::string getDurationStrX(double duration);
std::string getDistanceStr(double distance, const TFormatSettings& myFormatSettings);
// commaCount 1 keeps one fraction digit, 2 keeps two, and other counts print the raw leftover in
// KiB, 0..1023.
std::string getFileSizeString(std::int64_t filesize, int commaCount);
std::string getFileSizeStringExt(std::int64_t filesize, int commaCount);
// Unlike getFileSizeStringExt, this has no bytes tier, and commaCount 0 rounds to whole KB or MB.
std::string getFileSizeStringExt2(std::int64_t filesize, int commaCount);
std::string getDiffInSecs(TDateTime date1, TDateTime date2);
std::string getDiffInMinSecs(TDateTime date1, TDateTime date2);
std::string myDateToStr(TDateTime datetime, const TFormatSettings& myFormatSettings);
std::string myDatetimeToStr(TDateTime datetime, const TFormatSettings& myFormatSettings);
// UTC text of a local date-time: 2024-05-01T06:30:00Z or 2024-05-01T06:30:00.250Z.
std::string getZuluTime(TDateTime datetime, bool withCS);

// ---- Settings ------------------------------------------------------------------

// German short names for "DE", English ones otherwise.
void setShortNames(TFormatSettings& myFormatSettings, std::string_view language);

// ---- Parsing and checking --------------------------------------------------------
// The parsers without a default throw EConvertError (core/Numbers.h).

std::int32_t myStrToInt(std::string_view value, std::int32_t defaultValue);
// "null" in any letter case reads as 0.
std::int32_t myStrToInt2(std::string_view value);
std::int32_t myStrToIntWithFactor(std::string_view value, std::int32_t defaultValue, float factor,
                                  const TFormatSettings& myFormatSettings);
// A single number is read as minutes; more than three colon-separated parts throws.
std::int32_t parseDurationStr(std::string_view str);
// A single number is read as seconds; empty input, or just "s" or "%", returns -1.
std::int32_t getDurationSeconds(std::string_view value);
std::int32_t parseRunNumber(std::string_view val);
// Accepts "h:mm:ss", "h.mm.ss" and a tenths part after ',' or '.'; text without two colons throws.
double timeEditToDouble(std::string_view value);
std::int32_t getNumber(std::string_view str);
double getNumberFloat(std::string_view str, const TFormatSettings& myFormatSettings);
std::int32_t getIntNumber(std::string_view str);
// `props` holds name=value lines; names compare without letter case.
std::int32_t getIntegerProperty(const std::vector<std::string>& props, std::string_view name,
                                std::int32_t defaultVal);
// Throws EConvertError when no supported form matches.
TDateTime myVarToDate(std::string_view myDate);
// Fills in two-digit day and month and a four-digit year; text it cannot read comes back
// unchanged.
std::string autoCompleteDate(std::string_view text);

// Besides ASCII digits, a Unicode number character as the first character also counts.
bool isNumber(std::string_view str);
bool isIntNumber(std::string_view str);
bool isIntNumberOrEmpty(std::string_view str);
bool isIntNumberNeg(std::string_view str);
bool isPercentNumber(std::string_view str);
bool hasIntNumber(std::string_view str);
bool isFloatNumber(std::string_view str);
bool isDurationOrEmpty(std::string_view str);

}  // namespace TStringUtils
