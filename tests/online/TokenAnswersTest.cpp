// Token answers read by plain text search, per platform, and the masking of secrets in log
// lines.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "online/LogMask.h"
#include "online/oauth/OAuthPlatforms.h"

namespace {

using namespace online::oauth;
using P = ETokenPlatform;

// One answer to scan. An empty access text means no token is expected, and nullopt means no expiry
// or refresh token.
struct ScanCase {
    const char* name;
    P platform;
    const char* answer;
    const char* access;
    std::optional<std::int64_t> expiresIn;
    std::optional<std::string> refresh;
};

// For most platforms the text marker is the key followed directly by a quote, so "access_token":
// "A1" with a blank yields no token, while the number after a blank is still read. Humango removes
// blanks before scanning. Final Surge demands exactly one blank and refuses the compact form.
// Pushing Limits reads only the camel-case keys.
TEST(TokenAnswers, EachPlatformReadsItsShape) {
    const ScanCase cases[] = {
        {"number ends at the brace", P::TP, R"({"access_token":"A1","refresh_token":"R1","expires_in":3600})",
         "A1", 3600, "R1"},
        {"number ends at the comma", P::TP, R"({"expires_in":120,"access_token":"A1"})", "A1", 120,
         std::nullopt},
        {"no expiry", P::TrainerDay, R"({"access_token":"A1","refresh_token":"R1"})", "A1", std::nullopt,
         "R1"},
        {"no access token", P::Xert, R"({"error":"invalid_grant","refresh_token":"R1"})", "", std::nullopt,
         "R1"},
        {"blank after the colon is no marker", P::TP, R"({"access_token": "A1", "expires_in": 60})", "", 60,
         std::nullopt},
        {"Humango takes blanks out", P::Humango,
         "{\"access_token\": \"H1\",\n \"expires_in\": 3599,\n"
         " \"refresh_token\": \"HR\"}",
         "H1", 3599, "HR"},
        {"Final Surge: one blank", P::FinalSurge, R"({"access_token": "F1", "expires_in": 99})", "F1",
         std::nullopt, std::nullopt},
        {"Final Surge: compact is refused", P::FinalSurge, R"({"access_token":"F1"})", "", std::nullopt,
         std::nullopt},
        {"Pushing Limits camel case", P::PushingLimits,
         R"({"access_token":"no","accessToken":"P1","refreshToken":"PR"})", "P1", std::nullopt, "PR"},
        {"snake case is not Pushing Limits'", P::PushingLimits, R"({"access_token":"P1"})", "", std::nullopt,
         std::nullopt},
        {"escaped quote ends the value", P::TP, R"({"access_token":"A\"B"})", "A\\", std::nullopt,
         std::nullopt},
        {"quoted number", P::Athletica, R"({"access_token":"A1","expires_in":"3600"})", "A1", 3600,
         std::nullopt},
        {"not a number", P::Athletica, R"({"access_token":"A1","expires_in":abc})", "A1", std::nullopt,
         std::nullopt},
    };
    // An escaped quote is not skipped, so the value "A\"B" ends at that quote and yields "A\".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TokenAnswer t = scanTokenAnswer(c.platform, c.answer);
        EXPECT_EQ(t.accessToken, c.access);
        // hasAccessToken is true exactly when the access token text is not empty.
        EXPECT_EQ(t.hasAccessToken(), std::string(c.access) != "");
        EXPECT_EQ(t.expiresIn, c.expiresIn);
        EXPECT_EQ(t.refreshToken, c.refresh);
    }
}

// The Pushing Limits expiry is an ISO instant read as UTC: 2030-01-15T10:00Z is 1893456000 + 14 ×
// 86400 + 10 × 3600 = 1894701600. A missing or unreadable expiry leaves expiresAt empty.
TEST(TokenAnswers, PushingLimitsExpiryAndIntervalsAthlete) {
    const auto pl = scanTokenAnswer(
        P::PushingLimits, R"({"accessToken":"P1","accessTokenExpiresAt":"2030-01-15T10:00:00.000Z"})");
    ASSERT_TRUE(pl.expiresAt);
    EXPECT_NEAR(core::localDateTimeToUnix(*pl.expiresAt), 1894701600.0, 0.01);
    EXPECT_FALSE(scanTokenAnswer(P::PushingLimits, R"({"accessToken":"P1"})").expiresAt);
    EXPECT_FALSE(scanTokenAnswer(P::PushingLimits, R"({"accessTokenExpiresAt":"soon"})").expiresAt);

    // The Intervals athlete id is read only as quoted text, so the numeric id 77 gives none.
    const auto it =
        scanTokenAnswer(P::Intervals, R"({"access_token":"I1","athlete":{"id":"i77","name":"A"}})");
    EXPECT_EQ(it.accessToken, "I1");
    EXPECT_EQ(it.athleteId, "i77");
    EXPECT_FALSE(it.expiresIn);
    EXPECT_FALSE(scanTokenAnswer(P::Intervals, R"({"access_token":"I1","athlete":{"id":77}})").athleteId);
}

// scanText returns the quoted value after the key. An unterminated value runs to the end of the
// text, and a number gives nothing. scanNumber ends at a comma, a brace or the end of the text.
// The quotes in the marker keep "nn" from matching the key "n".
TEST(TokenAnswers, MarkersOfTheScanner) {
    EXPECT_EQ(scanText(R"({"a":"x","b":"y"})", "b"), "y");
    EXPECT_EQ(scanText(R"({"a":"unterminated)", "a"), "unterminated");
    EXPECT_FALSE(scanText(R"({"a":1})", "a"));
    EXPECT_EQ(scanNumber(R"({"n":12})", "n"), "12");
    EXPECT_EQ(scanNumber(R"({"n":12,"m":3})", "n"), "12");
    EXPECT_EQ(scanNumber(R"({"n":12)", "n"), "12");
    EXPECT_FALSE(scanNumber(R"({"nn":12})", "n"));
}

// A value keeps its first four characters followed by ***[length], as in "abcd***[16]". Values of
// five characters or fewer, such as "short" or "A%2FB", are hidden entirely. Only whole keys
// match, so "zipcode" and "barcode" are untouched despite ending in "code", and grant_type is not
// a secret.
TEST(LogMask, SecretsOfAnswersAddressesAndForms) {
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {R"({"access_token":"abcdefghijklmnop","expires_in":3600})",
         R"({"access_token":"abcd***[16]","expires_in":3600})"},
        {R"({"refresh_token": "0123456789", "id_token":"short"})",
         R"({"refresh_token": "0123***[10]", "id_token":"***[5]"})"},
        {R"({"accessToken":"PUSHINGLIMITS1","refreshToken":"PUSHINGLIMITS2"})",
         R"({"accessToken":"PUSH***[14]","refreshToken":"PUSH***[14]"})"},
        {"Wait for Intervals: http://127.0.0.1/pedalzon/login?code=ABCDEFGHIJ&state=intervalsAuth",
         "Wait for Intervals: http://127.0.0.1/pedalzon/login?code=ABCD***[10]&state=intervalsAuth"},
        {"POST "
         "/rest/oauth/"
         "access_token?grant_type=authorization_code&client_id=x&client_secret=supersecret1&code=A%2FB",
         "POST "
         "/rest/oauth/"
         "access_token?grant_type=authorization_code&client_id=x&client_secret=supe***[12]&code=***[5]"},
        {"password=hunter22hunter&user=anna", "password=hunt***[14]&user=anna"},
        {"zipcode=12345&barcode=9", "zipcode=12345&barcode=9"},
        {"grant_type=authorization_code", "grant_type=authorization_code"},
        {"nothing secret", "nothing secret"},
    };
    for (const auto& c : cases) EXPECT_EQ(online::maskSecrets(c.text), c.masked) << c.text;
}

}  // namespace
