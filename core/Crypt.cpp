/*
 * Scrambles text into hex digits using a 16-bit running state, reverses that, and makes a masked
 * form of secrets for logs. encrypt XORs each byte with the high byte of the state and feeds the
 * produced byte back through nextState. decrypt reads the same produced byte from each hex pair,
 * so both sides step through identical states for a given key. decrypt refuses any result that is
 * not strict UTF-8, which is how a wrong key usually shows.
 */
#include "core/Crypt.h"

#include <cstddef>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Adds the byte to the state, then applies the multiplier and addend. Unsigned arithmetic wraps,
// and the cast keeps the low 16 bits, so every input gives a valid next state.
std::uint16_t nextState(std::uint8_t produced, std::uint16_t state) {
    unsigned sum = static_cast<unsigned>(produced) + state;
    return static_cast<std::uint16_t>(sum * Crypt::kStateStepMul + Crypt::kStateStepAdd);
}

// Strict UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace

namespace Crypt {

std::string encrypt(const std::string& text, std::uint16_t key) {
    std::string out;
    out.reserve(text.size() * 2);
    std::uint16_t state = key;
    for (char ch : text) {
        auto produced = static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) ^ (state >> 8));
        out.push_back(kHexDigits[produced >> 4]);
        out.push_back(kHexDigits[produced & 0x0F]);
        state = nextState(produced, state);
    }
    return out;
}

std::string decrypt(const std::string& hexText, std::uint16_t key) {
    // Lower-case hex digits are accepted as well, since each pair is folded to upper case before
    // lookup.
    if (hexText == "null" || hexText.size() % 2 != 0) return {};
    std::string out;
    out.reserve(hexText.size() / 2);
    std::uint16_t state = key;
    for (std::size_t i = 0; i < hexText.size(); i += 2) {
        auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
        int hi = hexValue(upper(hexText[i]));
        int lo = hexValue(upper(hexText[i + 1]));
        if (hi < 0 || lo < 0) return {};
        auto scrambled = static_cast<std::uint8_t>(hi * 16 + lo);
        out.push_back(static_cast<char>(scrambled ^ (state >> 8)));
        state = nextState(scrambled, state);
    }
    if (!isValidUtf8(out)) return {};
    return out;
}

}  // namespace Crypt

namespace core {

std::string maskSecret(const std::string& text) {
    // Count and cut by code points, so a multi-byte character is never split.
    std::size_t chars = 0;
    std::size_t prefixEnd = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++chars;
            if (chars == 5) prefixEnd = i;
        }
    }
    // prefixEnd is the byte where the fifth character starts, so the cut keeps four characters:
    // "abcdefghij" gives "abcd***[10]".
    std::string shown = chars > 8 ? text.substr(0, prefixEnd) : std::string();
    return shown + "***[" + std::to_string(chars) + "]";
}

}  // namespace core
