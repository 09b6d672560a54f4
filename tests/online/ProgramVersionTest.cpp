// The version file: the newer of two copies, its values, and the version texts.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "online/content/ProgramVersion.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::LogCapture;
using testsupport::TempDir;

// Builds a version file with one tag per line. Help is 7 for DE and 9 for EN, the start page is 4
// and the beta is 2.4.1. Only the program and download versions vary, and extra lines go before
// the closing tag.
std::string versionFile(const std::string& version, const std::string& download = "58",
                        const std::string& extra = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PedalzonVersion>\n<programVersion>" + version +
           "</programVersion>\n<programDate>2026-01-02</programDate>\n<betaProgramVersion>2.4.1</betaProgramVersion>\n"
           "<betaProgramDate>2026-02-03</betaProgramDate>\n<helpVersion_DE>7</helpVersion_DE>\n"
           "<helpVersion_EN>9</helpVersion_EN>\n<downloadVersion>" +
           download + "</downloadVersion>\n<startPageVersion>4</startPageVersion>\n" + extra + "</PedalzonVersion>\n";
}

// Seen holds the four values each case compares, taken through the same accessors the program
// uses.
struct Seen {
    std::string programVersion;
    int help;
    int download;
    int startPage;
};

Seen seen(const TProgramVersion& v) {
    return {v.programVersion, v.helpVersion(), v.downloadVersion(), v.startPageVersion()};
}

// The copy with the higher programVersion wins, and on equal versions the downloaded copy is
// taken, so download 60 beats 58. A zero-byte download yields all-empty values even though an
// installed copy exists. Without a programVersion tag nothing is read. After "x" in
// downloadVersion, the start page that follows it also reads 0.
TEST(ProgramVersion, ReadsTheNewerCopy) {
    struct Case {
        std::string what;
        std::optional<std::string> next;       // downloaded copy
        std::optional<std::string> installed;  // installed copy
        std::string language;
        Seen expected;
    };
    const std::vector<Case> cases = {
        {"downloaded newer", versionFile("2.3.49"), versionFile("2.3.48", "50"), "EN", {"2.3.49", 9, 58, 4}},
        {"installed newer", versionFile("2.3.48", "50"), versionFile("2.3.49"), "DE", {"2.3.49", 7, 58, 4}},
        {"equal takes the downloaded", versionFile("2.3.49", "60"), versionFile("2.3.49"), "EN", {"2.3.49", 9, 60, 4}},
        {"zero-byte download", std::string(), versionFile("2.3.49"), "EN", {"", 0, 0, 0}},
        {"only installed", std::nullopt, versionFile("2.3.47"), "EN", {"2.3.47", 9, 58, 4}},
        {"neither", std::nullopt, std::nullopt, "EN", {"", 0, 0, 0}},
        {"x in downloadVersion", versionFile("2.3.49", "x"), std::nullopt, "EN", {"2.3.49", 9, 0, 0}},
        {"only the DE help", std::nullopt,
         "<a>\n<b>\n<programVersion>2.3.1</programVersion>\n<helpVersion_DE>3</helpVersion_DE>\n", "EN",
         {"2.3.1", 0, 0, 0}},
        {"no program version", std::nullopt, "<a>\n<b>\n<downloadVersion>5</downloadVersion>\n", "EN", {"", 0, 0, 0}},
        {"tags in the first lines", std::nullopt,
         "<downloadVersion>12</downloadVersion>\n<startPageVersion>3</startPageVersion>\n"
         "<programVersion>2.3.2</programVersion>\n",
         "EN", {"2.3.2", 0, 12, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory per case guarantees that a copy left out by the case is really absent.
        TempDir dir("version");
        const std::string next = dir.file("Pedalzon.version.next"), installed = dir.file("Pedalzon.version");
        if (c.next) dir.write("Pedalzon.version.next", *c.next);
        if (c.installed) dir.write("Pedalzon.version", *c.installed);
        TProgramVersion v;
        // The language picks the help tag, so a file with only helpVersion_DE read in EN gives
        // help 0.
        v.read(next, installed, c.language);
        const Seen s = seen(v);
        EXPECT_EQ(s.programVersion, c.expected.programVersion);
        EXPECT_EQ(s.help, c.expected.help);
        EXPECT_EQ(s.download, c.expected.download);
        EXPECT_EQ(s.startPage, c.expected.startPage);
    }
}

// Before any read the text is "...". The value read is trimmed, so " 2.3.49 " becomes "2.3.49".
// Once translations are loaded, the text moves onto one padded line and adds the beta line
// indented by 37 blanks.
TEST(ProgramVersion, VersionTexts) {
    TProgramVersion v;
    EXPECT_EQ(v.getVersionString(), "...");
    TempDir dir("version");
    v.read(dir.write("v", versionFile(" 2.3.49 ")), "", "EN");
    EXPECT_EQ(v.programVersion, "2.3.49");
    EXPECT_EQ(v.getVersionString(), "Newest program version: v2.3.49\r\n(2026-01-02)");
    v.translationsLoaded = true;
    EXPECT_EQ(v.getVersionString(), "  Newest program version: v2.3.49 (2026-01-02) \r\n" + std::string(37, ' ') +
                                         "Beta: v2.4.1 (2026-02-03)");
    // A copy whose value is blank keeps the values held.
    v.read(dir.write("w", "<a>\n<b>\n<programVersion> </programVersion>\n"), "", "EN");
    EXPECT_EQ(v.programVersion, "2.3.49");
}

TEST(ProgramVersion, NewerChecks) {
    struct Case {
        std::string current, program;
        bool withLetters, withoutLetters;
    };
    for (const Case& c : std::vector<Case>{{"2.3.48", "2.3.49", true, true},
                                           {"2.10.1", "2.9.9", false, false},
                                           {"2.3.48", "2.3.48c", true, false},
                                           {"2.3.48b", "2.3.48a", false, false},
                                           {"2.3", "2.3.1", false, false}}) {
        SCOPED_TRACE(c.current + " " + c.program);
        TProgramVersion v;
        v.currentVersion = c.current;
        v.programVersion = c.program;
        EXPECT_EQ(v.hasNewerVersion(true), c.withLetters);
        EXPECT_EQ(v.hasNewerVersion(false), c.withoutLetters);
    }
    // The check takes the raw tag text, blanks and all, and counts an equal version as true.
    EXPECT_TRUE(TProgramVersion::hasNewerOrEqualVersionX("<programVersion> 2.3.49 </programVersion>", "2.3.49", true));
}

// The download version is set to 60 and the current one to 57. A second thread then raises the
// current version to 58, 59 and 60, while the main thread polls downloadVersionsEqual until it
// sees the last write.
TEST(ProgramVersion, NumbersSharedWithTheUpdateThread) {
    TProgramVersion v;
    v.setDownloadVersion(60);
    v.setCurrentDownloadVersion(57);
    std::atomic<bool> go{false};
    // The thread spins on go until the main thread sets it, and only then starts writing.
    std::thread update([&] {
        while (!go) std::this_thread::yield();
        for (int i = 58; i <= 60; ++i) v.setCurrentDownloadVersion(i);
    });
    go = true;
    while (!v.downloadVersionsEqual()) std::this_thread::yield();
    update.join();
    EXPECT_EQ(v.currentDownloadVersion(), 60);
}

}  // namespace
