/*
 * Checks that Crypt::encrypt turns each byte of the text into two uppercase hex digits and that
 * Crypt::decrypt reverses it, also from lowercase digits. Malformed hex, or bytes that do not form
 * UTF-8, must decrypt to an empty string. Fixed known answers pin the stored format for every
 * caller key. The last test covers core::maskSecret.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/Crypt.h"

namespace {

// Returns true for an empty string, so the empty text in RoundTripAndShape passes on its size
// check alone.
bool isUpperHex(const std::string& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Converts ASCII letters only, which is all that hex output holds; it shows that decrypt accepts
// lowercase digits.
std::string toLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// Stored format: these outputs are read back by other installations and by
// files written earlier, so the state step and the callers' keys must not move.
TEST(Crypt, KnownAnswers) {
    // Both directions are checked for every case, so a change to either routine or to any caller
    // key fails here.
    struct Case {
        std::uint16_t key;
        std::string text;
        std::string hex;
    };
    const Case cases[] = {
        {0x1234, "A", "53"},  // 0x41 xor high byte 0x12
        {0, "aaaa", "6111DDD7"},
        {Crypt::kTokenKey, "rider@example.com", "28975FEF61C9E90669D73655CF8294AFAE"},
        {Crypt::kProfileKey, "rider@example.com", "D3B42FB8C5CE178A881201C1E3141178E8"},
        {Crypt::kCookieFileKey, "rider@example.com", "0E416DE6B4614161D1CC4E217C6B5BDADB"},
        {Crypt::kTredictCredentialKey, "rider@example.com", "3A7295195C7F421F328BE919567941E1C8"},
        {Crypt::kIntervalsSecretKey, "rider@example.com", "1FB9E6C09FE1E3EB9A00963B86E35C90A3"},
        {Crypt::kTokenKey, "Grüße €", "1D5B804A1B28BF1E2DE5B0"},
    };
    for (const Case& c : cases) {
        // The key is shown in decimal, so kTokenKey appears as a plain number in failure output.
        SCOPED_TRACE(c.text + " / " + std::to_string(c.key));
        EXPECT_EQ(Crypt::encrypt(c.text, c.key), c.hex);
        EXPECT_EQ(Crypt::decrypt(c.hex, c.key), c.text);
    }
}

TEST(Crypt, RoundTripAndShape) {
    // Sizes are in bytes: "Grüße aus Köln – 10 €" is longer in bytes than in characters, and the
    // emoji is one four-byte sequence.
    const std::string texts[] = {"",
                                 "a",
                                 "aaaaaaaa",
                                 "token-123.ABC_xyz",
                                 "Grüße aus Köln – 10 €",
                                 "日本語 and emoji \xF0\x9F\x9A\xB4",
                                 std::string(300, 'x')};
    // The keys include both ends of the 16-bit range, 0 and 0xFFFF.
    const std::uint16_t keys[] = {0, 1, Crypt::kTokenKey, Crypt::kProfileKey, 0xFFFF};
    for (const std::string& t : texts) {
        for (std::uint16_t k : keys) {
            SCOPED_TRACE(t + " / " + std::to_string(k));
            std::string hex = Crypt::encrypt(t, k);
            // The output is two digits per byte, not per character: "ü" gives four hex digits.
            EXPECT_EQ(hex.size(), 2 * t.size());
            EXPECT_TRUE(isUpperHex(hex));
            EXPECT_EQ(Crypt::decrypt(hex, k), t);
            EXPECT_EQ(Crypt::decrypt(toLower(hex), k), t);
        }
    }
}

TEST(Crypt, RepeatedCharactersDiffer) {
    std::string hex = Crypt::encrypt("aaaa", Crypt::kTokenKey);
    ASSERT_EQ(hex.size(), 8u);
    // Equal input bytes give different hex pairs, so the output depends on the position of each
    // byte and not only on the key.
    EXPECT_NE(hex.substr(0, 2), hex.substr(2, 2));
    EXPECT_NE(hex.substr(2, 2), hex.substr(4, 2));
}

TEST(Crypt, BadInputGivesEmptyText) {
    const std::string valid = Crypt::encrypt("Grüße", Crypt::kTokenKey);  // 7 bytes, ü and ß are two each
    struct Case {
        const char* name;
        std::string input;
    };
    // A wrong part anywhere gives an empty result, never a partly decoded prefix.
    const Case cases[] = {
        {"null word", "null"},
        {"odd digit count", valid.substr(0, valid.size() - 1)},
        {"single digit", "A"},
        {"non-hex pair", "4G"},
        {"non-hex later", valid.substr(0, 4) + "ZZ"},
        {"blank inside", valid.substr(0, 2) + " " + valid.substr(3)},
        {"cut inside a two-byte character", valid.substr(0, 6)},  // "Gr" + first byte of ü
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Crypt::decrypt(c.input, Crypt::kTokenKey), "");
    }
    EXPECT_EQ(Crypt::decrypt("", Crypt::kTokenKey), "");
    // "NULL" fails twice over: it is not the lowercase word, and N, U and L are not hex digits.
    EXPECT_EQ(Crypt::decrypt("NULL", Crypt::kTokenKey), "");  // no valid bytes either
}

// Eight digits are four bytes, "G", "r" and both bytes of "ü", so a cut on a character boundary
// decodes. Six digits end inside "ü" and give "", as the case above shows.
TEST(Crypt, TruncatedAtCharacterBoundaryGivesPrefix) {
    const std::string hex = Crypt::encrypt("Grüße", Crypt::kProfileKey);
    EXPECT_EQ(Crypt::decrypt(hex.substr(0, 8), Crypt::kProfileKey), "Grü");
}

TEST(Crypt, WrongKeyNeverGivesTheText) {
    const std::string texts[] = {"rider@example.com", "Grüße aus Köln", "eyJhbGciOiJIUzI1NiJ9.token"};
    const std::uint16_t wrongKeys[] = {Crypt::kProfileKey, Crypt::kCookieFileKey, 0, 0xFFFF,
                                       static_cast<std::uint16_t>(Crypt::kTokenKey + 1)};
    for (const std::string& t : texts) {
        std::string hex = Crypt::encrypt(t, Crypt::kTokenKey);
        for (std::uint16_t k : wrongKeys) {
            SCOPED_TRACE(t + " / " + std::to_string(k));
            EXPECT_NE(Crypt::decrypt(hex, k), t);
        }
    }
    // Non-ASCII output bytes under a wrong key do not form UTF-8: empty result.
    std::string hex = Crypt::encrypt("rider@example.com", Crypt::kTokenKey);
    EXPECT_EQ(Crypt::decrypt(hex, Crypt::kProfileKey), "");
}

TEST(Crypt, CallerKeysAreDistinct) {
    const std::uint16_t keys[] = {Crypt::kTokenKey, Crypt::kProfileKey, Crypt::kCookieFileKey,
                                  Crypt::kTredictCredentialKey, Crypt::kIntervalsSecretKey};
    // Pairwise check: no two callers share a key.
    for (std::size_t i = 0; i < std::size(keys); ++i)
        for (std::size_t j = i + 1; j < std::size(keys); ++j) EXPECT_NE(keys[i], keys[j]);
}

// The first four characters are shown only when the secret has more than eight: 9 characters shows
// "1234", while 8 characters shows none. The bracket holds the character count, so the 20-byte
// umlaut string reports [10].
TEST(MaskSecret, ShowsFourCharactersAndLength) {
    struct Case {
        std::string secret;
        std::string masked;
    };
    const Case cases[] = {
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "abcd***[40]"},
        {"123456789", "1234***[9]"},
        {"12345678", "***[8]"},  // short secrets show nothing
        {"abc", "***[3]"},
        {"", "***[0]"},
        {"äöüßäöüßäö", "äöüß***[10]"},  // counted in characters, never cut inside one
    };
    for (const Case& c : cases) EXPECT_EQ(core::maskSecret(c.secret), c.masked) << c.secret;
}
