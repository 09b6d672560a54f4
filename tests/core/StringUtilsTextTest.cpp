/*
 * Tests the TStringUtils text helpers with table-driven GoogleTest cases: each test fills an array
 * of input/expected structs, then loops over it with SCOPED_TRACE so a failure names the case that
 * broke. The groups cover XML escaping and decoding with a round trip, reads of one XML line,
 * prettyXML splitting and indenting, JSON escaping checked against the nlohmann::json parser,
 * normalizing workout text before comparing it, list and text helpers, and clipboard writes. The
 * only state shared across calls is the global clipboard service, which the clipboard tests
 * install before use and set back to nullptr afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/StringUtilsText.h"

namespace TSU = TStringUtils;
using Lines = std::vector<std::string>;

namespace {

// ------------------------------------------------------------------ XML escape

TEST(XmlEscape, EveryCharacterOfTheTable) {
    // Both members are C strings so the multi-byte UTF-8 characters can be written directly as
    // literals.
    struct Case {
        const char* character;
        const char* reference;
    };
    const Case cases[] = {
        {"&", "&#38;"},  {"'", "&#39;"},  {"<", "&#60;"},  {">", "&#62;"},  {"\"", "&#34;"}, {"·", "&#183;"},
        {"´", "&#180;"}, {"ä", "&#228;"}, {"ö", "&#246;"}, {"ü", "&#252;"}, {"Ä", "&#196;"}, {"Ö", "&#214;"},
        {"Ü", "&#220;"}, {"ß", "&#223;"}, {"²", "&#178;"}, {"³", "&#179;"}, {"À", "&#192;"}, {"Á", "&#193;"},
        {"Â", "&#194;"}, {"à", "&#224;"}, {"á", "&#225;"}, {"â", "&#226;"}, {"È", "&#200;"}, {"É", "&#201;"},
        {"Ê", "&#202;"}, {"è", "&#232;"}, {"é", "&#233;"}, {"ê", "&#234;"}, {"`", "&#96;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        // Putting "x" before and "y" after each character checks that the whole multi-byte
        // sequence is replaced as one unit and that the neighbouring bytes survive.
        EXPECT_EQ(TSU::replaceSpecialCharactersForXML(std::string("x") + c.character + "y"),
                  std::string("x") + c.reference + "y");
    }
}

TEST(XmlEscape, Texts) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Escaping only touches characters in the table. An existing reference is escaped again ("&"
    // becomes "&#38;"), and any other byte, including controls and four-byte sequences, passes
    // through unchanged.
    const Case cases[] = {
        {"a&b<c>", "a&#38;b&#60;c&#62;"},
        {"Größe", "Gr&#246;&#223;e"},
        {"&#38;", "&#38;#38;"},  // no protection against double escaping
        {"", ""},
        {"plain text 123", "plain text 123"},
        {"ñ č ø\r\n\t", "ñ č ø\r\n\t"},            // other letters, line breaks and controls stay
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // characters outside the table stay
        {"\"Ü\" & 'é'", "&#34;&#220;&#34; &#38; &#39;&#233;&#39;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(TSU::replaceSpecialCharactersForXML(c.input), c.expected);
    }
}

// ------------------------------------------------------------------ XML decode

TEST(XmlDecode, ReferencesAndEntities) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Decoding rules as traced by these cases: a numeric reference may be decimal or hex with an
    // x, X, $, 0x or 0X prefix. It may have leading blanks or a plus sign, but it must end exactly
    // at ';' and its value must lie in 1..1114111. Two references holding a high and a low
    // surrogate combine into one character, and a lone surrogate stays as text. Only the five
    // lower-case named entities are decoded. When a reference fails, '&' is copied and scanning
    // resumes at the next character, so "&#&#65;" gives "&#A".
    const Case cases[] = {
        {"&#38;&#x41;&amp;&nbsp;", "&A&&nbsp;"},
        {"&#;", "&#;"},
        {"no ampersand", "no ampersand"},
        {"", ""},
        {"&amp;&apos;&gt;&lt;&quot;", "&'><\""},
        {"&AMP;&Amp;", "&AMP;&Amp;"},  // entities are lower case only
        {"&#228;&#246;", "äö"},
        {"&#X41;&#$41;&#0x41;&#0X41;", "AAAA"},  // hexadecimal prefixes
        {"&#  65;", "A"},                        // leading blanks
        {"&#+65;", "A"},
        {"&#65 ;", "&#65 ;"},  // trailing blank is a stray character
        {"&#6a;", "&#6a;"},
        {"&#x;", "&#x;"},
        {"&#-65;", "&#-65;"},                                          // negative
        {"&#0;", "&#0;"},                                              // zero
        {"&#1114111;", "\xF4\x8F\xBF\xBF"},                            // U+10FFFF
        {"&#1114112;", "&#1114112;"},                                  // beyond U+10FFFF
        {"&#99999999999999999999999;", "&#99999999999999999999999;"},  // overflow
        {"&#128512;", "\xF0\x9F\x98\x80"},                             // above U+FFFF
        {"&#55357;&#56832;", "\xF0\x9F\x98\x80"},  // surrogate pair written as two references
        {"&#xD83D;&#xDE00;!", "\xF0\x9F\x98\x80!"},
        {"&#55357;", "&#55357;"},  // lone high surrogate
        {"&#55357;x&#56832;", "&#55357;x&#56832;"},
        {"&#56832;", "&#56832;"},        // lone low surrogate
        {"&#55357;&#65;", "&#55357;A"},  // high surrogate before a plain character
        {"a&#65", "a&#65"},              // no ";" before the end
        {"&#", "&#"},
        {"&", "&"},
        {"x&", "x&"},
        {"&amp", "&amp"},
        {"&#&#65;", "&#A"},  // failed reference continues with "#"
        {"&#&amp;;", "&#&;"},
        {"&#65;&#66;;", "AB;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(TSU::replaceSpecialCharactersFromXML(c.input), c.expected);
    }
}

// Escaping turns every '&' into "&#38;" first, so text that already looks like a reference, and
// even bytes that are not valid UTF-8, must come back exactly after decoding.
TEST(XmlDecode, EscapeThenDecodeGivesTheText) {
    const std::string texts[] = {
        "",
        "a&b<c>\"'`",
        "&#38;",
        "&amp; &lt; &#x41; &#;",
        "Größe · ´ ² ³ ÀÁÂàáâÈÉÊèéê ÄÖÜß",
        "line\r\nbreak\ttab\x01",
        "\xF0\x9F\x98\x80 emoji",
        "&#55357;&#56832;",
        "\xFF\xFE malformed",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TSU::replaceSpecialCharactersFromXML(TSU::replaceSpecialCharactersForXML(text)), text);
    }
}

// Builds 20000 unterminated references of three characters each. Every '&' starts a reference that
// fails, so a decoder that rescanned to the end from each one would do quadratic work. The test
// checks only that the text comes back unchanged.
TEST(XmlDecode, ManyOpenReferencesStayLinear) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "&#1";
    EXPECT_EQ(TSU::replaceSpecialCharactersFromXML(text), text);
}

// --------------------------------------------------------------- fixXMLContent

TEST(XmlFixContent, RepairsMisreadUmlauts) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // fixXMLContent turns each two-character sequence produced when UTF-8 umlaut bytes are read as
    // single-byte characters back into the umlaut. A lone "Ã" not followed by a known second
    // character stays as it is.
    const Case cases[] = {
        {"Ã¤", "ä"},
        {"Ã¶", "ö"},
        {"Ã¼", "ü"},
        {"Ã„", "Ä"},
        {"Ã–", "Ö"},
        {"Ãœ", "Ü"},
        {"ÃŸ", "ß"},
        {"GrÃ¶ÃŸe und MÃ¼nchen", "Größe und München"},
        {"Ã alone", "Ã alone"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(TSU::fixXMLContent(c.input), c.expected);
    }
}

// ------------------------------------------------------------ single-line reads

TEST(XmlLine, Attribute) {
    struct Case {
        std::string line;
        std::string attr;
        std::string expected;
    };
    // getXMLAttr needs a blank directly before the name and a quote directly after "=". That is
    // why "xid" never matches "id" and why blanks around '=' fail. The value runs to the next
    // quote and is not decoded. A missing attribute or a missing closing quote returns the literal
    // string "null".
    const Case cases[] = {
        {R"(<seg id="12" name="Climb">)", "name", "Climb"},
        {R"(<seg id="12" name="Climb">)", "id", "12"},
        {R"(<seg id="" name="x">)", "id", ""},
        {R"(<seg id="12">)", "name", "null"},
        {R"(<seg id="12)", "id", "null"},    // no closing quotation mark
        {R"(<seg"id="12">)", "id", "null"},  // no blank before the name
        {R"(<seg xid="1" id="2">)", "id", "2"},
        {R"(<seg id="&#38;">)", "id", "&#38;"},  // not decoded
        {R"(<seg name = "x">)", "name", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " / " + c.attr);
        EXPECT_EQ(TSU::getXMLAttr(c.line, c.attr), c.expected);
    }
}

TEST(XmlLine, LanguageAttribute) {
    const std::string both = R"(<title en="Lake" de="See">)";
    const std::string germanOnly = R"(<title de="See">)";
    struct Case {
        std::string line;
        std::string lang;
        std::string expected;
    };
    // The language code is matched in any letter case. If that attribute is missing, the English
    // one is used, then the German one, as the FR and germanOnly cases show. Without either, or
    // with an unclosed quote, the result is "null".
    const Case cases[] = {
        {both, "de", "See"},
        {both, "DE", "See"},
        {both, "en", "Lake"},
        {both, "FR", "Lake"},
        {germanOnly, "fr", "See"},
        {germanOnly, "en", "See"},
        {R"(<title fr="Lac" en="Lake">)", "Fr", "Lac"},
        {R"(<title id="1">)", "en", "null"},
        {R"(<title en="Lake)", "en", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " / " + c.lang);
        EXPECT_EQ(TSU::getXMLLangAttr(c.line, c.lang), c.expected);
    }
}

TEST(XmlLine, Value) {
    struct Case {
        std::string line;
        std::string expected;
    };
    // getXMLValue returns the undecoded text between an opening and a closing tag on the same
    // line. A self-closing tag, a line without tags, or one without a closing tag gives "null",
    // while an empty element gives "".
    const Case cases[] = {
        {"<a>12</a>", "12"}, {"<a/>", "null"},
        {"<a></a>", ""},     {"  <name lang=\"de\">Berg &#38; Tal</name>", "Berg &#38; Tal"},
        {"no tags", "null"}, {"<open>text", "null"},
        {"text<b>", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TSU::getXMLValue(c.line), c.expected);
    }
}

// ------------------------------------------------------------------- prettyXML

TEST(XmlPretty, SplitsOneLineIntoElements) {
    struct Case {
        std::string input;
        Lines expected;
    };
    // Each tag goes on its own line, except that an element whose opening tag is followed directly
    // by its text and closing tag, or directly by its closing tag, stays on one line. Attributes
    // and XML declarations are kept verbatim.
    const Case cases[] = {
        {"<gpx><trk><name>A</name><trkpt/></trk></gpx>",
         {"<gpx>", "<trk>", "<name>A</name>", "<trkpt/>", "</trk>", "</gpx>"}},
        {"<name lang=x>A</name>", {"<name lang=x>A</name>"}},
        {"<a><b></b><c>1</c></a>", {"<a>", "<b></b>", "<c>1</c>", "</a>"}},
        {"<a><b x=\"1\"/><b x=\"2\" /></a>", {"<a>", "<b x=\"1\"/>", "<b x=\"2\" />", "</a>"}},
        {"<?xml version=\"1.0\"?><r><p lat=\"1\" lon=\"2\"><ele>5</ele></p></r>",
         {"<?xml version=\"1.0\"?>", "<r>", "<p lat=\"1\" lon=\"2\">", "<ele>5</ele>", "</p>", "</r>"}},
        {"<a></a>", {"<a></a>"}},
        {"<r><e k=\"v\"></e></r>", {"<r>", "<e k=\"v\"></e>", "</r>"}},
        // A line followed by a line that holds its closing tag is joined with it.
        {"<a><a>x</a></a>", {"<a><a>x</a>", "</a>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // prettyXML rewrites the vector in place, so a one-element vector holding the whole text
        // is passed in.
        Lines lines{c.input};
        TSU::prettyXML(lines);
        EXPECT_EQ(lines, c.expected);
    }
}

TEST(XmlPretty, BrokenTailsEndAndKeepTheirText) {
    struct Case {
        std::string input;
        Lines expected;
    };
    // When the text is cut off or broken, the remainder after the last complete tag is still
    // emitted as its own line, so no input is lost; empty input yields one empty line.
    const Case cases[] = {
        {"<a><b/>", {"<a>", "<b/>"}},  // trailing self-closing tag
        {"<a><b>", {"<a>", "<b>"}},    // unclosed tags
        {"<a><b", {"<a>", "<b"}},      // no further ">"
        {"<a></b", {"<a>", "</b"}},    // closing tag without ">"
        {"<a>text", {"<a>", "text"}}, {"just text", {"just text"}}, {"<", {"<"}}, {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Lines lines{c.input};
        TSU::prettyXML(lines);
        EXPECT_EQ(lines, c.expected);
    }
}

// Both functions must accept a vector with no lines and leave it empty.
TEST(XmlPretty, EmptyListStaysEmpty) {
    Lines lines;
    TSU::prettyXML(lines);
    EXPECT_TRUE(lines.empty());
    TSU::prettyXMLFull(lines);
    EXPECT_TRUE(lines.empty());
}

TEST(XmlPretty, FullIndentsNestedLines) {
    struct Case {
        std::string input;
        Lines expected;
    };
    // prettyXMLFull splits like prettyXML and then indents two blanks per open element. A closing
    // line goes back one level before it is written, and the depth never drops below zero.
    const Case cases[] = {
        {"<gpx><trk><name>A</name><trkpt/></trk></gpx>",
         {"<gpx>", "  <trk>", "    <name>A</name>", "    <trkpt/>", "  </trk>", "</gpx>"}},
        {"<a><b><c>1</c></b><d>2</d></a>", {"<a>", "  <b>", "    <c>1</c>", "  </b>", "  <d>2</d>", "</a>"}},
        // More closing than opening lines never go below no indent.
        {"</x></y><z/>", {"</x>", "</y>", "<z/>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Lines lines{c.input};
        TSU::prettyXMLFull(lines);
        EXPECT_EQ(lines, c.expected);
    }
}

// ------------------------------------------------------------------------ JSON

TEST(JsonEscape, Substitutions) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {R"(a\b)", "a/b"},
        {R"(say "hi")", R"(say \"hi\")"},
        {R"(\")", R"(/\")"},
        {"[x]{y}", "(x)(y)"},
        {"line1\nline2\r\tend", R"(line1\nline2\r\tend)"},
        {std::string("\x01\x1f\b\f", 4), R"(\u0001\u001f\b\f)"},
        {"Größe \xF0\x9F\x98\x80", "Größe \xF0\x9F\x98\x80"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(TSU::replaceSpecialCharactersForJson(c.input), c.expected);
    }
}

TEST(JsonEscape, ResultIsAValidJsonString) {
    // The text covers every control character below 0x20 plus the characters the escaper rewrites.
    std::string text = "quote \" backslash \\ [brackets] {braces} ";
    for (int c = 0; c < 0x20; ++c) text += static_cast<char>(c);
    // An explicit one-character string is needed because a string literal would end at the
    // embedded NUL.
    text += std::string(1, '\0') + "end";
    const std::string json = "\"" + TSU::replaceSpecialCharactersForJson(text) + "\"";
    // accept() fails if any byte inside the quotes still needs escaping in JSON.
    ASSERT_TRUE(nlohmann::json::accept(json)) << json;
    const std::string parsed = nlohmann::json::parse(json).get<std::string>();
    std::string expected = text;
    // Applies the same lossy substitutions the escaper makes, so everything else must come back
    // exactly after parsing.
    for (char& c : expected) {
        if (c == '\\') c = '/';
        if (c == '[' || c == '{') c = '(';
        if (c == ']' || c == '}') c = ')';
    }
    EXPECT_EQ(parsed, expected);
}

// ------------------------------------------------------------ workout compare

TEST(PdzxCompare, Steps) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Normalization as traced here: empty plan, code, comment, author, description, playlist,
    // startImage and position elements are removed in both their forms. The first "&|#13," is
    // dropped, all blanks are removed, and ';' becomes ','. For version, lastUpdate and image,
    // everything after the opening tag's '<' up to the closing tag is dropped, so
    // "<version>1.2</version>" leaves "<</version>". Without a closing tag nothing is dropped.
    const Case cases[] = {
        {"<w><plan/><code></code><comment/><author></author>x</w>", "<w>x</w>"},
        {"<w><plan></plan><code/><comment></comment><description/><description></description>"
         "<playlist></playlist><playlist/><startImage></startImage><startImage/><author/>"
         "<position></position><position/></w>",
         "<w></w>"},
        {"<a>&|#13,1</a><b>&|#13,2</b>", "<a>1</a><b>&|#13,2</b>"},  // first occurrence only
        {"<a> 1 ; 2 </a>", "<a>1,2</a>"},
        {"<version>1.2</version><x/>", "<</version><x/>"},
        {"<lastUpdate t=\"5\">2024</lastUpdate>", "<</lastUpdate>"},
        {"<image>abc</image><imageX>", "<</image><imageX>"},
        {"<version>1</version>", "<</version>"},
        {"<version>only open", "<version>onlyopen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(TSU::prepareForPdzxCompare(c.input), c.expected);
    }
}

TEST(PdzxCompare, VersionsThatDifferOnlyInIgnoredPartsCompareEqual) {
    const std::string base =
        "<exercise><version>1.0</version><lastUpdate>2024-01-01</lastUpdate><name>Ride</name>"
        "<comment/><author></author><leg power=\"100,5\"/></exercise>";
    struct Case {
        std::string other;
        bool equal;
    };
    const Case cases[] = {
        {"<exercise> <version>2.5</version><lastUpdate stamp=\"x\">2025-03-03</lastUpdate>"
         "<name>Ride</name> <leg power=\"100;5\"/> </exercise>",
         true},
        {"<exercise><version>1.0</version><lastUpdate>2024-01-01</lastUpdate><name>Ride</name>"
         "<comment></comment><author/><leg  power = \"100,5\" /></exercise>",
         true},
        {"<exercise><version>1.0</version><lastUpdate>2024-01-01</lastUpdate><name>Ride</name>"
         "<comment>new</comment><leg power=\"100,5\"/></exercise>",
         false},
        {"<exercise><version>1.0</version><lastUpdate>2024-01-01</lastUpdate><name>Ride</name>"
         "<leg power=\"101,5\"/></exercise>",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        // Differences only in version, lastUpdate, blanks, ';' versus ',' or the form of an empty
        // element vanish after normalizing. New comment text or a changed number still makes the
        // results differ.
        EXPECT_EQ(TSU::prepareForPdzxCompare(base) == TSU::prepareForPdzxCompare(c.other), c.equal);
    }
}

TEST(PdzxCompare, ClosingTagBeforeOpeningKeepsBothParts) {
    // The result is the text up to and including the opening tag's '<', followed by everything
    // from the closing tag on. When the closing tag comes first, the text between them therefore
    // appears twice.
    EXPECT_EQ(TSU::prepareForPdzxCompare("</version>a<version>b"), "</version>a<</version>a<version>b");
}

// ------------------------------------------------------------------ list helpers

TEST(StringListHelpers, Membership) {
    const Lines list{"alpha", "", "Beta", "gamma ray"};
    struct Case {
        std::string code;
        bool contains;
        bool containsKey;
        bool containsString;
        int indexOfSub;
    };
    // listContains needs an exact, case-sensitive match. listContainsKey asks whether a non-empty
    // item occurs inside the code ("alpha" in "alphabet"). listContainsString asks whether the
    // code occurs inside an item, and indexOfSubstring returns that item's index or -1. For both
    // of those, an empty code never matches.
    const Case cases[] = {
        {"alpha", true, true, true, 0},       {"Alpha", false, false, false, -1},
        {"alphabet", false, true, false, -1},  // an item inside the code
        {"alp", false, false, true, 0},        // the code inside an item
        {"ray", false, false, true, 3},       {"Beta-2", false, true, false, -1},
        {"", true, false, false, -1},  // empty item equals; empty never matches by containment
        {"zzz", false, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.code + "'");
        EXPECT_EQ(TSU::listContains(list, c.code), c.contains);
        EXPECT_EQ(TSU::listContainsKey(list, c.code), c.containsKey);
        EXPECT_EQ(TSU::listContainsString(list, c.code), c.containsString);
        EXPECT_EQ(TSU::indexOfSubstring(list, c.code), c.indexOfSub);
    }
    EXPECT_FALSE(TSU::listContainsKey(Lines{""}, "anything"));
    EXPECT_FALSE(TSU::listContainsString(Lines{"abc"}, ""));
}

TEST(StringListHelpers, UnsortedListIndex) {
    const Lines list{"Tom", "riders", "", "x"};
    struct Case {
        const Lines* list;
        std::string value;
        int expected;
    };
    const Lines empty;
    const Lines noEmptyItem{"a", "b"};
    // An item matches if it contains the value or the value contains it; the first match wins.
    // Empty items match only an empty value, which is why "box" skips index 2 and finds "x" at 3.
    // An empty list or a null pointer gives -1.
    const Case cases[] = {
        {&list, "ride", 1},   // the item contains the value
        {&list, "Tommy", 0},  // the value contains the item
        {&list, "", 2},       // first empty item
        {&noEmptyItem, "", -1}, {&list, "nobody", -1}, {&list, "box", 3},
        {&empty, "a", -1},      {nullptr, "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.value + "'");
        EXPECT_EQ(TSU::unsortedListIndex(c.list, c.value), c.expected);
    }
}

TEST(StringListHelpers, AddNew) {
    Lines list{"Alphabet"};
    // addNew returns the index of an item that already contains the value, as "Alphabet" contains
    // "Alpha". Otherwise it appends the value and returns -1.
    EXPECT_EQ(TSU::addNew(list, "Alpha"), 0);
    EXPECT_EQ(list, (Lines{"Alphabet"}));
    EXPECT_EQ(TSU::addNew(list, "Beta"), -1);
    EXPECT_EQ(list, (Lines{"Alphabet", "Beta"}));
    EXPECT_EQ(TSU::addNew(list, "Bet"), 1);
    // No empty item exists yet, so "" is appended; the next call finds it at index 2.
    EXPECT_EQ(TSU::addNew(list, ""), -1);
    EXPECT_EQ(list, (Lines{"Alphabet", "Beta", ""}));
    EXPECT_EQ(TSU::addNew(list, ""), 2);
}

TEST(StringListHelpers, AddAllNew) {
    struct Case {
        Lines start;
        std::string value;
        std::string sep;
        int present;
        Lines expected;
    };
    // addAllNew splits the value at each occurrence of sep, adds each part not yet present, and
    // returns how many parts were already there. In "a,b,a" the second "a" counts as present, and
    // an empty part between two separators is added.
    const Case cases[] = {
        {{}, "a,b,a", ",", 1, {"a", "b"}},
        {{"b"}, "a,b,c", ",", 1, {"b", "a", "c"}},
        {{}, "a||b", "||", 0, {"a", "b"}},
        {{}, "a,,b", ",", 0, {"a", "", "b"}},
        {{}, "", ",", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Lines list = c.start;
        EXPECT_EQ(TSU::addAllNew(list, c.value, c.sep), c.present);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(StringListHelpers, SplitAndJoin) {
    struct Case {
        std::string value;
        std::string sep;
        Lines parts;
    };
    // Splitting and joining are inverses. A trailing separator yields a trailing empty part, empty
    // input yields no parts at all, and separators may be longer than one character.
    const Case cases[] = {
        {"a,b,", ",", {"a", "b", ""}}, {"a,b", ",", {"a", "b"}},
        {",", ",", {"", ""}},          {"", ",", {}},
        {"abc", ",", {"abc"}},         {"a|b||c", "|", {"a", "b", "", "c"}},
        {"a::b", "::", {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TSU::getTStringList(c.value, c.sep), c.parts);
        EXPECT_EQ(TSU::listToString(c.parts, c.sep), c.value);
    }
    // The char-separator overload of getTStringList and the pointer overload of listToString,
    // which returns "" for nullptr.
    EXPECT_EQ(TSU::getTStringList("x;y", ';'), (Lines{"x", "y"}));
    EXPECT_EQ(TSU::listToString(Lines{}, ","), "");
    EXPECT_EQ(TSU::listToString(nullptr, ","), "");
    const Lines list{"a", "b"};
    EXPECT_EQ(TSU::listToString(&list, "\r\n"), "a\r\nb");
}

// ------------------------------------------------------------------ small helpers

TEST(TextHelpers, RemovePart) {
    struct Case {
        std::string value;
        std::string part;
        std::string expected;
    };
    // removePart removes the first comma-separated item that equals part, together with one
    // separator. Items that only contain part, such as "bb", are left untouched.
    const Case cases[] = {
        {"a,b,c", "b", "a,c"},     {"b,c", "b", "c"},
        {"a,b", "b", "a"},         {"b", "b", ""},
        {"a,c", "b", "a,c"},       {"a,b,b,c", "b", "a,b,c"},
        {"a,bb,c", "b", "a,bb,c"}, {"bb,c", "b", "bb,c"},
        {"a,bb", "b", "a,bb"},     {"", "b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value + " - " + c.part);
        EXPECT_EQ(TSU::removePart(c.value, c.part), c.expected);
    }
}

TEST(TextHelpers, ReplaceItem) {
    struct Case {
        std::string all;
        std::string value;
        int pos;
        std::string expected;
    };
    // replaceItem sets the '/'-separated item at the zero-based pos. A pos past the end pads with
    // empty items, so "a/b" at 3 becomes "a/b//x". An empty all yields just the value, whatever
    // pos is.
    const Case cases[] = {
        {"a/b", "x", 3, "a/b//x"},  {"", "x", 0, "x"},        {"", "x", 5, "x"},
        {"a/b/c", "x", 1, "a/x/c"}, {"a/b", "x", 2, "a/b/x"}, {"a//c", "x", 1, "a/x/c"},
        {"a/b/", "x", 2, "a/b/x"},  {"a", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.all + " @" + std::to_string(c.pos));
        EXPECT_EQ(TSU::replaceItem(c.all, c.value, c.pos), c.expected);
    }
}

TEST(TextHelpers, RPosCountsUtf16Units) {
    struct Case {
        std::string sub;
        std::string str;
        int expected;
    };
    // rPos returns the one-based position of the last occurrence, counted in UTF-16 units, or 0 if
    // there is none. A two-byte UTF-8 letter counts as one unit, so "." in "ä.b" is at 2, while a
    // four-byte sequence counts as two.
    const Case cases[] = {
        {".", "name.of.file", 8},
        {".", "no dot", 0},
        {".", "", 0},
        {"\\", "C:\\dir\\file", 7},
        {".", "ä.b", 2},
        {".", "\xF0\x9F\x98\x80.x", 3},  // a character outside the BMP counts two
        {"ä", "aäbä", 4},
        {".", ".", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub + " in " + c.str);
        EXPECT_EQ(TSU::rPos(c.sub, c.str), c.expected);
    }
}

TEST(TextHelpers, Bytes) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string hex;
        std::string base64;
    };
    // Hex output uses two upper-case digits per byte separated by single blanks. The second string
    // is standard Base64 with '=' padding; e.g. "Ma" encodes to "TWE=".
    const Case cases[] = {
        {{10, 255, 0}, "0A FF 00", "Cv8A"},
        {{0x0A, 0xFF, 0x10}, "0A FF 10", "Cv8Q"},
        {{}, "", ""},
        {{0xAB}, "AB", "qw=="},
        {{'M', 'a'}, "4D 61", "TWE="},
        {{'M', 'a', 'n', '!'}, "4D 61 6E 21", "TWFuIQ=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(TSU::BytesToString(c.bytes), c.hex);
        EXPECT_EQ(TSU::byteDynArrayToString(c.bytes), c.base64);
    }
}

// --------------------------------------------------------------------- clipboard

class FakeClipboard : public core::ClipboardService {
public:
    std::string getText() override { return text; }
    // Counting writes lets a test prove that setText was never called, not just that the text is
    // unchanged.
    void setText(const std::string& t) override {
        text = t;
        ++writes;
    }
    std::string text;
    int writes = 0;
};

// The fake is a fixture member, so SetUp installs it before each test and TearDown removes it
// again. Without that, the global service would keep pointing at a destroyed object.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { core::setClipboardService(&clipboard); }
    void TearDown() override { core::setClipboardService(nullptr); }
    FakeClipboard clipboard;
};

TEST_F(ClipboardTest, AppendsOrReplaces) {
    struct Case {
        std::string before;
        Lines lines;
        bool clear;
        std::string after;
    };
    // Without clear, the lines are appended to the old text with "\n". Old "\r\n" or lone "\r"
    // breaks become "\n", and a trailing break is not doubled. Empty old text gets no leading
    // break, and clearing with no lines leaves "".
    const Case cases[] = {
        {"old", {"new"}, false, "old\nnew"},   {"old", {"new"}, true, "new"},
        {"", {"new"}, false, "new"},           {"l1\r\nl2\r\n", {"a", "b"}, false, "l1\nl2\na\nb"},
        {"l1\rl2", {"a"}, false, "l1\nl2\na"}, {"x", {}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        clipboard.text = c.before;
        TSU::toClipboard(c.lines, c.clear);
        EXPECT_EQ(clipboard.text, c.after);
    }
    // strToClipboard follows the same append-or-replace rule for a single string.
    clipboard.text = "first";
    TSU::strToClipboard("second", false);
    EXPECT_EQ(clipboard.text, "first\nsecond");
    TSU::strToClipboard("only", true);
    EXPECT_EQ(clipboard.text, "only");
}

// Installs a fake and removes it at once; any later clipboard call must then neither write to it
// nor change its text.
TEST(Clipboard, NothingHappensOnceTheClipboardIsRemoved) {
    FakeClipboard removed;
    removed.text = "kept";
    core::setClipboardService(&removed);
    core::setClipboardService(nullptr);
    TSU::strToClipboard("text", true);
    TSU::toClipboard(Lines{"a"}, false);
    EXPECT_EQ(removed.writes, 0);
    EXPECT_EQ(removed.text, "kept");
}

}  // namespace
