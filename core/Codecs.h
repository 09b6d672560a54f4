#pragma once
// Text codecs of web requests: RFC 3986 percent encoding, Base64 in the standard and the
// URL-safe alphabet, SHA-256 and the PKCE code challenge. None of them throws.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Every byte outside the unreserved set A-Z a-z 0-9 - . _ ~ as "%" and two upper-case hex
// digits (a blank becomes "%20").
std::string percentEncode(std::string_view text);
// "%" and two hex digits (either case) become their byte; a "%" without two hex digits and
// every other character stay as they are ("+" is not a blank here).
std::string percentDecode(std::string_view text);

enum class Base64Alphabet { Standard, UrlSafe };

// Standard: "+" "/" with "=" padding. UrlSafe: "-" "_" without padding.
std::string base64Encode(std::span<const std::uint8_t> bytes,
                         Base64Alphabet alphabet = Base64Alphabet::Standard);
std::string base64Encode(std::string_view bytes, Base64Alphabet alphabet = Base64Alphabet::Standard);
// Blanks and line breaks are skipped. Standard needs its padding; UrlSafe takes the text
// with or without it. Nothing for a character outside the alphabet, data after the padding
// or a length no encoder makes.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text,
                                                      Base64Alphabet alphabet = Base64Alphabet::Standard);

// SHA-256 of the bytes (OpenSSL).
std::array<std::uint8_t, 32> sha256(std::string_view bytes);

// PKCE "S256" challenge of a code verifier: Base64url of the SHA-256 of its bytes, without
// padding (43 characters).
std::string pkceChallenge(std::string_view verifier);

}  // namespace core
