/*
 * Produces random strings and GUIDs, HMAC-SHA1 signatures, e-mail address checks and filename-safe
 * text. Every random value comes from randomBytes, which uses OpenSSL and falls back to
 * std::random_device; randomText and newGUIDString shape those bytes. The UTF-8 helpers let the
 * filters keep or drop whole multi-byte characters, and utf16Units reports e-mail error positions
 * in UTF-16 units. emailAddressProblem returns the first problem as text, and isValidEmailAddress
 * turns that into a bool and logs the message.
 */
#include "core/StringUtilsIds.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "core/MyLog.h"

namespace {

// Cryptographic random bytes; std::random_device (getrandom) if OpenSSL fails.
void randomBytes(unsigned char* buf, std::size_t n) {
    if (n == 0) return;
    if (RAND_bytes(buf, static_cast<int>(n)) == 1) return;
    mlog::error("RAND_bytes failed, using std::random_device");
    std::random_device rd;
    // Only the low byte of each std::random_device result is used.
    for (std::size_t i = 0; i < n; ++i) buf[i] = static_cast<unsigned char>(rd() & 0xFF);
}

// len characters drawn uniformly from alphabet (rejection sampling, no modulo bias).
std::string randomText(int len, std::string_view alphabet) {
    if (len <= 0) return {};
    // Bytes at or above limit are skipped so that every character is equally likely. With 36
    // characters, 256 % 36 = 4 and the limit is 252. The alphabet must not be empty, because its
    // size is a divisor.
    const unsigned limit = 256 - 256 % static_cast<unsigned>(alphabet.size());
    std::string out;
    out.reserve(static_cast<std::size_t>(len));
    std::array<unsigned char, 64> buf{};
    // pos starts at the end, so the first loop pass fills the buffer; later refills happen only
    // when all 64 bytes are used up.
    std::size_t pos = buf.size();
    while (out.size() < static_cast<std::size_t>(len)) {
        if (pos == buf.size()) {
            randomBytes(buf.data(), buf.size());
            pos = 0;
        }
        unsigned b = buf[pos++];
        if (b < limit) out.push_back(alphabet[b % alphabet.size()]);
    }
    return out;
}

// Only 'A'..'Z' change, so the bytes of UTF-8 characters are never altered.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Length in bytes of the UTF-8 character starting at s[i].
std::size_t charLength(const std::string& s, std::size_t i) {
    // Counts the lead byte plus any following continuation bytes, stopping at the end of the
    // string.
    std::size_t j = i + 1;
    while (j < s.size() && isContinuation(s[j])) ++j;
    return j - i;
}

// Number of UTF-16 code units of s[0, end).
std::size_t utf16Units(const std::string& s, std::size_t end) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < end && i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80) continue;
        // A lead byte of 0xF0 or more starts a 4-byte sequence, which takes a surrogate pair, so
        // it counts 2. Continuation bytes are skipped, so "aé@" counts 3.
        units += (c >= 0xF0) ? 2 : 1;
    }
    return units;
}

std::string trimControls(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

// First character of s in [from, to) that is not in allowed; npos when none.
std::size_t firstInvalid(const std::string& s, std::size_t from, std::size_t to, std::string_view allowed) {
    for (std::size_t i = from; i < to; i += charLength(s, i)) {
        // Every allowed list here is ASCII, so any multi-byte character counts as invalid.
        if (charLength(s, i) > 1 || allowed.find(s[i]) == std::string_view::npos) return i;
    }
    return std::string::npos;
}

}  // namespace

namespace core {

// Letters are lowered first and the checks run in order; the first failure is returned and an
// empty string means no problem. Positions in messages are 1-based UTF-16 offsets followed by the
// total length.
std::string emailAddressProblem(const std::string& mail) {
    std::string address = trimControls(mail);
    for (char& c : address) c = asciiLower(c);
    const std::string len16 = std::to_string(utf16Units(address, address.size()));
    auto pos16 = [&](std::size_t byteIndex) { return std::to_string(utf16Units(address, byteIndex) + 1); };

    if (address.find("..") != std::string::npos) return ".. not allowed in mail: " + address;

    std::size_t at = address.find('@');
    // A missing '@', or one in first place, fails here. Only the first '@' splits the address, so
    // a second one is caught later by the domain check.
    if (at == std::string::npos || at == 0) return "Not @ in mail: " + address;

    std::size_t dot = address.find('.', at + 1);
    if (dot == std::string::npos || utf16Units(address, dot) - utf16Units(address, at) - 1 < 2) {
        std::string dotPos = dot == std::string::npos ? "0" : pos16(dot);
        return "Domain-Part of mail too short: " + address + " " + dotPos + "/" + len16;
    }

    std::size_t lastDot = address.rfind('.');
    if (utf16Units(address, address.size()) - utf16Units(address, lastDot) - 1 < 2)
        return "Domain-Suffix of mail too short: " + address + " " + pos16(lastDot) + "/" + len16;

    if (address[0] == '-') return "Local-Part of mail cannot start with -: " + address;

    static constexpr std::string_view kLocalChars = "abcdefghijklmnopqrstuvwxyz0123456789!#$%&*+-/=?^_`.{|}~";
    std::size_t bad = firstInvalid(address, 0, at, kLocalChars);
    if (bad != std::string::npos) {
        return "Invalid character in " + address + " on position (local part) " + pos16(bad) + " " +
               address.substr(bad, charLength(address, bad));
    }

    static constexpr std::string_view kDomainChars = "abcdefghijklmnopqrstuvwxyz0123456789-.";
    bad = firstInvalid(address, at + 1, address.size(), kDomainChars);
    if (bad != std::string::npos) {
        return "Invalid character in " + address + " on position (domain part) " + pos16(bad) + " " +
               address.substr(bad, charLength(address, bad));
    }
    return {};
}

}  // namespace core

namespace TStringUtils {

// Lowercase letters and digits; 36 characters give a rejection limit of 252.
std::string getRandomString(int len) { return randomText(len, "0123456789abcdefghijklmnopqrstuvwxyz"); }

std::string getRandomCodeVerifier(int len) {
    // The 66-character alphabet gives a limit of 198, so about 23% of the random bytes are
    // skipped.
    return randomText(len, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
}

// Returns 38 characters: uppercase hex in braces.
std::string newGUIDString() {
    std::array<unsigned char, 16> b{};
    randomBytes(b.data(), b.size());
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "{";
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[b[i] >> 4]);
        out.push_back(hex[b[i] & 0x0F]);
    }
    out.push_back('}');
    return out;
}

// Returns the Base64 text of the HMAC-SHA1 of signatureBase under key, or an empty string when
// HMAC fails.
std::string generateSignature(const std::string& signatureBase, const std::string& key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    if (HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(signatureBase.data()), signatureBase.size(), digest,
             &digestLen) == nullptr) {
        mlog::error("generateSignature: HMAC-SHA1 failed");
        return {};
    }
    // Holds 4 characters per 3 bytes plus the NUL that EVP_EncodeBlock writes. A 20-byte SHA-1
    // digest needs 29 bytes and yields 28 characters, the count n returned.
    std::vector<unsigned char> encoded(4 * ((digestLen + 2) / 3) + 1);
    int n = EVP_EncodeBlock(encoded.data(), digest, static_cast<int>(digestLen));
    return std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(n));
}

bool isValidEmailAddress(const std::string& mail) {
    std::string problem = core::emailAddressProblem(mail);
    if (problem.empty()) return true;
    // The reason is logged at info level; callers only get the bool.
    mlog::info(problem);
    return false;
}

// All three kinds are required, and besides them only "_-+:() " (including space) may appear. Any
// other byte, non-ASCII ones included, gives false; empty text gives false.
bool checkForLowercaseUppercaseNumber(const std::string& str) {
    bool upper = false, lower = false, digit = false;
    for (char c : str) {
        if (c >= 'A' && c <= 'Z') {
            upper = true;
        } else if (c >= 'a' && c <= 'z') {
            lower = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else if (std::string_view("_-+:() ").find(c) == std::string_view::npos) {
            return false;
        }
    }
    return upper && lower && digit;
}

// Listed ASCII characters are dropped and space, comma and '|' become '_': "a b:c" gives "a_bc".
// Multi-byte characters are kept whole unless they are one of the four listed ones.
std::string getStringForFilenameX(const std::string& value) {
    static constexpr std::string_view kRemovedAscii = "/\\:-%*?<>(){}'\"`#&";
    // U+2018, U+2019, U+00B4, U+0301 in UTF-8.
    static constexpr std::array<std::string_view, 4> kRemovedWide = {"\xE2\x80\x98", "\xE2\x80\x99",
                                                                     "\xC2\xB4", "\xCC\x81"};
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        std::size_t len = charLength(value, i);
        std::string_view ch(value.data() + i, len);
        i += len;
        if (len == 1) {
            char c = ch[0];
            if (kRemovedAscii.find(c) != std::string_view::npos) continue;
            out.push_back((c == ' ' || c == ',' || c == '|') ? '_' : c);
            continue;
        }
        bool removed = false;
        for (auto w : kRemovedWide) removed = removed || ch == w;
        if (!removed) out.append(ch);
    }
    return out;
}

std::string getStringForFilename(const std::string& value) {
    std::string out = getStringForFilenameX(value);
    // Dots are also replaced, so "x.txt" becomes "x_txt".
    for (char& c : out)
        if (c == '.') c = '_';
    return out;
}

// Keeps, in their original order, the characters of value that also appear in validChars,
// comparing whole UTF-8 characters. An empty validChars gives an empty result.
std::string removeNotValidCharacters(const std::string& value, const std::string& validChars) {
    std::string out;
    for (std::size_t i = 0; i < value.size();) {
        std::size_t len = charLength(value, i);
        std::string_view ch(value.data() + i, len);
        i += len;
        for (std::size_t k = 0; k < validChars.size(); k += charLength(validChars, k)) {
            if (std::string_view(validChars.data() + k, charLength(validChars, k)) == ch) {
                out.append(ch);
                break;
            }
        }
    }
    return out;
}

int getSubstringCount(const std::string& substring, const std::string& value) {
    if (substring.empty()) return 0;
    int count = 0;
    // Each search restarts after the previous match, so matches do not overlap: "aa" in "aaaa"
    // counts 2. An empty substring counts 0.
    for (std::size_t pos = value.find(substring); pos != std::string::npos;
         pos = value.find(substring, pos + substring.size()))
        ++count;
    return count;
}

bool isBike(const std::string& typeStr) {
    std::string t = typeStr;
    for (char& c : t) c = asciiLower(c);
    // Exact match after ASCII lowering, so "MTB" counts but "mtb " does not.
    return t == "road" || t == "triathlon" || t == "mtb";
}

}  // namespace TStringUtils
