/*
 * Converts numbers, durations, file sizes and dates to display text and back, and tests whether
 * text has a given numeric shape. The public functions build on small helpers in the anonymous
 * namespace: padLeft sets width, sizeFraction and the kb/mb/gbText trio build file sizes, and
 * splitDiff splits date differences. myStrToInt and myStrToIntWithFactor log failures through mlog
 * and return their default, while the parsers without a default throw EConvertError, either from
 * the core conversions or from their own format and range checks. myVarToDate tries a dotted
 * day.month.year form, then the user's locale, then ISO forms, in that order. The only state kept
 * between calls is the static format settings inside getZuluTime.
 */
#include "core/StringUtilsDate.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/MyLog.h"
#include "core/Utf16.h"

namespace TStringUtils {

namespace {

// Only ASCII '0'..'9' count, so the bytes of multi-byte UTF-8 characters never pass as digits.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) {
    // Empty text is not "all digits", so callers that accept empty input, such as
    // isIntNumberOrEmpty, test for it separately.
    if (s.empty()) return false;
    for (char c : s) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// Adds leading spaces until the text is len units long, counted with core::utf16Length rather than
// bytes. Example: "42" with len 5 becomes "   42". Text already as long as len, or any len of 0 or
// less, comes back unchanged.
std::string padLeft(std::string text, int len) {
    const std::size_t units = core::utf16Length(text);
    if (len > 0 && units < static_cast<std::size_t>(len)) {
        text.insert(0, static_cast<std::size_t>(len) - units, ' ');
    }
    return text;
}

// Every separator starts a new field and empty fields are kept: "1::2" gives {"1","","2"}. Empty
// input gives one empty part, so callers may read parts[0] safely. The views point into s, so s
// must outlive the result.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

// Callers add up parts in 64 bits and check the total here. An oversized total therefore raises
// EConvertError instead of wrapping around in 32 bits.
std::int32_t toInt32(std::int64_t value, std::string_view text) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw EConvertError("'" + std::string(text) + "' is out of the integer range");
    }
    return static_cast<std::int32_t>(value);
}

// The fraction digit(s) of a file size from a remainder 0..1023.
std::int64_t sizeFraction(std::int64_t remainder, int commaCount) {
    // With a remainder of 512, commaCount 1 gives 5, 2 gives 51, and any other count gives 512
    // unchanged. The digits are not zero-padded, so a remainder of 50 with count 2 prints as ",5".
    if (commaCount == 1) return remainder / 100;
    if (commaCount == 2) return remainder / 10;
    return remainder;
}

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * 1024;
// 1024^3 is 1073741824, which still fits an int, so this product does not overflow before it
// becomes int64.
constexpr std::int64_t kGiB = 1024 * 1024 * 1024;

// Whole KiB with dot-grouped thousands, then the fraction of the leftover bytes. Example: 1536
// bytes with commaCount 1 gives 1 and 512/100 = 5, so "1,5 KB".
std::string kbText(std::int64_t size, int commaCount) {
    return IntToStrFormated(size / kKiB) + "," + std::to_string(sizeFraction(size % kKiB, commaCount)) +
           " KB";
}

// The leftover below one MiB is first turned into whole KiB, so sizeFraction again sees 0..1023.
// Example: 1572864 bytes, count 1, gives 1 and 524288/1024 = 512, so "1,5 MB".
std::string mbText(std::int64_t size, int commaCount) {
    return IntToStrFormated(size / kMiB) + "," +
           std::to_string(sizeFraction((size % kMiB) / kKiB, commaCount)) + " MB";
}

// Same scheme one step up: the leftover below one GiB is measured in whole MiB before sizeFraction
// trims it.
std::string gbText(std::int64_t size, int commaCount) {
    return IntToStrFormated(size / kGiB) + "," +
           std::to_string(sizeFraction((size % kGiB) / kMiB, commaCount)) + " GB";
}

// Number characters of the Unicode categories Nd, Nl and No in the basic plane.
constexpr char16_t kNumberRanges[][2] = {
    {0x0030, 0x0039}, {0x00B2, 0x00B3}, {0x00B9, 0x00B9}, {0x00BC, 0x00BE}, {0x0660, 0x0669},
    {0x06F0, 0x06F9}, {0x07C0, 0x07C9}, {0x0966, 0x096F}, {0x09E6, 0x09EF}, {0x09F4, 0x09F9},
    {0x0A66, 0x0A6F}, {0x0AE6, 0x0AEF}, {0x0B66, 0x0B6F}, {0x0B72, 0x0B77}, {0x0BE6, 0x0BF2},
    {0x0C66, 0x0C6F}, {0x0C78, 0x0C7E}, {0x0CE6, 0x0CEF}, {0x0D58, 0x0D5E}, {0x0D66, 0x0D78},
    {0x0DE6, 0x0DEF}, {0x0E50, 0x0E59}, {0x0ED0, 0x0ED9}, {0x0F20, 0x0F33}, {0x1040, 0x1049},
    {0x1090, 0x1099}, {0x1369, 0x137C}, {0x16EE, 0x16F0}, {0x17E0, 0x17E9}, {0x17F0, 0x17F9},
    {0x1810, 0x1819}, {0x1946, 0x194F}, {0x19D0, 0x19DA}, {0x1A80, 0x1A89}, {0x1A90, 0x1A99},
    {0x1B50, 0x1B59}, {0x1BB0, 0x1BB9}, {0x1C40, 0x1C49}, {0x1C50, 0x1C59}, {0x2070, 0x2070},
    {0x2074, 0x2079}, {0x2080, 0x2089}, {0x2150, 0x2182}, {0x2185, 0x2189}, {0x2460, 0x249B},
    {0x24EA, 0x24FF}, {0x2776, 0x2793}, {0x2CFD, 0x2CFD}, {0x3007, 0x3007}, {0x3021, 0x3029},
    {0x3038, 0x303A}, {0x3192, 0x3195}, {0x3220, 0x3229}, {0x3248, 0x324F}, {0x3251, 0x325F},
    {0x3280, 0x3289}, {0x32B1, 0x32BF}, {0xA620, 0xA629}, {0xA6E6, 0xA6EF}, {0xA830, 0xA835},
    {0xA8D0, 0xA8D9}, {0xA900, 0xA909}, {0xA9D0, 0xA9D9}, {0xA9F0, 0xA9F9}, {0xAA50, 0xAA59},
    {0xABF0, 0xABF9}, {0xFF10, 0xFF19},
};

// The scan relies on kNumberRanges being sorted by start. The first range that begins above the
// unit ends the search with false. Only single UTF-16 units are tested, so characters outside the
// basic plane never match.
bool isNumberUnit(char16_t unit) {
    for (const auto& range : kNumberRanges) {
        if (unit < range[0]) return false;
        if (unit <= range[1]) return true;
    }
    return false;
}

// Splits a day difference into whole seconds and milliseconds (toward zero).
// Works in microseconds so that 61.5 s stored as days reads back as 61.500.
void splitDiff(TDateTime date1, TDateTime date2, bool& negative, std::int64_t& secs, std::int64_t& msecs) {
    // Rounding to whole microseconds removes the floating error of day fractions. The sign is kept
    // apart so both parts come out non-negative. Example: -1.25 s gives negative, secs 1, msecs
    // 250.
    std::int64_t us = core::roundHalfEven((date2 - date1) * 86400.0e6);
    negative = us < 0;
    if (negative) us = -us;
    secs = us / 1000000;
    msecs = (us % 1000000) / 1000;
}

}  // namespace

// ---- Formatting ----------------------------------------------------------------

std::string IntToStr2(std::int32_t value) {
    std::string s = std::to_string(value);
    return value < 10 ? "0" + s : s;
}

// Pads to three digits: 5 gives "005", 42 gives "042".
std::string IntToStr3(std::int32_t value) {
    std::string s = std::to_string(value);
    if (value < 10) return "00" + s;
    if (value < 100) return "0" + s;
    return s;
}

// Pads to four digits: 7 gives "0007", 123 gives "0123".
std::string IntToStr4(std::int32_t value) {
    std::string s = std::to_string(value);
    if (value <= 9) return "000" + s;
    if (value <= 99) return "00" + s;
    if (value <= 999) return "0" + s;
    return s;
}

// Pads with spaces, not zeros: (42, 5) gives "   42".
std::string IntToStrX(std::int32_t value, int len) { return padLeft(std::to_string(value), len); }

// Groups thousands with '.': -1234567 gives "-1.234.567". The magnitude is negated in unsigned
// arithmetic, so the lowest int64 value does not overflow.
std::string IntToStrFormated(std::int64_t value) {
    const bool negative = value < 0;
    std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out = negative ? "-" : "";
    // Length of the leading group: 7 digits give 1 ("1.234.567"), and 6 digits give 0, which is
    // raised to 3 ("123.456").
    std::size_t first = digits.size() % 3;
    if (first == 0) first = 3;
    out.append(digits, 0, first);
    for (std::size_t i = first; i < digits.size(); i += 3) {
        out += '.';
        out.append(digits, i, 3);
    }
    return out;
}

std::string IntToStrPlusMinus(std::int32_t value) {
    // Zero counts as non-negative and gets "+0".
    return value >= 0 ? "+" + std::to_string(value) : std::to_string(value);
}

std::string FloatToStrX(double value, int len, const TFormatSettings& myFormatSettings) {
    // Uses the same leading-space padding as IntToStrX, applied to the text core::floatToStrNumber
    // returns.
    return padLeft(core::floatToStrNumber(value, 15, 1, myFormatSettings), len);
}

namespace {
// Trimming only happens when the text contains '.', so "120" keeps its zeros. "12.500" becomes
// "12.5", and "3.000" loses its trailing '.' and becomes "3".
std::string shortenFixed(std::string s) {
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}
}  // namespace

std::string formatShortDouble(double value, const TFormatSettings& myFormatSettings) {
    // The fixed-point text from core::floatToStrFixed is cut back by shortenFixed to its shortest
    // form.
    return shortenFixed(core::floatToStrFixed(value, 12, 3, myFormatSettings));
}

std::string formatShortDoubleLatLon(double value, const TFormatSettings& myFormatSettings) {
    // A double holds 15 significant digits; more would show binary noise.
    return shortenFixed(core::floatToStrFixed(value, 15, 15, myFormatSettings));
}

// Same leading-space padding as IntToStrX, but for any text.
std::string minLength(std::string_view text, int len) { return padLeft(std::string(text), len); }

std::string BoolToStr(bool value) { return value ? "true" : "false"; }

std::string myBoolToStr(bool value) { return BoolToStr(value); }

// Minutes are neither padded nor capped: 125 gives "2:05", and 3725 gives "62:05".
std::string getInMinSecs(std::int32_t seconds) {
    return std::to_string(seconds / 60) + ":" + IntToStr2(seconds % 60);
}

// The sign is reversed: positive seconds get '-', negative ones get '+', and zero gives "-0:00".
// The value is negated in 64 bits so the lowest int32 value can be handled.
std::string getInMinSecsPlusMinusRevert(std::int32_t seconds) {
    if (seconds >= 0) return "-" + getInMinSecs(seconds);
    const std::int64_t magnitude = -static_cast<std::int64_t>(seconds);
    return "+" + std::to_string(magnitude / 60) + ":" + IntToStr2(static_cast<std::int32_t>(magnitude % 60));
}

// Values under an hour use getInMinSecs; 3725 gives "1:02:05".
std::string getInHourMinSecs(std::int32_t seconds) {
    if (seconds < 3600) return getInMinSecs(seconds);
    return std::to_string(seconds / 3600) + ":" + IntToStr2((seconds / 60) % 60) + ":" +
           IntToStr2(seconds % 60);
}

std::string getDurationStr(double duration, bool shortenDisplay, bool displayCS, bool forceCS) {
    // Any negative duration is shown as "Unlimited".
    if (duration < 0) return "Unlimited";
    // With displayCS the seconds are truncated, so the tenth digit is not rounded into them;
    // otherwise they are rounded half-to-even. Example: 3725.46 with displayCS gives "1:02:05,5",
    // because the fraction 4.6 tenths rounds to 5.
    const std::int64_t whole = displayCS ? core::truncToInt64(duration) : core::roundHalfEven(duration);
    const std::int64_t hours = whole / 3600;
    const std::int64_t minutes = whole / 60 - 60 * hours;
    const std::int64_t seconds = whole % 60;
    std::string out;
    // With shortenDisplay, hours are left out only when zero: 125 gives "02:05" instead of
    // "0:02:05".
    if (hours != 0 || !shortenDisplay) {
        out += std::to_string(hours);
        out += ':';
    }
    out += IntToStr2(static_cast<std::int32_t>(minutes));
    out += ':';
    out += IntToStr2(static_cast<std::int32_t>(seconds));
    if (displayCS) {
        const double fraction = duration - std::trunc(duration);
        // A fraction of 0.95 or more shows the largest digit; the seconds stay truncated.
        std::int64_t tenth = core::roundHalfEven(fraction * 10.0);
        if (tenth > 9) tenth = 9;
        // A zero tenth is shown only when forceCS is set.
        if (forceCS || tenth > 0) {
            out += ',';
            out += std::to_string(tenth);
        }
    }
    return out;
}

std::string getDurationStrNeg(double duration, bool shortenDisplay, bool displayCS, bool forceCS) {
    // Only positive values get the '-' prefix. Zero and negative values go through unchanged, so
    // negatives still give "Unlimited".
    if (duration > 0) return "-" + getDurationStr(duration, shortenDisplay, displayCS, forceCS);
    return getDurationStr(duration, shortenDisplay, displayCS, forceCS);
}

// Always shows milliseconds after truncated seconds: 61.25 gives "1:01,250", and 3725.5 gives
// "1:02:05,500".
std::string getDurationStrX(double duration) {
    if (duration < 0) return "Unlimited";
    const std::int64_t whole = core::truncToInt64(duration);
    std::int64_t msecs = core::roundHalfEven((duration - std::trunc(duration)) * 1000.0);
    // Caps at 999, so a fraction that rounds to 1000 ms cannot carry into the seconds.
    if (msecs > 999) msecs = 999;
    const std::string ms = IntToStr3(static_cast<std::int32_t>(msecs));
    const auto sec = static_cast<std::int32_t>(whole % 60);
    if (whole < 3600) return std::to_string(whole / 60) + ":" + IntToStr2(sec) + "," + ms;
    return std::to_string(whole / 3600) + ":" + IntToStr2(static_cast<std::int32_t>((whole / 60) % 60)) +
           ":" + IntToStr2(sec) + "," + ms;
}

std::string getDistanceStr(double distance, const TFormatSettings& myFormatSettings) {
    // Only values above 10000 switch to kilometres. Exactly 10000 stays "10.000m", and 9876.4
    // rounds to "9.876m".
    if (distance > 10000) return core::floatToStrNumber(distance / 1000.0, 15, 1, myFormatSettings) + "km";
    return IntToStrFormated(core::roundHalfEven(distance)) + "m";
}

std::string getFileSizeString(std::int64_t filesize, int commaCount) {
    // Always measured in MiB and without a unit: 1572864 bytes with commaCount 1 gives "1,5".
    return IntToStrFormated(filesize / kMiB) + "," +
           std::to_string(sizeFraction((filesize % kMiB) / kKiB, commaCount));
}

std::string getFileSizeStringExt(std::int64_t filesize, int commaCount) {
    if (filesize < 0) return "? Bytes";
    // The tier limits are inclusive. 1024 bytes still shows as "1.024 Bytes", and exactly one MiB
    // shows as "1.024,0 KB".
    if (filesize <= kKiB) return IntToStrFormated(filesize) + " Bytes";
    if (filesize <= kMiB) return kbText(filesize, commaCount);
    if (filesize <= kGiB) return mbText(filesize, commaCount);
    return gbText(filesize, commaCount);
}

std::string getFileSizeStringExt2(std::int64_t filesize, int commaCount) {
    if (filesize < 0) return "? Bytes";
    // There is no bytes tier, so everything up to one MiB is shown in KB.
    if (filesize <= kMiB) {
        if (commaCount == 0) {
            // With commaCount 0 the value is rounded half-to-even to whole units: 1536 bytes (1.5)
            // gives "2 KB", but 2560 bytes (2.5) also gives "2 KB".
            return IntToStrFormated(core::roundHalfEven(static_cast<double>(filesize) / kKiB)) + " KB";
        }
        return kbText(filesize, commaCount);
    }
    if (filesize <= kGiB) {
        if (commaCount == 0) {
            return IntToStrFormated(core::roundHalfEven(static_cast<double>(filesize) / kMiB)) + " MB";
        }
        return mbText(filesize, commaCount);
    }
    // Gigabytes always show a fraction; commaCount 0 is raised to 1.
    return gbText(filesize, commaCount == 0 ? 1 : commaCount);
}

std::string getDiffInSecs(TDateTime date1, TDateTime date2) {
    bool negative = false;
    std::int64_t secs = 0, msecs = 0;
    splitDiff(date1, date2, negative, secs, msecs);
    // Measures date2 minus date1: 61.5 s later gives "61.500 secs", and 1.25 s earlier gives
    // "-1.250 secs".
    return (negative ? "-" : "") + std::to_string(secs) + "." + IntToStr3(static_cast<std::int32_t>(msecs)) +
           " secs";
}

std::string getDiffInMinSecs(TDateTime date1, TDateTime date2) {
    bool negative = false;
    std::int64_t secs = 0, msecs = 0;
    splitDiff(date1, date2, negative, secs, msecs);
    // Only non-negative differences of a minute or more use the min form: 125.7 s gives "2:05
    // min", and the milliseconds are dropped.
    if (!negative && secs / 60 > 0) {
        return std::to_string(secs / 60) + ":" + IntToStr2(static_cast<std::int32_t>(secs % 60)) + " min";
    }
    // A negative difference shows its total seconds ("-125 secs"). One under a second in magnitude
    // shows "0 secs" without a sign, because secs is 0.
    return (negative && secs > 0 ? "-" : "") + std::to_string(secs) + " secs";
}

std::string myDateToStr(TDateTime datetime, const TFormatSettings& myFormatSettings) {
    return core::formatDateTime(myFormatSettings.longDateFormat, datetime, myFormatSettings);
}

std::string myDatetimeToStr(TDateTime datetime, const TFormatSettings& myFormatSettings) {
    // The long date, a space, then the long time appended to the same string.
    std::string out = core::formatDateTime(myFormatSettings.longDateFormat, datetime, myFormatSettings);
    out += ' ';
    core::appendDateTime(out, myFormatSettings.longTimeFormat, datetime, myFormatSettings);
    return out;
}

std::string getZuluTime(TDateTime datetime, bool withCS) {
    // Adds the zone difference in minutes, converted to days, to the local value before
    // formatting.
    const TDateTime utc =
        datetime + static_cast<double>(core::zuluTimeDifference()) * 60.0 / core::kSecsPerDay;
    // A function-local static, so it is built on the first call and reused afterwards.
    static const TFormatSettings fs = core::fileFormatSettings();
    std::string out =
        core::formatDateTime(withCS ? "yyyy-mm-ddThh:nn:ss.zzz" : "yyyy-mm-ddThh:nn:ss", utc, fs);
    out += 'Z';
    return out;
}

// ---- Settings ------------------------------------------------------------------

void setShortNames(TFormatSettings& myFormatSettings, std::string_view language) {
    // The comparison is exact and case-sensitive, so "de" gets the English names. Both day lists
    // start with Sunday.
    if (language == "DE") {
        myFormatSettings.shortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                            "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
        myFormatSettings.shortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    } else {
        myFormatSettings.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        myFormatSettings.shortDayNames = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    }
}

// ---- Parsing and checking --------------------------------------------------------

std::int32_t myStrToInt(std::string_view value, std::int32_t defaultValue) {
    std::string noDots;
    noDots.reserve(value.size());
    // Every '.' is removed first, so dot-grouped text such as "1.234" from IntToStrFormated reads
    // back as 1234.
    for (char c : value) {
        if (c != '.') noDots += c;
    }
    // Text that is empty, or made only of dots, returns the default without logging; a failed
    // conversion is logged.
    if (noDots.empty()) return defaultValue;
    std::int32_t result = 0;
    if (core::tryStrToInt(noDots, result)) return result;
    mlog::error("Can´t convert " + noDots + " to Int");
    return defaultValue;
}

std::int32_t myStrToInt2(std::string_view value) {
    // "null" in any letter case gives 0. Everything else goes to core::strToInt, which throws on
    // bad text.
    if (value.size() == 4) {
        std::string lower(value);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "null") return 0;
    }
    return core::strToInt(value);
}

std::int32_t myStrToIntWithFactor(std::string_view value, std::int32_t defaultValue, float factor,
                                  const TFormatSettings& myFormatSettings) {
    if (value.empty()) return defaultValue;
    std::string text(value);
    std::size_t comma = text.find(',');
    // Only the first comma becomes '.'. Example: "2,25" with factor 10 scales to 22.5 and rounds
    // half-to-even to 22, while "1,5" gives 15.
    if (comma != std::string::npos) text[comma] = '.';
    double number = 0;
    if (core::tryStrToFloat(text, number, myFormatSettings)) {
        const double scaled = number * static_cast<double>(factor);
        // The scaled value must be finite and under 2147483647 in magnitude; anything else is
        // logged and gives the default.
        if (std::isfinite(scaled) && std::fabs(scaled) < 2147483647.0) return core::roundHalfEvenInt(scaled);
    }
    mlog::error("Can´t convert " + std::string(value) + " to Float");
    return defaultValue;
}

std::int32_t parseDurationStr(std::string_view str) {
    const auto parts = split(str, ':');
    std::int64_t total = 0;
    // A lone number means minutes: "5" gives 300, "5:30" gives 330, "1:02:03" gives 3723. Four or
    // more parts throw.
    if (parts.size() == 1) {
        total = static_cast<std::int64_t>(core::strToInt(parts[0])) * 60;
    } else if (parts.size() == 2) {
        total = static_cast<std::int64_t>(core::strToInt(parts[0])) * 60 + core::strToInt(parts[1]);
    } else if (parts.size() == 3) {
        total = static_cast<std::int64_t>(core::strToInt(parts[0])) * 3600 +
                static_cast<std::int64_t>(core::strToInt(parts[1])) * 60 + core::strToInt(parts[2]);
    } else {
        throw EConvertError("'" + std::string(str) + "' is not a valid duration");
    }
    return toInt32(total, str);
}

std::int32_t getDurationSeconds(std::string_view value) {
    std::string_view text = value;
    // One trailing 's' or '%' is dropped first; text that is empty after that gives -1.
    if (!text.empty() && (text.back() == 's' || text.back() == '%')) text.remove_suffix(1);
    if (text.empty()) return -1;
    const auto parts = split(text, ':');
    const std::size_t n = parts.size();
    // Counts from the right, so a lone number means seconds, unlike parseDurationStr: "90" and
    // "1:30s" both give 90. Parts before the last three are ignored.
    std::int64_t total = core::strToInt(parts[n - 1]);
    if (n >= 2) total += static_cast<std::int64_t>(core::strToInt(parts[n - 2])) * 60;
    if (n >= 3) total += static_cast<std::int64_t>(core::strToInt(parts[n - 3])) * 3600;
    return toInt32(total, value);
}

std::int32_t parseRunNumber(std::string_view val) {
    // Text with a colon is read as a duration in seconds; anything else goes through getNumber.
    if (val.find(':') != std::string_view::npos) return getDurationSeconds(val);
    return getNumber(val);
}

double timeEditToDouble(std::string_view value) {
    std::string text(value);
    std::size_t dots = 0, colons = 0;
    for (char c : text) {
        if (c == '.')
            ++dots;
        else if (c == ':')
            ++colons;
    }
    // Accepts "1.02.03" by turning both dots into colons, and "1:02:03.5" by turning the dot into
    // a comma.
    if (dots == 2 && colons == 0) {
        for (char& c : text) {
            if (c == '.') c = ':';
        }
    } else if (dots == 1 && colons >= 1) {
        text[text.find('.')] = ',';
    }
    const std::size_t first = text.find(':');
    if (first == std::string::npos) {
        throw EConvertError("'" + std::string(value) + "' is not a valid time");
    }
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string::npos) {
        throw EConvertError("'" + std::string(value) + "' is not a valid time");
    }
    // Hours run up to the first colon. Minutes and seconds take up to two characters after their
    // colons, so they are expected as two digits.
    const std::int64_t hours = core::strToInt(std::string_view(text).substr(0, first));
    const std::int64_t minutes = core::strToInt(std::string_view(text).substr(first + 1, 2));
    const std::int64_t seconds = core::strToInt(std::string_view(text).substr(second + 1, 2));
    std::int64_t tenths = 0;
    const std::size_t comma = text.find(',');
    if (comma != std::string::npos && comma + 1 < text.size()) {
        // All digits after the comma are read as tenths: "1:02:03,5" gives 3723.5. A comma at the
        // very end is ignored.
        tenths = core::strToInt(std::string_view(text).substr(comma + 1));
    }
    return static_cast<double>(hours * 3600 + minutes * 60 + seconds) + static_cast<double>(tenths) / 10.0;
}

std::int32_t getNumber(std::string_view str) {
    if (str.empty()) return 0;
    std::string kept;
    for (char c : str) {
        // Keeps digits and signs from anywhere in the text: "abc-12x" becomes "-12". Text with no
        // digits passes an empty string to core::strToInt.
        if (isDigit(c) || c == '+' || c == '-') kept += c;
    }
    return core::strToInt(kept);
}

double getNumberFloat(std::string_view str, const TFormatSettings& myFormatSettings) {
    if (str.empty()) return 0;
    std::string kept;
    for (char c : str) {
        // Same filter as getNumber but keeps '.', so "12.5 km" becomes "12.5" before parsing with
        // the given settings.
        if (isDigit(c) || c == '+' || c == '-' || c == '.') kept += c;
    }
    return core::strToFloat(kept, myFormatSettings);
}

std::int32_t getIntNumber(std::string_view str) {
    std::string digits;
    for (char c : str) {
        // Signs are dropped along with everything else: "-12a3" gives 123, and text with no digit
        // gives -1.
        if (isDigit(c)) digits += c;
    }
    if (digits.empty()) return -1;
    return core::strToInt(digits);
}

std::int32_t getIntegerProperty(const std::vector<std::string>& props, std::string_view name,
                                std::int32_t defaultVal) {
    for (const std::string& line : props) {
        const std::size_t eq = line.find('=');
        // Requires '=' exactly at the name's length, which also skips lines with no '='. The first
        // matching line wins. Example: "Speed=12" searched as "speed" gives 12.
        if (eq == std::string::npos || eq != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < eq && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(line[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        }
        if (!same) continue;
        const std::string_view value = std::string_view(line).substr(eq + 1);
        // An empty value gives the default, and so does a value core::strToIntDef cannot read.
        if (value.empty()) return defaultVal;
        return core::strToIntDef(value, defaultVal);
    }
    return defaultVal;
}

TDateTime myVarToDate(std::string_view myDate) {
    static constexpr const char* kMonths[12] = {" Jan ", " Feb ", " Mar ", " Apr ", " May ", " Jun ",
                                                " Jul ", " Aug ", " Sep ", " Oct ", " Nov ", " Dec "};
    static constexpr const char* kNumbers[12] = {".01.", ".02.", ".03.", ".04.", ".05.", ".06.",
                                                 ".07.", ".08.", ".09.", ".10.", ".11.", ".12."};
    std::string text(myDate);
    for (int m = 0; m < 12; ++m) {
        const std::size_t at = text.find(kMonths[m]);
        // Turns a first " Mar " into ".03.", so "dd Mar yyyy" becomes "dd.03.yyyy". Only the first
        // occurrence of each month name is replaced.
        if (at != std::string::npos) text.replace(at, 5, kNumbers[m]);
    }
    // The unchanged user settings are kept for the second attempt; only the copy gets the dotted
    // format.
    const TFormatSettings user = core::userFormatSettings();
    TFormatSettings fs = user;
    fs.dateSeparator = ".";
    fs.shortDateFormat = "DD.MM.YYYY";
    fs.longDateFormat = "DD.MM.YYYY";
    TDateTime out = 0;
    if (core::tryStrToDate(text, fs, out)) return out;
    // General conversion: the user's locale, then the ISO form.
    if (core::tryStrToDateTime(myDate, user, out)) return out;
    TFormatSettings iso = core::fileFormatSettings();
    iso.decimalSeparator = ".";
    if (core::tryStrToDateTime(myDate, iso, out)) return out;
    // Last attempt: the 'T' becomes a space and one trailing 'Z' is dropped before the ISO
    // settings try again.
    const std::size_t t = myDate.find('T');
    if (t != std::string_view::npos) {
        std::string spaced(myDate);
        spaced[t] = ' ';
        if (!spaced.empty() && spaced.back() == 'Z') spaced.pop_back();
        if (core::tryStrToDateTime(spaced, iso, out)) return out;
    }
    throw EConvertError("'" + std::string(myDate) + "' is not a valid date");
}

std::string autoCompleteDate(std::string_view text) {
    // Anything with '/' is returned unchanged.
    if (text.find('/') != std::string_view::npos) return std::string(text);
    if ((text.size() == 6 || text.size() == 8) && allDigits(text)) {
        std::string out = std::string(text.substr(0, 2)) + "." + std::string(text.substr(2, 2)) + ".";
        if (text.size() == 8) return out + std::string(text.substr(4, 4));
        // Six digits read as ddmmyy: a year of 30 or more means 19yy, otherwise 20yy. So "ddmm75"
        // gives "dd.mm.1975" and "ddmm29" gives "dd.mm.2029".
        const int yy = (text[4] - '0') * 10 + (text[5] - '0');
        return out + std::to_string(yy >= 30 ? 1900 + yy : 2000 + yy);
    }
    const auto parts = split(text, '.');
    if ((parts.size() != 2 && parts.size() != 3) || !allDigits(parts[0]) || !allDigits(parts[1])) {
        return std::string(text);
    }
    auto twoDigits = [](std::string_view part) {
        return part.size() == 1 ? "0" + std::string(part) : std::string(part);
    };
    const std::string dayMonth = twoDigits(parts[0]) + "." + twoDigits(parts[1]) + ".";
    // Day and month are padded to two digits. A 1-digit year becomes "202x", 3 digits become
    // "2xxx", and 4 digits stay. Five or more digits return the input unchanged.
    if (parts.size() == 3 && allDigits(parts[2])) {
        const std::string_view year = parts[2];
        switch (year.size()) {
            case 1:
                return dayMonth + "202" + std::string(year);
            case 2:
                return dayMonth + ((year[0] - '0') * 10 + (year[1] - '0') >= 30 ? "19" : "20") +
                       std::string(year);
            case 3:
                return dayMonth + "2" + std::string(year);
            case 4:
                return dayMonth + std::string(year);
            default:
                return std::string(text);
        }
    }
    // No year, or a non-digit year such as the empty field in "1.2.", falls back to the current
    // year: "1.2" gives "01.02.<this year>".
    int y = 0, m = 0, d = 0;
    core::decodeDate(core::Clock::now(), y, m, d);
    return dayMonth + std::to_string(y);
}

bool isNumber(std::string_view str) {
    if (str.empty()) return false;
    // Only the first character decides: "7abc" counts as a number.
    if (isDigit(str[0])) return true;
    // Four bytes cover one UTF-8 character of any length. Only its first UTF-16 unit is checked
    // against kNumberRanges.
    const std::u16string units = core::toUtf16(str.substr(0, 4));
    return !units.empty() && isNumberUnit(units[0]);
}

// No sign is allowed, and empty text is false.
bool isIntNumber(std::string_view str) { return allDigits(str); }

bool isIntNumberOrEmpty(std::string_view str) { return str.empty() || allDigits(str); }

bool isIntNumberNeg(std::string_view str) {
    if (str.empty()) return false;
    if (str[0] != '-' && !isDigit(str[0])) return false;
    for (std::size_t i = 1; i < str.size(); ++i) {
        if (!isDigit(str[i])) return false;
    }
    return true;
}

bool isPercentNumber(std::string_view str) {
    if (str.empty()) return false;
    if (str.size() == 1) return isDigit(str[0]);
    // An optional '-' first, an optional '%' last, and digits in between: "-15%" and "20" pass,
    // "%" fails.
    if (str[0] != '-' && !isDigit(str[0])) return false;
    if (str.back() != '%' && !isDigit(str.back())) return false;
    for (std::size_t i = 1; i + 1 < str.size(); ++i) {
        if (!isDigit(str[i])) return false;
    }
    return true;
}

bool hasIntNumber(std::string_view str) {
    for (char c : str) {
        if (isDigit(c)) return true;
    }
    return false;
}

// Digits with at most one '.', and no sign: "3.14" passes, "-1.5" and "1.2.3" fail.
bool isFloatNumber(std::string_view str) {
    if (str.empty()) return false;
    int dots = 0;
    for (char c : str) {
        if (c == '.') {
            if (++dots > 1) return false;
        } else if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

bool isDurationOrEmpty(std::string_view str) {
    if (str.empty()) return true;
    int colons = 0;
    for (char c : str) {
        if (c == ':')
            ++colons;
        else if (!isDigit(c))
            return false;
    }
    // At most one colon, and not at either end: "5:30" passes, while "1:02:03" and ":30" fail.
    if (colons > 1) return false;
    return str.front() != ':' && str.back() != ':';
}

}  // namespace TStringUtils
