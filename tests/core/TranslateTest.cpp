/*
 * Checks the translation module, whose init loads a language file into one process-wide table that
 * get, getX and getUnit then read. Each fixture test therefore calls init before any lookup, and
 * TearDown reloads a missing file so no lines carry into the next test. Files are written byte by
 * byte into a per-process temporary folder, so line breaks and encodings can be varied exactly.
 * The shipped German and English files are parsed separately by readShipped, which checks their
 * format without going through the module.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace {

const std::string kSample = std::string(PEDALZON_TEST_DATA) + "/translate/sample.lang.TT";
const std::string kDocs = std::string(PEDALZON_TEST_DATA) + "/../../resources/docs/";

class Translate : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        dir_ = fs::temp_directory_path() / ("pedalzon_translate_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The table outlives the fixture, so reloading here keeps a later test from reading this
        // test's lines.
        translation::init((dir_ / "missing.lang.EN").string());  // leave an empty table behind
        fs::remove_all(dir_);
    }
    std::string writeBytes(const std::string& name, const std::string& bytes) {
        fs::path p = dir_ / name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path dir_;
};

// id -> text of a shipped language file, failing on lines that are not "<id>=<text>".
std::map<int, std::string> readShipped(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::map<int, std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        // Dropping a trailing CR lets CRLF files parse like LF files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A three-byte prefix at the start of a line is removed so the first key still parses as a
        // number.
        if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        std::size_t eq = line.find('=');
        EXPECT_NE(eq, std::string::npos) << path << ": " << line;
        // The failed expectation above already marks the test; skipping keeps the malformed line
        // out of the map.
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        // atoi accepts forms such as "01241" or "+12", so the next check compares the key with the
        // number written back: "01241" becomes 1241, whose text "1241" differs from the key, and
        // the line is reported.
        int id = std::atoi(key.c_str());
        EXPECT_EQ(std::to_string(id), key) << path << ": " << line;
        EXPECT_FALSE(line.substr(eq + 1).empty()) << path << ": " << line;
        // emplace leaves an existing id in place and returns false for a second line with the same
        // id.
        EXPECT_TRUE(texts.emplace(id, line.substr(eq + 1)).second) << path << ": duplicate " << id;
    }
    return texts;
}

}  // namespace

TEST_F(Translate, LookupRulesOfTheFile) {
    translation::init(kSample);
    EXPECT_FALSE(translation::idMode());
    // The count includes every line of the file, also those that define nothing.
    EXPECT_EQ(translation::lineCount(), 22u);
    struct Case {
        int id;
        std::string def, expected;
    };
    const Case cases[] = {
        {1000, "Yes", "Ja"},               // first line wins over the later 1000=Nein
        {1234, "Weekplans", "Weekplans"},  // empty text -> default, later line unseen
        {1235, "x", "A"},
        {1236, "x", "a=b"},        // only the first "=" separates
        {1237, "dflt", "dflt"},    // leading blank: not a definition
        {1238, "dflt", "dflt"},    // blank before "="
        {12, "twelve", "twelve"},  // does not match 123=
        {123, "x", "drei"},
        {1241, "Size", "Größe"},   // leading zero line 01241 is no definition of 1241
        {1243, "dflt", "dflt"},    // nor is +1243
        {1242, "x", " Mitte "},    // blanks of the text are kept
        {1240, "x", "Eins|Zwei"},  // get keeps the bar
        {9999, "", ""},            // no line, empty default
    };
    for (const Case& c : cases) EXPECT_EQ(translation::get(c.id, c.def), c.expected) << c.id;
    // getX turns each bar into CRLF, while get returns the text as written.
    EXPECT_EQ(translation::getX(1240, "x"), "Eins\r\nZwei");
}

TEST_F(Translate, MissingFileGivesDefaults) {
    translation::init((dir_ / "Pedalzon.lang.DE").string());
    EXPECT_EQ(translation::lineCount(), 0u);
    EXPECT_EQ(translation::get(1000, "Yes"), "Yes");
    EXPECT_EQ(translation::get(1000, "One|Two"), "One|Two");
    EXPECT_EQ(translation::getX(1000, "One|Two"), "One\r\nTwo");
    // Every bar becomes CRLF, even at the ends or next to another bar: "|a||" gives an empty part,
    // CRLF, "a", CRLF, an empty part, CRLF and an empty part.
    EXPECT_EQ(translation::getX(1000, "|a||"), "\r\na\r\n\r\n");
}

TEST_F(Translate, UnitCaptions) {
    struct Case {
        int id;
        bool metric;
        std::string expected;
    };
    translation::init((dir_ / "none.lang.EN").string());
    // With no lines loaded, getUnit returns its built-in text, picking the metric or imperial form
    // by the flag, and "UNK" for an id it has no unit for.
    const Case defaults[] = {
        {1155, true, "Height (cm)"}, {1155, false, "Height (in)"},
        {1259, true, "km/h"},        {1259, false, "mph"},
        {1260, true, "km"},          {1260, false, "mi"},
        {1270, true, "Speed km/h"},  {1270, false, "Speed mph"},
        {1706, true, "m"},           {1706, false, "ft"},
        {1762, true, "min/km"},      {1762, false, "min/mi"},
        {1234, true, "UNK"},         {1234, false, "UNK"},
        {1703, false, "UNK"},  // imperial id is no key
    };
    for (const Case& c : defaults) EXPECT_EQ(translation::getUnit(c.id, c.metric), c.expected) << c.id;

    // Loaded texts take precedence over the built-in units, for the metric and the imperial form
    // alike.
    translation::init(kSample);
    EXPECT_EQ(translation::getUnit(1259, true), "km/Std");
    EXPECT_EQ(translation::getUnit(1259, false), "Meilen/h");
    // The expected value equals the built-in imperial text.
    EXPECT_EQ(translation::getUnit(1260, false), "mi");
}

TEST_F(Translate, IdModeShowsIds) {
    translation::init(kSample);
    // The XX suffix switches to id mode, which also clears the lines read from the sample file
    // just before.
    translation::init((dir_ / "Pedalzon.lang.XX").string());
    EXPECT_TRUE(translation::idMode());
    EXPECT_EQ(translation::lineCount(), 0u);
    EXPECT_EQ(translation::get(1013, "OK"), "1013");
    EXPECT_EQ(translation::get(1000, "Yes"), "1000");  // file lines are gone, not consulted
    EXPECT_EQ(translation::getX(1240, "a|b"), "1240");
    EXPECT_EQ(translation::getUnit(1259, true), "1259");
    // In id mode the imperial form shows its own id, 1703 for 1259, although 1703 itself is not
    // accepted as a unit id.
    EXPECT_EQ(translation::getUnit(1259, false), "1703");
    // An id without a unit stays "UNK" even in id mode.
    EXPECT_EQ(translation::getUnit(1234, true), "UNK");

    // Letter case as written: "lang.xx" is an ordinary (here missing) file.
    translation::init((dir_ / "Pedalzon.lang.xx").string());
    EXPECT_FALSE(translation::idMode());
    EXPECT_EQ(translation::get(1013, "OK"), "OK");
}

TEST_F(Translate, LineBreaksAndEncodings) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t lines;
        std::string text2;  // text of id 2
    };
    // CRLF, a lone CR and a lone LF each end one line: "1=a\r\n\n2=b\r\r\n" splits into "1=a", "",
    // "2=b" and "" for 4 lines, and a last line without a break still counts.
    const Case cases[] = {
        {"lf", "1=a\n2=b\n", 2, "b"},
        {"cr", "1=a\r2=b\r", 2, "b"},
        {"crlf no final break", "1=a\r\n2=b", 2, "b"},
        {"mixed with blank lines", "1=a\r\n\n2=b\r\r\n", 4, "b"},
        {"utf8 without bom", "2=Grüße\n", 1, "Grüße"},
        {"ansi",
         "1=x\n2=Gr\xFC\xDF"
         "e \x80\n",
         2, "Grüße €"},
        {"empty", "", 0, "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the same file name, and the "empty" case expects the previous table to
        // be replaced, not added to.
        translation::init(writeBytes("case.lang.TT", c.bytes));
        EXPECT_EQ(translation::lineCount(), c.lines);
        // The ansi case expects bytes that are not valid UTF-8 to come back as the UTF-8 text
        // shown, while UTF-8 input is kept unchanged.
        EXPECT_EQ(translation::get(2, "dflt"), c.text2);
    }
}

TEST_F(Translate, LogsTheLineCountWithThousandsDots) {
    std::string bytes;
    // 2413 lines with ids 1000 to 3412, so 3412 is the last id, looked up at the end.
    for (int i = 0; i < 2413; ++i) bytes += std::to_string(1000 + i) + "=x\r\n";
    std::string file = writeBytes("big.lang.TT", bytes);

    std::vector<std::string> lines;
    {
        // The lines are taken inside this block, while the capture is still active.
        testsupport::LogCapture log(2);
        translation::init(file);
        lines = log.lines();
    }

    // The count is written with a dot every three digits, so 2413 appears as "2.413"; only the end
    // of a log line is compared because the log adds its own prefix.
    const std::string expected = "Read translations " + file + " 2.413";
    bool found = false;
    for (const std::string& l : lines)
        found = found || (l.size() >= expected.size() &&
                          l.compare(l.size() - expected.size(), expected.size(), expected) == 0);
    EXPECT_TRUE(found) << (lines.empty() ? std::string("no log line") : lines.back());
    EXPECT_EQ(translation::lineCount(), 2413u);
    EXPECT_EQ(translation::get(3412, "d"), "x");
}

TEST_F(Translate, ReadersSeeWholeTables) {
    std::string fileA = writeBytes("a.lang.TT", "1=A\n2=A\n3=A\n");
    std::string fileB = writeBytes("b.lang.TT", "1=B\n2=B\n3=B\n");
    translation::init(fileA);
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; !stop; ++i) {
                std::string v = translation::get(1 + i % 3, "none");
                // A reader that met a half-loaded or empty table would get "none" here and count
                // as mixed, so zero means every lookup saw one whole file.
                if (v != "A" && v != "B") ++mixed;
            }
        });
    }
    // The 200 alternating loads start with fileB and end with fileA, since i = 199 is odd.
    for (int i = 0; i < 200; ++i) translation::init(i % 2 ? fileA : fileB);
    stop = true;
    for (auto& th : readers) th.join();
    EXPECT_EQ(mixed.load(), 0);
}

TEST(TranslateStart, LanguageChoice) {
    struct Case {
        std::string osName, stored, code;
    };
    // defaultLanguageCode gives "DE" for "de" in either case and "EN" otherwise, also for an empty
    // name; a stored code is kept when it is exactly "DE" or "EN", so "FR" and "de" fall back to
    // that default.
    const Case cases[] = {
        {"de", "", "DE"},   {"DE", "", "DE"},   {"en", "", "EN"},   {"fr", "", "EN"},
        {"", "", "EN"},  // failing query
        {"de", "EN", "EN"}, {"en", "DE", "DE"}, {"de", "FR", "DE"}, {"en", "de", "EN"},
    };
    for (const Case& c : cases) {
        std::string def = translation::defaultLanguageCode(c.osName);
        EXPECT_EQ(translation::chooseLanguageCode(c.stored, def), c.code) << c.osName << "/" << c.stored;
    }
    // The path is built from the base folder, the docs subfolder and the language code as suffix.
    EXPECT_EQ(translation::languageFileName("/opt/pedalzon/", "DE"), "/opt/pedalzon/docs/Pedalzon.lang.DE");
}

TEST(TranslateShipped, FilesAreWellFormedAndMatch) {
    std::map<int, std::string> de = readShipped(kDocs + "Pedalzon.lang.DE");
    std::map<int, std::string> en = readShipped(kDocs + "Pedalzon.lang.EN");
    EXPECT_FALSE(de.empty());
    std::set<int> deIds, enIds;
    for (auto& [id, text] : de) deIds.insert(id);
    for (auto& [id, text] : en) enIds.insert(id);
    // Both files must define exactly the same ids, so a text added to one language must be added
    // to the other.
    EXPECT_EQ(deIds, enIds);
    EXPECT_EQ(en[1000], "Yes");
    EXPECT_EQ(de[1000], "Ja");
    // The German unit text is the same as the English one.
    EXPECT_EQ(de[1259], "km/h");
}
