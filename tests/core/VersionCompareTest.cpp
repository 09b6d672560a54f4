/*
 * Checks core::isNewerVersion, which compares dotted versions part by part as numbers and lets a
 * trailing build letter decide only when asked to, and hasNewerOrEqualVersionX, which also strips
 * tags and blanks first.
 */
#include <gtest/gtest.h>

#include "core/VersionCompare.h"

namespace {

TEST(VersionCompare, NewerByNumbersAndBuildLetters) {
    const struct {
        const char* older;
        const char* newer;
        bool withoutBuild;
        bool withBuild;
    } cases[] = {
        {"2.3.48", "2.3.49", true, true},
        {"2.3.49", "2.3.48", false, false},
        {"2.9.9", "2.10.1", true, true},
        {"2.10.1", "2.9.9", false, false},
        {"2.3.9", "2.3.10", true, true},     // as text "2.3.10" would sort before "2.3.9"
        {"2.3.99", "2.3.100", true, true},
        {"2.3.48", "2.3.48c", false, true},  // equal numbers: the build letter decides
        {"2.3.48b", "2.3.48a", false, false},
        {"2.3", "2.3.1", false, false},      // only the common parts count
        {"2.3.48", "2.3.48", false, false},
        {"2.x.1", "2.y.0", false, true},     // a part without digits compares as text
        {"2.3.099999999999999999999", "2.3.100000000000000000000", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.older) + " -> " + c.newer);
        // Without the build flag "2.3.48" to "2.3.48c" has equal numbers and is not newer; with
        // it, c beats the missing letter. The last case shows digit parts of any length compare by
        // value.
        EXPECT_EQ(core::isNewerVersion(c.older, c.newer, false), c.withoutBuild);
        EXPECT_EQ(core::isNewerVersion(c.older, c.newer, true), c.withBuild);
    }
}

TEST(VersionCompare, NewerOrEqualIgnoresTagsAndBlanks) {
    const struct {
        const char* first;
        const char* second;
        bool expected;
    } cases[] = {
        {"2.3.49", "<programVersion> 2.3.49 </programVersion>", true},
        {"<programVersion>2.3.48</programVersion>", "<programVersion>2.3.49</programVersion>", true},
        {"<programVersion>2.3.49</programVersion>", "<programVersion>2.3.48</programVersion>", false},
        {"2.3.100", "2.3.99", false},
        {"2.3.48b", "2.3.48b", true},
        {"2.3.48b", "2.3.48c", true},
    };
    // True when the second version equals or is newer than the first, so the same version with the
    // same letter counts as true.
    for (const auto& c : cases)
        EXPECT_EQ(core::hasNewerOrEqualVersionX(c.first, c.second, true), c.expected) << c.first << " / " << c.second;
}

}  // namespace
