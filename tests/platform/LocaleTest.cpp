/*
 * Checks how platform::Locale turns a locale name into a language code, and which of LC_ALL,
 * LC_MESSAGES and LANG decides the current language. EnvVar sets the variables for each case.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Locale.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::EnvVar;

TEST(LocaleTest, LanguageOfALocaleName) {
    const struct {
        const char* locale;
        const char* language;
    } cases[] = {
        {"de_AT.UTF-8", "de"}, {"de_DE", "de"},   {"en_GB@euro", "en"}, {"fr", "fr"},
        {"C", "en"},           {"C.UTF-8", "en"}, {"POSIX", "en"},      {"", "en"},
        {"DE_de", "de"},       {"nds_DE", "nds"},
    };
    // The locale name is streamed on failure so the failing case is named. C, C.UTF-8, POSIX and
    // the empty name all give en, and DE_de gives lower-case de.
    for (const auto& c : cases) EXPECT_EQ(platform::Locale::languageOf(c.locale), c.language) << c.locale;
}

TEST(LocaleTest, FirstSetVariableDecides) {
    const struct {
        std::optional<std::string> all, messages, lang;
        const char* language;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "en"},
        {std::nullopt, std::nullopt, "de_DE.UTF-8", "de"},
        {std::nullopt, "fr_FR", "de_DE.UTF-8", "fr"},
        {"it_IT", "fr_FR", "de_DE", "it"},
        {"", "", "de_DE", "de"},  // empty variables count as unset
        {"C", std::nullopt, "de_DE", "en"},
    };
    for (const auto& c : cases) {
        // The three guards are built inside the loop body, so this case's variables are in place
        // while language() reads them.
        EnvVar all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(platform::Locale::language(), c.language);
    }
}

}  // namespace
