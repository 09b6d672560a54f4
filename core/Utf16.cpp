/*
 * Converts UTF-8 to and from UTF-16, and maps between byte offsets and UTF-16 code-unit positions
 * without building a UTF-16 copy. Every routine walks the bytes from the start with decodeNext, so
 * counting, finding and slicing agree on where characters begin. decodeNext takes a malformed byte
 * as one U+FFFD and moves on by one byte. Code points from U+10000 upward count as two units, a
 * surrogate pair. Searches run on the bytes and keep only matches that begin where such a walk
 * starts a character.
 */
#include "core/Utf16.h"

namespace core {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the character at `i` and advances `i` past it. A malformed sequence
// gives U+FFFD and advances one byte; `valid` tells which case it was.
char32_t decodeNext(std::string_view s, std::size_t& i, bool& valid) {
    const auto c0 = static_cast<unsigned char>(s[i]);
    valid = true;
    if (c0 < 0x80) {
        ++i;
        return c0;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t minValue = 0;
    // Lead bytes 0xC0, 0xC1, 0xF5 and above, and stray continuation bytes leave len at 0 and are
    // malformed; 0xC0 and 0xC1 could only start overlong forms.
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        len = 2;
        cp = c0 & 0x1F;
        minValue = 0x80;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        len = 3;
        cp = c0 & 0x0F;
        minValue = 0x800;
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        len = 4;
        cp = c0 & 0x07;
        minValue = 0x10000;
    }
    // A sequence cut off by the end of the text is malformed; only its first byte is consumed, and
    // the following bytes are decoded on their own.
    if (len == 0 || i + len > s.size()) {
        valid = false;
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if (!isContinuation(c)) {
            valid = false;
            ++i;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 gives 0, below the 0x800 minimum), values past U+10FFFF
    // that an F4 lead allows, and encoded surrogates.
    if (cp < minValue || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        valid = false;
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

std::size_t unitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

void appendUtf8(std::string& out, char32_t cp) {
    // A surrogate or an out-of-range value cannot be encoded, so it is written as U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
    if (cp > 0x10FFFF) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// True when a decoding walk from the start of `s` begins a character at `byte`.
bool isCharStart(std::string_view s, std::size_t byte) {
    // The end of the text counts as a boundary; a position past the end does not.
    if (byte >= s.size()) return byte == s.size();
    // decodeNext never steps over a non-continuation byte, so such a byte always starts a
    // character; only continuation bytes need the walk from the start.
    if (!isContinuation(static_cast<unsigned char>(s[byte]))) return true;
    std::size_t i = 0;
    bool valid = true;
    while (i < byte) decodeNext(s, i, valid);
    return i == byte;
}

}  // namespace

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    bool valid = true;
    while (i < utf8.size()) {
        const char32_t cp = decodeNext(utf8, i, valid);
        // U+1F600 gives v = 0xF600, a high unit of 0xD800 + 0x3D = 0xD83D and a low unit of 0xDC00
        // + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        // Only a high surrogate directly followed by a low one is joined; any other surrogate goes
        // to appendUtf8 alone and becomes U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::string codePointToUtf8(char32_t cp) {
    std::string out;
    appendUtf8(out, cp);
    return out;
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t i = 0;
    bool valid = true;
    while (i < utf8.size()) units += unitsOf(decodeNext(utf8, i, valid));
    return units;
}

std::size_t utf16IndexToByte(std::string_view utf8, std::size_t unitIndex) {
    std::size_t units = 0;
    std::size_t i = 0;
    bool valid = true;
    while (i < utf8.size()) {
        const std::size_t start = i;
        const std::size_t n = unitsOf(decodeNext(utf8, i, valid));
        // Returns the start of the character that holds the unit, so the second unit of a pair
        // maps to the pair's first byte.
        if (unitIndex < units + n) return start;
        units += n;
    }
    return utf8.size();
}

std::size_t byteToUtf16Index(std::string_view utf8, std::size_t byteOffset) {
    std::size_t units = 0;
    std::size_t i = 0;
    bool valid = true;
    while (i < utf8.size() && i < byteOffset) units += unitsOf(decodeNext(utf8, i, valid));
    return units;
}

std::string utf16Substr(std::string_view utf8, std::size_t start, std::size_t count) {
    std::string out;
    if (count == 0) return out;
    // A count that would run past the largest size_t means up to the end.
    const std::size_t end = (count == npos16 || start + count < start) ? npos16 : start + count;
    std::size_t units = 0;
    std::size_t i = 0;
    bool valid = true;
    while (i < utf8.size() && units < end) {
        const std::size_t from = i;
        const char32_t cp = decodeNext(utf8, i, valid);
        const std::size_t n = unitsOf(cp);
        const std::size_t first = units;
        const std::size_t last = units + n;  // exclusive
        units = last;
        if (last <= start) continue;
        // For "a" followed by U+1F600, with start 2 and count 1, the pair covers units 1 to 3 and
        // lies only partly inside 2 to 3, so one U+FFFD is written.
        if (first >= start && last <= end) {
            out.append(utf8.substr(from, i - from));  // whole character, bytes kept as they are
        } else {
            out += codePointToUtf8(kReplacement);  // half of a surrogate pair
        }
    }
    return out;
}

std::size_t utf16Find(std::string_view haystack, std::string_view needle, std::size_t fromUnit) {
    if (needle.empty()) return npos16;
    std::size_t pos = utf16IndexToByte(haystack, fromUnit);
    // A start on the low half of a pair would land on the pair's start: skip it.
    if (pos < haystack.size() && byteToUtf16Index(haystack, pos) < fromUnit) {
        bool valid = true;
        decodeNext(haystack, pos, valid);
    }
    while (pos <= haystack.size()) {
        pos = haystack.find(needle, pos);
        if (pos == std::string_view::npos) return npos16;
        if (isCharStart(haystack, pos)) return byteToUtf16Index(haystack, pos);
        // A match inside a multi-byte character is skipped, and the search goes on one byte
        // further.
        ++pos;
    }
    return npos16;
}

std::size_t utf16RFind(std::string_view haystack, std::string_view needle) {
    if (needle.empty() || needle.size() > haystack.size()) return npos16;
    // The last byte position at which the needle still fits; rfind searches backward from it.
    std::size_t pos = haystack.size() - needle.size();
    while (true) {
        pos = haystack.rfind(needle, pos);
        if (pos == std::string_view::npos) return npos16;
        if (isCharStart(haystack, pos)) return byteToUtf16Index(haystack, pos);
        // Stops at 0 so that --pos cannot wrap around.
        if (pos == 0) return npos16;
        --pos;
    }
}

int utf16Compare(std::string_view a, std::string_view b) {
    const std::u16string ua = toUtf16(a);
    const std::u16string ub = toUtf16(b);
    const int c = ua.compare(ub);
    // Order by UTF-16 units differs from UTF-8 byte order: a character above U+FFFF (surrogates
    // 0xD800 to 0xDFFF) sorts before U+E000 to U+FFFF.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace core
