/*
 * Unit tests for the TStringUtils helpers and core::emailAddressProblem. They cover random
 * strings, code verifiers and GUIDs, Base64 HMAC-SHA1 signatures, e-mail and password checks,
 * filename cleaning, character filtering, substring counting and bike-type detection. Most tests
 * loop over a table of input and expected-output cases and stream the input into each failure
 * message, so a failing row identifies itself. The e-mail tests also check that a rejected address
 * writes exactly one log line giving the rule it broke.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "core/StringUtilsIds.h"
#include "tests/support/TestSupport.h"

namespace {

// True when every character of s is in alphabet; an empty s passes.
bool onlyFrom(const std::string& s, const std::string& alphabet) {
    return s.find_first_not_of(alphabet) == std::string::npos;
}

const std::string kLowerAlnum = "0123456789abcdefghijklmnopqrstuvwxyz";
const std::string kUnreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

}  // namespace

// A length of zero or below yields an empty string instead of failing.
TEST(RandomTexts, LengthAndAlphabet) {
    EXPECT_EQ(TStringUtils::getRandomString(0), "");
    EXPECT_EQ(TStringUtils::getRandomString(-3), "");
    EXPECT_EQ(TStringUtils::getRandomCodeVerifier(0), "");

    std::string state = TStringUtils::getRandomString(40);
    EXPECT_EQ(state.size(), 40u);
    EXPECT_TRUE(onlyFrom(state, kLowerAlnum)) << state;

    std::string verifier = TStringUtils::getRandomCodeVerifier(50);
    EXPECT_EQ(verifier.size(), 50u);
    EXPECT_TRUE(onlyFrom(verifier, kUnreserved)) << verifier;
    // The verifier alphabet already excludes '=', '+' and '/', so this pins the result to an
    // unpadded URL-safe form.
    EXPECT_EQ(verifier.find_first_of("=+/"), std::string::npos);
}

TEST(RandomTexts, DrawsEveryCharacterAndRepeatsNothing) {
    // 20000 draws from 36 (or 66) characters: a missing character means a broken
    // mapping (chance of a miss by luck is far below 1e-100).
    std::set<char> seen;
    std::string big = TStringUtils::getRandomString(20000);
    seen.insert(big.begin(), big.end());
    EXPECT_EQ(seen.size(), kLowerAlnum.size());

    std::set<char> seenVerifier;
    std::string bigVerifier = TStringUtils::getRandomCodeVerifier(20000);
    seenVerifier.insert(bigVerifier.begin(), bigVerifier.end());
    EXPECT_EQ(seenVerifier.size(), kUnreserved.size());

    // Roughly uniform: each of 36 characters expected 555 times; allow a wide band.
    std::map<char, int> counts;
    // With 20000 draws over 36 characters, each character is expected about 555 times; the band of
    // 400 to 720 only catches a strongly skewed mapping.
    for (char c : big) ++counts[c];
    for (auto [c, n] : counts) {
        EXPECT_GT(n, 400) << c;
        EXPECT_LT(n, 720) << c;
    }

    // Two 40-character draws should not collide, so an equal pair means the generator repeated its
    // state.
    EXPECT_NE(TStringUtils::getRandomString(40), TStringUtils::getRandomString(40));
}

TEST(RandomTexts, GuidBracedUpperCase) {
    // {8-4-4-4-12} upper-case hex; version 4, RFC 4122 variant.
    auto wellFormed = [](const std::string& id) {
        if (id.size() != 38 || id.front() != '{' || id.back() != '}') return false;
        for (std::size_t i = 1; i < 37; ++i) {
            // Dashes sit at indexes 9, 14, 19 and 24, counting the opening brace as index 0.
            bool dash = i == 9 || i == 14 || i == 19 || i == 24;
            if (dash != (id[i] == '-')) return false;
            if (!dash && std::string("0123456789ABCDEF").find(id[i]) == std::string::npos) return false;
        }
        // Index 15 is the version digit, and index 20 must be 8, 9, A or B.
        return id[15] == '4' && std::string("89AB").find(id[20]) != std::string::npos;
    };
    std::set<std::string> ids;
    for (int i = 0; i < 100; ++i) {
        std::string id = TStringUtils::newGUIDString();
        EXPECT_TRUE(wellFormed(id)) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 100u);
    EXPECT_FALSE(
        wellFormed("{0f8fad5b-d9cb-469f-a165-70867728950e}"));  // the check itself rejects lower case
}

TEST(Signature, HmacSha1Base64) {
    struct Case {
        std::string base, key, expected;
    };
    // HMAC-SHA1 test vectors of RFC 2202 (cases 2 and 1), Base64 encoded.
    const Case cases[] = {
        {"what do ya want for nothing?", "Jefe", "7/zfauXrL6LSdBbV8YTfnCWafHk="},
        {"Hi There", std::string(20, '\x0b'), "thcxhlUFcmTii8C2+zeMjvFGvgA="},
        {"", "", "+9sdGxiqbAgyS31ktx+3Y3BpDh0="},
    };
    for (const Case& c : cases) {
        std::string sig = TStringUtils::generateSignature(c.base, c.key);
        EXPECT_EQ(sig, c.expected) << c.base;
        // Twenty SHA-1 bytes always Base64-encode to 28 characters, one of them padding.
        EXPECT_EQ(sig.size(), 28u);
    }
}

TEST(EmailCheck, AcceptsValidAddresses) {
    // Surrounding whitespace and upper case are accepted, so the check trims and lower-cases
    // before applying its rules.
    const char* valid[] = {"rider@example.com", "  Rider.Name@Example.COM \t", "a+b_c@mail-server.de",
                           "x@ab.co",           "first.last@sub.domain.org",   "ab{c}|~#$%&*/=?^`@x1.de"};
    for (const char* mail : valid) {
        EXPECT_TRUE(TStringUtils::isValidEmailAddress(mail)) << mail;
        EXPECT_EQ(core::emailAddressProblem(mail), "") << mail;
    }
}

TEST(EmailCheck, RejectsWithTheRuleLogLine) {
    struct Case {
        std::string mail, line;
    };
    const Case cases[] = {
        {"a..b@example.com", ".. not allowed in mail: a..b@example.com"},
        {"rider@example..com", ".. not allowed in mail: rider@example..com"},
        {"rider.example.com", "Not @ in mail: rider.example.com"},
        {"@example.com", "Not @ in mail: @example.com"},
        {"rider@e.com", "Domain-Part of mail too short: rider@e.com 8/11"},
        {"rider@examplecom", "Domain-Part of mail too short: rider@examplecom 0/16"},
        {"rider@example.c", "Domain-Suffix of mail too short: rider@example.c 14/15"},
        {"rider@ex.ample.c", "Domain-Suffix of mail too short: rider@ex.ample.c 15/16"},
        {"-rider@example.com", "Local-Part of mail cannot start with -: -rider@example.com"},
        {"O'Brien@Example.com", "Invalid character in o'brien@example.com on position (local part) 2 '"},
        {"ri der@example.com", "Invalid character in ri der@example.com on position (local part) 3  "},
        {"jörg@example.com", "Invalid character in jörg@example.com on position (local part) 2 ö"},
        {"rider@exa_mple.com", "Invalid character in rider@exa_mple.com on position (domain part) 10 _"},
        {"rider@example.com@x.de",
         "Invalid character in rider@example.com@x.de on position (domain part) 18 @"},
        {"rider@bücher.de", "Invalid character in rider@bücher.de on position (domain part) 8 ü"},
        // Positions count UTF-16 units: ö is one, the cyclist emoji two.
        {"ö@x.de", "Domain-Part of mail too short: ö@x.de 4/6"},
        {"\xF0\x9F\x9A\xB4@x.de", "Domain-Part of mail too short: \xF0\x9F\x9A\xB4@x.de 5/7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::emailAddressProblem(c.mail), c.line) << c.mail;
        EXPECT_FALSE(TStringUtils::isValidEmailAddress(c.mail)) << c.mail;
    }
}

TEST(EmailCheck, WritesTheReasonToTheLog) {
    std::vector<std::string> failed, passed;
    {
        // The test relies on lines() returning only the lines logged since the previous call;
        // otherwise passed would still hold the failure line.
        testsupport::LogCapture log(2);
        EXPECT_FALSE(TStringUtils::isValidEmailAddress(" Rider@E.com "));
        failed = log.lines();
        EXPECT_TRUE(TStringUtils::isValidEmailAddress("rider@example.com"));
        passed = log.lines();
    }

    ASSERT_EQ(failed.size(), 1u);
    // The logged address is the trimmed, lower-cased form, not the raw input.
    EXPECT_NE(failed[0].find("Domain-Part of mail too short: rider@e.com 8/11"), std::string::npos)
        << failed[0];
    EXPECT_TRUE(passed.empty());
}

TEST(PasswordCheck, NeedsAllThreeKindsAndAllowedCharacters) {
    struct Case {
        std::string text;
        bool ok;
    };
    // A valid password needs at least one lower-case letter, one upper-case letter and one digit,
    // with no minimum length beyond that ("aB3" passes). Space, underscore, '-', '+', parentheses
    // and ':' are allowed, while '!', '.' and non-ASCII letters fail.
    const Case cases[] = {
        {"", false},      {"Abcdef", false},        {"abc123", false},  {"ABC123", false},
        {"Abc123", true}, {"Abc 1_2-3+(x):", true}, {"Abc123!", false}, {"Äbc123", false},
        {"aB3", true},    {"Abc123.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TStringUtils::checkForLowercaseUppercaseNumber(c.text), c.ok) << c.text;
}

TEST(SafeFilenames, RemovesAndReplaces) {
    struct Case {
        std::string in, x, plain;
    };
    // Both variants turn spaces, commas and '|' into underscores. They drop '-', slashes, quotes,
    // brackets, '&', '#' and similar characters, and keep non-ASCII letters. Only the X variant
    // keeps dots, so "12.05." becomes "12_05_" in the plain form.
    const Case cases[] = {
        {"My Ride, 12.05. - Part 2", "My_Ride__12.05.__Part_2", "My_Ride__12_05___Part_2"},
        {"a/b\\c:d-e%f*g?h<i>j(k)l{m}n", "abcdefghijklmn", "abcdefghijklmn"},
        {"it's \"x\" `y` #1 & co", "its_x_y_1__co", "its_x_y_1__co"},
        {"a\xE2\x80\x98"
         "b\xE2\x80\x99"
         "c\xC2\xB4"
         "de\xCC\x81",
         "abcde", "abcde"},
        {"a|b,c", "a_b_c", "a_b_c"},
        {"Größe Über 3.0", "Größe_Über_3.0", "Größe_Über_3_0"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TStringUtils::getStringForFilenameX(c.in), c.x) << c.in;
        EXPECT_EQ(TStringUtils::getStringForFilename(c.in), c.plain) << c.in;
    }
}

TEST(SmallHelpers, RemoveNotValidCharacters) {
    // Only characters found in the second argument survive, in their original order. An empty
    // allowed set or empty input gives an empty result.
    EXPECT_EQ(TStringUtils::removeNotValidCharacters("12:34-56 ab", "0123456789"), "123456");
    // Multi-byte characters such as ü are matched as whole characters, not byte by byte.
    EXPECT_EQ(TStringUtils::removeNotValidCharacters("Grüße", "üG"), "Gü");
    EXPECT_EQ(TStringUtils::removeNotValidCharacters("abc", ""), "");
    EXPECT_EQ(TStringUtils::removeNotValidCharacters("", "abc"), "");
}

TEST(SmallHelpers, SubstringCount) {
    struct Case {
        std::string sub, value;
        int count;
    };
    // Matches do not overlap, so "aa" occurs twice in "aaaa". An empty needle counts as 0.
    const Case cases[] = {
        {"|", "a|b|c|d", 3}, {"aa", "aaa", 1}, {"aa", "aaaa", 2}, {"ab", "xyz", 0},
        {"", "abc", 0},      {"ü", "üxüy", 2}, {"abc", "ab", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TStringUtils::getSubstringCount(c.sub, c.value), c.count) << c.sub << " in " << c.value;
}

TEST(SmallHelpers, IsBike) {
    struct Case {
        std::string type;
        bool bike;
    };
    // Matching ignores case but requires the whole string, so a trailing space or a similar word
    // fails.
    const Case cases[] = {{"Road", true},     {"MTB", true}, {"triathlon", true}, {"TRIATHLON", true},
                          {"running", false}, {"", false},   {"road ", false},    {"Rower", false}};
    for (const Case& c : cases) EXPECT_EQ(TStringUtils::isBike(c.type), c.bike) << c.type;
}
