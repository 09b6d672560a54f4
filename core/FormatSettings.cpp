/*
 * Converts between TDateTime values, calendar parts and text, and keeps the process-wide
 * difference of local time to UTC. A TDateTime counts days from 1899-12-30 (kUnixEpochDays puts
 * 1970-01-01 at 25569), and its fraction is the time of day on either side of zero, so -1.25 is
 * day -1 at 06:00. Parsing runs text through scanDate and scanTime, which read numbers and
 * separators in the order a TFormatSettings gives, and then into tryEncodeDate and tryEncodeTime.
 * Formatting and decoding go through splitValue and civilFromDays. Settings come either fixed for
 * files from fileFormatSettings or from the user's locale in userFormatSettings.
 */
#include "core/FormatSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"

namespace core {

namespace {

// Days from 1899-12-30 to 1970-01-01. It is added to the Unix-based day numbers of daysFromCivil
// and subtracted before civilFromDays.
constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01
constexpr std::int64_t kMSecsPerDayInt = 86400000;
// Values beyond this many days are not dates.
constexpr double kMaxDays = 1.0e9;

// Minutes to add to local time to reach UTC. It is read and written with relaxed order, so readers
// see some whole value with no ordering against other memory.
std::atomic<std::int32_t> gZuluTimeDifference{0};

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Works on a year that starts in March, so the leap day ends it: January and February count to
    // the year before. Eras are 400-year cycles of 146097 days, and 719468 shifts 0000-03-01 to
    // 1970-01-01. Example 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and
    // 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    // Inverse of daysFromCivil for days since 1970-01-01. The era and the day within it give the
    // March-based year and day of year, and month and day follow from those. Values 10 and 11 of
    // mp are January and February of the next year. Example: 10957 gives 2000-01-01.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(y + (m <= 2));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

// The value as a whole day number and milliseconds of the day.
void splitValue(TDateTime value, std::int64_t& dayNumber, std::int64_t& msOfDay) {
    // The negated comparison also rejects NaN, so only finite values below kMaxDays days reach the
    // split.
    if (!(std::fabs(value) < kMaxDays)) {
        throw EConvertError("Invalid date-time value");
    }
    // Whole milliseconds, halves to even; the fraction is the time on either side of 0.
    std::int64_t ms = roundHalfEven(value * kMSecsPerDay);
    // Rounding the whole value first lets a time just short of midnight carry into the next day
    // instead of giving 24:00. Division truncates toward zero, so for negative values the
    // remainder is negative and is made positive: -1.25 gives day -1 and 06:00.
    dayNumber = ms / kMSecsPerDayInt;
    msOfDay = ms % kMSecsPerDayInt;
    if (msOfDay < 0) msOfDay = -msOfDay;
}

// Handles ASCII letters only; pattern letters are matched case-insensitively through it.
inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

inline void append2(std::string& out, int v) {
    // Writes only the last two digits: 2024 gives "24", 5 gives "05".
    out += static_cast<char>('0' + (v / 10) % 10);
    out += static_cast<char>('0' + v % 10);
}

inline void appendUnpadded(std::string& out, std::int64_t v) {
    if (v < 0) {
        out += '-';
        v = -v;
    }
    // Digits are gathered backwards; 24 bytes hold the 19 digits of any int64 magnitude.
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0) out += buf[--n];
}

inline void appendPadded(std::string& out, std::int64_t v, int width) {
    if (v < 0) {
        out += '-';
        v = -v;
    }
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    // Zeros pad the digits to `width`; a minus sign comes before them and is not counted. Year 987
    // with width 4 gives "0987".
    for (int i = n; i < width; ++i) out += '0';
    while (n > 0) out += buf[--n];
}

// ---- reading ----

void skipBlanks(std::string_view s, std::size_t& i) {
    while (i < s.size() && s[i] == ' ') ++i;
}

// Unsigned decimal number; `digits` receives the count of digits read.
bool scanNumber(std::string_view s, std::size_t& i, int& value, int& digits) {
    // Blanks before the number are skipped. At most nine digits are taken so that the value fits
    // an int, and a tenth digit fails the scan.
    skipBlanks(s, i);
    std::size_t start = i;
    std::int64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (i - start >= 9) return false;
        v = v * 10 + (s[i] - '0');
        ++i;
    }
    digits = static_cast<int>(i - start);
    if (digits == 0) return false;
    value = static_cast<int>(v);
    return true;
}

bool scanText(std::string_view s, std::size_t& i, std::string_view sep) {
    skipBlanks(s, i);
    // An empty separator never matches, so settings without one cannot read a date or time.
    if (sep.empty() || s.substr(i, sep.size()) != sep) return false;
    i += sep.size();
    return true;
}

// Order of day, month and year in the short date format, e.g. "DMY".
std::string dateOrder(const TFormatSettings& fs) {
    // The first D, M and Y letters, in any case, set the order; a format lacking one of them falls
    // back to month, day, year. "dd.mm.yyyy" gives "DMY", and the "YYYY-MM-DD" of
    // fileFormatSettings gives "YMD".
    std::string order;
    for (char c : fs.shortDateFormat) {
        char u = upper(c);
        if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
    }
    if (order.size() != 3) return "MDY";
    return order;
}

int currentYear() {
    int y = 0, m = 0, d = 0;
    TDateTime now = Clock::now();
    // An out-of-range clock value leaves the year 0, which tryEncodeDate then rejects for dates
    // written without a year.
    if (std::fabs(now) < kMaxDays) decodeDate(now, y, m, d);
    return y;
}

bool scanDate(std::string_view s, std::size_t& i, const TFormatSettings& fs, TDateTime& out) {
    int values[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    if (!scanNumber(s, i, values[0], digits[0])) return false;
    if (!scanText(s, i, fs.dateSeparator)) return false;
    if (!scanNumber(s, i, values[1], digits[1])) return false;
    int parts = 2;
    // A third number is optional. When the separator is there but no number follows, the position
    // goes back so the separator stays unread, and the caller then finds text left over.
    std::size_t save = i;
    if (scanText(s, i, fs.dateSeparator)) {
        if (scanNumber(s, i, values[2], digits[2])) {
            parts = 3;
        } else {
            i = save;
        }
    }
    std::string order = dateOrder(fs);
    int year = 0, month = 0, day = 0;
    if (parts == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order[static_cast<std::size_t>(k)] == 'Y') {
                year = values[k];
                // Years of one or two digits fall in the hundred years that start fifty years
                // before the current year. In 2025 the base is 1975, so 80 gives 1980, while 30
                // gives 1930 and is raised to 2030.
                if (digits[k] <= 2) {
                    const int base = currentYear() - 50;
                    year += base / 100 * 100;
                    if (year < base) year += 100;
                }
            } else if (order[static_cast<std::size_t>(k)] == 'M') {
                month = values[k];
            } else {
                day = values[k];
            }
        }
    } else {
        // With two numbers the year is the current one, and the numbers fill month and day in the
        // order of the format without Y. Order DMY reads "5/3" as 5 March.
        year = currentYear();
        int k = 0;
        for (char c : order) {
            if (c == 'Y') continue;
            if (c == 'M')
                month = values[k];
            else
                day = values[k];
            ++k;
        }
    }
    // Month and day ranges, leap years included, are checked here, so 31/02 fails.
    return tryEncodeDate(year, month, day, out);
}

bool scanTime(std::string_view s, std::size_t& i, const TFormatSettings& fs, TDateTime& out) {
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!scanNumber(s, i, hour, digits)) return false;
    if (!scanText(s, i, fs.timeSeparator)) return false;
    if (!scanNumber(s, i, minute, digits)) return false;
    std::size_t save = i;
    // Seconds are optional in the same way as the third date number: a separator with no number
    // after it is left unread.
    if (scanText(s, i, fs.timeSeparator)) {
        if (!scanNumber(s, i, second, digits)) {
            i = save;
        } else {
            save = i;
            const std::string_view dec =
                fs.decimalSeparator.empty() ? std::string_view(".") : std::string_view(fs.decimalSeparator);
            // The fraction is read only when a digit follows the decimal separator ("." when the
            // settings have none). Otherwise the separator stays unread and the parse fails at
            // atEnd.
            if (s.substr(i, dec.size()) == dec && i + dec.size() < s.size() && s[i + dec.size()] >= '0' &&
                s[i + dec.size()] <= '9') {
                i += dec.size();
                // Fraction of a second, read to the millisecond.
                int scale = 100;
                // Digits weigh 100, 10 and 1 milliseconds; later digits get weight 0 and are
                // skipped. ".25" gives 250, ".1239" gives 123.
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    msec += (s[i] - '0') * scale;
                    scale /= 10;
                    ++i;
                }
            }
        }
    }
    // Missing seconds read as 0; hours over 23 or minutes over 59 fail.
    return tryEncodeTime(hour, minute, second, msec, out);
}

bool atEnd(std::string_view s, std::size_t i) {
    // Trailing blanks are allowed; the caller's position is not changed, since `i` is a copy.
    skipBlanks(s, i);
    return i == s.size();
}

// strftime-style format of the locale to a date-time pattern.
std::string patternFromStrftime(std::string_view f) {
    // Each conversion becomes the pattern letters appendDateTime reads, with n for minutes. The E
    // and O modifiers are dropped, and a lone final % is copied. Unknown conversions such as %p
    // vanish, and the blanks they leave at the end are trimmed: "%d.%m.%Y" gives "dd.mm.yyyy",
    // "%I:%M:%S %p" gives "hh:nn:ss".
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%' || i + 1 >= f.size()) {
            out += f[i];
            continue;
        }
        char c = f[++i];
        if (c == 'E' || c == 'O') {
            // A modifier at the very end ends the pattern.
            if (i + 1 >= f.size()) break;
            c = f[++i];
        }
        switch (c) {
            case 'd':
                out += "dd";
                break;
            case 'e':
                out += "d";
                break;
            case 'm':
                out += "mm";
                break;
            case 'b':
            case 'h':
                out += "mmm";
                break;
            case 'y':
                out += "yy";
                break;
            case 'Y':
                out += "yyyy";
                break;
            case 'a':
                out += "ddd";
                break;
            case 'H':
            case 'I':
                out += "hh";
                break;
            case 'k':
            case 'l':
                out += "h";
                break;
            case 'M':
                out += "nn";
                break;
            case 'S':
                out += "ss";
                break;
            case 'T':
                out += "hh:nn:ss";
                break;
            case 'R':
                out += "hh:nn";
                break;
            case 'r':
                out += "hh:nn:ss";
                break;
            case 'D':
                out += "mm/dd/yy";
                break;
            case 'F':
                out += "yyyy-mm-dd";
                break;
            case '%':
                out += '%';
                break;
            default:
                break;  // AM/PM markers, zone names: not used
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

TFormatSettings fileFormatSettings() {
    // Fixed settings for text files, independent of the user's locale. The time formats use mm for
    // minutes, which appendDateTime reads as minutes because it follows hh.
    TFormatSettings fs;
    fs.dateSeparator = "-";
    fs.timeSeparator = ":";
    fs.shortDateFormat = "YYYY-MM-DD";
    fs.longDateFormat = "YYYY-MM-DD";
    fs.shortTimeFormat = "hh:mm:ss.zzz";
    fs.longTimeFormat = "hh:mm:ss.zzz";
    fs.decimalSeparator = ".";
    fs.thousandSeparator = ",";
    return fs;
}

TFormatSettings userFormatSettings() {
    TFormatSettings fs;
    // The empty name takes the locale from the environment, with the C locale as the fallback;
    // without either, the defaults of TFormatSettings stay. The lambda copies each text before
    // freelocale ends the locale.
    locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return fs;
    auto info = [loc](nl_item item) {
        const char* v = nl_langinfo_l(item, loc);
        return std::string(v ? v : "");
    };
    std::string dec = info(RADIXCHAR);
    fs.decimalSeparator = dec.empty() ? "." : dec;
    std::string thousands = info(THOUSEP);
    // Without a grouping sign the other of "." and "," is used, so the two signs differ when the
    // decimal sign is one of them.
    if (thousands.empty()) thousands = fs.decimalSeparator == "." ? "," : ".";
    fs.thousandSeparator = thousands;
    std::string datePattern = patternFromStrftime(info(D_FMT));
    if (datePattern.empty()) datePattern = "mm/dd/yy";
    fs.shortDateFormat = datePattern;
    fs.dateSeparator = "/";
    // The separator is the first character that is not a D, M or Y letter, and only one character
    // is taken: "dd.mm.yyyy" gives ".".
    for (char c : datePattern) {
        char u = upper(c);
        if (u != 'D' && u != 'M' && u != 'Y') {
            fs.dateSeparator = std::string(1, c);
            break;
        }
    }
    // Long form: the same order with a four-digit year.
    std::string longDate;
    // A run of y letters of any length becomes yyyy: "mm/dd/yy" gives "mm/dd/yyyy".
    for (std::size_t i = 0; i < datePattern.size(); ++i) {
        if (upper(datePattern[i]) == 'Y') {
            while (i + 1 < datePattern.size() && upper(datePattern[i + 1]) == 'Y') ++i;
            longDate += "yyyy";
        } else {
            longDate += datePattern[i];
        }
    }
    fs.longDateFormat = longDate;
    std::string timePattern = patternFromStrftime(info(T_FMT));
    if (timePattern.empty()) timePattern = "hh:nn:ss";
    fs.longTimeFormat = timePattern;
    fs.timeSeparator = ":";
    // The first character that is not an h, n or s letter becomes the time separator: "hh:nn:ss"
    // gives ":".
    for (char c : timePattern) {
        char u = upper(c);
        if (u != 'H' && u != 'N' && u != 'S') {
            fs.timeSeparator = std::string(1, c);
            break;
        }
    }
    // The short form drops the seconds and the separator before them: "hh:nn:ss" gives "hh:nn".
    // When the seconds come first or are absent, the long form is used as it is.
    std::size_t secondsAt = timePattern.find("ss");
    fs.shortTimeFormat =
        secondsAt != std::string::npos && secondsAt > 0
            ? timePattern.substr(0, secondsAt - fs.timeSeparator.size()) + timePattern.substr(secondsAt + 2)
            : timePattern;
    // Names the locale leaves empty keep the defaults of TFormatSettings; index 0 is January for
    // the months and Sunday for the days.
    for (int m = 0; m < 12; ++m) {
        std::string name = info(static_cast<nl_item>(ABMON_1 + m));
        if (!name.empty()) fs.shortMonthNames[static_cast<std::size_t>(m)] = name;
    }
    for (int d = 0; d < 7; ++d) {
        std::string name = info(static_cast<nl_item>(ABDAY_1 + d));
        if (!name.empty()) fs.shortDayNames[static_cast<std::size_t>(d)] = name;
    }
    freelocale(loc);
    return fs;
}

// ---- encoding ----

bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returns 0 for a month out of range, so the day check of tryEncodeDate fails for it.
    if (month < 1 || month > 12) return 0;
    if (month == 2 && isLeapYear(year)) return 29;
    return kDays[month - 1];
}

bool tryEncodeDate(int year, int month, int day, TDateTime& out) {
    // Years 1 to 9999 only. Example: 2000-01-01 is 10957 days after 1970, which gives 36526.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
        return false;
    }
    std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    out = static_cast<double>(days) + kUnixEpochDays;
    return true;
}

bool tryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999) {
        return false;
    }
    // Milliseconds of the day divided by the milliseconds in a day: 12:00:00.000 gives 0.5.
    out = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMSecsPerDay;
    return true;
}

bool tryEncodeDateTime(const DateTimeParts& p, TDateTime& out) {
    TDateTime date = 0, time = 0;
    if (!tryEncodeDate(p.year, p.month, p.day, date)) return false;
    if (!tryEncodeTime(p.hour, p.minute, p.second, p.millisecond, time)) return false;
    // Before 1899-12-30 the time is subtracted, since splitValue reads the fraction as the time on
    // either side of zero.
    out = date >= 0 ? date + time : date - time;
    return true;
}

TDateTime encodeDate(int year, int month, int day) {
    TDateTime out = 0;
    if (!tryEncodeDate(year, month, day, out)) throw EConvertError("Invalid argument to date encode");
    return out;
}

TDateTime encodeTime(int hour, int minute, int second, int msec) {
    TDateTime out = 0;
    if (!tryEncodeTime(hour, minute, second, msec, out))
        throw EConvertError("Invalid argument to time encode");
    return out;
}

TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    TDateTime out = 0;
    if (!tryEncodeDateTime(DateTimeParts{year, month, day, hour, minute, second, msec}, out)) {
        throw EConvertError("Invalid argument to date encode");
    }
    return out;
}

DateTimeParts decodeDateTime(TDateTime value) {
    std::int64_t dayNumber = 0, ms = 0;
    // splitValue throws EConvertError for NaN or values beyond kMaxDays. The hour is at most 23,
    // since the milliseconds stay below one day.
    splitValue(value, dayNumber, ms);
    DateTimeParts p;
    civilFromDays(dayNumber - static_cast<std::int64_t>(kUnixEpochDays), p.year, p.month, p.day);
    p.millisecond = static_cast<int>(ms % 1000);
    std::int64_t secs = ms / 1000;
    p.second = static_cast<int>(secs % 60);
    p.minute = static_cast<int>((secs / 60) % 60);
    p.hour = static_cast<int>(secs / 3600);
    return p;
}

void decodeDate(TDateTime value, int& year, int& month, int& day) {
    DateTimeParts p = decodeDateTime(value);
    year = p.year;
    month = p.month;
    day = p.day;
}

void decodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    // Only the time of day is kept; the day number is not used.
    std::int64_t dayNumber = 0, ms = 0;
    splitValue(value, dayNumber, ms);
    msec = static_cast<int>(ms % 1000);
    std::int64_t secs = ms / 1000;
    second = static_cast<int>(secs % 60);
    minute = static_cast<int>((secs / 60) % 60);
    hour = static_cast<int>(secs / 3600);
}

int dayOfWeek(TDateTime value) {
    std::int64_t dayNumber = 0, ms = 0;
    splitValue(value, dayNumber, ms);
    // Day 0 (1899-12-30) was a Saturday.
    std::int64_t r = (dayNumber + 6) % 7;
    // The remainder of a negative day is moved into 0..6. The result runs from 1 for Sunday to 7
    // for Saturday: 36526 (2000-01-01) gives (36532 % 7) + 1 = 7.
    if (r < 0) r += 7;
    return static_cast<int>(r) + 1;
}

// ---- patterns ----

void appendDateTime(std::string& out, std::string_view pattern, TDateTime value, const TFormatSettings& fs) {
    std::int64_t dayNumber = 0, ms = 0;
    splitValue(value, dayNumber, ms);
    int year = 0, month = 0, day = 0;
    bool haveDate = false;
    // The calendar date is decoded only when a pattern asks for it, and then only once.
    auto needDate = [&] {
        if (!haveDate) {
            civilFromDays(dayNumber - static_cast<std::int64_t>(kUnixEpochDays), year, month, day);
            haveDate = true;
        }
    };
    const int msec = static_cast<int>(ms % 1000);
    const std::int64_t secs = ms / 1000;
    const int second = static_cast<int>(secs % 60);
    const int minute = static_cast<int>((secs / 60) % 60);
    const int hour = static_cast<int>(secs / 3600);

    const std::size_t n = pattern.size();
    // lastToken lets an m run right after an h run mean minutes. Non-letters do not reset it, so
    // "hh:mm" formats hour and minutes while "yyyy-mm" formats the month.
    char lastToken = 0;
    // "d", "h", "n", "s": unpadded; doubled: two digits.
    auto appendNumber = [&out](int value, std::size_t letters) {
        if (letters == 1)
            appendUnpadded(out, value);
        else
            append2(out, value);
    };
    std::size_t i = 0;
    while (i < n) {
        const char c = pattern[i];
        char token = upper(c);
        if (token < 'A' || token > 'Z') {
            out += c;
            ++i;
            continue;
        }
        // Letters are taken as runs of the same letter in any case, and the run length picks the
        // form.
        std::size_t count = 1;
        while (i + count < n && upper(pattern[i + count]) == token) ++count;
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
        switch (token) {
            case 'Y':
                needDate();
                // One or two y give the last two digits of the year; three or more give at least
                // four digits.
                if (count <= 2)
                    append2(out, year % 100);
                else
                    appendPadded(out, year, 4);
                break;
            case 'M':
                needDate();
                // Three or more m give the short month name from the settings.
                if (count == 1)
                    appendUnpadded(out, month);
                else if (count == 2)
                    append2(out, month);
                else
                    out += fs.shortMonthNames[static_cast<std::size_t>(month - 1)];
                break;
            case 'D':
                if (count >= 3) {
                    // Three or more d give the short day name, indexed with 0 for Sunday from the
                    // same day number that dayOfWeek uses.
                    std::int64_t r = (dayNumber + 6) % 7;
                    if (r < 0) r += 7;
                    out += fs.shortDayNames[static_cast<std::size_t>(r)];
                } else {
                    needDate();
                    appendNumber(day, count);
                }
                break;
            case 'H':
                appendNumber(hour, count);
                break;
            case 'N':
                appendNumber(minute, count);
                break;
            case 'S':
                appendNumber(second, count);
                break;
            case 'Z':
                // One or two z give the milliseconds unpadded, and three or more give exactly
                // three digits: 7 ms gives "7" or "007".
                if (count < 3) {
                    appendUnpadded(out, msec);
                } else {
                    out += static_cast<char>('0' + msec / 100);
                    append2(out, msec % 100);
                }
                break;
            default:
                // Other letters, such as a T between date and time, are copied as the whole run.
                out.append(pattern.substr(i, count));
                break;
        }
        i += count;
    }
}

std::string formatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& fs) {
    std::string out;
    out.reserve(pattern.size() + 8);
    appendDateTime(out, pattern, value, fs);
    return out;
}

bool tryStrToDate(std::string_view text, const TFormatSettings& fs, TDateTime& out) {
    std::size_t i = 0;
    TDateTime value = 0;
    // Fails when text remains after the value, blanks excepted; `out` is written only on success.
    if (!scanDate(text, i, fs, value) || !atEnd(text, i)) return false;
    out = value;
    return true;
}

bool tryStrToTime(std::string_view text, const TFormatSettings& fs, TDateTime& out) {
    std::size_t i = 0;
    TDateTime value = 0;
    if (!scanTime(text, i, fs, value) || !atEnd(text, i)) return false;
    out = value;
    return true;
}

bool tryStrToDateTime(std::string_view text, const TFormatSettings& fs, TDateTime& out) {
    std::size_t i = 0;
    TDateTime date = 0;
    if (scanDate(text, i, fs, date)) {
        if (atEnd(text, i)) {
            out = date;
            return true;
        }
        // The date and the time are parted by blanks.
        if (i >= text.size() || text[i] != ' ') return false;
        TDateTime time = 0;
        if (!scanTime(text, i, fs, time) || !atEnd(text, i)) return false;
        out = date >= 0 ? date + time : date - time;
        return true;
    }
    // Text that does not start as a date is read again from the start as a time alone. A date
    // followed by text that is not a time fails instead.
    return tryStrToTime(text, fs, out);
}

TDateTime strToDate(std::string_view text, const TFormatSettings& fs) {
    TDateTime out = 0;
    if (!tryStrToDate(text, fs, out)) throw EConvertError("'" + std::string(text) + "' is not a valid date");
    return out;
}

TDateTime strToTime(std::string_view text, const TFormatSettings& fs) {
    TDateTime out = 0;
    if (!tryStrToTime(text, fs, out)) throw EConvertError("'" + std::string(text) + "' is not a valid time");
    return out;
}

TDateTime strToDateTime(std::string_view text, const TFormatSettings& fs) {
    TDateTime out = 0;
    if (!tryStrToDateTime(text, fs, out)) {
        throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
    }
    return out;
}

// ---- difference to UTC ----

std::int32_t zuluTimeDifference() { return gZuluTimeDifference.load(std::memory_order_relaxed); }

void setZuluTimeDifference(std::int32_t minutes) {
    gZuluTimeDifference.store(minutes, std::memory_order_relaxed);
}

std::int32_t computeZuluTimeDifference() {
    std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) throw std::runtime_error("no system time");
    // tzset rereads the time zone from the environment before localtime_r.
    tzset();
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) throw std::runtime_error("no local time");
    // tm_gmtoff is seconds east of UTC, so the result is the minutes to add to local time to reach
    // UTC: at UTC+2 it is -120.
    return static_cast<std::int32_t>(-local.tm_gmtoff / 60);
}

void initZuluTimeDifference() {
    // Any failure sets the difference to 0 and is logged instead of thrown.
    try {
        std::int32_t diff = computeZuluTimeDifference();
        setZuluTimeDifference(diff);
        mlog::info("Diff to Zulu-Time: " + std::to_string(diff) + " " +
                   TStringUtils::getZuluTime(Clock::now(), false));
    } catch (const std::exception& e) {
        setZuluTimeDifference(0);
        mlog::error(std::string("Error while evalution diff to Zulu-Time: ") + e.what());
    }
}

}  // namespace core
