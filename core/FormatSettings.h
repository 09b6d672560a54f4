#pragma once
// Format settings, TDateTime encoding and decoding, date-time patterns, and the
// program-wide difference to UTC.
//
// TDateTime counts days since 1899-12-30; the fraction is the time of day. A
// negative value keeps its whole part as the (earlier) day and uses the
// absolute fraction as the time: -1.25 is 1899-12-29 06:00.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Clock.h"

// Separators, patterns and short names used to turn numbers and dates into text
// and back. Passed by value.
struct TFormatSettings {
    std::string decimalSeparator = ".";
    std::string thousandSeparator = ",";
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    std::string shortDateFormat = "MM/dd/yyyy";
    std::string longDateFormat = "MM/dd/yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    // January first.
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Sunday first.
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
};

namespace core {

// The program's file format settings (myFormatSettings): "-", ":", "YYYY-MM-DD",
// "hh:mm:ss.zzz", decimal ".", thousands ",".
TFormatSettings fileFormatSettings();

// Settings of the user's locale (LC_ALL / LC_NUMERIC / LC_TIME of the
// environment); plain English settings when the locale is "C" or unknown.
TFormatSettings userFormatSettings();

// ---- TDateTime encoding and decoding -------------------------------------

inline constexpr double kMSecsPerDay = 86400000.0;
inline constexpr double kSecsPerDay = 86400.0;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);  // 0 for a month outside 1..12

// Years 1..9999; false for an invalid date or time.
bool tryEncodeDate(int year, int month, int day, TDateTime& out);
bool tryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
bool tryEncodeDateTime(const DateTimeParts& parts, TDateTime& out);
// As above; an invalid argument throws EConvertError (core/Numbers.h).
TDateTime encodeDate(int year, int month, int day);
TDateTime encodeTime(int hour, int minute, int second, int msec);
TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

// Decoding rounds to whole milliseconds (23:59:59.9996 becomes the next day).
DateTimeParts decodeDateTime(TDateTime value);
void decodeDate(TDateTime value, int& year, int& month, int& day);
void decodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
// 1 = Sunday ... 7 = Saturday.
int dayOfWeek(TDateTime value);

// ---- Patterns ---------------------------------------------------------------

// Pattern letters (case-insensitive): d, dd, ddd (short day name), m, mm, mmm
// (short month name), yy, yyyy, h, hh, n, nn, s, ss, z, zzz. An "m" right after
// an hour letter means minutes, so "hh:mm:ss.zzz" is a time. Other characters
// are copied.
std::string formatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& fs);
void appendDateTime(std::string& out, std::string_view pattern, TDateTime value, const TFormatSettings& fs);

// Reading dates and times with the settings' separators; the order of day,
// month and year follows the short date format. A date may have two parts (day
// and month of the current year); a one- or two-digit year falls into the 100
// years around now. Times are h:n[:s[.zzz]] with the time separator and the
// decimal separator before the milliseconds. Leading and trailing blanks are
// allowed. The str... forms throw EConvertError.
bool tryStrToDate(std::string_view text, const TFormatSettings& fs, TDateTime& out);
bool tryStrToTime(std::string_view text, const TFormatSettings& fs, TDateTime& out);
bool tryStrToDateTime(std::string_view text, const TFormatSettings& fs, TDateTime& out);
TDateTime strToDate(std::string_view text, const TFormatSettings& fs);
TDateTime strToTime(std::string_view text, const TFormatSettings& fs);
TDateTime strToDateTime(std::string_view text, const TFormatSettings& fs);

// ---- Difference to UTC --------------------------------------------------------

// UTC minus local time in whole minutes (-60 in Central European winter time).
// Set once at start-up, read from any thread; 0 until set.
std::int32_t zuluTimeDifference();
void setZuluTimeDifference(std::int32_t minutes);
// Works the difference out from the current time and time zone; throws
// std::runtime_error when the system cannot tell.
std::int32_t computeZuluTimeDifference();
// The start-up step: computes, stores and logs the difference ("Diff to
// Zulu-Time: "), or stores 0 and logs the error when that fails.
void initZuluTimeDifference();

}  // namespace core
