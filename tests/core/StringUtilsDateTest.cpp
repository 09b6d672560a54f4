/*
 * Tests the number conversions in core Numbers, TDateTime encoding, decoding, formatting and
 * parsing, the format settings, the program-wide difference to UTC, and the TStringUtils text
 * helpers built on them. germanSettings gives comma decimals and dotted dates. ZuluDiff and
 * TimeZone change the UTC difference and TZ and restore them when the scope ends, so cases cannot
 * leak into each other. FakeClock fixes "now" for parsers that fill in a missing year.
 * testsupport::LogCapture checks which failed conversions write a log line and which return their
 * default silently.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "tests/support/TestSupport.h"

using ::testing::HasSubstr;
namespace su = TStringUtils;

namespace {

// The time formats use "nn" for minutes, while the file settings checked in
// FormatSettings.FileSettings use "mm" after "hh".
TFormatSettings germanSettings() {
    TFormatSettings fs;
    fs.decimalSeparator = ",";
    fs.thousandSeparator = ".";
    fs.dateSeparator = ".";
    fs.shortDateFormat = "dd.mm.yyyy";
    fs.longDateFormat = "dd.mm.yyyy";
    fs.shortTimeFormat = "hh:nn";
    fs.longTimeFormat = "hh:nn:ss";
    return fs;
}

// Sets the program-wide difference to UTC and restores it.
class ZuluDiff {
public:
    // Saves the current difference before setting the new one. The destructor writes it back even
    // when an expectation fails in between.
    explicit ZuluDiff(std::int32_t minutes) : old_(core::zuluTimeDifference()) {
        core::setZuluTimeDifference(minutes);
    }
    ~ZuluDiff() { core::setZuluTimeDifference(old_); }

private:
    std::int32_t old_;
};

// Sets TZ and restores it.
class TimeZone {
public:
    // tzset is called after each change so the C library time functions read TZ again. The
    // optional lets the destructor end the EnvVar before that second tzset.
    explicit TimeZone(const char* tz) : tz_(std::in_place, "TZ", tz) { tzset(); }
    ~TimeZone() {
        tz_.reset();
        tzset();
    }

private:
    std::optional<testsupport::EnvVar> tz_;
};

TDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return core::encodeDateTime(y, mo, d, h, mi, s, ms);
}

}  // namespace

// ---- Numbers -------------------------------------------------------------------------

TEST(Numbers, RoundHalfEven) {
    struct Case {
        double value;
        std::int64_t expected;
    };
    // Ties go to the even neighbour: 2.5 → 2, 3.5 → 4, -2.5 → -2. 1e15 + 0.5 is held exactly and
    // rounds down to even, and -1e15 - 1.5 rounds to -1000000000000002. 4503599627370497 is 2^52 +
    // 1, an integer that is exact as a double. The last two cases are the largest double below
    // 2^63 and -2^63, the int64 minimum.
    const Case cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {1.5, 2},
        {2.4999, 2},
        {2.5001, 3},
        {-0.4, 0},
        {-0.6, -1},
        {7.0, 7},
        {1e15 + 0.5, 1000000000000000},
        {-1e15 - 1.5, -1000000000000002},
        {4503599627370497.0, 4503599627370497},
        {9223372036854774784.0, 9223372036854774784},
        {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(core::roundHalfEven(c.value), c.expected) << c.value;
}

TEST(Numbers, RoundingOutOfRangeThrows) {
    // 1e19 is beyond int64 and NaN has no integer value, so both throw. roundHalfEvenInt accepts
    // -2^31 but not 2^31. truncToInt64 cuts toward zero, so -3.9 → -3.
    EXPECT_THROW(core::roundHalfEven(1e19), EConvertError);
    EXPECT_THROW(core::roundHalfEven(std::nan("")), EConvertError);
    EXPECT_THROW(core::roundHalfEvenInt(2147483648.0), EConvertError);
    EXPECT_EQ(core::roundHalfEvenInt(-2147483648.0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(core::truncToInt64(-3.9), -3);
    EXPECT_THROW(core::truncToInt64(std::numeric_limits<double>::infinity()), EConvertError);
}

TEST(Numbers, RoundingWithFallback) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::int32_t expected;
    };
    // roundHalfEvenIntOr returns the fallback wherever roundHalfEvenInt would throw. 2147483647.5
    // rounds to the even 2147483648, which is beyond int32 and so gives -1, while 2147483647.4
    // still fits.
    for (const Case& c : std::vector<Case>{{2.5, 2},
                                           {-3.5, -4},
                                           {2147483647.4, 2147483647},
                                           {2147483647.5, -1},
                                           {-2147483648.0, std::numeric_limits<std::int32_t>::min()},
                                           {-2147483649.0, -1},
                                           {4e9, -1},
                                           {inf, -1},
                                           {-inf, -1},
                                           {std::nan(""), -1}}) {
        EXPECT_EQ(core::roundHalfEvenIntOr(c.value, -1), c.expected) << c.value;
    }
}

TEST(Numbers, IntegerSyntax) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    // Leading spaces and a sign are allowed, trailing characters are not. Hex may start with "$",
    // "x" or "0x". A hex value may use all 32 bits, so "$FFFFFFFF" gives -1, but "$100000000"
    // needs 33 bits and fails. The decimal 2147483648 is simply out of range.
    const Case cases[] = {
        {"42", true, 42},
        {"  -17", true, -17},
        {"+8", true, 8},
        {"$FF", true, 255},
        {"x1f", true, 31},
        {"0x10", true, 16},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"12 ", false, 0},
        {"1.5", false, 0},
        {"abc", false, 0},
        {"1e3", false, 0},
    };
    for (const auto& c : cases) {
        // v starts at -99 so that a successful parse can be seen to have written the value.
        std::int32_t v = -99;
        EXPECT_EQ(core::tryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(core::strToInt(c.text), c.value) << c.text;
        } else {
            EXPECT_THROW(core::strToInt(c.text), EConvertError) << c.text;
        }
    }
    EXPECT_EQ(core::strToInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(core::strToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(core::strToInt64("9223372036854775808"), EConvertError);
}

// A bad text writes a "Can´t convert … to Int" line and returns the default. An empty text returns
// the default with no log line.
TEST(Numbers, DefaultsAreLogged) {
    testsupport::LogCapture log(1, true);  // info on if it was off
    EXPECT_EQ(core::strToIntDef("7", 3), 7);
    EXPECT_EQ(core::strToIntDef("seven", 3), 3);
    EXPECT_TRUE(log.contains("Can´t convert seven to Int"));
    EXPECT_EQ(core::strToIntDef("", 4), 4);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_DOUBLE_EQ(core::strToFloatDef("x1", 2.5, core::fileFormatSettings()), 2.5);
    EXPECT_TRUE(log.contains("Can´t convert x1 to Float"));
}

TEST(Numbers, FloatSyntax) {
    struct Case {
        const char* text;
        const char* decimal;
        bool ok;
        double value;
    };
    // Only the decimal separator from the settings is accepted. Spaces around the number, a sign,
    // an exponent, ".5" and "5." are allowed. A lone ".", "inf", grouped digits and an overflowing
    // exponent are rejected. 1e-999 underflows to 0 and is still accepted.
    const Case cases[] = {
        {"1.5", ".", true, 1.5},  {"1,5", ",", true, 1.5},       {"1,5", ".", false, 0},
        {"1.5", ",", false, 0},   {" -2.25 ", ".", true, -2.25}, {"+3", ".", true, 3},
        {"1e3", ".", true, 1000}, {"2.5E-2", ".", true, 0.025},  {".5", ".", true, 0.5},
        {"5.", ".", true, 5},     {"", ".", false, 0},           {".", ".", false, 0},
        {"1e", ".", false, 0},    {"1.2.3", ".", false, 0},      {"inf", ".", false, 0},
        {"1e999", ".", false, 0}, {"1e-999", ".", true, 0},      {"1 000", ".", false, 0},
    };
    for (const auto& c : cases) {
        TFormatSettings fs;
        fs.decimalSeparator = c.decimal;
        double v = -99;
        EXPECT_EQ(core::tryStrToFloat(c.text, v, fs), c.ok) << c.text << " with " << c.decimal;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        } else {
            EXPECT_THROW(core::strToFloat(c.text, fs), EConvertError) << c.text;
        }
    }
}

TEST(Numbers, FloatText) {
    const TFormatSettings dot = core::fileFormatSettings();
    const TFormatSettings de = germanSettings();
    struct Case {
        double value;
        const char* general;
        const char* fixed2;
        const char* number1De;
    };
    // floatToStr prints up to 15 significant digits, so 0.1 + 0.2 gives "0.3". It switches to
    // exponent form below 1e-5. Fixed with 2 decimals gives 0.125 → "0.13" and -0.001 → "0.00"
    // without a minus sign, and 1e20 stays in exponent form because it has more digits than the
    // precision of 15. In the number form, 999.96 rounds to 1000.0 and so gains a thousands group.
    const Case cases[] = {
        {1.5, "1.5", "1.50", "1,5"},
        {100, "100", "100.00", "100,0"},
        {-1234567.891, "-1234567.891", "-1234567.89", "-1.234.567,9"},
        {0.1 + 0.2, "0.3", "0.30", "0,3"},
        {0.00001, "0.00001", "0.00", "0,0"},
        {0.000001, "1E-6", "0.00", "0,0"},
        {1e20, "1E20", "1E20", "1E20"},
        {-0.001, "-0.001", "0.00", "0,0"},
        {0.125, "0.125", "0.13", "0,1"},
        {999.96, "999.96", "999.96", "1.000,0"},
        {0, "0", "0.00", "0,0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::floatToStr(c.value, dot), c.general) << c.value;
        EXPECT_EQ(core::floatToStrFixed(c.value, 15, 2, dot), c.fixed2) << c.value;
        EXPECT_EQ(core::floatToStrNumber(c.value, 15, 1, de), c.number1De) << c.value;
    }
    EXPECT_EQ(core::floatToStr(std::nan(""), dot), "NAN");
    EXPECT_EQ(core::floatToStr(-std::numeric_limits<double>::infinity(), dot), "-INF");
}

// ---- TDateTime -------------------------------------------------------------------------

TEST(DateTime, EncodeDecodeRoundTrip) {
    struct Case {
        core::DateTimeParts parts;
        double expected;
    };
    // TDateTime counts days from 1899-12-30, with the time as a fraction of a day, so 1900-01-01
    // is 2.0 and noon adds 0.5. Before that base date the fraction still adds time: 06:00 on the
    // day before the base date, which is day -1, is -1.25. Year 1 and year 9999 are the range
    // ends.
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},       {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
        {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},     {{2000, 1, 1, 12, 0, 0, 0}, 36526.5},
        {{2024, 5, 1, 6, 0, 0, 0}, 45413.25},    {{2024, 2, 29, 18, 0, 0, 0}, 45351.75},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25},     {{1899, 12, 29, 0, 0, 0, 0}, -1.0},
        {{1800, 1, 1, 0, 0, 0, 0}, -36522.0},    {{1, 1, 1, 0, 0, 0, 0}, -693593.0},
        {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0},
    };
    for (const auto& c : cases) {
        TDateTime v = 0;
        ASSERT_TRUE(core::tryEncodeDateTime(c.parts, v));
        EXPECT_DOUBLE_EQ(v, c.expected) << c.parts.year << "-" << c.parts.month << "-" << c.parts.day;
        const core::DateTimeParts back = core::decodeDateTime(v);
        EXPECT_EQ(back.year, c.parts.year);
        EXPECT_EQ(back.month, c.parts.month);
        EXPECT_EQ(back.day, c.parts.day);
        EXPECT_EQ(back.hour, c.parts.hour);
    }
}

TEST(DateTime, TimeOfDayAndRounding) {
    int h = 0, n = 0, s = 0, ms = 0;
    core::decodeTime(core::encodeTime(13, 45, 30, 250), h, n, s, ms);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(n, 45);
    EXPECT_EQ(s, 30);
    EXPECT_EQ(ms, 250);
    // 0.4 ms before midnight rounds into the next day.
    const auto next = core::decodeDateTime(dt(2024, 5, 1) + (86400000.0 - 0.4) / core::kMSecsPerDay);
    EXPECT_EQ(next.day, 2);
    EXPECT_EQ(next.hour, 0);
    // Between -1 and 0 the day is 1899-12-30 and the fraction the time.
    const auto nearZero = core::decodeDateTime(-0.5);
    EXPECT_EQ(nearZero.day, 30);
    EXPECT_EQ(nearZero.hour, 12);
    EXPECT_THROW(core::decodeDateTime(std::nan("")), EConvertError);
}

TEST(DateTime, InvalidArguments) {
    struct Case {
        int y, mo, d, h, mi, s, ms;
    };
    // Each case breaks one field. 1900 is not a leap year because it divides by 100 but not by
    // 400, while 2000 divides by 400, so its 29 February is valid (checked below).
    const Case cases[] = {
        {2023, 2, 29, 0, 0, 0, 0},   {2024, 13, 1, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0, 0},   {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},
        {2024, 1, 1, 24, 0, 0, 0},   {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0},
        {2024, 1, 1, 0, 0, 0, 1000}, {1900, 2, 29, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TDateTime v = 0;
        EXPECT_FALSE(core::tryEncodeDateTime({c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}, v))
            << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_THROW(core::encodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), EConvertError);
    }
    TDateTime v = 0;
    EXPECT_TRUE(core::tryEncodeDate(2000, 2, 29, v));
}

TEST(DateTime, DayOfWeekSundayFirst) {
    // Days run from 1 for Sunday to 7 for Saturday. The hour is ignored, so 23:00 is still Sunday.
    EXPECT_EQ(core::dayOfWeek(0), 7);                   // 1899-12-30, Saturday
    EXPECT_EQ(core::dayOfWeek(dt(2024, 5, 1)), 4);      // Wednesday
    EXPECT_EQ(core::dayOfWeek(dt(2024, 5, 5, 23)), 1);  // Sunday
    EXPECT_EQ(core::dayOfWeek(dt(1899, 12, 24)), 1);    // Sunday
}

TEST(DateTime, Patterns) {
    const TFormatSettings file = core::fileFormatSettings();
    TFormatSettings en = file;
    su::setShortNames(en, "EN");
    TFormatSettings de = file;
    su::setShortNames(de, "DE");
    const TDateTime value = dt(2024, 3, 5, 7, 8, 9, 45);
    struct Case {
        const char* pattern;
        const TFormatSettings* fs;
        const char* expected;
    };
    // Tokens are case-insensitive. One letter prints without padding ("z" gives 45) and two
    // letters pad ("zzz" gives three digits). "mm" means minutes right after an hour token and
    // months otherwise. "ddd" and "mmm" take the short names set by setShortNames. Characters that
    // form no token, such as brackets, quotes, "T" and "w", are copied unchanged.
    const Case cases[] = {
        {"hh:mm:ss.zzz", &file, "07:08:09.045"},
        {"h:n:s.z", &file, "7:8:9.45"},
        {"HH:NN:SS", &file, "07:08:09"},
        {"YYYY-MM-DD", &file, "2024-03-05"},
        {"d.m.yy", &file, "5.3.24"},
        {"dd/mm/yyyy", &file, "05/03/2024"},
        {"yyyy-mm-dd hh:mm", &file, "2024-03-05 07:08"},
        {"mm", &file, "03"},
        {"hh mm", &file, "07 08"},
        {"ddd, DD mmm YYYY", &en, "Tu, 05 Mar 2024"},
        {"ddd, DD mmm YYYY", &de, "Di, 05 Mrz 2024"},
        {"[x] + 'q' Tw", &file, "[x] + 'q' Tw"},
        {"", &file, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::formatDateTime(c.pattern, value, *c.fs), c.expected) << c.pattern;
    }
    // A negative value is formatted as base day minus one plus a quarter of a day, matching the
    // encode case for -1.25.
    EXPECT_EQ(core::formatDateTime("yyyy-mm-dd hh:nn", -1.25, file), "1899-12-29 06:00");
    EXPECT_EQ(core::formatDateTime("yyyy", dt(812, 1, 1), file), "0812");
    // The file settings' own short day names have three letters. setShortNames gives two, as in
    // "Tu" and "Di" above.
    EXPECT_EQ(core::formatDateTime("ddd", dt(2024, 5, 5), core::fileFormatSettings()), "Sun");
}

TEST(DateTime, ReadDatesAndTimes) {
    const TFormatSettings file = core::fileFormatSettings();
    const TFormatSettings de = germanSettings();
    // With the clock in 2025, a two-digit year up to 74 becomes 20xx and 75 or above becomes 19xx.
    // A date without a year takes 2025. Text that holds only a time gives a value whose day part
    // is 0.
    core::FakeClock clock(dt(2025, 6, 15, 12));
    struct Case {
        const char* text;
        const TFormatSettings* fs;
        bool ok;
        TDateTime expected;
    };
    // Surrounding spaces are allowed. An impossible day, trailing characters, a separator other
    // than the settings' one, empty text and hour 25 all fail.
    const Case cases[] = {
        {"2024-05-01", &file, true, dt(2024, 5, 1)},
        {"2024-05-01 06:30:00.250", &file, true, dt(2024, 5, 1, 6, 30, 0, 250)},
        {"2024-05-01 06:30", &file, true, dt(2024, 5, 1, 6, 30)},
        {" 01.03.2024 ", &de, true, dt(2024, 3, 1)},
        {"1.3.24", &de, true, dt(2024, 3, 1)},
        {"1.3.75", &de, true, dt(1975, 3, 1)},
        {"1.3.74", &de, true, dt(2074, 3, 1)},
        {"5.3", &de, true, dt(2025, 3, 5)},
        {"12:34", &de, true, core::encodeTime(12, 34, 0, 0)},
        {"31.02.2024", &de, false, 0},
        {"2024-05-01x", &file, false, 0},
        {"2024/05/01", &file, false, 0},
        {"", &file, false, 0},
        {"2024-05-01 25:00", &file, false, 0},
    };
    for (const auto& c : cases) {
        TDateTime v = -1;
        EXPECT_EQ(core::tryStrToDateTime(c.text, *c.fs, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(v, c.expected, 1e-9) << c.text;
        } else {
            EXPECT_THROW(core::strToDateTime(c.text, *c.fs), EConvertError) << c.text;
        }
    }
    // strToDate rejects a time part. strToTime reads ".5" after the seconds as 500 ms.
    EXPECT_THROW(core::strToDate("2024-05-01 06:30", file), EConvertError);
    EXPECT_NEAR(core::strToTime("06:30:15.5", file), core::encodeTime(6, 30, 15, 500), 1e-12);
}

TEST(FormatSettings, FileSettings) {
    const TFormatSettings fs = core::fileFormatSettings();
    EXPECT_EQ(fs.dateSeparator, "-");
    EXPECT_EQ(fs.timeSeparator, ":");
    EXPECT_EQ(fs.shortDateFormat, "YYYY-MM-DD");
    EXPECT_EQ(fs.longDateFormat, "YYYY-MM-DD");
    EXPECT_EQ(fs.shortTimeFormat, "hh:mm:ss.zzz");
    EXPECT_EQ(fs.longTimeFormat, "hh:mm:ss.zzz");
    EXPECT_EQ(fs.decimalSeparator, ".");
    // The date and the long time are joined with a single space.
    EXPECT_EQ(su::myDatetimeToStr(dt(2024, 5, 1, 6, 30, 0, 250), fs), "2024-05-01 06:30:00.250");
}

// These settings come from the machine's locale, so only properties that hold for any locale are
// checked.
TEST(FormatSettings, UserSettingsAreUsable) {
    const TFormatSettings fs = core::userFormatSettings();
    EXPECT_FALSE(fs.decimalSeparator.empty());
    EXPECT_NE(fs.decimalSeparator, fs.thousandSeparator);
    // Whatever the locale, its own date text reads back.
    const TDateTime day = dt(2024, 11, 23);
    TDateTime back = 0;
    ASSERT_TRUE(core::tryStrToDate(core::formatDateTime(fs.longDateFormat, day, fs), fs, back))
        << fs.longDateFormat;
    EXPECT_DOUBLE_EQ(back, day);
}

TEST(FormatSettings, ZuluDifferenceFromTimeZone) {
    struct Case {
        const char* tz;
        std::int32_t expected;
    };
    // In POSIX TZ text the offset is what must be added to local time to reach UTC, so "XYZ-5" is
    // five hours ahead of UTC. computeZuluTimeDifference returns UTC minus local time in minutes:
    // -300 for that zone and 210 for "+3:30".
    const Case cases[] = {{"UTC0", 0}, {"XYZ-5", -300}, {"XYZ+3:30", 210}, {"XYZ-5:45", -345}};
    for (const auto& c : cases) {
        TimeZone zone(c.tz);
        EXPECT_EQ(core::computeZuluTimeDifference(), c.expected) << c.tz;
    }
}

TEST(FormatSettings, InitStoresAndLogsDifference) {
    // Declared first so it is destroyed last, after the capture and the time zone, which puts back
    // the value the test found.
    ZuluDiff keep(0);
    TimeZone zone("XYZ-1");
    testsupport::LogCapture log(1, true);  // info on if it was off
    core::initZuluTimeDifference();
    EXPECT_EQ(core::zuluTimeDifference(), -60);
    EXPECT_TRUE(log.contains("Diff to Zulu-Time: -60 "));
}

// ---- Formatting ------------------------------------------------------------------------

TEST(StringUtilsDate, PaddedIntegers) {
    struct Case {
        std::int32_t value;
        const char* two;
        const char* three;
        const char* four;
    };
    // Numbers are zero-padded to at least 2, 3 or 4 digits, and longer numbers are never cut.
    const Case cases[] = {
        {0, "00", "000", "0000"},       {7, "07", "007", "0007"},    {10, "10", "010", "0010"},
        {99, "99", "099", "0099"},      {100, "100", "100", "0100"}, {999, "999", "999", "0999"},
        {1000, "1000", "1000", "1000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(su::IntToStr2(c.value), c.two);
        EXPECT_EQ(su::IntToStr3(c.value), c.three);
        EXPECT_EQ(su::IntToStr4(c.value), c.four);
    }
    // IntToStrX pads with spaces to the given width. IntToStrPlusMinus gives zero a "+" as well.
    EXPECT_EQ(su::IntToStrX(42, 5), "   42");
    EXPECT_EQ(su::IntToStrX(123456, 3), "123456");
    EXPECT_EQ(su::IntToStrPlusMinus(0), "+0");
    EXPECT_EQ(su::IntToStrPlusMinus(12), "+12");
    EXPECT_EQ(su::IntToStrPlusMinus(-12), "-12");
}

TEST(StringUtilsDate, ThousandsDots) {
    struct Case {
        std::int64_t value;
        const char* expected;
    };
    // The separator is always ".", since no settings are passed in. The int64 minimum prints in
    // full, so its magnitude is handled without overflow.
    const Case cases[] = {
        {0, "0"},
        {-123, "-123"},
        {1000, "1.000"},
        {-1234, "-1.234"},
        {1234567, "1.234.567"},
        {999999, "999.999"},
        {std::numeric_limits<std::int64_t>::min(), "-9.223.372.036.854.775.808"},
    };
    for (const auto& c : cases) EXPECT_EQ(su::IntToStrFormated(c.value), c.expected);
}

TEST(StringUtilsDate, ShortFloats) {
    const TFormatSettings dot = core::fileFormatSettings();
    const TFormatSettings de = germanSettings();
    struct Case {
        double value;
        const char* shortText;
        const char* latLon;
    };
    // formatShortDouble keeps at most three decimals and also caps the total digits, which leaves
    // 1234567890.12345 with two decimals. The LatLon form keeps up to 15 significant digits. Both
    // drop trailing zeros, and a tiny negative value that rounds to zero loses its minus sign in
    // the short form.
    const Case cases[] = {
        {2.5, "2.5", "2.5"},
        {3.0, "3", "3"},
        {0.1 + 0.2, "0.3", "0.3"},
        {-12.3456, "-12.346", "-12.3456"},
        {48.1234567, "48.123", "48.1234567"},
        {11.123456789012345, "11.123", "11.1234567890123"},
        {1234567890.12345, "1234567890.12", "1234567890.12345"},
        {100, "100", "100"},
        {-0.0001, "0", "-0.0001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(su::formatShortDouble(c.value, dot), c.shortText) << c.value;
        EXPECT_EQ(su::formatShortDoubleLatLon(c.value, dot), c.latLon) << c.value;
    }
    // Only texts holding "." lose their trailing zeros.
    EXPECT_EQ(su::formatShortDouble(2.5, de), "2,500");
    // FloatToStrX prints one decimal with thousands separators and pads on the left to the width.
    // A wider result such as "12,345.0" is not cut, and -0.04 prints as "0.0".
    EXPECT_EQ(su::FloatToStrX(1234.56, 10, de), "   1.234,6");
    EXPECT_EQ(su::FloatToStrX(-0.04, 0, dot), "0.0");
    EXPECT_EQ(su::FloatToStrX(12345.0, 3, dot), "12,345.0");
}

TEST(StringUtilsDate, TextHelpers) {
    EXPECT_EQ(su::minLength("ab", 4), "  ab");
    EXPECT_EQ(su::minLength("abcdef", 4), "abcdef");
    // "äö" is two characters but four bytes in UTF-8, so one space brings it to length 3.
    EXPECT_EQ(su::minLength("äö", 3), " äö");  // counted in characters, not bytes
    EXPECT_EQ(su::BoolToStr(true), "true");
    EXPECT_EQ(su::BoolToStr(false), "false");
    EXPECT_EQ(su::myBoolToStr(true), "true");
    EXPECT_EQ(su::myBoolToStr(false), "false");
}

TEST(StringUtilsDate, MinutesAndSeconds) {
    struct Case {
        std::int32_t seconds;
        const char* minSecs;
        const char* revert;
        const char* hourMinSecs;
    };
    // getInMinSecs lets the minutes grow without limit. getInHourMinSecs switches to h:mm:ss from
    // 3600 s on. The "revert" form shows the opposite sign: positive input gets "-", even 0.
    const Case cases[] = {
        {0, "0:00", "-0:00", "0:00"},         {125, "2:05", "-2:05", "2:05"},
        {3599, "59:59", "-59:59", "59:59"},   {3600, "60:00", "-60:00", "1:00:00"},
        {3725, "62:05", "-62:05", "1:02:05"}, {36000, "600:00", "-600:00", "10:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(su::getInMinSecs(c.seconds), c.minSecs);
        EXPECT_EQ(su::getInMinSecsPlusMinusRevert(c.seconds), c.revert);
        EXPECT_EQ(su::getInHourMinSecs(c.seconds), c.hourMinSecs);
    }
    EXPECT_EQ(su::getInMinSecsPlusMinusRevert(-65), "+1:05");
    // The int32 minimum is 2147483648 s, which is 35791394 min 8 s. It prints without overflow and
    // with "+" because the input is negative.
    EXPECT_EQ(su::getInMinSecsPlusMinusRevert(std::numeric_limits<std::int32_t>::min()), "+35791394:08");
}

TEST(StringUtilsDate, Durations) {
    struct Case {
        double duration;
        bool shorten, cs, force;
        const char* expected;
        const char* negative;
    };
    // The plain form is h:mm:ss, and whole seconds round half to even (2.5 → 2, 3.5 → 4, 59.96 →
    // 1:00). Shorten drops the hours and pads minutes to two digits. With cs, tenths appear after
    // "," when they are not zero, or always when force is set. Tenths are cut rather than rounded,
    // so 59.96 gives ",9". Any negative duration gives "Unlimited". The Neg form adds "-" except
    // for zero and "Unlimited".
    const Case cases[] = {
        {3725.4, false, false, false, "1:02:05", "-1:02:05"},
        {3725.4, true, false, false, "1:02:05", "-1:02:05"},
        {3725.4, false, true, false, "1:02:05,4", "-1:02:05,4"},
        {65, false, false, false, "0:01:05", "-0:01:05"},
        {65, true, false, false, "01:05", "-01:05"},
        {65, true, true, false, "01:05", "-01:05"},
        {65, true, true, true, "01:05,0", "-01:05,0"},
        {90, true, false, false, "01:30", "-01:30"},
        {59.96, false, false, false, "0:01:00", "-0:01:00"},
        {59.96, false, true, false, "0:00:59,9", "-0:00:59,9"},
        {2.5, true, false, false, "00:02", "-00:02"},
        {3.5, true, false, false, "00:04", "-00:04"},
        {0.25, true, true, false, "00:00,2", "-00:00,2"},
        {0, false, false, false, "0:00:00", "0:00:00"},
        {0, true, false, false, "00:00", "00:00"},
        {-1, false, false, false, "Unlimited", "Unlimited"},
        {-0.01, true, true, true, "Unlimited", "Unlimited"},
        {360000, false, false, false, "100:00:00", "-100:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(su::getDurationStr(c.duration, c.shorten, c.cs, c.force), c.expected) << c.duration;
        EXPECT_EQ(su::getDurationStrNeg(c.duration, c.shorten, c.cs, c.force), c.negative) << c.duration;
    }
}

TEST(StringUtilsDate, DurationsWithMilliseconds) {
    struct Case {
        double duration;
        const char* expected;
    };
    // Below an hour the form is m:ss,zzz, and from an hour on it is h:mm:ss,zzz. Milliseconds are
    // padded to three digits, so 3725.007 ends in ",007", and a negative duration gives
    // "Unlimited".
    const Case cases[] = {
        {0, "0:00,000"},       {65.25, "1:05,250"},     {59.9999, "0:59,999"},
        {3599.5, "59:59,500"}, {3600, "1:00:00,000"},   {3725.007, "1:02:05,007"},
        {-0.5, "Unlimited"},   {600.0625, "10:00,062"},  // 62.5 ms to even
    };
    for (const auto& c : cases) EXPECT_EQ(su::getDurationStrX(c.duration), c.expected) << c.duration;
}

TEST(StringUtilsDate, Distances) {
    const TFormatSettings de = germanSettings();
    const TFormatSettings dot = core::fileFormatSettings();
    struct Case {
        double metres;
        const TFormatSettings* fs;
        const char* expected;
    };
    // The metres are rounded half to even first. Up to 10000 m the result is whole metres with
    // thousands separators, so 9999.5 → "10.000m" and 2.5 → "2m". Above that it is kilometres with
    // one decimal, so 10000.5 → "10,0km".
    const Case cases[] = {
        {12345, &de, "12,3km"},       {10000, &de, "10.000m"},     {10000.5, &de, "10,0km"},
        {9999.5, &de, "10.000m"},     {2.5, &dot, "2m"},           {0, &dot, "0m"},
        {1234567, &dot, "1,234.6km"}, {1234567, &de, "1.234,6km"},
    };
    for (const auto& c : cases) EXPECT_EQ(su::getDistanceStr(c.metres, *c.fs), c.expected) << c.metres;
}

TEST(StringUtilsDate, FileSizes) {
    constexpr std::int64_t KiB = 1024, MiB = 1024 * 1024, GiB = 1024 * 1024 * 1024;
    struct Case {
        std::int64_t size;
        int commaCount;
        const char* ext;
        const char* ext2;
        const char* plain;
    };
    // ext shows up to 1024 as bytes and -1 as "? Bytes". ext2 drops the decimals when commaCount
    // is 0 ("2 KB"). getFileSizeString always gives the number in MB without a unit. The decimal
    // mark is "," in all three, since no settings are passed in.
    const Case cases[] = {
        {-1, 1, "? Bytes", "? Bytes", "0,0"},
        {0, 1, "0 Bytes", "0,0 KB", "0,0"},
        {500, 0, "500 Bytes", "0 KB", "0,0"},
        {512, 0, "512 Bytes", "0 KB", "0,0"},
        {1024, 1, "1.024 Bytes", "1,0 KB", "0,0"},
        {1536, 0, "1,512 KB", "2 KB", "0,1"},
        {1536, 1, "1,5 KB", "1,5 KB", "0,0"},
        {1536, 2, "1,51 KB", "1,51 KB", "0,0"},
        {MiB, 1, "1.024,0 KB", "1.024,0 KB", "1,0"},
        {MiB, 0, "1.024,0 KB", "1.024 KB", "1,0"},
        {MiB + 1023 * KiB, 1, "1,10 MB", "1,10 MB", "1,10"},
        {MiB + 1023 * KiB, 2, "1,102 MB", "1,102 MB", "1,102"},
        {3 * MiB / 2, 0, "1,512 MB", "2 MB", "1,512"},
        {GiB, 1, "1.024,0 MB", "1.024,0 MB", "1.024,0"},
        {GiB + 512 * MiB, 0, "1,512 GB", "1,5 GB", "1.536,0"},
        {5 * GiB + 256 * MiB, 2, "5,25 GB", "5,25 GB", "5.376,0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(su::getFileSizeStringExt(c.size, c.commaCount), c.ext) << c.size;
        EXPECT_EQ(su::getFileSizeStringExt2(c.size, c.commaCount), c.ext2) << c.size;
        EXPECT_EQ(su::getFileSizeString(c.size, c.commaCount), c.plain) << c.size;
    }
}

TEST(StringUtilsDate, TimeBetweenDates) {
    const TDateTime start = dt(2024, 5, 1, 10);
    struct Case {
        double seconds;
        const char* secs;
        const char* minSecs;
    };
    // getDiffInSecs prints the seconds with three decimals and ".". getDiffInMinSecs cuts toward
    // zero to whole seconds (59.999 → 59, -1.5 → -1). It prints "secs" below a minute and "m:ss
    // min" with unlimited minutes above.
    const Case cases[] = {
        {61.5, "61.500 secs", "1:01 min"},       {0, "0.000 secs", "0 secs"},
        {59.999, "59.999 secs", "59 secs"},      {0.007, "0.007 secs", "0 secs"},
        {3725.25, "3725.250 secs", "62:05 min"}, {90000, "90000.000 secs", "1500:00 min"},
        {-1.5, "-1.500 secs", "-1 secs"},
    };
    for (const auto& c : cases) {
        const TDateTime end = start + c.seconds / 86400.0;
        EXPECT_EQ(su::getDiffInSecs(start, end), c.secs) << c.seconds;
        EXPECT_EQ(su::getDiffInMinSecs(start, end), c.minSecs) << c.seconds;
    }
}

TEST(StringUtilsDate, DateTexts) {
    const TFormatSettings file = core::fileFormatSettings();
    const TFormatSettings de = germanSettings();
    const TDateTime value = dt(2024, 5, 1, 6, 30, 0, 250);
    EXPECT_EQ(su::myDateToStr(value, file), "2024-05-01");
    EXPECT_EQ(su::myDatetimeToStr(value, file), "2024-05-01 06:30:00.250");
    EXPECT_EQ(su::myDateToStr(value, de), "01.05.2024");
    // myDatetimeToStr uses the long time format, which in germanSettings has no milliseconds.
    EXPECT_EQ(su::myDatetimeToStr(value, de), "01.05.2024 06:30:00");
}

TEST(StringUtilsDate, ZuluTime) {
    struct Case {
        std::int32_t diff;
        TDateTime local;
        bool withCS;
        const char* expected;
    };
    // UTC is local time plus the difference in minutes, so -60 turns 07:30 into 06:30. With 300,
    // 20:15 on the last day of the year moves into the next year, and -120 moves 01:00 back to the
    // previous day. withCS adds ".zzz".
    const Case cases[] = {
        {-60, dt(2024, 5, 1, 7, 30, 0, 0), false, "2024-05-01T06:30:00Z"},
        {-60, dt(2024, 5, 1, 7, 30, 0, 250), true, "2024-05-01T06:30:00.250Z"},
        {-120, dt(2024, 1, 1, 1, 0, 0, 0), false, "2023-12-31T23:00:00Z"},
        {300, dt(2024, 12, 31, 20, 15, 5, 7), true, "2025-01-01T01:15:05.007Z"},
        {0, dt(2024, 2, 29, 23, 59, 59, 999), true, "2024-02-29T23:59:59.999Z"},
    };
    for (const auto& c : cases) {
        ZuluDiff diff(c.diff);
        EXPECT_EQ(su::getZuluTime(c.local, c.withCS), c.expected);
    }
}

TEST(StringUtilsDate, ShortNames) {
    TFormatSettings fs = core::fileFormatSettings();
    // The month index starts at 0 for January and the day index at 0 for Sunday. Only the exact
    // text "DE" gives German names. Anything else, including "de", an empty text and "FR", gives
    // English names.
    su::setShortNames(fs, "DE");
    EXPECT_EQ(fs.shortMonthNames[2], "Mrz");
    EXPECT_EQ(fs.shortMonthNames[9], "Okt");
    EXPECT_EQ(fs.shortMonthNames[11], "Dez");
    EXPECT_EQ(fs.shortDayNames[0], "So");
    EXPECT_EQ(fs.shortDayNames[6], "Sa");
    for (const char* language : {"EN", "de", "", "FR"}) {
        su::setShortNames(fs, language);
        EXPECT_EQ(fs.shortMonthNames[2], "Mar") << language;
        EXPECT_EQ(fs.shortMonthNames[4], "May") << language;
        EXPECT_EQ(fs.shortDayNames[0], "Su") << language;
        EXPECT_EQ(fs.shortDayNames[3], "We") << language;
    }
    // Only the names change.
    EXPECT_EQ(fs.shortDateFormat, "YYYY-MM-DD");
}

// ---- Parsing ---------------------------------------------------------------------------

TEST(StringUtilsDate, IntegersWithThousandsDots) {
    testsupport::LogCapture log(1, true);  // info on if it was off
    struct Case {
        const char* text;
        std::int32_t expected;
        const char* logged;  // nullptr: nothing logged
    };
    // myStrToInt removes every "." and then converts what is left. Empty or dots-only text returns
    // the default silently. A failure logs the text after the dots are removed, for example "12x",
    // and 9999999999 is beyond int32.
    const Case cases[] = {
        {"1.234", 1234, nullptr},
        {"1.234.567", 1234567, nullptr},
        {"-5", -5, nullptr},
        {"", 99, nullptr},
        {"...", 99, nullptr},
        {"abc", 99, "Can´t convert abc to Int"},
        {"1.2x", 99, "Can´t convert 12x to Int"},
        {"9.999.999.999", 99, "Can´t convert 9999999999 to Int"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(su::myStrToInt(c.text, 99), c.expected) << c.text;
        const auto lines = log.lines();
        if (c.logged) {
            ASSERT_EQ(lines.size(), 1u) << c.text;
            EXPECT_THAT(lines[0], HasSubstr(c.logged));
        } else {
            EXPECT_TRUE(lines.empty()) << c.text;
        }
    }
}

TEST(StringUtilsDate, IntegersOrNull) {
    // "null" in any case gives 0. Anything else must meet strToInt's syntax, "$" hex included, or
    // it throws.
    EXPECT_EQ(su::myStrToInt2("null"), 0);
    EXPECT_EQ(su::myStrToInt2("NuLL"), 0);
    EXPECT_EQ(su::myStrToInt2("42"), 42);
    EXPECT_EQ(su::myStrToInt2("$1A"), 26);
    EXPECT_THROW(su::myStrToInt2("nul"), EConvertError);
    EXPECT_THROW(su::myStrToInt2(""), EConvertError);
}

TEST(StringUtilsDate, IntegersWithFactor) {
    const TFormatSettings dot = core::fileFormatSettings();
    testsupport::LogCapture log(1, true);  // info on if it was off
    struct Case {
        const char* text;
        float factor;
        std::int32_t expected;
        bool logged;
    };
    // The first "," becomes ".", the text is read as a float, multiplied by the factor and rounded
    // half to even: 70 × 25.4 = 1778. Empty text returns the default silently. A failed parse or a
    // product beyond int32 logs the original text "to Float" and returns the default.
    const Case cases[] = {
        {"72,5", 10.0f, 725, false}, {"72.5", 10.0f, 725, false},
        {"70", 25.4f, 1778, false},  {"0,25", 10.0f, 2, false},   // 2.5 to even
        {"0,35", 10.0f, 4, false},                                // 3.5 to even
        {"", 10.0f, -1, false},      {"1,5,5", 10.0f, -1, true},  // only the first "," becomes "."
        {"abc", 10.0f, -1, true},    {"1e12", 10.0f, -1, true},   // beyond the integer range
    };
    for (const auto& c : cases) {
        EXPECT_EQ(su::myStrToIntWithFactor(c.text, -1, c.factor, dot), c.expected) << c.text;
        const auto lines = log.lines();
        if (c.logged) {
            ASSERT_EQ(lines.size(), 1u) << c.text;
            EXPECT_THAT(lines[0], HasSubstr(std::string("Can´t convert ") + c.text + " to Float"));
        } else {
            EXPECT_TRUE(lines.empty()) << c.text;
        }
    }
}

TEST(StringUtilsDate, DurationTexts) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> parsed;   // parseDurationStr; nullopt: throws
        std::optional<std::int32_t> seconds;  // getDurationSeconds; nullopt: throws
    };
    // parseDurationStr reads one number as minutes (5 → 300), two parts as m:ss and three as
    // h:mm:ss, and throws otherwise. getDurationSeconds reads one number as seconds and drops a
    // trailing "s" or "%". Empty text or "s" alone gives -1. With four parts the last three count
    // as h:mm:ss (2:3:4 → 7384).
    const Case cases[] = {
        {"5", 300, 5},
        {"5:30", 330, 330},
        {"1:02:03", 3723, 3723},
        {"0:00:45", 45, 45},
        {"90s", std::nullopt, 90},
        {"50%", std::nullopt, 50},
        {"", std::nullopt, -1},
        {"s", std::nullopt, -1},
        {"1:2:3:4", std::nullopt, 2 * 3600 + 3 * 60 + 4},
        {"a:30", std::nullopt, std::nullopt},
        {"5:", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.parsed) {
            EXPECT_EQ(su::parseDurationStr(c.text), *c.parsed) << c.text;
        } else {
            EXPECT_THROW(su::parseDurationStr(c.text), EConvertError) << c.text;
        }
        if (c.seconds) {
            EXPECT_EQ(su::getDurationSeconds(c.text), *c.seconds) << c.text;
        } else {
            EXPECT_THROW(su::getDurationSeconds(c.text), EConvertError) << c.text;
        }
    }
    // 99999999 minutes are 5999999940 s, which is more than int32 holds.
    EXPECT_THROW(su::parseDurationStr("99999999"), EConvertError);  // beyond 32 bits as seconds
}

TEST(StringUtilsDate, RunNumbers) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // Reads the leading number and ignores what follows. "m:ss" counts as seconds (1:30 → 90), and
    // empty text gives 0. A text with no leading number, or a sign in the middle, throws.
    const Case cases[] = {{"12 km", 12}, {"1:30", 90}, {"", 0}, {"-3 x", -3}, {"5:00s", 300}, {"+7", 7}};
    for (const auto& c : cases) EXPECT_EQ(su::parseRunNumber(c.text), c.expected) << c.text;
    EXPECT_THROW(su::parseRunNumber("km"), EConvertError);
    EXPECT_THROW(su::parseRunNumber("1-2"), EConvertError);
}

TEST(StringUtilsDate, TimeEdit) {
    struct Case {
        const char* text;
        double expected;
    };
    // Needs three parts split by ":" or ".", with an optional fraction after "," or, with ":"
    // splits, after ".". A trailing "," alone adds nothing. Fewer than three parts, or letters in
    // any part, throw.
    const Case cases[] = {
        {"1:02:03", 3723},    {"1:02:03,5", 3723.5}, {"1.02.03", 3723},     {"1:02:03.5", 3723.5},
        {"0:00:10,25", 12.5}, {"12:00:00", 43200},   {"0:59:59,9", 3599.9}, {"1:02:03,", 3723},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(su::timeEditToDouble(c.text), c.expected) << c.text;
    for (const char* bad : {"", "12", "1:02", "a:02:03", "1:g2:03", "1:02:03,x", "1.02"}) {
        EXPECT_THROW(su::timeEditToDouble(bad), EConvertError) << bad;
    }
}

TEST(StringUtilsDate, NumbersInText) {
    const TFormatSettings dot = core::fileFormatSettings();
    // getNumber and getNumberFloat read the first signed number in the text, return 0 for empty
    // text and throw when no number can be read. getIntNumber joins every digit in the text (a1b2
    // → 12), so signs and dots are dropped. It returns -1 when there is no digit and throws when
    // the digits exceed int32.
    EXPECT_EQ(su::getNumber(""), 0);
    EXPECT_EQ(su::getNumber("abc 42 rpm"), 42);
    EXPECT_EQ(su::getNumber("-12 W"), -12);
    EXPECT_THROW(su::getNumber("n/a"), EConvertError);
    EXPECT_DOUBLE_EQ(su::getNumberFloat("", dot), 0);
    EXPECT_DOUBLE_EQ(su::getNumberFloat("12.5 km", dot), 12.5);
    EXPECT_DOUBLE_EQ(su::getNumberFloat("-0.5%", dot), -0.5);
    EXPECT_THROW(su::getNumberFloat("1.2.3", dot), EConvertError);
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    const Case cases[] = {{"a1b2", 12}, {"", -1}, {"abc", -1}, {"-5", 5}, {"007", 7}, {"1.000", 1000}};
    for (const auto& c : cases) EXPECT_EQ(su::getIntNumber(c.text), c.expected) << c.text;
    EXPECT_THROW(su::getIntNumber("99999999999"), EConvertError);
}

TEST(StringUtilsDate, IntegerProperty) {
    // Entries are "name=value". The name must match fully, ignoring case, and the first match wins
    // ("count" gives 7). An empty value or a missing name returns the default silently. Only a
    // value that fails to parse is logged.
    const std::vector<std::string> props = {"width=120", "Height=", "depth=x",
                                            "count=7",   "count=8", "noequals"};
    testsupport::LogCapture log(1, true);  // info on if it was off
    EXPECT_EQ(su::getIntegerProperty(props, "width", -1), 120);
    EXPECT_EQ(su::getIntegerProperty(props, "WIDTH", -1), 120);
    EXPECT_EQ(su::getIntegerProperty(props, "height", -1), -1);
    EXPECT_EQ(su::getIntegerProperty(props, "count", -1), 7);
    EXPECT_EQ(su::getIntegerProperty(props, "missing", 5), 5);
    EXPECT_EQ(su::getIntegerProperty(props, "wid", 5), 5);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(su::getIntegerProperty(props, "depth", 3), 3);
    EXPECT_TRUE(log.contains("Can´t convert x to Int"));
}

TEST(StringUtilsDate, DatesFromText) {
    core::FakeClock clock(dt(2025, 6, 15, 12));
    struct Case {
        const char* text;
        TDateTime expected;
    };
    // Accepts "day English-month year", dotted dates with a two-digit year or no year (taking 2025
    // from the clock), ISO dates and ISO timestamps ending in "Z". A German month name, an
    // impossible day or free text throws.
    const Case cases[] = {
        {"01 Mar 2024", dt(2024, 3, 1)},
        {"1 Dec 2023", dt(2023, 12, 1)},
        {"01.03.2024", dt(2024, 3, 1)},
        {"15.8.24", dt(2024, 8, 15)},
        {"15.8", dt(2025, 8, 15)},
        {"2024-05-01", dt(2024, 5, 1)},
        {"2024-05-01T06:30:00Z", dt(2024, 5, 1, 6, 30)},
    };
    for (const auto& c : cases) EXPECT_NEAR(su::myVarToDate(c.text), c.expected, 1e-9) << c.text;
    for (const char* bad : {"", "tomorrow", "31.02.2024", "01 Mär 2024"}) {
        EXPECT_THROW(su::myVarToDate(bad), EConvertError) << bad;
    }
}

TEST(StringUtilsDate, AutoCompleteDate) {
    core::FakeClock clock(dt(2025, 6, 15, 12));
    struct Case {
        const char* text;
        const char* expected;
    };
    // With the clock in 2025, six digits are read as ddmmyy and eight as ddmmyyyy. Two-digit years
    // up to 29 become 20xx and 30 or more become 19xx. A single digit replaces the last digit of
    // 2025 (7 → 2027), three digits are read as a year after 2000, and no year, or a non-numeric
    // year, gives 2025. The output is padded to dd.mm.yyyy. Text that cannot be read as a date
    // comes back unchanged.
    const Case cases[] = {
        {"010324", "01.03.2024"},     {"010330", "01.03.1930"},
        {"01032024", "01.03.2024"},   {"1.3.99", "01.03.1999"},
        {"1.3.29", "01.03.2029"},     {"1.3.5", "01.03.2025"},
        {"1.3.7", "01.03.2027"},      {"1.3.024", "01.03.2024"},
        {"01.03.2024", "01.03.2024"}, {"5.3", "05.03.2025"},
        {"5.3.", "05.03.2025"},       {"5.3.x", "05.03.2025"},
        {"12.11", "12.11.2025"},      {"1.3.20245", "1.3.20245"},
        {"1/3/24", "1/3/24"},         {"a.3.24", "a.3.24"},
        {"1..24", "1..24"},           {"1.2.3.4", "1.2.3.4"},
        {"12345", "12345"},           {"", ""},
        {"01o324", "01o324"},
    };
    for (const auto& c : cases) EXPECT_EQ(su::autoCompleteDate(c.text), c.expected) << c.text;
}

TEST(StringUtilsDate, Checks) {
    struct Case {
        const char* text;
        bool number, intNumber, intOrEmpty, intNeg, percent, hasInt, floatNumber, duration;
    };
    // Only isIntNumberOrEmpty and isDurationOrEmpty accept "". hasIntNumber is true whenever an
    // ASCII digit appears, even after a leading space, which every other check rejects. isNumber
    // alone accepts the non-ASCII numeric characters in the last rows. isDurationOrEmpty accepts
    // "m:ss" but not "h:mm:ss". isIntNumberNeg accepts a lone "-".
    const Case cases[] = {
        // text        num    int    intE   neg    pct    has    float  dur
        {"", false, false, true, false, false, false, false, true},
        {"5", true, true, true, true, true, true, true, true},
        {"530", true, true, true, true, true, true, true, true},
        {"-5", false, false, false, true, true, true, false, false},
        {"-", false, false, false, true, false, false, false, false},
        {"%", false, false, false, false, false, false, false, false},
        {"-5%", false, false, false, false, true, true, false, false},
        {"50%", true, false, false, false, true, true, false, false},
        {"5%5", true, false, false, false, false, true, false, false},
        {"5:30", true, false, false, false, false, true, false, true},
        {"1:00:00", true, false, false, false, false, true, false, false},
        {":30", false, false, false, false, false, true, false, false},
        {"5:", true, false, false, false, false, true, false, false},
        {"1.5", true, false, false, false, false, true, true, false},
        {"1.2.3", true, false, false, false, false, true, false, false},
        {".", false, false, false, false, false, false, true, false},
        {"a1", false, false, false, false, false, true, false, false},
        {"½", true, false, false, false, false, false, false, false},
        {"٣", true, false, false, false, false, false, false, false},
        {"Ⅻ", true, false, false, false, false, false, false, false},
        {"é", false, false, false, false, false, false, false, false},
        {" 5", false, false, false, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(su::isNumber(c.text), c.number) << c.text;
        EXPECT_EQ(su::isIntNumber(c.text), c.intNumber) << c.text;
        EXPECT_EQ(su::isIntNumberOrEmpty(c.text), c.intOrEmpty) << c.text;
        EXPECT_EQ(su::isIntNumberNeg(c.text), c.intNeg) << c.text;
        EXPECT_EQ(su::isPercentNumber(c.text), c.percent) << c.text;
        EXPECT_EQ(su::hasIntNumber(c.text), c.hasInt) << c.text;
        EXPECT_EQ(su::isFloatNumber(c.text), c.floatNumber) << c.text;
        EXPECT_EQ(su::isDurationOrEmpty(c.text), c.duration) << c.text;
    }
}
