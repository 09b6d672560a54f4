/*
 * Converts bytes to and from percent-encoded and Base64 text with table lookups and bit shifts,
 * and hashes through OpenSSL's EVP_Digest. pkceChallenge chains sha256 into the unpadded URL-safe
 * encoder; bad input yields the input unchanged in percentDecode and nullopt in base64Decode.
 */
#include "core/Codecs.h"

#include <openssl/evp.h>

#include <memory>

#include "core/MyLog.h"

namespace core {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int digitValue(char c, Base64Alphabet alphabet) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (alphabet == Base64Alphabet::Standard) {
        if (c == '+') return 62;
        if (c == '/') return 63;
    } else {
        if (c == '-') return 62;
        if (c == '_') return 63;
    }
    return -1;
}

}  // namespace

std::string percentEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            // High and low nibble as two hex digits: the byte 0xC3 becomes "%C3".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the "%"; otherwise, or when either is no hex digit, the "%"
        // is copied as it is, so "%4g" stays unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string base64Encode(std::span<const std::uint8_t> bytes, Base64Alphabet alphabet) {
    const char* digits = alphabet == Base64Alphabet::Standard ? kStandard : kUrlSafe;
    const bool pad = alphabet == Base64Alphabet::Standard;
    std::string out;
    // Room for the padded length; unpadded URL-safe output is never longer.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each full group of three bytes becomes four digits of six bits each.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One or two left-over bytes give two or three digits; e.g. "Ma" (0x4D 0x61) gives "TWE",
    // padded to "TWE=" in the standard alphabet, and "M" gives "TQ==".
    if (rest > 0) {
        std::uint32_t v = bytes[i] << 16;
        if (rest == 2) v |= bytes[i + 1] << 8;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        if (rest == 2) out += digits[(v >> 6) & 63];
        if (pad) out.append(rest == 2 ? 1 : 2, '=');
    }
    return out;
}

std::string base64Encode(std::string_view bytes, Base64Alphabet alphabet) {
    return base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                        alphabet);
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text, Base64Alphabet alphabet) {
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t') clean += c;
    // The padding: at most two "=", only at the end of a complete group.
    std::size_t pad = 0;
    while (pad < clean.size() && clean[clean.size() - 1 - pad] == '=') ++pad;
    // An "=" anywhere but at the end is rejected later by digitValue, as it is no digit of either
    // alphabet.
    if (pad > 2) return std::nullopt;
    if (pad > 0 && clean.size() % 4 != 0) return std::nullopt;
    const std::size_t dataLength = clean.size() - pad;
    if (alphabet == Base64Alphabet::Standard && pad == 0 && clean.size() % 4 != 0) return std::nullopt;
    // A single digit in a last group carries only six bits, less than a byte, so no encoder writes
    // it.
    if (dataLength % 4 == 1) return std::nullopt;
    // With padding, data and "=" must fill the last group exactly, e.g. three digits and one "=".
    if (pad > 0 && (dataLength % 4) + pad != 4) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(dataLength / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < dataLength; ++i) {
        const int v = digitValue(clean[i], alphabet);
        if (v < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Two trailing digits hold 12 bits for one byte and three hold 18 bits for two; the surplus
    // low 4 or 2 bits are dropped. For "TWE" the 18 bits shifted right by 10 give 0x4D and by 2
    // give 0x61.
    if (count == 2) {
        out.push_back(static_cast<std::uint8_t>(bits >> 4));
    } else if (count == 3) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return out;
}

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    // On failure the error is logged and a zero-filled digest is returned instead of throwing.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size()) {
        mlog::error("SHA-256 failed");
        digest.fill(0);
    }
    return digest;
}

std::string pkceChallenge(std::string_view verifier) {
    const auto digest = sha256(verifier);
    // 32 bytes encode as ten full groups (40 digits) plus three digits for the last two bytes, 43
    // in all.
    return base64Encode(std::span<const std::uint8_t>(digest), Base64Alphabet::UrlSafe);
}

}  // namespace core
