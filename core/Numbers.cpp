/*
 * Converts between text and numbers using TFormatSettings separators, and rounds doubles to
 * integers. Parsing goes through parseInteger for integers and tryStrToFloat for doubles; the
 * throwing variants raise EConvertError, and the ...Def variants log with mlog::error and return
 * the default. Formatting turns a double into a Decimal of significant digits with toDecimal,
 * optionally rounds it with roundDecimals, then lays it out in fixed or scientific notation.
 * floatToStr uses 15 significant digits, while floatToStrFixed and floatToStrNumber let the caller
 * choose the precision and the digits after the point.
 */
#include "core/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/MyLog.h"

namespace core {

namespace {

// Both bounds, -2^63 and 2^63, are exact doubles, so the half-open range checks below accept
// exactly the doubles that fit in std::int64_t.
constexpr double kTwo63 = 9223372036854775808.0;  // 2^63

// Gives the shortest text that reads back as the same double; it is used only to build error
// messages.
std::string numberText(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), value);
    return std::string(buf, res.ptr);
}

// Reads an unsigned magnitude; `limit` is the largest magnitude allowed.
template <typename T>
bool parseInteger(std::string_view s, T& out) {
    using U = std::make_unsigned_t<T>;
    // Only leading blanks are skipped. A trailing blank reaches the digit loops and makes the
    // whole parse fail.
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n && s[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // Hexadecimal is announced by "$", "x", "X" or "0x"/"0X", after the optional sign; "-$1" gives
    // -1.
    bool hex = false;
    if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Nothing left after the sign or prefix ("", "-", "$") fails, so at least one digit is always
    // required.
    if (i >= n) return false;
    if (hex) {
        U value = 0;
        for (; i < n; ++i) {
            char c = s[i];
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
            // Rejects a fifth nibble that would shift bits out of U; for int32, "$FFFFFFFF" is
            // accepted and "$100000000" fails.
            if (value > (std::numeric_limits<U>::max() >> 4)) return false;
            value = static_cast<U>((value << 4) | digit);
        }
        // Hexadecimal fills the full width: the top bit is the sign.
        T signedValue = static_cast<T>(value);
        // The bits are taken as two's complement: "$FFFFFFFF" gives -1 for int32, and a leading
        // "-" negates that.
        out = negative ? static_cast<T>(U(0) - value) : signedValue;
        return true;
    }
    // A negative value may reach one more than max, so "-2147483648" fits in int32 and
    // "2147483648" does not.
    const U limit = negative ? static_cast<U>(static_cast<U>(std::numeric_limits<T>::max()) + 1)
                             : static_cast<U>(std::numeric_limits<T>::max());
    U value = 0;
    for (; i < n; ++i) {
        char c = s[i];
        if (c < '0' || c > '9') return false;
        unsigned digit = static_cast<unsigned>(c - '0');
        // Ensures value*10+digit <= limit before multiplying. Example: at 214748364 with digit 8,
        // (2147483647-8)/10 = 214748363, so the parse fails.
        if (value > (limit - digit) / 10) return false;
        value = static_cast<U>(value * 10 + digit);
    }
    out = negative ? static_cast<T>(U(0) - value) : static_cast<T>(value);
    return true;
}

std::string notInteger(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

// Also true for an empty text, which keeps the ...Def functions from logging empty input.
bool isBlankOnly(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Decimal digits of a finite value rounded to `precision` significant digits:
// digits "d1d2..dp" with the decimal point after (exponent + 1) digits.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros unless zero
    int exponent = 0;    // of the first digit
    bool zero = true;
};

// to_chars in scientific form with precision-1 decimals yields precision significant digits.
// Example: 1234.5 at precision 3 gives "1.23e+03", so digits "123" and exponent 3. Zero returns
// early but keeps its sign bit.
Decimal toDecimal(double value, int precision) {
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0.0) return d;
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof(buf), std::fabs(value), std::chars_format::scientific, precision - 1);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') d.digits.push_back(text[i]);
    }
    int exponent = 0;
    // from_chars for integers does not accept "+", so a "+" after 'e' is stepped over.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    d.exponent = exponent;
    d.zero = false;
    return d;
}

// Rounds the decimal half away from zero so that it keeps `decimals` digits
// after the point.
void roundDecimals(Decimal& d, int decimals) {
    if (d.zero) return;
    // Example: digits "12345" with exponent 1 (12.345) and 1 decimal give keep 3, so the result is
    // "123" (12.3).
    int keep = d.exponent + 1 + decimals;  // digits kept
    if (keep >= static_cast<int>(d.digits.size())) return;
    // The value lies wholly below the last kept place, e.g. 0.001 with 1 decimal, and becomes
    // zero.
    if (keep < 0) {
        d.digits.clear();
        d.zero = true;
        return;
    }
    // keep may be 0. Example: 0.5 (digits "5", exponent -1) with 0 decimals rounds up into the
    // carry branch and becomes "1" with exponent 0.
    bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            d.digits[static_cast<std::size_t>(i)]++;
        } else {
            // The carry ran through every digit. Example: "999" (9.99 rounded up) becomes "1000"
            // with the exponent raised by one (10.00).
            d.digits.insert(d.digits.begin(), '1');
            d.exponent++;
        }
    }
    // Rounding may leave only zeros; the value is then marked zero.
    std::size_t nz = d.digits.find_first_not_of('0');
    if (nz == std::string::npos) {
        d.digits.clear();
        d.zero = true;
    }
}

std::string groupThousands(const std::string& whole, const std::string& sep) {
    // The first group takes the remainder digits: "1234567" gives "1" sep "234" sep "567".
    if (sep.empty() || whole.size() <= 3) return whole;
    std::string out;
    out.reserve(whole.size() + (whole.size() / 3) * sep.size());
    std::size_t first = whole.size() % 3;
    if (first == 0) first = 3;
    out.append(whole, 0, first);
    for (std::size_t i = first; i < whole.size(); i += 3) {
        out += sep;
        out.append(whole, i, 3);
    }
    return out;
}

std::string specialText(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Trailing zeros are dropped and the exponent carries no "+": digits "1200" with exponent 5 give
// "1.2E5" with a "." separator.
std::string scientificText(const Decimal& d, const TFormatSettings& fs) {
    std::string digits = d.digits;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = d.negative ? "-" : "";
    out += digits[0];
    if (digits.size() > 1) {
        out += fs.decimalSeparator;
        out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(d.exponent);
    return out;
}

std::string fixedText(double value, int precision, int digits, const TFormatSettings& fs, bool thousands) {
    if (!std::isfinite(value)) return specialText(value);
    // Out-of-range arguments are pulled into range rather than rejected.
    precision = std::clamp(precision, 1, 15);
    digits = std::clamp(digits, 0, 18);
    Decimal d = toDecimal(value, precision);
    // A whole part longer than precision digits switches to scientific. Example: 123456 at
    // precision 4 gives digits "1235" and exponent 5, hence "1.235E5".
    if (!d.zero && d.exponent >= precision) return scientificText(d, fs);
    roundDecimals(d, digits);
    std::string whole;
    std::string fraction;
    if (d.zero) {
        whole = "0";
    } else {
        int pointAt = d.exponent + 1;  // digits before the point
        // Example: 0.0123 with 3 digits rounds to "12" with exponent -2, so pointAt is -1 and the
        // fraction is "012", giving "0.012".
        if (pointAt <= 0) {
            whole = "0";
            fraction.assign(static_cast<std::size_t>(-pointAt), '0');
            fraction += d.digits;
        } else {
            std::string all = d.digits;
            if (static_cast<int>(all.size()) < pointAt) all.append(pointAt - all.size(), '0');
            whole = all.substr(0, static_cast<std::size_t>(pointAt));
            fraction = all.substr(static_cast<std::size_t>(pointAt));
        }
    }
    // Pads with zeros or cuts the fraction to exactly `digits` characters.
    if (static_cast<int>(fraction.size()) < digits) fraction.append(digits - fraction.size(), '0');
    fraction.resize(static_cast<std::size_t>(digits));
    std::string out;
    // A value that rounds to zero, such as -0.001 with 2 digits, prints "0.00" without a sign.
    if (d.negative && !d.zero) out += '-';
    out += thousands ? groupThousands(whole, fs.thousandSeparator) : whole;
    if (digits > 0) {
        out += fs.decimalSeparator;
        out += fraction;
    }
    return out;
}

}  // namespace

std::int64_t roundHalfEven(double value) {
    // The negated test also rejects NaN.
    if (!(value >= -kTwo63 && value < kTwo63)) {
        throw EConvertError("Value " + numberText(value) + " is out of the integer range");
    }
    const double whole = std::floor(value);
    const double rest = value - whole;
    // Doubles from 2^52 up have no fraction, so rounding up cannot leave the range; the parity
    // is read from the integer (fmod is slow).
    auto rounded = static_cast<std::int64_t>(whole);
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, rest 0.5, odd)
    // gives -2.
    if (rest > 0.5 || (rest == 0.5 && (rounded & 1) != 0)) ++rounded;
    return rounded;
}

std::int32_t roundHalfEvenInt(double value) {
    std::int64_t r = roundHalfEven(value);
    if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max()) {
        throw EConvertError("Value " + numberText(value) + " is out of the integer range");
    }
    return static_cast<std::int32_t>(r);
}

std::int32_t roundHalfEvenIntOr(double value, std::int32_t fallback) {
    // Values that round outside int32 and NaN return the fallback instead of throwing. Example:
    // 2147483647.4 is accepted and 2147483647.5 is not.
    if (!(value > static_cast<double>(std::numeric_limits<std::int32_t>::min()) - 0.5 &&
          value < static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 0.5))
        return fallback;
    return roundHalfEvenInt(value);
}

std::int64_t truncToInt64(double value) {
    // After the range check, the value is cut toward zero: -2.7 gives -2.
    if (!(value >= -kTwo63 && value < kTwo63)) {
        throw EConvertError("Value " + numberText(value) + " is out of the integer range");
    }
    return static_cast<std::int64_t>(std::trunc(value));
}

bool tryStrToInt(std::string_view text, std::int32_t& out) { return parseInteger(text, out); }

bool tryStrToInt64(std::string_view text, std::int64_t& out) { return parseInteger(text, out); }

std::int32_t strToInt(std::string_view text) {
    std::int32_t v = 0;
    if (!parseInteger(text, v)) throw EConvertError(notInteger(text));
    return v;
}

std::int64_t strToInt64(std::string_view text) {
    std::int64_t v = 0;
    if (!parseInteger(text, v)) throw EConvertError(notInteger(text));
    return v;
}

std::int32_t strToIntDef(std::string_view text, std::int32_t defaultValue) {
    std::int32_t v = 0;
    if (parseInteger(text, v)) return v;
    // An empty or blank text returns the default without a log line.
    if (!isBlankOnly(text)) mlog::error("Can´t convert " + std::string(text) + " to Int");
    return defaultValue;
}

std::int64_t strToInt64Def(std::string_view text, std::int64_t defaultValue) {
    std::int64_t v = 0;
    if (parseInteger(text, v)) return v;
    if (!isBlankOnly(text)) mlog::error("Can´t convert " + std::string(text) + " to Int");
    return defaultValue;
}

bool tryStrToFloat(std::string_view s, double& out, const TFormatSettings& fs) {
    // An empty decimalSeparator falls back to ".".
    const std::string_view sep = fs.decimalSeparator.empty() ? std::string_view(".") : fs.decimalSeparator;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n && s[i] == ' ') ++i;
    std::string buf;
    buf.reserve(n + 1);
    // The buffer is rewritten in from_chars syntax: the "+" is dropped and the separator below
    // becomes ".".
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') buf += '-';
        ++i;
    }
    int mantissaDigits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        buf += s[i++];
        ++mantissaDigits;
    }
    // The separator may span several characters and is matched as a whole.
    if (s.substr(i, sep.size()) == sep) {
        i += sep.size();
        buf += '.';
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            buf += s[i++];
            ++mantissaDigits;
        }
    }
    // At least one mantissa digit is needed on either side of the separator, so "-" or "e5" alone
    // fails.
    if (mantissaDigits == 0) return false;
    bool negativeExponent = false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        buf += 'e';
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            negativeExponent = s[i] == '-';
            buf += s[i++];
        }
        int expDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            buf += s[i++];
            ++expDigits;
        }
        if (expDigits == 0) return false;
    }
    while (i < n && s[i] == ' ') ++i;
    if (i != n) return false;
    double value = 0;
    auto res = std::from_chars(buf.data(), buf.data() + buf.size(), value);
    // Underflow ("1e-400") gives a signed zero, while overflow ("1e400") fails.
    if (res.ec == std::errc::result_out_of_range) {
        if (!negativeExponent) return false;
        value = buf[0] == '-' ? -0.0 : 0.0;  // underflow
    } else if (res.ec != std::errc() || res.ptr != buf.data() + buf.size()) {
        return false;
    }
    out = value;
    return true;
}

double strToFloat(std::string_view text, const TFormatSettings& fs) {
    double v = 0;
    if (!tryStrToFloat(text, v, fs)) {
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    }
    return v;
}

double strToFloatDef(std::string_view text, double defaultValue, const TFormatSettings& fs) {
    double v = 0;
    if (tryStrToFloat(text, v, fs)) return v;
    if (!isBlankOnly(text)) mlog::error("Can´t convert " + std::string(text) + " to Float");
    return defaultValue;
}

std::string floatToStr(double value, const TFormatSettings& fs) {
    if (!std::isfinite(value)) return specialText(value);
    if (value == 0.0) return "0";
    Decimal d = toDecimal(value, 15);
    // Fixed notation is used for exponents -5 to 14: 0.00001234 prints in full, while 0.000001
    // prints "1E-6".
    if (d.exponent >= 15 || d.exponent < -5) return scientificText(d, fs);
    std::string digits = d.digits;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = d.negative ? "-" : "";
    int pointAt = d.exponent + 1;
    // Example: 1200 has digits "12" and pointAt 4, so it takes the middle branch and zeros are
    // appended, giving "1200".
    if (pointAt <= 0) {
        out += '0';
        out += fs.decimalSeparator;
        out.append(static_cast<std::size_t>(-pointAt), '0');
        out += digits;
    } else if (static_cast<int>(digits.size()) <= pointAt) {
        out += digits;
        out.append(pointAt - digits.size(), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(pointAt));
        out += fs.decimalSeparator;
        out.append(digits, static_cast<std::size_t>(pointAt), std::string::npos);
    }
    return out;
}

std::string floatToStrFixed(double value, int precision, int digits, const TFormatSettings& fs) {
    return fixedText(value, precision, digits, fs, false);
}

// Same as floatToStrFixed, except that the whole part is grouped with thousandSeparator.
std::string floatToStrNumber(double value, int precision, int digits, const TFormatSettings& fs) {
    return fixedText(value, precision, digits, fs, true);
}

}  // namespace core
