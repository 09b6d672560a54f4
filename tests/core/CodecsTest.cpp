// Percent encoding, Base64 in both alphabets, SHA-256 and the PKCE challenge.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Codecs.h"

namespace {

// Turns each byte into two lowercase hex digits, high nibble first, so 32 bytes give 64
// characters.
std::string hex(const std::array<std::uint8_t, 32>& digest) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

TEST(PercentCodec, EncodesAllButTheUnreservedSet) {
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a+b@x.de", "a%2Bb%40x.de"},
        {"x/y&z", "x%2Fy%26z"},
        {"a b", "a%20b"},
        {"http://127.0.0.1/pedalzon/login", "http%3A%2F%2F127.0.0.1%2Fpedalzon%2Flogin"},
        {"\xc3\xbc", "%C3%BC"},
        {"100%", "100%25"},
    };
    // Each case is checked both ways, so an encoded form must decode exactly back to its plain
    // text. Escapes are written with uppercase hex digits.
    for (const auto& c : cases) {
        EXPECT_EQ(core::percentEncode(c.plain), c.encoded) << c.plain;
        EXPECT_EQ(core::percentDecode(c.encoded), c.plain) << c.encoded;
    }
}

// Lowercase hex is accepted and '+' stays as it is. A truncated or non-hex escape is copied
// literally and decoding goes on after it: "%zz%41" gives "%zzA".
TEST(PercentCodec, DecodingKeepsWhatIsNoEscape) {
    EXPECT_EQ(core::percentDecode("A%2fB"), "A/B");
    EXPECT_EQ(core::percentDecode("a+b"), "a+b");
    EXPECT_EQ(core::percentDecode("50%"), "50%");
    EXPECT_EQ(core::percentDecode("%4"), "%4");
    EXPECT_EQ(core::percentDecode("%zz%41"), "%zzA");
}

TEST(Base64Codec, BothAlphabetsBothWays) {
    const struct {
        std::string plain;
        const char* standard;
        const char* urlSafe;
    } cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/", "-_-_"},
        {"\xff\xfe", "//4=", "__4"},
    };
    using A = core::Base64Alphabet;
    // The standard alphabet pads to a multiple of four characters, while URL-safe output drops the
    // padding ("f" gives "Zg==" and "Zg"). The bytes FB FF BF split into the six-bit digits 62,
    // 63, 62, 63, which shows '+' and '/' against '-' and '_'.
    for (const auto& c : cases) {
        EXPECT_EQ(core::base64Encode(c.plain, A::Standard), c.standard);
        EXPECT_EQ(core::base64Encode(c.plain, A::UrlSafe), c.urlSafe);
        EXPECT_EQ(text(core::base64Decode(c.standard, A::Standard)), c.plain) << c.standard;
        EXPECT_EQ(text(core::base64Decode(c.urlSafe, A::UrlSafe)), c.plain) << c.urlSafe;
    }
}

TEST(Base64Codec, LenientWhereItCanBeStrictWhereItMust) {
    using A = core::Base64Alphabet;
    // URL-safe text may carry its padding; line breaks are skipped in both.
    EXPECT_EQ(text(core::base64Decode("Zg==", A::UrlSafe)), "f");
    EXPECT_EQ(text(core::base64Decode("Zm9v\r\nYmFy", A::Standard)), "foobar");
    // Each alphabet refuses the other's digits; bad lengths and padding give nothing.
    for (const char* bad : {"-_-_", "Zg", "Zg=", "Z===", "Zm=v", "Zg==Zg=="})
        EXPECT_FALSE(core::base64Decode(bad, A::Standard).has_value()) << bad;
    for (const char* bad : {"+/+/", "Z", "Zg=", "Zm9vY"})
        EXPECT_FALSE(core::base64Decode(bad, A::UrlSafe).has_value()) << bad;
}

TEST(Sha256AndPkce, KnownDigestsAndTheChallengeOfRfc7636) {
    EXPECT_EQ(hex(core::sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(core::sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The challenge is the URL-safe, unpadded Base64 of the verifier's SHA-256, so the 32-byte
    // digest always gives 43 characters with no '=', '+' or '/'.
    EXPECT_EQ(core::pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const std::string challenge = core::pkceChallenge(std::string(50, 'a'));
    EXPECT_EQ(challenge.size(), 43u);
    EXPECT_EQ(challenge.find_first_of("=+/"), std::string::npos);
}

}  // namespace
