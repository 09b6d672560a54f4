/*
 * Tests the TStringUtils system-information helpers. The pure mappings from codes, machine names,
 * locale strings and os-release text are checked with tables. Calls that read the running Linux
 * machine are compared against the same POSIX calls (gethostname, sysconf, inet_pton). Locale
 * lookups are driven through EnvVar objects, which set LC_ALL, LC_ADDRESS and LANG, or unset them
 * when given std::nullopt.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/StringUtilsSystem.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace TStringUtils;

using testsupport::EnvVar;

TEST(SystemInfo, ArchitectureAndPlatformTexts) {
    struct Case {
        int value;
        const char* arch;
        const char* platform;
    };
    // Both text functions take the same integer codes. Any value outside their tables, including
    // negative ones, gets the fallback text.
    const Case cases[] = {
        {0, "Intel X86", "Windows"},
        {1, "Intel X64", "MacOS"},
        {2, "ARM32", "iOS"},
        {3, "ARM64", "Android"},
        {4, "Unkown OS Architecture", "Windows RT"},
        {5, "Unkown OS Architecture", "Linux"},
        {6, "Unkown OS Architecture", "Unknown OS Platform"},
        {-1, "Unkown OS Architecture", "Unknown OS Platform"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OSArchitectureToStr(c.value), c.arch) << c.value;
        EXPECT_EQ(OSPlatformToStr(c.value), c.platform) << c.value;
    }
    EXPECT_EQ(OSPlatformToStr(getOSPlatform()), "Linux");
}

TEST(SystemInfo, ArchitectureFromMachine) {
    // Known machine names map to the architecture constants; unknown or empty names give -1.
    const std::pair<const char*, int> cases[] = {
        {"x86_64", arIntelX64}, {"i686", arIntelX86}, {"aarch64", arARM64},
        {"armv7l", arARM32},    {"riscv64", -1},      {"", -1},
    };
    for (const auto& [machine, expected] : cases)
        EXPECT_EQ(core::architectureFromMachine(machine), expected) << machine;
}

TEST(SystemInfo, DarkModeFromStyleName) {
    // Only the name "light" in some letter case, or an empty name, counts as not dark. Any other
    // name, even "lights", counts as dark.
    const std::pair<const char*, bool> cases[] = {
        {"Dark", true},   {"DARK", true},   {"Blue", true},   {"light", false},
        {"Light", false}, {"LIGHT", false}, {"lights", true}, {"", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(isDarkmodeOn(name), expected) << name;
}

TEST(SystemInfo, CountryCodeIsFirstTwoLettersOfThreeLetterName) {
    // The region after '_' is cut at '.' or '@', turned into its three-letter code, and the first
    // two letters of that code are returned. So "AT" goes to "AUT" and yields "AU", and "CL" goes
    // to "CHL" and yields "CH". No region or an unknown one gives "".
    const std::pair<const char*, const char*> cases[] = {
        {"de_AT.UTF-8", "AU"}, {"de_DE.UTF-8", "DE"}, {"en_GB", "GB"},     {"en_US@euro", "US"},
        {"de_CH.utf8", "CH"},  {"fr_FR", "FR"},       {"es_CL", "CH"},     {"C", ""},
        {"POSIX", ""},         {"C.UTF-8", ""},       {"xx_QQ.UTF-8", ""}, {"", ""},
    };
    for (const auto& [locale, expected] : cases)
        EXPECT_EQ(core::countryCodeFromLocale(locale), expected) << locale;
    EXPECT_EQ(core::countryAlpha3("at"), "AUT");
    EXPECT_EQ(core::countryAlpha3("ZW"), "ZWE");
    EXPECT_EQ(core::countryAlpha3("AD"), "AND");
    EXPECT_EQ(core::countryAlpha3("A"), "");
}

TEST(SystemInfo, CountryCodeFollowsLocaleVariables) {
    {
        // With LC_ALL and LC_ADDRESS unset, LANG decides.
        EnvVar all("LC_ALL", std::nullopt), addr("LC_ADDRESS", std::nullopt), lang("LANG", "de_AT.UTF-8");
        EXPECT_EQ(getCountryCode(), "AU");
    }
    {
        // LC_ALL takes precedence over both LC_ADDRESS and LANG.
        EnvVar all("LC_ALL", "en_GB.UTF-8"), addr("LC_ADDRESS", "de_DE.UTF-8"), lang("LANG", "de_AT.UTF-8");
        EXPECT_EQ(getCountryCode(), "GB");
    }
    {
        EnvVar all("LC_ALL", std::nullopt), addr("LC_ADDRESS", std::nullopt), lang("LANG", std::nullopt);
        EXPECT_EQ(getCountryCode(), "");
    }
}

TEST(SystemInfo, ReleaseTextFromOsRelease) {
    struct Case {
        const char* content;
        const char* kernel;
        const char* expected;
    };
    // PRETTY_NAME is preferred, otherwise NAME plus VERSION_ID. Quotes are stripped, backslash
    // escapes undone and comment lines skipped. A non-empty kernel release is appended in
    // parentheses, or returned alone when the content is empty.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n",
         "6.1.0", "Debian GNU/Linux 12 (bookworm) (6.1.0)"},
        {"# comment\nNAME=Fedora\nVERSION_ID=40\n", "6.8", "Fedora 40 (6.8)"},
        {"PRETTY_NAME='Single quoted'\r\n", "", "Single quoted"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "", "Say \"hi\""},
        {"", "6.1.0", "6.1.0"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::releaseTextFromOsRelease(c.content, c.kernel), c.expected) << c.content;
    // Never throws; this machine has at least a kernel release.
    EXPECT_FALSE(getWindowsBuild().empty());
}

TEST(SystemInfo, MachineFacts) {
    // The buffer is zeroed and one byte is held back, so the name stays NUL-terminated even if
    // truncated.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(getComputerName(), host);

    EXPECT_GE(getNumberOfThreads(), 1);
    EXPECT_EQ(getNumberOfThreads(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));

    // The address may be empty but must never be loopback; when present, it has to parse as IPv4.
    const std::string ip = getLocalIPAddress();
    EXPECT_NE(ip, "127.0.0.1");
    if (!ip.empty()) {
        in_addr a{};
        EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &a), 1) << ip;
    }
}

TEST(SystemInfo, DesktopAnswers) {
    EXPECT_EQ(getLineFeed(), std::string("\r\n"));
    EXPECT_EQ(getLineFeed().size(), 2u);
    EXPECT_EQ(getDeviceDetails(), "");
    EXPECT_FALSE(getSlowHardware());
    EXPECT_FALSE(isChromeOS());
    EXPECT_FALSE(isHarmonyOS());
    EXPECT_FALSE(isFireOS());
}

}  // namespace
