/*
 * Implements the conversions of Uuid and the lookup helpers of Service and Advertisement. A short
 * UUID is built by writing its value into the first four bytes of kBase, the base UUID the header
 * names, and shortValue makes the reverse check. parse strips blanks, braces, a "0x" prefix and
 * dashes down to a run of hex digits, then picks the short or the full form by how many digits
 * remain.
 */
#include "platform/ble/Central.h"

#include <algorithm>
#include <cctype>

namespace ble {

namespace {

constexpr std::array<uint8_t, 16> kBase = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                           0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Uuid Uuid::fromShort(uint32_t value) {
    std::array<uint8_t, 16> b = kBase;
    // Most significant byte first: 0x2A37 puts 0x2A in b[2] and 0x37 in b[3], with b[0] and b[1]
    // zero.
    b[0] = static_cast<uint8_t>(value >> 24);
    b[1] = static_cast<uint8_t>(value >> 16);
    b[2] = static_cast<uint8_t>(value >> 8);
    b[3] = static_cast<uint8_t>(value);
    return Uuid(b);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // Braces are removed only as a pair; an opening brace without a closing one is rejected.
    if (text.size() >= 2 && text.front() == '{') {
        if (text.back() != '}') return std::nullopt;
        text = text.substr(1, text.size() - 2);
    }
    // The prefix is stripped only when something follows it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    std::string digits;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '-') {
            // dashes only at the places of the full form
            if (text.size() != 36 || (i != 8 && i != 13 && i != 18 && i != 23)) return std::nullopt;
            continue;
        }
        if (hexValue(c) < 0) return std::nullopt;
        digits.push_back(c);
    }
    // "2A37" has 4 digits and becomes fromShort(0x2A37).
    if (digits.size() == 4 || digits.size() == 8) {
        uint32_t v = 0;
        for (char c : digits) v = (v << 4) | static_cast<uint32_t>(hexValue(c));
        return fromShort(v);
    }
    // Any other count, such as 6 or 31 digits, is rejected.
    if (digits.size() != 32) return std::nullopt;
    std::array<uint8_t, 16> b{};
    for (size_t i = 0; i < 16; ++i)
        b[i] = static_cast<uint8_t>(hexValue(digits[2 * i]) * 16 + hexValue(digits[2 * i + 1]));
    return Uuid(b);
}

bool Uuid::isNull() const {
    return std::all_of(bytes_.begin(), bytes_.end(), [](uint8_t b) { return b == 0; });
}

std::optional<uint16_t> Uuid::shortValue() const {
    // Only a value in the last two bytes of the short part counts; a 32-bit short UUID with a
    // non-zero upper half gives none.
    if (bytes_[0] != 0 || bytes_[1] != 0) return std::nullopt;
    if (!std::equal(bytes_.begin() + 4, bytes_.end(), kBase.begin() + 4)) return std::nullopt;
    return static_cast<uint16_t>((bytes_[2] << 8) | bytes_[3]);
}

std::string Uuid::toString(bool braces) const {
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    s.reserve(38);
    if (braces) s.push_back('{');
    for (size_t i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the groups 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(hex[bytes_[i] >> 4]);
        s.push_back(hex[bytes_[i] & 0x0F]);
    }
    if (braces) s.push_back('}');
    return s;
}

const Characteristic* Service::find(const Uuid& characteristic) const {
    // Returns the first match, a pointer into characteristics that stays valid only while that
    // vector is unchanged.
    for (const auto& c : characteristics)
        if (c.uuid == characteristic) return &c;
    return nullptr;
}

bool Advertisement::advertises(const Uuid& service) const {
    return std::find(serviceUuids.begin(), serviceUuids.end(), service) != serviceUuids.end();
}

}  // namespace ble
