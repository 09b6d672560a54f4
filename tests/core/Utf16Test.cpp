/*
 * Checks the helpers that treat UTF-8 strings as if indexed in UTF-16 code units: counting,
 * converting both ways, slicing, offset mapping, searching and comparing. kMixed holds characters
 * of one to four bytes, so byte and unit positions part after the first character, and the
 * four-byte character takes two units. Bytes that form no valid sequence count as one unit each
 * and convert to a replacement unit.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Utf16.h"

namespace {

// "a", "ä" (2 bytes), "€" (3 bytes), "😀" (4 bytes, a surrogate pair), "z".
const std::string kMixed = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z";
// Expected UTF-8 output wherever a unit or code point cannot be encoded.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf16, LengthCountsCodeUnits) {
    struct Case {
        std::string text;
        std::size_t units;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {kMixed, 6},
        {"\xF0\x9F\x98\x80", 2},
        {"\xFF", 1},          // malformed byte: one unit
        {"\xE2\x82", 2},      // truncated sequence: each byte one unit
        {"\xC0\xAF", 2},      // overlong form is malformed
        {"\xED\xA0\x80", 3},  // encoded surrogate is malformed
    };
    // Counting and converting must give the same length, so both follow the same rules for
    // malformed bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(core::utf16Length(c.text), c.units);
        EXPECT_EQ(core::toUtf16(c.text).size(), c.units);
    }
}

TEST(Utf16, ConversionRoundTripsValidText) {
    const std::u16string wide = core::toUtf16(kMixed);
    ASSERT_EQ(wide.size(), 6u);
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[1], 0x00E4);
    EXPECT_EQ(wide[2], 0x20AC);
    EXPECT_EQ(wide[3], 0xD83D);
    EXPECT_EQ(wide[4], 0xDE00);
    // Converting back yields the original bytes exactly.
    EXPECT_EQ(core::toUtf8(wide), kMixed);
}

TEST(Utf16, LoneSurrogatesAndMalformedBytesBecomeReplacement) {
    // A surrogate half without its partner becomes one replacement, and the unit after it is still
    // converted.
    EXPECT_EQ(core::toUtf8(std::u16string{char16_t(0xD83D)}), kReplacement);
    EXPECT_EQ(core::toUtf8(std::u16string{char16_t(0xDE00), u'x'}), kReplacement + "x");
    EXPECT_EQ(core::toUtf16("\xFF"), std::u16string(1, char16_t(0xFFFD)));
    EXPECT_EQ(core::codePointToUtf8(0xD800), kReplacement);
    EXPECT_EQ(core::codePointToUtf8(0x110000), kReplacement);
    EXPECT_EQ(core::codePointToUtf8(0x1F600), "\xF0\x9F\x98\x80");
}

TEST(Utf16, SubstringByUnits) {
    struct Case {
        std::size_t start;
        std::size_t count;
        std::string expected;
    };
    // Units 3 and 4 are the two halves of the four-byte character: taking both yields its bytes,
    // taking only one yields a replacement; a start at or past the 6 units yields an empty string.
    const Case cases[] = {
        {0, 1, "a"},
        {1, 2, "\xC3\xA4\xE2\x82\xAC"},
        {3, 2, "\xF0\x9F\x98\x80"},
        {3, 1, kReplacement},        // first half of the pair
        {4, 2, kReplacement + "z"},  // second half of the pair
        {5, core::npos16, "z"},
        {6, 3, ""},
        {10, 1, ""},
        {0, 0, ""},
        {0, core::npos16, kMixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "/" + std::to_string(c.count));
        EXPECT_EQ(core::utf16Substr(kMixed, c.start, c.count), c.expected);
    }
    // Malformed bytes are copied as they are.
    EXPECT_EQ(core::utf16Substr("a\xFF"
                                "b",
                                1, 1),
              "\xFF");
}

TEST(Utf16, IndexAndByteOffsets) {
    struct Case {
        std::size_t unit;
        std::size_t byte;
    };
    // Units 3 and 4 both map to byte 6, where the pair's character begins, unit 5 to byte 10, and
    // units past the end clamp to the byte length 11.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {4, 6}, {5, 10}, {6, 11}, {9, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(core::utf16IndexToByte(kMixed, c.unit), c.byte);
    }
    EXPECT_EQ(core::byteToUtf16Index(kMixed, 0), 0u);
    EXPECT_EQ(core::byteToUtf16Index(kMixed, 3), 2u);
    EXPECT_EQ(core::byteToUtf16Index(kMixed, 10), 5u);
    // A byte offset past the end clamps to the unit length 6.
    EXPECT_EQ(core::byteToUtf16Index(kMixed, 99), 6u);
}

TEST(Utf16, FindCountsUnits) {
    const std::string text =
        "\xF0\x9F\x98\x80"
        "ab\xC3\xA4"
        "ab";
    // The leading four-byte character counts as 2 units, so "ab" is at unit 2; searching from 3
    // finds the next one at 5, after "ab" and the one-unit two-byte character.
    EXPECT_EQ(core::utf16Find(text, "ab"), 2u);
    EXPECT_EQ(core::utf16Find(text, "ab", 3), 5u);
    EXPECT_EQ(core::utf16Find(text, "ab", 6), core::npos16);
    // An empty needle finds nothing rather than position 0.
    EXPECT_EQ(core::utf16Find(text, ""), core::npos16);
    EXPECT_EQ(core::utf16Find(text, "x"), core::npos16);
    EXPECT_EQ(core::utf16RFind(text, "ab"), 5u);
    EXPECT_EQ(core::utf16RFind(text, "\xC3\xA4"), 4u);
    EXPECT_EQ(core::utf16RFind(text, "zz"), core::npos16);
    // A continuation byte alone never matches inside a character.
    EXPECT_EQ(core::utf16Find(text, "\xA4"), core::npos16);
    EXPECT_EQ(core::utf16RFind(text, "\xA4"), core::npos16);
}

TEST(Utf16, CompareUsesCodeUnitOrder) {
    struct Case {
        std::string a;
        std::string b;
        int expected;
    };
    // "B" sorts before "a" because units are compared without case folding, and a prefix sorts
    // before the longer string.
    const Case cases[] = {
        {"B", "a", -1},
        {"a", "a", 0},
        {"ab", "a", 1},
        // U+FF21 (one unit 0xFF21) sorts after U+1F600 (0xD83D...) by code units,
        // although its code point is smaller.
        {"\xEF\xBC\xA1", "\xF0\x9F\x98\x80", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        EXPECT_EQ(core::utf16Compare(c.a, c.b), c.expected);
    }
}

}  // namespace
