/*
 * Exercises the path, placeholder, folder, text-reading and text-writing helpers of TFileUtils,
 * together with the encoding helpers in core and TStringUtils. Most checks are tables of input and
 * expected output walked in a loop. Tests that touch the disk work inside a TempDir. Tests that
 * need registered program folders or injected disk faults set them up through ProgramFolders,
 * setProgramFolders or the ForTests setters. Several tests round-trip a name: getSaveFilename
 * produces the stored form with placeholders and backslashes, and searchFilename and its variants
 * turn it back into a real path.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/StringUtilsText.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using testsupport::LogCapture;
using testsupport::ProgramFolders;
using testsupport::readFile;
using testsupport::TempDir;

// ---- Path texts --------------------------------------------------------------------------

TEST(FileUtilsPathTexts, SingleTextOperations) {
    // Each row carries the function both as a pointer and as text, so a failing expectation says
    // which of the single-string helpers broke. The rows mix Windows and Linux separators because
    // every helper here accepts both.
    struct Case {
        std::string (*op)(const std::string&);
        const char* name;
        std::string in;
        std::string out;
    };
    // adjustDir appends "/" only when the text does not already end in either separator, and
    // leaves empty and blank text unchanged. getPath keeps everything up to the last separator of
    // either kind, so "/a/b\\c.txt" gives "/a/b\\". removeOneDir drops a trailing separator, then
    // cuts the last level but keeps a root separator: "C:\\a" gives "C:\\", and "C:\\" gives "".
    const Case cases[] = {
        {TFileUtils::adjustDir, "adjustDir", "C:\\a\\", "C:\\a\\"},
        {TFileUtils::adjustDir, "adjustDir", "C:/a/", "C:/a/"},
        {TFileUtils::adjustDir, "adjustDir", "/home/a", "/home/a/"},
        {TFileUtils::adjustDir, "adjustDir", "C:\\a", "C:\\a/"},
        {TFileUtils::adjustDir, "adjustDir", "", ""},
        {TFileUtils::adjustDir, "adjustDir", "   ", "   "},
        {TFileUtils::adjustFilenameToOS, "adjustFilenameToOS", "{x}\\docs\\a.pdzx", "{x}/docs/a.pdzx"},
        {TFileUtils::adjustFilenameToOS, "adjustFilenameToOS", "/a/b", "/a/b"},
        {TFileUtils::getPath, "getPath", "C:\\a\\b.txt", "C:\\a\\"},
        {TFileUtils::getPath, "getPath", "/a\\b/c.txt", "/a\\b/"},
        {TFileUtils::getPath, "getPath", "/a/b\\c.txt", "/a/b\\"},
        {TFileUtils::getPath, "getPath", "c.txt", ""},
        {TFileUtils::removePath, "removePath", "/a/b/c.txt", "c.txt"},
        {TFileUtils::removePath, "removePath", "C:\\a\\c.txt", "c.txt"},
        {TFileUtils::removePath, "removePath", "c.txt", "c.txt"},
        {TFileUtils::removePath, "removePath", "/a/", ""},
        {TFileUtils::getSuffix, "getSuffix", "a.b.pdzx", "pdzx"},
        {TFileUtils::getSuffix, "getSuffix", "Readme", "Readme"},
        {TFileUtils::removeSuffix, "removeSuffix", "a.b.pdzx", "a.b"},
        {TFileUtils::removeSuffix, "removeSuffix", "Readme", ""},
        {TFileUtils::removeOneDir, "removeOneDir", "C:\\a\\b\\", "C:\\a"},
        {TFileUtils::removeOneDir, "removeOneDir", "C:\\a", "C:\\"},
        {TFileUtils::removeOneDir, "removeOneDir", "C:\\", ""},
        {TFileUtils::removeOneDir, "removeOneDir", "/home/a/b/", "/home/a"},
        {TFileUtils::removeOneDir, "removeOneDir", "/home", "/"},
        {TFileUtils::removeOneDir, "removeOneDir", "/", ""},
        {TFileUtils::removeOneDir, "removeOneDir", "abc", ""},
        {TFileUtils::removeLeadingTrailingDelimiter, "removeLeadingTrailingDelimiter", "\\a\\b\\", "a\\b"},
        {TFileUtils::removeLeadingTrailingDelimiter, "removeLeadingTrailingDelimiter", "//a//", "/a/"},
        {TFileUtils::removeLeadingTrailingDelimiter, "removeLeadingTrailingDelimiter", "a", "a"},
        {TFileUtils::removeLeadingTrailingDelimiter, "removeLeadingTrailingDelimiter", "/", ""},
    };
    // removeLeadingTrailingDelimiter strips only one separator at each end, so "//a//" keeps
    // "/a/". getSuffix returns the whole name when there is no dot, while removeSuffix then
    // returns empty.
    for (const Case& c : cases) EXPECT_EQ(c.op(c.in), c.out) << c.name << "(" << c.in << ")";
}

TEST(FileUtilsPathTexts, SplitPathPartsAndNotation) {
    // splitPathParts returns the folder levels before the name, then one empty entry in place of
    // the name, so "C:\\a\\b\\c.txt" gives C:, a, b and "". A leading "/" becomes an empty first
    // part, a doubled separator becomes an empty middle part, and a name with no separator gives
    // no parts.
    const std::pair<std::string, Lines> cases[] = {
        {"C:\\a\\b\\c.txt", {"C:", "a", "b", ""}},
        {"/home/u/c.txt", {"", "home", "u", ""}},
        {"a\\\\b\\c", {"a", "", "b", ""}},
        {"c.txt", {}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TFileUtils::splitPathParts(in), out) << in;
    // isDirectoryNotation accepts exactly "." and "..", not longer runs of dots and not empty
    // text.
    EXPECT_TRUE(TFileUtils::isDirectoryNotation("."));
    EXPECT_TRUE(TFileUtils::isDirectoryNotation(".."));
    EXPECT_FALSE(TFileUtils::isDirectoryNotation("..."));
    EXPECT_FALSE(TFileUtils::isDirectoryNotation(""));
}

// ---- Placeholders ------------------------------------------------------------------------

TEST(FileUtilsPlaceholders, SaveFilename) {
    struct Case {
        std::string in, ext1, ext2, out;
    };
    // app and data play the program folder and the data folder. getSaveFilename replaces the
    // matching prefix with {appPath} or {programData}, turns "/" into "\\" and writes "&" as
    // "&#38;".
    const std::string app = "C:\\P\\", data = "D:\\Data\\";
    // A name that already holds "&#38;" is not encoded twice. Names under either alternative
    // folder are stored under {programData}. The alternative folder is tried before the program
    // folders, so in "F:\\Ext\\C:\\P\\x" only the ext1 prefix is replaced. A name under no folder
    // keeps its drive and only has its separators changed.
    const Case cases[] = {
        {"C:\\P\\docs\\a.pdzx", "", "", "{appPath}\\docs\\a.pdzx"},
        {"D:\\Data\\exercises\\b.pdzx", "", "", "{programData}\\exercises\\b.pdzx"},
        {"E:/other/c.pdzx", "", "", "E:\\other\\c.pdzx"},
        {"E:\\Tom & Jerry.mp4", "", "", "E:\\Tom &#38; Jerry.mp4"},
        {"E:\\Tom &#38; Jerry.mp4", "", "", "E:\\Tom &#38; Jerry.mp4"},  // stored again
        {"F:\\Ext\\media\\v.mp4", "F:\\Ext\\", "G:\\Ext2\\", "{programData}\\media\\v.mp4"},
        {"G:\\Ext2\\media\\v.mp4", "F:\\Ext\\", "G:\\Ext2\\", "{programData}\\media\\v.mp4"},
        // An alternative folder takes precedence over the program folders.
        {"F:\\Ext\\C:\\P\\x", "F:\\Ext\\", "", "{programData}\\C:\\P\\x"},
        // Linux paths: the separators become "\".
        {"/opt/p/docs/a.pdzx", "", "", "\\opt\\p\\docs\\a.pdzx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TStringUtils::getSaveFilename(c.in, app, data, c.ext1, c.ext2), c.out) << c.in;
    // With Linux folders, a path under the program folder still gets the placeholder and
    // backslashes, so the stored form is the same on both systems.
    EXPECT_EQ(TStringUtils::getSaveFilename("/opt/p/docs/a.pdzx", "/opt/p/", "/data/", "", ""),
              "{appPath}\\docs\\a.pdzx");
}

// Gives each test a fresh temporary tree with four sibling folders playing the program folder, the
// data folder and two alternative folders. Each path ends in "/" so relative names can be appended
// directly.
class PlaceholderFolders : public ::testing::Test {
protected:
    TempDir tmp{"pedalzon-paths"};
    std::string app = tmp.dir() + "app/", data = tmp.dir() + "data/", ext1 = tmp.dir() + "ext1/",
                ext2 = tmp.dir() + "ext2/";
};

TEST_F(PlaceholderFolders, SearchTriesEachFolderInTurn) {
    // The layout gives each lookup rule one row that proves it. w.mp4 is in both alternative
    // folders, v.mp4 is only in ext2, and x.png is only in data although it is asked for under
    // {appPath}.
    tmp.write("app/docs/a.pdzx", "a");
    tmp.write("data/images/x.png", "x");  // moved from the program folder
    tmp.write("data/exercises/b.pdzx", "b");
    tmp.write("ext2/media/v.mp4", "v");
    tmp.write("ext1/media/w.mp4", "w");
    tmp.write("ext2/media/w.mp4", "w2");
    tmp.write("data/Tom & Jerry.mp4", "t");

    struct Case {
        std::string stored;
        std::string found;  // empty: not found
    };
    // An {appPath} name missing under app is retried under data. {programData} and
    // {programDataPath} both resolve against data, then ext1, then ext2, so w.mp4 comes from ext1
    // even though ext2 also holds it.
    const Case cases[] = {
        {"{appPath}\\docs\\a.pdzx", app + "docs/a.pdzx"},
        {"{appPath}\\images\\x.png", data + "images/x.png"},
        {"{programData}\\exercises\\b.pdzx", data + "exercises/b.pdzx"},
        {"{programDataPath}\\exercises\\b.pdzx", data + "exercises/b.pdzx"},
        {"{programData}\\media\\v.mp4", ext2 + "media/v.mp4"},
        {"{programData}\\media\\w.mp4", ext1 + "media/w.mp4"},
        {"{programData}\\media\\missing.mp4", ""},
        {"{appPath}\\docs\\missing.pdzx", ""},
    };
    // On a miss, searchFilename falls back to the stored text while searchFilenameElseEmpty
    // returns empty, so one row checks both.
    for (const Case& c : cases) {
        EXPECT_EQ(TFileUtils::searchFilename(c.stored, app, data, ext1, ext2),
                  c.found.empty() ? c.stored : c.found)
            << c.stored;
        EXPECT_EQ(TFileUtils::searchFilenameElseEmpty(c.stored, app, data, ext1, ext2), c.found) << c.stored;
    }
    // Empty input gives empty from both lookups, not a folder path.
    EXPECT_EQ(TFileUtils::searchFilename("", app, data, ext1, ext2), "");
    EXPECT_EQ(TFileUtils::searchFilenameElseEmpty("", app, data, ext1, ext2), "");
    // Without alternative folders only the program folders are tried.
    EXPECT_EQ(TFileUtils::searchFilenameElseEmpty("{programData}\\media\\v.mp4", app, data, "", ""), "");

    // Stored with a character reference, read back decoded by the XML reader.
    const std::string stored = TStringUtils::getSaveFilename(data + "Tom & Jerry.mp4", app, data, "", "");
    EXPECT_EQ(stored, "{programData}\\Tom &#38; Jerry.mp4");
    EXPECT_EQ(
        TFileUtils::searchFilename(TStringUtils::replaceSpecialCharactersFromXML(stored), app, data, "", ""),
        data + "Tom & Jerry.mp4");
    // A name under neither folder comes back as it was.
    const std::string outside = tmp.write("elsewhere/o.pdzx", "o");
    EXPECT_EQ(TFileUtils::searchFilename(TStringUtils::getSaveFilename(outside, app, data, "", ""), app, data,
                                         "", ""),
              outside);
}

// searchFilenameX checks candidates against a given container of resolved names instead of the
// disk. Unlike searchFilename, it does not retry an {appPath} name under the data folder.
TEST_F(PlaceholderFolders, SearchInKnownNamesSkipsTheMovedCandidate) {
    // Holds resolved native paths; a candidate counts as found only when it equals one of these
    // exactly.
    const std::set<std::string> known = {data + "images/x.png", ext2 + "media/v.mp4", app + "docs/a.pdzx"};
    struct Case {
        std::string stored, result;
    };
    const Case cases[] = {
        {"{appPath}\\docs\\a.pdzx", app + "docs/a.pdzx"},
        {"{appPath}\\images\\x.png", "{appPath}\\images\\x.png"},  // no program-folder-moved try
        {"{programData}\\media\\v.mp4", ext2 + "media/v.mp4"},
        {"{programData}\\media\\none.mp4", "{programData}\\media\\none.mp4"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFileUtils::searchFilenameX(c.stored, app, data, ext1, ext2, known), c.result) << c.stored;
    // Nothing on disk is consulted.
    tmp.write("data/only-on-disk.png", "d");
    EXPECT_EQ(TFileUtils::searchFilenameX("{programData}\\only-on-disk.png", app, data, "", "", known),
              "{programData}\\only-on-disk.png");
    // A map keyed by resolved names serves as well as a set; only the keys are consulted.
    const std::map<std::string, int> dictionary = {{data + "images/x.png", 1}};
    EXPECT_EQ(TFileUtils::searchFilenameX("{programData}\\images\\x.png", app, data, "", "", dictionary),
              data + "images/x.png");
}

// isInsideProgramFolders is true only for a path strictly below a registered folder after links
// and ".." are resolved. The folder itself, a sibling with a similar name, and any path checked
// before registration are false.
TEST(FileUtilsProgramFolders, InsideMeansBelowAResolvedFolder) {
    TempDir tmp("pedalzon-paths");
    const std::string app = tmp.dir() + "app/", data = tmp.dir() + "data";
    fs::create_directories(app + "docs");
    fs::create_directories(data + "/logs");
    fs::create_directories(tmp.dir() + "other");
    // A link inside data points at a sibling folder, to show the answer is judged by where the
    // path resolves, not by how it is spelled.
    fs::create_symlink(tmp.dir() + "other", data + "/link");

    EXPECT_FALSE(TFileUtils::isInsideProgramFolders(app + "docs/a.txt"));  // nothing registered
    fs::create_directories(tmp.dir() + "stick/Pedalzon");
    const std::string stick = tmp.dir() + "stick/Pedalzon/";
    // The stick folder is not registered yet, so this stays false until setProgramFolders adds it
    // as the third folder.
    EXPECT_FALSE(TFileUtils::isInsideProgramFolders(stick + "x.pdzx"));
    // ProgramFolders registers app and data for the test. setProgramFolders then registers the
    // same two plus the stick folder, with an empty fourth.
    ProgramFolders folders(app, data);
    TFileUtils::setProgramFolders(app, data, stick, "");
    // Names ending in a separator count as inside even when the folder, or deeper levels, do not
    // exist yet. "docs/../../other/x" climbs out of app and is false.
    const std::pair<std::string, bool> cases[] = {
        {app + "docs/a.txt", true},
        {app + "docs/", true},
        {app + "new/", true},  // a folder still to be made, named with its separator
        {data + "/new/", true},
        {stick + "x.pdzx", true},
        {stick, false},
        {tmp.dir() + "stick/y", false},
        {data + "/logs/x.log", true},
        {data + "/new/deeper/file", true},
        {app + "docs/../../other/x", false},
        {data + "/link/x", false},  // resolves outside
        {data, false},              // the folder itself
        {app, false},
        {tmp.dir() + "data2/x", false},
        {tmp.dir() + "other/x", false},
        {"", false},
    };
    for (const auto& [path, inside] : cases)
        EXPECT_EQ(TFileUtils::isInsideProgramFolders(path), inside) << path;
}

// ---- Folders and file facts --------------------------------------------------------------

TEST(FileUtilsFolders, CheckDirSequenceCreatesEachLevel) {
    TempDir tmp("pedalzon-paths");
    // LogCapture collects what checkDirSequence logs about each level it inspects or creates.
    LogCapture log;
    const std::string target = tmp.dir() + "a/b/c";
    TFileUtils::checkDirSequence(target);
    EXPECT_TRUE(fs::is_directory(target));
    const std::string text = log.text();
    // The log names the requested path and the existing temporary folder. Each created level
    // appears with a trailing "/" and the result of creating it in parentheses.
    EXPECT_NE(text.find("CheckDirSequence: " + target), std::string::npos) << text;
    EXPECT_NE(text.find("Dir exists: " + tmp.dir()), std::string::npos) << text;
    EXPECT_NE(text.find("Created Dir: " + tmp.dir() + "a/b/ (true)"), std::string::npos) << text;
    EXPECT_NE(text.find("Created Dir: " + tmp.dir() + "a/b/c/ (true)"), std::string::npos) << text;

    TFileUtils::checkDirSequence(target);  // exists: no log line
    // Reading log.text() above drained the capture, so empty text here means the second call
    // logged nothing.
    EXPECT_EQ(log.text(), "");

    // Stored separators work too; a file in the way fails the level and those below it.
    tmp.write("f/blocker", "x");
    // The backslashes are converted and "f" exists. "blocker" is a file, so the "sub" level below
    // it cannot be made, and the log records that level with "(false)".
    TFileUtils::checkDirSequence(tmp.file("f\\blocker\\sub"));
    EXPECT_FALSE(fs::exists(tmp.file("f/blocker/sub")));
    EXPECT_NE(log.text().find("blocker/sub/ (false)"), std::string::npos);
}

// With subfolders off, only top-level files count: 100 + 5 = 105, the hidden file included. With
// subfolders on, 20 + 3 more give 128. The 1000 bytes under ".git" are never counted, and an empty
// or missing path gives 0.
TEST(FileUtilsFolders, DirSizeCountsFilesAndOptionallySubfolders) {
    TempDir tmp("pedalzon-paths");
    tmp.write("a.bin", std::string(100, 'a'));
    tmp.write(".hidden-file", std::string(5, 'h'));
    tmp.write("sub/b.bin", std::string(20, 'b'));
    tmp.write("sub/deeper/c.bin", std::string(3, 'c'));
    tmp.write(".git/d.bin", std::string(1000, 'd'));
    EXPECT_EQ(TFileUtils::getDirSize(tmp.dir(), false), 105);
    EXPECT_EQ(TFileUtils::getDirSize(tmp.dir(), true), 128);
    EXPECT_EQ(TFileUtils::getDirSize("", true), 0);
    EXPECT_EQ(TFileUtils::getDirSize(tmp.file("missing"), true), 0);
}

TEST(FileUtilsFolders, DiskFreeAndFileFacts) {
    TempDir tmp("pedalzon-paths");
    // getDiskFree returns a positive count for an existing folder and -1 for a missing path, a
    // plain file or a Windows share name.
    EXPECT_GT(TFileUtils::getDiskFree(tmp.dir()), 0);
    EXPECT_EQ(TFileUtils::getDiskFree(tmp.file("missing")), -1);
    const std::string file = tmp.write("f.txt", "12345");
    EXPECT_EQ(TFileUtils::getDiskFree(file), -1);  // not a folder
    EXPECT_EQ(TFileUtils::getDiskFree("\\\\server\\share"), -1);

    // Pairs file system type numbers with whether isNetworkFileSystemType counts them as network
    // mounts. The three local ones are marked in their rows.
    const std::pair<std::int64_t, bool> types[] = {
        {0x6969, true},
        {0xFF534D42, true},
        {0xFE534D42, true},
        {0x517B, true},
        {0xEF53, false} /* ext4 */,
        {0x01021994, false} /* tmpfs */,
        {0x58465342, false} /* xfs */,
    };
    for (const auto& [type, network] : types) EXPECT_EQ(core::isNetworkFileSystemType(type), network) << type;

    // getFileSize returns -1 both for a missing path and for a folder, so -1 cannot tell the two
    // apart.
    EXPECT_EQ(TFileUtils::getFileSize(file), 5);
    EXPECT_EQ(TFileUtils::getFileSizeX(file, true), 5);
    EXPECT_EQ(TFileUtils::getFileSize(tmp.file("missing")), -1);
    EXPECT_EQ(TFileUtils::getFileSize(tmp.dir()), -1);

    const std::time_t stamp = 1700000000;  // 2023-11-14 22:13:20 UTC
    // Access and modification times are both set to stamp. getFileChangeDate must then match the
    // local date-time that unixToLocalDateTime makes from the same seconds, and gives 0.0 for a
    // missing file.
    struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_NEAR(TFileUtils::getFileChangeDate(file), core::unixToLocalDateTime(static_cast<double>(stamp)),
                1e-9);
    EXPECT_EQ(TFileUtils::getFileChangeDate(tmp.file("missing")), 0.0);
    // Only called to show it runs without throwing; no result is checked.
    TFileUtils::listSDUSB();
}

TEST(FileUtilsFolders, DownloadsFolder) {
    TempDir tmp("pedalzon-paths");
    // EnvVar points HOME and XDG_CONFIG_HOME into the temporary tree for this test. Without
    // user-dirs.dirs the answer is HOME plus "/Downloads".
    testsupport::EnvVar home("HOME", tmp.file("home"));
    testsupport::EnvVar config("XDG_CONFIG_HOME", tmp.file("cfg"));
    EXPECT_EQ(TFileUtils::getAppSharedDownloadsPath(""), tmp.file("home") + "/Downloads");
    tmp.write("cfg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n");
    // Once user-dirs.dirs names XDG_DOWNLOAD_DIR, its "$HOME" is expanded. The argument has no
    // effect in either case.
    EXPECT_EQ(TFileUtils::getAppSharedDownloadsPath("ignored"), tmp.file("home") + "/Dl");
}

// ---- File text ---------------------------------------------------------------------------

TEST(FileUtilsText, LineBreaksAndByteOrderMark) {
    // CRLF, LF and a lone CR all break lines, and empty lines between breaks stay. One trailing
    // break is dropped, so "a\n\n" gives "a" and "". A leading UTF-8 byte order mark is removed,
    // and a file holding only the mark gives no lines.
    const std::pair<std::string, Lines> cases[] = {
        {"a\r\nb\r\n", {"a", "b"}}, {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},     {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\n", {"a", ""}},       {"\xEF\xBB\xBFx\r\ny", {"x", "y"}},
        {"\xEF\xBB\xBF", {}},       {"", {}},
        // Longer than one read.
        {"\xEF\xBB\xBF" + std::string(70000, 'x') + "\r\n" + std::string(70000, 'y'),
         {std::string(70000, 'x'), std::string(70000, 'y')}},
    };
    TempDir tmp("pedalzon-paths");
    for (const auto& [bytes, lines] : cases) {
        const std::string file = tmp.write("t.txt", bytes);
        EXPECT_EQ(TFileUtils::readFileUTF8(file), lines) << bytes;
        // The same lines as views of the whole text.
        const std::string text = TFileUtils::readFileTextUTF8(file);
        // splitTextLineViews on readFileTextUTF8's text must give the same lines, so both read
        // paths share the break and mark rules. The views point into text, which outlives them
        // until they are copied into Lines.
        const std::vector<std::string_view> views = core::splitTextLineViews(text);
        EXPECT_EQ(Lines(views.begin(), views.end()), lines) << bytes;
    }
}

TEST(FileUtilsText, TextThatIsNotUtf8IsReadAsWindows1252) {
    // The first test data file is not valid UTF-8, so readFileUTF8 decodes it as Windows-1252. The
    // second is UTF-8 with a byte order mark.
    const Lines lines = TFileUtils::readFileUTF8(std::string(PEDALZON_TEST_DATA) + "/paths/ansi-umlauts.txt");
    EXPECT_EQ(lines, (Lines{"Grüße aus März", "€ 5 – ÄÖÜ"}));
    EXPECT_EQ(TFileUtils::readFileUTF8(std::string(PEDALZON_TEST_DATA) + "/paths/utf8-bom.pdzx"),
              (Lines{"<?xml version=\"1.0\"?>", "<Pedalzon>", "  <name>Köln</name>", "</Pedalzon>"}));

    // isValidUtf8 must accept well-formed sequences and reject truncated, overlong and
    // out-of-range ones. The rows with runs of plain characters place the first non-plain byte at
    // different offsets.
    const std::pair<std::string, bool> utf8[] = {
        {"plain", true},        {"K\xC3\xB6ln", true},   {"\xF0\x9F\x98\x80", true},  {"\xC3", false},
        {"\xC0\xAF", false},    {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\xFC", false},
        {"\xE2\x82\xAC", true}, {"\xE0\x80\x80", false},
        // Long runs of plain characters around the first byte that is not one.
        {"abcdefgh\xC3", false},   {"abcdefghijklmno\xC3\xB6xyz", true}, {"12345678\xFF" "12345678", false},
        {"1234567\xC3\xB6", true},
    };
    for (const auto& [bytes, valid] : utf8) EXPECT_EQ(core::isValidUtf8(bytes), valid) << bytes;
    // windows1252ToUtf8 maps each byte to its code page character. A byte the code page leaves
    // undefined, such as 0x81, becomes the code point of the same value, written as two UTF-8
    // bytes.
    EXPECT_EQ(core::windows1252ToUtf8("\x80\x81\x9F\xA0\xFF"), "€\xC2\x81Ÿ\xC2\xA0ÿ");
}

// When the requested file is missing, readFileUTF8 searches its folder and subfolders for exactly
// one file whose name differs only in the numeric prefix, ignoring case. Two candidates, a name
// without a numeric prefix, or a different rest of the name give no lines.
TEST(FileUtilsText, MissingFileFoundUnderAnotherNumericPrefix) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        Lines expected;
    };
    const Case cases[] = {
        {{{"sub/07-Ramp.pdzx", "seven"}}, {"seven"}},
        {{{"07-ramp.pdzx", "lower case"}}, {"lower case"}},
        {{{"sub/07-Ramp.pdzx", "seven"}, {"other/08-Ramp.pdzx", "eight"}}, {}},  // two: nothing
        {{{"MyRamp.pdzx", "not a prefix"}}, {}},
        {{{"x-Ramp.pdzx", "letters"}}, {}},
        {{{"07-XRamp.pdzx", "longer"}}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        TempDir tmp("pedalzon-paths");
        // A fresh TempDir per row keeps files of one row from becoming extra candidates in the
        // next.
        for (const auto& [rel, text] : c.files) tmp.write(rel, text);
        EXPECT_EQ(TFileUtils::readFileUTF8(tmp.file("12-Ramp.pdzx")), c.expected)
            << (c.files.empty() ? "" : c.files.front().first);
    }
    EXPECT_EQ(TFileUtils::readFileUTF8("12-Ramp.pdzx"), Lines{});  // no folder to look in
}

// Failures other than encoding propagate as std::runtime_error naming the path: a file that opens
// but cannot be read, an endless device, and a pipe with no writer. The test passes only if
// readFileUTF8 neither returns nor blocks on any of them.
TEST(FileUtilsText, ReadFailureOtherThanEncodingIsRaised) {
    TempDir tmp("pedalzon-paths");
    const std::string pipe = tmp.file("pipe.gpx");
    // The named pipe is owner-only, and nothing ever opens its write end.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"opens, but every read fails", "/proc/self/mem"},
        // Neither a device that never ends nor a pipe without a writer keeps the reader.
        {"endless device", "/dev/zero"},
        {"pipe", pipe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TFileUtils::readFileUTF8(c.path);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
    }
}

// readFileUTF8Safe turns a file it cannot read into one "Can´t open file: " line with the path. It
// deletes that file only inside the registered program folders, and gives no lines for a missing
// file.
TEST(FileUtilsText, SafeReadDeletesUnreadableFilesOnlyInsideProgramFolders) {
    TempDir tmp("pedalzon-paths");
    const std::string inside = tmp.write("data/dl/list.xml", "\xFF\xFE bad");
    const std::string outside = tmp.write("elsewhere/list.xml", "\xFF\xFE bad");
    const std::string good = tmp.write("data/dl/good.xml", "\xEF\xBB\xBFok\r\nfine");
    // Registers the temporary app and data folders, so data/dl counts as inside and elsewhere does
    // not.
    ProgramFolders folders(tmp.dir() + "app/", tmp.dir() + "data/");

    EXPECT_EQ(TFileUtils::readFileUTF8Safe(good), (Lines{"ok", "fine"}));
    EXPECT_EQ(TFileUtils::readFileUTF8Safe(inside), Lines{"Can´t open file: " + inside});
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_EQ(TFileUtils::readFileUTF8Safe(outside), Lines{"Can´t open file: " + outside});
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(TFileUtils::readFileUTF8Safe("/proc/self/mem"), Lines{"Can´t open file: /proc/self/mem"});
    EXPECT_EQ(TFileUtils::readFileUTF8Safe(tmp.file("data/dl/missing.xml")), Lines{});
}

// Writes an archive at rel through libzip, adding the entries in order and truncating any existing
// file. Each byte string is copied into keep, which is reserved to its final size so push_back
// never reallocates. That keeps the buffers given to zip_source_buffer valid until zip_close reads
// them.
std::string makeZip(const TempDir& tmp, const std::string& rel,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = tmp.file(rel);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    std::vector<std::string> keep;
    keep.reserve(entries.size());
    for (const auto& [name, bytes] : entries) {
        keep.push_back(bytes);
        zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
        EXPECT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    EXPECT_EQ(zip_close(z), 0);
    return path;
}

TEST(FileUtilsText, FirstEntryOfAZip) {
    TempDir tmp("pedalzon-paths");
    struct Case {
        std::string bytes;
        Lines lines;
    };
    // Every row decodes to "Köln" and "x": UTF-8 with or without a byte order mark, UTF-16 with
    // either byte order mark, or Windows-1252 when the bytes are not UTF-8. The UTF-16 rows pass
    // an explicit length because their zero bytes would otherwise end the literal.
    const Case cases[] = {
        {"\xEF\xBB\xBFK\xC3\xB6ln\r\nx", {"Köln", "x"}},
        {"K\xC3\xB6ln\nx", {"Köln", "x"}},
        {std::string("\xFF\xFEK\0\xF6\0l\0n\0\r\0\n\0x\0", 16), {"Köln", "x"}},
        {std::string("\xFE\xFF\0K\0\xF6\0l\0n\0\n\0x", 14), {"Köln", "x"}},
        {"K\xF6ln\r\nx", {"Köln", "x"}},
    };
    for (const Case& c : cases) {
        // The second entry is there to show that only the first one is read, and the upper-case
        // suffix is still treated as an archive.
        const std::string zip = makeZip(tmp, "c.ZIP", {{"course.rlv", c.bytes}, {"second.txt", "second"}});
        const auto lines = TFileUtils::readFileUTF8FromZip(zip);
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, c.lines);
    }

    LogCapture log;
    const std::string missing = tmp.file("missing.zip");
    // A missing archive logs a "Can´t read info from" line and gives no value, as does a .zip file
    // that is not an archive.
    EXPECT_FALSE(TFileUtils::readFileUTF8FromZip(missing).has_value());
    EXPECT_NE(log.text().find("Can´t read info from " + missing + ": "), std::string::npos);
    EXPECT_FALSE(TFileUtils::readFileUTF8FromZip(tmp.write("text.zip", "not an archive")).has_value());

    const std::string empty = tmp.write("empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    // An archive with no entries throws instead of giving no value.
    EXPECT_THROW(TFileUtils::readFileUTF8FromZip(empty), std::runtime_error);

    // The .gpx names are read as plain text, and a missing one gives an empty list rather than no
    // value.
    const auto plain = TFileUtils::readFileUTF8FromZip(tmp.write("plain.gpx", "a\r\nb"));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, (Lines{"a", "b"}));
    const auto none = TFileUtils::readFileUTF8FromZip(tmp.file("none.gpx"));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

TEST(FileUtilsText, WritingUsesBomAndCrLf) {
    TempDir tmp("pedalzon-paths");
    const std::string one = tmp.file("one.txt");
    // writeFile writes a UTF-8 byte order mark, the text and one CRLF. writeFile2 writes each line
    // followed by CRLF after the mark, so an empty list leaves only the mark.
    TFileUtils::writeFile(one, "Grüße");
    EXPECT_EQ(readFile(one), "\xEF\xBB\xBFGrüße\r\n");
    const std::string two = tmp.file("two.txt");
    TFileUtils::writeFile2(two, {"a", "", "b"});
    EXPECT_EQ(readFile(two),
              "\xEF\xBB\xBF"
              "a\r\n\r\nb\r\n");
    EXPECT_EQ(TFileUtils::readFileUTF8(two), (Lines{"a", "", "b"}));
    // readFileToString drops the mark and the final break but keeps the inner CRLFs.
    EXPECT_EQ(TFileUtils::readFileToString(two), "a\r\n\r\nb");
    TFileUtils::writeFile2(two, {});
    EXPECT_EQ(readFile(two), "\xEF\xBB\xBF");

    // Replacing a private file keeps it private; no temporary file stays behind.
    ASSERT_EQ(::chmod(one.c_str(), 0600), 0);
    TFileUtils::writeFile(one, "secret");
    struct stat st {};
    ASSERT_EQ(::stat(one.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Two entries, one.txt and two.txt, show the replacement left no temporary file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.dir()), fs::directory_iterator()), 2);

    // Missing folders are not created, so both writers throw.
    EXPECT_THROW(TFileUtils::writeFile(tmp.file("no/such/folder/x.txt"), "x"), std::runtime_error);
    EXPECT_THROW(TFileUtils::writeFile2(tmp.file("no/such/folder/x.txt"), {"x"}), std::runtime_error);
}

// Reads a whole gzip file through zlib in 4 KiB chunks. gzread returns 0 at the end and a negative
// value on error, and either ends the loop.
std::string gunzip(const std::string& path) {
    gzFile_s* gz = gzopen(path.c_str(), "rb");
    EXPECT_NE(gz, nullptr);
    std::string out;
    char buf[4096];
    int n;
    while ((n = gzread(gz, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    gzclose(gz);
    return out;
}

TEST(FileUtilsText, GzipOnce) {
    TempDir tmp("pedalzon-paths");
    // About 2.5 MB of text, so the compressed stream spans more than two 1 MiB blocks.
    std::string big;
    for (int i = 0; big.size() < 2500000; ++i)
        big += "line " + std::to_string(i) + "\r\n";  // spans 1 MiB blocks
    const std::string file = tmp.write("ride.log", big);
    // gzFile writes path + ".gz" beside the source and keeps the source.
    EXPECT_TRUE(TFileUtils::gzFile(file));
    const std::string gz = file + ".gz";
    const std::string first = readFile(gz);
    ASSERT_GE(first.size(), 10u);
    // A gzip stream starts with these two fixed magic bytes.
    EXPECT_EQ(first.substr(0, 2), "\x1F\x8B");
    EXPECT_EQ(gunzip(gz), big);
    EXPECT_TRUE(fs::exists(file));

    tmp.write("ride.log", "changed");
    EXPECT_TRUE(TFileUtils::gzFile(file));  // existing .gz stays untouched
    EXPECT_EQ(readFile(gz), first);

    // A missing source gives false and leaves no .gz behind. An unreadable source throws instead.
    EXPECT_FALSE(TFileUtils::gzFile(tmp.file("missing.log")));
    EXPECT_FALSE(fs::exists(tmp.file("missing.log.gz")));
    EXPECT_THROW(TFileUtils::gzFile("/proc/self/mem"), std::runtime_error);
}

TEST(FileUtilsText, Base64InMimeLines) {
    // Standard alphabet with "=" padding: one input byte gives two characters plus "==", and two
    // give three plus "=".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFE\0", 3), "//4A"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(core::base64Mime(in), out) << in;
    const std::string line57(57, 'a'), line58(58, 'a');
    std::string quads;
    for (int i = 0; i < 19; ++i) quads += "YWFh";
    // Lines break with CRLF after 76 characters, which is every 57 input bytes. 57 bytes give 19
    // groups of "YWFh", exactly 76 characters with no break, and the 58th byte starts a new line
    // with "YQ==".
    EXPECT_EQ(core::base64Mime(line57), quads);  // exactly one full line, no break
    const std::string wrapped = core::base64Mime(line58);
    EXPECT_EQ(wrapped, quads + "\r\nYQ==");

    TempDir tmp("pedalzon-paths");
    const std::string text = tmp.write("t.txt",
                                       "\xEF\xBB\xBF"
                                       "a\nb\n");
    // getBase64 reads the file as text, dropping the mark and joining lines with CRLF without a
    // trailing break, then encodes. getBase64BinaryFile encodes the raw bytes, mark included. Both
    // give empty for a missing file.
    EXPECT_EQ(TFileUtils::getBase64(text), core::base64Mime("a\r\nb"));
    EXPECT_EQ(TFileUtils::getBase64BinaryFile(text), core::base64Mime("\xEF\xBB\xBF"
                                                                      "a\nb\n"));
    EXPECT_EQ(TFileUtils::getBase64(tmp.file("missing")), "");
    EXPECT_EQ(TFileUtils::getBase64BinaryFile(tmp.file("missing")), "");

    const std::string encoded = tmp.file("t.b64");
    // encodeFileBase64 writes the raw-byte encoding as text, so a byte order mark comes before it
    // and a CRLF after it.
    TFileUtils::encodeFileBase64(text, encoded);
    EXPECT_EQ(readFile(encoded), "\xEF\xBB\xBF" +
                                     core::base64Mime("\xEF\xBB\xBF"
                                                      "a\nb\n") +
                                     "\r\n");
}

// TAtomicFileWriter collects writes away from the target and replaces the target only on commit.
// Destroying it without commit leaves the old content in place.
TEST(AtomicFileWriterTest, ReplacesTheTargetOnlyOnCommit) {
    testsupport::TempDir dir;
    const std::string target = dir.write("out.txt", "old");
    // Owner-only permissions, so the check after commit can show that the replaced file's mode
    // survives.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    {
        TAtomicFileWriter file(target);
        file.write("half");
    }
    EXPECT_EQ(testsupport::readFile(target), "old");
    {
        TAtomicFileWriter file(target);
        file.write("new ");
        file.write("text");
        EXPECT_EQ(testsupport::readFile(target), "old");
        file.commit();
    }
    EXPECT_EQ(testsupport::readFile(target), "new text");
    // The replaced file's mode stays; no temporary file is left.
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
    // A writer for a path in a missing folder throws in its constructor, before any write.
    EXPECT_THROW(TAtomicFileWriter(dir.file("missing/out.txt")), std::runtime_error);
}

// The seam of a full and a locked disk: the writers fail as the system would, the
// target keeps what it held and no temporary file stays.
TEST(AtomicFileWriterTest, FullAndLockedDisksFailTheWrite) {
    testsupport::TempDir dir;
    // Clears both injected faults when the test ends, however it ends, so later tests see a normal
    // disk.
    struct Reset {
        ~Reset() {
            TFileUtils::setDiskSpaceForTests(std::nullopt);
            TFileUtils::setLockedFolderForTests("");
        }
    } reset;
    const std::string target = dir.write("rides/ride.tcx", "old");
    // Writes text over target and returns whether writeFileBytes threw. When it throws, the
    // message must contain what.
    const auto fails = [&](const std::string& what, const std::string& text) {
        try {
            TFileUtils::writeFileBytes(target, text);
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
            return true;
        }
        return false;
    };

    // With 10 bytes of simulated space, a 10-byte write succeeds and uses it up, so even one more
    // byte fails with the system's no-space message. The target keeps the ten bytes.
    TFileUtils::setDiskSpaceForTests(10);
    EXPECT_FALSE(fails("", "0123456789"));  // exactly what is left
    EXPECT_TRUE(fails("No space left on device", "x"));
    EXPECT_EQ(testsupport::readFile(target), "0123456789");
    TFileUtils::setDiskSpaceForTests(std::nullopt);
    EXPECT_FALSE(fails("", std::string(100000, 'x')));

    // Writes below the locked folder fail with EACCES. writeFaultFor returns the errno a write of
    // the given size would hit, or 0 when none, and matches the folder only at a separator.
    TFileUtils::setLockedFolderForTests(dir.file("rides"));
    EXPECT_TRUE(fails("Permission denied", "new"));
    EXPECT_EQ(TFileUtils::writeFaultFor(dir.file("rides/sub/a.fit"), 1), EACCES);
    // A folder that only begins alike is not locked.
    EXPECT_EQ(TFileUtils::writeFaultFor(dir.file("rides2/a.fit"), 1), 0);
    TFileUtils::setLockedFolderForTests("");
    EXPECT_FALSE(fails("", "new"));
    EXPECT_EQ(testsupport::readFile(target), "new");
    std::size_t files = 0;
    // After all the faults, rides still holds only ride.tcx, so no failed write left a temporary
    // file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("rides"))) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

// Temporary files of writes a kill interrupted go at the next start; those of a
// running process, and files only named alike, stay.
TEST(StaleTempFilesTest, OnlyThoseOfEndedProcessesGo) {
    // removeStaleTempFiles deletes files, in subfolders too, named "<name>.tmp<pid>" or
    // "<name>.tmp<pid>_<digits>" whose pid is not running, and returns their paths.
    testsupport::TempDir dir;
    // A process that has ended: a child that exited.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    // Reaping the child means its pid no longer names a process.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string ended = std::to_string(child);
    const std::string running = std::to_string(::getpid());
    const std::vector<std::string> gone{dir.write("ride.pdzt.tmp" + ended + "_0", "a"),
                                        dir.write("sub/Pedalzon.pzcc.tmp" + ended, "b")};
    // These stay: a running pid, ".tmp" with no pid, a non-digit or empty part after "_", and a
    // name with no ".tmp" at all.
    const std::vector<std::string> stay{dir.write("ride.tcx.tmp" + running + "_3", "c"),
                                        dir.write("rider.pdzt.tmp", "journal"),
                                        dir.write("notes.tmp" + ended + "_x", "d"),
                                        dir.write("ride.tmp" + ended + "_", "e"),
                                        dir.write("sub/ride.pdzt", "f")};
    std::vector<std::string> removed = TFileUtils::removeStaleTempFiles(dir.dir());
    // The order of removal is not fixed, so both lists are sorted before comparing.
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected = gone;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const std::string& path : gone) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const std::string& path : stay) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    // A missing folder gives an empty list instead of throwing.
    EXPECT_TRUE(TFileUtils::removeStaleTempFiles(dir.file("missing")).empty());
}

}  // namespace
