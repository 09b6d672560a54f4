#pragma once
// String scrambler: hides stored personal values and tokens at a glance. It is
// an obfuscation whose output other installations read back, not a cipher.

#include <cstdint>
#include <string>

namespace Crypt {

// Keys of the callers. Each is part of a stored format: never change one.
// Rider's verified e-mail and the training-platform token values.
inline constexpr std::uint16_t kTokenKey = 23117;
// E-mail in the cloud profile line and the cloud rider table.
inline constexpr std::uint16_t kProfileKey = 41233;
// Lines of the in-window browser's cookie file.
inline constexpr std::uint16_t kCookieFileKey = 31877;
// Client credentials of the platforms, unscrambled just before use.
inline constexpr std::uint16_t kTredictCredentialKey = 18523;
inline constexpr std::uint16_t kIntervalsSecretKey = 27961;
// The settings "LastCloudKey" and "LastAdminKey".
inline constexpr std::uint16_t kCloudKeysKey = 30517;

// Constants of the running state step (state = (out + state) * mul + add).
inline constexpr std::uint16_t kStateStepMul = 40693;
inline constexpr std::uint16_t kStateStepAdd = 13849;

// UTF-8 text -> upper-case hexadecimal, two digits per byte.
std::string encrypt(const std::string& text, std::uint16_t key);

// Reverse of encrypt. Gives the empty text for "null", an odd number of digits,
// a non-hex pair, or bytes that do not form valid UTF-8 (e.g. a wrong key).
std::string decrypt(const std::string& hexText, std::uint16_t key);

}  // namespace Crypt

namespace core {

// Loggable form of a secret: "abcd***[40]" (first four characters and the length
// in characters). Texts of eight characters or fewer show no characters: "***[6]".
std::string maskSecret(const std::string& text);

}  // namespace core
