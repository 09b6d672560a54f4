/*
 * Tests TTranslationList, which holds one text per language, with the English text stored under an
 * empty language code. setText and getText edit and look up entries, writeText turns them into XML
 * element lines, and readXML fills the list back from a parsed node for a requested language.
 * entriesOf flattens a list into (language, text) pairs so whole contents compare at once, and
 * parse loads XML text through a TXMLUtils owned by the caller.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/XMLUtils.h"
#include "model/TranslationList.h"

namespace {

using Lines = std::vector<std::string>;

std::vector<std::pair<std::string, std::string>> entriesOf(const TTranslationList& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const TTranslationEntry* e : list) out.emplace_back(e->language, e->translation);
    return out;
}

// The TXMLUtils comes from the caller, who keeps it in the same scope as the returned root.
TMyXMLNode parse(TXMLUtils& xml, const std::string& text) {
    std::istringstream in(text);
    xml.loadFromStream(in);
    return *xml.documentElement;
}

TEST(TranslationListTest, SetAndGetText) {
    TTranslationList list;
    list.setText("Hello", "EN");
    // Text set for "EN" is stored under the empty code, so "EN" and "" both find it.
    EXPECT_EQ(entriesOf(list), (std::vector<std::pair<std::string, std::string>>{{"", "Hello"}}));
    EXPECT_EQ(list.getText("EN"), "Hello");
    EXPECT_EQ(list.getText(""), "Hello");

    list.setText("Hallo", "DE");
    // A second setText for the same language replaces the entry rather than adding one.
    list.setText("Servus", "DE");
    EXPECT_EQ(entriesOf(list),
              (std::vector<std::pair<std::string, std::string>>{{"", "Hello"}, {"DE", "Servus"}}));
    EXPECT_EQ(list.getText("DE"), "Servus");
    // Lookups are case-sensitive, and an unknown language gives "" rather than the base text.
    EXPECT_EQ(list.getText("de"), "");
    EXPECT_EQ(list.getText("FR"), "");
}

TEST(TranslationListTest, DeepCopyIsIndependent) {
    TTranslationList list;
    list.setText("A", "");
    list.setText("B", "DE");
    // The copy is taken before the change, and must keep "B" and own its entries.
    const auto copy = list.deepCopy();
    list.setText("changed", "DE");
    EXPECT_EQ(entriesOf(*copy), (std::vector<std::pair<std::string, std::string>>{{"", "A"}, {"DE", "B"}}));
    EXPECT_TRUE(copy->ownsObjects());
}

TEST(TranslationListTest, WriteText) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;  // language, text, set in order
        std::string curValue;
        Lines expected;
    };
    // The first entry is always written as the bare tag and later ones as tag.language, so an
    // English entry that is not first becomes "name.". With only the base entry, curValue replaces
    // its text and an empty curValue writes nothing. An empty list writes curValue with & escaped.
    const Case cases[] = {
        {"two entries",
         {{"", "A"}, {"DE", "B"}},
         "ignored",
         {"    <name>A</name>", "    <name.DE>B</name.DE>"}},
        {"base only writes curValue", {{"", "stored"}}, "current", {"    <name>current</name>"}},
        {"base only, empty curValue", {{"", "stored"}}, "", {}},
        {"empty list", {}, "x & y", {"    <name>x &#38; y</name>"}},
        {"empty entry written",
         {{"", ""}, {"DE", "B"}},
         "",
         {"    <name></name>", "    <name.DE>B</name.DE>"}},
        {"German first",
         {{"DE", "Hallo"}, {"EN", "Hello"}},
         "",
         {"    <name>Hallo</name>", "    <name.>Hello</name.>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTranslationList list;
        for (const auto& [language, text] : c.entries) list.setText(text, language);
        // The "before" line checks that writeText appends and leaves earlier lines alone.
        Lines lines = {"before"};
        list.writeText(lines, "    ", "name", c.curValue);
        Lines expected = {"before"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(lines, expected);
    }
}

TEST(TranslationListTest, ReadXML) {
    struct Case {
        const char* name;
        std::string xml;
        std::string language;
        std::string result;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // Only the German variant is read. An empty <comment.DE/> adds no entry and the base text is
    // returned, and a missing element still leaves one empty base entry. In "escaped" the source
    // holds the character reference twice over and the entry ends with a single &.
    const Case cases[] = {
        {"base only, German asked", "<r><comment>Base</comment></r>", "DE", "Base", {{"", "Base"}}},
        {"empty German", "<r><comment>Base</comment><comment.DE/></r>", "DE", "Base", {{"", "Base"}}},
        {"German asked",
         "<r><comment>Base</comment><comment.DE>Basis</comment.DE></r>",
         "DE",
         "Basis",
         {{"", "Base"}, {"DE", "Basis"}}},
        {"English asked",
         "<r><comment>Base</comment><comment.DE>Basis</comment.DE></r>",
         "EN",
         "Base",
         {{"", "Base"}, {"DE", "Basis"}}},
        {"other languages ignored",
         "<r><comment>Base</comment><comment.FR>Fr</comment.FR></r>",
         "FR",
         "Base",
         {{"", "Base"}}},
        {"missing element", "<r><other>x</other></r>", "DE", "", {{"", ""}}},
        {"escaped",
         "<r><comment>Tom &#38;#38; Jerry</comment></r>",
         "EN",
         "Tom & Jerry",
         {{"", "Tom & Jerry"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TXMLUtils xml;
        const TMyXMLNode root = parse(xml, c.xml);
        TTranslationList list;
        EXPECT_EQ(list.readXML(root, "comment", c.language), c.result);
        EXPECT_EQ(entriesOf(list), c.entries);
    }
}

TEST(TranslationListTest, AmpersandSurvivesWriteAndRead) {
    TTranslationList list;
    list.setText("Rock & Roll", "");
    list.setText("Fels & Rolle <1>", "DE");
    Lines lines;
    list.writeText(lines, "", "name", "");
    std::string text = "<r>";
    for (const auto& l : lines) text += l;
    text += "</r>";
    TXMLUtils xml;
    const TMyXMLNode root = parse(xml, text);
    TTranslationList back;
    // Both & and angle brackets must survive writeText and readXML unchanged, in both entries.
    EXPECT_EQ(back.readXML(root, "name", "DE"), "Fels & Rolle <1>");
    EXPECT_EQ(entriesOf(back), entriesOf(list));
}

}  // namespace
