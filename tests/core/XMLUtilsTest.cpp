/*
 * Checks TXMLUtils loading from a stream, a file or decoded text into documentElement, and the
 * TMyXMLNode readers on that tree. Element lookups by findNode, findNodes and hasNode ignore
 * letter case and look only at direct children, while the find*Property readers, attributes and
 * the static TXMLUtils getters need exact names. Text that does not convert raises EConvertError,
 * text of an element with children raises EXMLTextError in some readers, and the static getters
 * treat empty text as their default. A failed load raises EXMLLoadError naming the file and leaves
 * any earlier document in place.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "core/XMLUtils.h"
#include "tests/support/TestSupport.h"

namespace {

// One document holds every case the tests probe: names differing only in case, empty, self-closed
// and blank text, an element with children, numbers with point, comma or trailing letters, flags,
// dates, prices to round, CDATA and escaped attributes.
const char* kWorkout = R"(<?xml version="1.0" encoding="utf-8"?>
<Pedalzon version="3" ratio="0.75" bad="1x" escaped="a&#38;b &lt;c&gt;">
  <ConfigEntry key="a"/>
  <configentry key="b"/>
  <CONFIGENTRY key="c"/>
  <Name>Sweet &amp; Spot</Name>
  <name>lower</name>
  <Count>12</Count>
  <Empty></Empty>
  <SelfClosed/>
  <Blank> </Blank>
  <Nested><Inner>deep</Inner><Other>x</Other></Nested>
  <Ratio>1.5</Ratio>
  <RatioComma>1,5</RatioComma>
  <Bad>12x</Bad>
  <Flag1>1</Flag1>
  <FlagTrue>tRuE</FlagTrue>
  <FlagYes>yes</FlagYes>
  <FlagEmpty/>
  <Date>2024-05-01</Date>
  <Stamp>2024-05-01 06:30:15.500</Stamp>
  <Price>12.34565</Price>
  <PriceUp>12.34575</PriceUp>
  <PriceMore>-1.234551</PriceMore>
  <Data><![CDATA[a<b]]></Data>
</Pedalzon>
)";

class XMLUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::istringstream in(kWorkout);
        // A fatal failure here skips the test body, which matters because root() dereferences
        // documentElement without a check.
        xml_.loadFromStream(in);
        ASSERT_NE(xml_.documentElement, nullptr);
    }
    const TMyXMLNode& root() const { return *xml_.documentElement; }

    TXMLUtils xml_;
    // Tests that need another separator change a copy, leaving fmt_ with the point that RatioComma
    // fails on.
    TFormatSettings fmt_ = core::fileFormatSettings();
};

std::vector<std::string> namesOf(const TMyXMLNodeList& list) {
    std::vector<std::string> names;
    // Pairing each name with its key attribute shows both which elements matched and their
    // document order.
    for (const auto& n : list) names.push_back(n.getName() + ":" + n.findStringAttr("key", ""));
    return names;
}

TEST_F(XMLUtilsTest, NavigationIgnoresCase) {
    EXPECT_EQ(root().getName(), "Pedalzon");
    EXPECT_EQ(namesOf(root().findNodes("ConfigEntry")),
              (std::vector<std::string>{"ConfigEntry:a", "configentry:b", "CONFIGENTRY:c"}));
    // An empty name matches every direct child; kWorkout's root has 23.
    EXPECT_EQ(root().findNodes("").size(), 23u);  // every child element
    EXPECT_TRUE(root().findNodes("Missing").empty());

    EXPECT_TRUE(root().hasNode("nested"));
    // Lookups stay at direct children, so Inner inside Nested is not found from the root.
    EXPECT_FALSE(root().hasNode("Inner"));  // children only
    ASSERT_TRUE(root().findNode("NAME").has_value());
    EXPECT_EQ(root().findNode("NAME")->getText(), "Sweet & Spot");  // the first match
    // With an empty name the first child, the ConfigEntry with key "a", is returned.
    EXPECT_EQ(root().findNode("")->findStringAttr("key", ""), "a");
    EXPECT_FALSE(root().findNode("Missing").has_value());
}

TEST_F(XMLUtilsTest, StringPropertiesUseExactNames) {
    struct Case {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"Name", "Sweet & Spot"}, {"name", "lower"}, {"NAME", "def"},   {"Empty", ""},
        {"SelfClosed", ""},       {"Blank", " "},    {"Nested", "def"},  // has child elements
        {"Missing", "def"},       {"Data", "a<b"},
    };
    // Property names must match exactly, so "NAME" gives the default although findNode finds it;
    // an element with child elements gives the default instead of raising, and CDATA comes back as
    // plain text.
    for (const auto& c : cases) EXPECT_EQ(root().findStringProperty(c.name, "def"), c.expected) << c.name;
    // getText itself raises EXMLTextError for an element with children, where findStringProperty
    // gave the default.
    EXPECT_THROW(root().findNode("Nested")->getText(), EXMLTextError);
}

TEST_F(XMLUtilsTest, NumericProperties) {
    EXPECT_EQ(root().findIntProperty("Count", 5), 12);
    EXPECT_EQ(root().findIntProperty("Missing", 5), 5);
    EXPECT_EQ(root().findIntProperty("Nested", 5), 5);  // text unreadable: the default
    // Empty text is no number here, unlike in TXMLUtils::getInt, and "1.5" is no integer, so all
    // four raise.
    for (const char* name : {"Empty", "SelfClosed", "Bad", "Ratio"})
        EXPECT_THROW(root().findIntProperty(name, 5), EConvertError) << name;

    EXPECT_DOUBLE_EQ(root().findDoubleProperty("Ratio", 0, fmt_), 1.5);
    EXPECT_DOUBLE_EQ(root().findDoubleProperty("Missing", 2.25, fmt_), 2.25);
    // Parsing follows the decimal separator of the settings: "1,5" fails with fmt_ and reads as
    // 1.5 once the separator is a comma.
    EXPECT_THROW(root().findDoubleProperty("RatioComma", 0, fmt_), EConvertError);
    TFormatSettings comma = fmt_;
    comma.decimalSeparator = ",";
    EXPECT_DOUBLE_EQ(root().findDoubleProperty("RatioComma", 0, comma), 1.5);
    // Empty text raises rather than giving the default.
    EXPECT_THROW(root().findDoubleProperty("Empty", 0, fmt_), EConvertError);

    // Compared within 1e-9 because the encoded date and time with milliseconds is a double.
    EXPECT_NEAR(root().findDatetimeProperty("Stamp", 0, fmt_),
                core::encodeDateTime(2024, 5, 1, 6, 30, 15, 500), 1e-9);
    EXPECT_EQ(root().findDatetimeProperty("Missing", 0, fmt_), 0.0);
    EXPECT_THROW(root().findDatetimeProperty("Bad", 0, fmt_), EConvertError);
}

TEST_F(XMLUtilsTest, BooleanProperties) {
    struct Case {
        const char* name;
        bool def;
        bool expected;
    };
    // "1" and "true" in any letter case read as true, while "yes" and empty text read as false
    // whatever the default; the default applies to a missing element.
    const Case cases[] = {
        {"Flag1", false, true},     {"FlagTrue", false, true}, {"FlagYes", true, false},
        {"FlagEmpty", true, false}, {"Missing", true, true},   {"Missing", false, false},
        {"flag1", true, true},  // exact names: "flag1" is missing
    };
    for (const auto& c : cases) EXPECT_EQ(root().findBooleanProperty(c.name, c.def), c.expected) << c.name;
    // Unlike the int and string readers, the boolean reader raises for an element with children.
    EXPECT_THROW(root().findBooleanProperty("Nested", false), EXMLTextError);
}

TEST_F(XMLUtilsTest, Attributes) {
    EXPECT_TRUE(root().hasAttribute("version"));
    // Attribute names match exactly, unlike element lookups.
    EXPECT_FALSE(root().hasAttribute("Version"));
    EXPECT_EQ(root().findIntAttr("version", 0), 3);
    EXPECT_EQ(root().findIntAttr("Version", -1), -1);
    EXPECT_THROW(root().findIntAttr("bad", 0), EConvertError);
    EXPECT_DOUBLE_EQ(root().findDoubleAttr("ratio", 0, fmt_), 0.75);
    EXPECT_DOUBLE_EQ(root().findDoubleAttr("none", 0.5, fmt_), 0.5);
    EXPECT_THROW(root().findDoubleAttr("bad", 0, fmt_), EConvertError);
    // Entity and character references in attribute values are decoded.
    EXPECT_EQ(root().findStringAttr("escaped", ""), "a&b <c>");
    EXPECT_EQ(root().findStringAttr("none", "d"), "d");
}

TEST_F(XMLUtilsTest, ClassReaders) {
    EXPECT_EQ(TXMLUtils::getInt(root(), "Count", 7), 12);
    EXPECT_EQ(TXMLUtils::getInt(root(), "Empty", 7), 7);  // empty text: the default, no failure
    EXPECT_EQ(TXMLUtils::getInt(root(), "Missing", 7), 7);
    EXPECT_THROW(TXMLUtils::getInt(root(), "Bad", 7), EConvertError);

    // getDate gives the date alone; empty text gives the default.
    EXPECT_EQ(TXMLUtils::getDate(root(), "Date", fmt_, 1.0), core::encodeDate(2024, 5, 1));
    EXPECT_EQ(TXMLUtils::getDate(root(), "Empty", fmt_, 1.0), 1.0);
    EXPECT_NEAR(TXMLUtils::getDateTime(root(), "Stamp", fmt_, 0),
                core::encodeDateTime(2024, 5, 1, 6, 30, 15, 500), 1e-9);
    EXPECT_EQ(TXMLUtils::getDateTime(root(), "SelfClosed", fmt_, 2.0), 2.0);
    EXPECT_THROW(TXMLUtils::getDate(root(), "Bad", fmt_, 0), EConvertError);

    struct Curr {
        const char* name;
        double expected;
    };
    // getCurr rounds to four decimals; the expected values match rounding a tie to the even fourth
    // digit, 12.34565 to 12.3456 and 12.34575 to 12.3458, while -1.234551 lies past the tie and
    // gives -1.2346.
    const Curr curr[] = {{"Price", 12.3456}, {"PriceUp", 12.3458}, {"PriceMore", -1.2346}, {"Ratio", 1.5}};
    for (const auto& c : curr)
        EXPECT_DOUBLE_EQ(TXMLUtils::getCurr(root(), c.name, fmt_, 0), c.expected) << c.name;
    EXPECT_EQ(TXMLUtils::getCurr(root(), "Empty", fmt_, 9.5), 9.5);
    EXPECT_THROW(TXMLUtils::getCurr(root(), "Bad", fmt_, 0), EConvertError);

    EXPECT_EQ(TXMLUtils::getTextForNode(root(), "Count"), "12");
    // Names must match exactly here, and a missing element gives an empty string.
    EXPECT_EQ(TXMLUtils::getTextForNode(root(), "count"), "");
    EXPECT_EQ(TXMLUtils::getTextSub(root(), "Nested", "Inner"), "deep");
    // Both the outer and the inner names match exactly; a missing outer element gives an empty
    // string.
    EXPECT_EQ(TXMLUtils::getTextSub(root(), "Nested", "inner"), "");
    EXPECT_EQ(TXMLUtils::getTextSub(root(), "Missing", "Inner"), "");
}

TEST(XMLLoadTest, FailedLoadsRaiseAndKeepThePreviousDocument) {
    // The process id keeps concurrent runs apart.
    const auto dir = std::filesystem::temp_directory_path() / ("pdz_xml_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        const char* content;         // nullptr: no file
        bool folder = false;         // a folder of that name instead of a file
        const char* path = nullptr;  // another path instead of the file
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"truncated", "<a><b>"},
        {"mismatched", "<a></b>"},
        {"no element", "<?xml version=\"1.0\"?>"},
        {"text", "Language=DE"},
        {"bad attribute", "<a key=\"x/>"},
        {"folder", nullptr, true},
        {"device", nullptr, false, "/dev/zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the previous case's file or folder lets each case start from nothing, so
        // "missing" really has no file.
        std::filesystem::remove_all(dir / "f.xml");
        // The device case uses its own path, which the removal above never touches.
        const auto file = c.path ? std::filesystem::path(c.path) : dir / "f.xml";
        if (c.content) std::ofstream(file, std::ios::binary) << c.content;
        if (c.folder) std::filesystem::create_directory(file);

        TXMLUtils fresh;
        try {
            fresh.loadFromFile(file.string());
            ADD_FAILURE() << "loaded";
        } catch (const EXMLLoadError& e) {
            // The failure names the file.
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        // A reader that never loaded stays without a document after the failure.
        EXPECT_EQ(fresh.documentElement, nullptr);

        TXMLUtils loaded;
        std::istringstream good("<Root><x>1</x></Root>");
        loaded.loadFromStream(good);
        // A failed load must leave the earlier document in place instead of clearing it.
        EXPECT_THROW(loaded.loadFromFile(file.string()), EXMLLoadError);
        ASSERT_NE(loaded.documentElement, nullptr);
        EXPECT_EQ(loaded.documentElement->getName(), "Root");
    }
    std::filesystem::remove_all(dir);
}

TEST(XMLLoadTest, StreamFromCurrentPositionAndNodesOutliveTheReader) {
    std::istringstream in("garbage before<Doc><Item>7</Item><Item>8</Item></Doc>");
    // Offset 14 skips exactly "garbage before", so loading must start at the stream's current
    // position.
    in.seekg(14);
    TMyXMLNodeList items;
    {
        TXMLUtils xml;
        xml.loadFromStream(in);
        // The node list outlives the reader that parsed it, and its nodes must still give their
        // text afterwards; "item" matches "Item" since element lookups ignore case.
        items = xml.documentElement->findNodes("item");
    }
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].getText(), "7");
    EXPECT_EQ(items[1].getText(), "8");
}

TEST(XMLLoadTest, ReadsByteOrderMarkAndUtf8) {
    std::istringstream in(
        "\xEF\xBB\xBF<a><n>Gr\xC3\xB6\xC3\x9F"
        "e &#246;</n></a>");
    TXMLUtils xml;
    xml.loadFromStream(in);
    // The leading byte order mark is skipped, and both the UTF-8 bytes and the character reference
    // read back as UTF-8 text.
    EXPECT_EQ(xml.documentElement->findStringProperty("n", ""), "Größe ö");
}

// Character references that stand for no character read as U+FFFD, in element
// text and attributes, from a file, a stream and decoded text alike; anything
// the parser does not take as a reference stays as written.
TEST(XMLLoadTest, ReferencesToNoCharacterReadAsReplacementCharacter) {
    struct Case {
        const char* label;
        std::string written;
        std::string read;
    };
    // "&#1114112;" and "&#x110000;" are one past the last code point 0x10FFFF, which itself still
    // reads as that character.
    const std::vector<Case> cases{
        {"Valid", "&#246;&#x1F6B4;&#38;", "\u00f6\U0001F6B4&"},
        {"WrappingDigits", "&#22000000000000000000000000000038;", "\uFFFD"},
        {"BeyondTheLastCodePoint", "&#1114112;&#x110000;", "\uFFFD\uFFFD"},
        {"Surrogates", "&#xD800;&#57343;", "\uFFFD\uFFFD"},
        {"Zero", "&#0;&#x0;", "\uFFFD\uFFFD"},
        {"LastCodePoint", "&#x10FFFF;", "\U0010FFFF"},
        {"NotReferences", "&#;&#x;&#12a;", "&#;&#x;&#12a;"},
    };
    const testsupport::TempDir dir("pdz-xml-refs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same text goes into an attribute and an element, so both decoding paths are checked.
        const std::string text = "<a k=\"" + c.written + "\"><n>" + c.written + "</n></a>";
        const std::string path = dir.file("refs.xml");
        testsupport::writeFile(path, text);
        TXMLUtils fromFile, fromStream, fromText;
        fromFile.loadFromFile(path);
        std::istringstream in(text);
        fromStream.loadFromStream(in);
        fromText.loadFromText(text);
        // All three loaders must give the same results.
        for (const TXMLUtils* xml : {&fromFile, &fromStream, &fromText}) {
            EXPECT_EQ(xml->documentElement->findStringProperty("n", ""), c.read);
            EXPECT_EQ(xml->documentElement->findStringAttr("k", ""), c.read);
        }
    }
}

// Decoded text is UTF-8 whatever the declaration names; a file follows its
// declaration as before.
TEST(XMLLoadTest, DecodedTextIgnoresTheDeclaredEncoding) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><n>\u00dcber</n></a>";
    TXMLUtils decoded;
    // The declaration names ISO-8859-1, yet the text is read as UTF-8.
    decoded.loadFromText(text);
    EXPECT_EQ(decoded.documentElement->findStringProperty("n", ""), "\u00dcber");
    const testsupport::TempDir dir("pdz-xml-latin1");
    // Here the file's single byte follows the declared encoding and must read as the same text.
    testsupport::writeFile(dir.file("latin1.xml"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><n>\xdc" "ber</n></a>");
    TXMLUtils file;
    file.loadFromFile(dir.file("latin1.xml"));
    EXPECT_EQ(file.documentElement->findStringProperty("n", ""), "\u00dcber");
}

}  // namespace
