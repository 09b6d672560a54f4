/*
 * Drives the process-wide mlog logger against a temporary folder and a fake clock, checking the
 * file lines, the in-memory lists that are drained for display, and file housekeeping. Each
 * fixture test starts through start, which calls mlog::init with a four-digit configuration, and
 * TearDown resets the shared state so no test sees another's settings. The digits set the info,
 * debug, connections info and connections debug levels in that order; errors are always written,
 * and a 2 in the info or debug digit also copies lines into a list. Further tests cover cutting
 * long texts, remote logging, activation, moving and pruning log files, listing files and
 * concurrent writers.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

// Lines of a file without their CR LF; fails the test when a line lacks CR.
std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string all = readFile(path);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t lf = all.find('\n', start);
        EXPECT_NE(lf, std::string::npos) << "unterminated line in " << path;
        // Stops at a last line without LF once the failure is recorded, instead of looping on
        // npos.
        if (lf == std::string::npos) break;
        std::string line = all.substr(start, lf - start);
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CR LF: " << line;
        // The CR is stripped only after it was checked, so callers compare against plain texts.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = lf + 1;
    }
    return lines;
}

// The logger's lines carry the kernel thread id, so the expected prefix is built from gettid of
// the calling thread.
std::string threadId() { return std::to_string(static_cast<long>(::syscall(SYS_gettid))); }

void touch(const std::string& path) { std::ofstream(path) << "x"; }

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    // Sorted because directory_iterator yields names in no fixed order.
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class MyLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.dir();
        // The name follows the same date and time pattern the pruning and listing tests create.
        logFile_ = dir_ + "20250312_1405_Pedalzon.log";
        // 2025-03-12 14:05:33.123
        clock_.set(core::encodeDateTime(2025, 3, 12, 14, 5, 33, 123));
    }
    void TearDown() override {
        // Closing the logger, switching remote logging off and restoring 0000 keeps one test's
        // settings from leaking into the next.
        mlog::prepareFree();
        mlog::remoteLogging = false;
        mlog::setLoggingConfig("0000");
    }

    void start(const std::string& config, bool deactivated = false) {
        mlog::init(core::fileFormatSettings(), logFile_, config, deactivated);
    }

    // The file lines without their time stamp and thread id: "Level text".
    std::vector<std::string> levelsAndTexts() {
        std::vector<std::string> out;
        // Every call runs at the fake time on this thread, so each line must start with this exact
        // prefix.
        const std::string prefix = "14:05:33.123 " + threadId() + "-";
        for (const std::string& line : fileLines(logFile_)) {
            EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
            // The min keeps substr in range when a short line has already failed the prefix check.
            out.push_back(line.substr(std::min(prefix.size(), line.size())));
        }
        return out;
    }

    core::FakeClock clock_;
    testsupport::TempDir tmp_{"mylogtest"};
    std::string dir_;
    std::string logFile_;
};

TEST_F(MyLogTest, FileLineHasTimeThreadLevelAndText) {
    start("1010");
    mlog::info("Started");
    // Time, thread id, a dash, level and text, ended by CR LF.
    EXPECT_EQ(readFile(logFile_), "14:05:33.123 " + threadId() + "-Info Started\r\n");
    EXPECT_EQ(mlog::logFileName(), "20250312_1405_Pedalzon.log");
    EXPECT_EQ(mlog::logFilePath(), logFile_);
    // The remote log sits beside the main log, with a suffix added to the base name.
    EXPECT_EQ(mlog::remoteLogFileName(), dir_ + "20250312_1405_PedalzonRemoteBase.log");
}

TEST_F(MyLogTest, TimeOfDayIsPaddedAndRoundedToMilliseconds) {
    start("1010");
    // A time with 7 ms must print as .007, and the last millisecond of the day must not round into
    // the next second.
    clock_.set(core::encodeDateTime(2025, 1, 2, 3, 4, 5, 7));
    mlog::info("a");
    clock_.set(core::encodeDateTime(2025, 1, 2, 23, 59, 59, 999));
    mlog::info("b");
    std::vector<std::string> lines = fileLines(logFile_);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "03:04:05.007 " + threadId() + "-Info a");
    EXPECT_EQ(lines[1], "23:59:59.999 " + threadId() + "-Info b");
}

TEST_F(MyLogTest, SecondInitOnTheSameFileAppends) {
    start("1010");
    mlog::info("first start");
    // prepareFree closes the file; a second init on the same path appends rather than truncating.
    mlog::prepareFree();
    start("1010");
    mlog::info("second start");
    EXPECT_EQ(levelsAndTexts(), (std::vector<std::string>{"Info first start", "Info second start"}));
}

struct LevelCase {
    const char* config;
    std::vector<std::string> fileLines;
    std::vector<std::string> memoTags;  // list lines after the time stamp
};

TEST_F(MyLogTest, ConfigurationSelectsFileAndListLines) {
    // Reading 2120: info 2, debug 1, connections info 2, connections debug 0. Info and debug reach
    // the file and, with a 2 in either digit, the list; connection lines only reach the file here,
    // as their list needs the Connections view. Errors of both kinds appear under every
    // configuration, 0000 included.
    const LevelCase cases[] = {
        {"0000", {"Error e", "Error ce"}, {}},
        {"1010", {"Info i", "Error e", "Info ci", "Error ce"}, {}},
        {"2120",
         {"Info i", "Debug d", "Error e", "Info ci", "Error ce"},
         {" INFO i", " DEBUG d", " ERROR e"}},
        {"1210",
         {"Info i", "Debug d", "Error e", "Info ci", "Error ce"},
         {" INFO i", " DEBUG d", " ERROR e"}},
        {"0101", {"Debug d", "Error e", "Debug cd", "Error ce"}, {}},
        {"2222",
         {"Info i", "Debug d", "Error e", "Info ci", "Debug cd", "Error ce"},
         {" INFO i", " DEBUG d", " ERROR e"}},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.config);
        // Each case starts from an empty file so only its own six calls are compared.
        fs::remove(logFile_);
        start(c.config);
        mlog::info("i");
        mlog::debug("d");
        mlog::error("e");
        mlog::connectionsInfo("ci");
        mlog::connectionsDebug("cd");
        mlog::connectionsError("ce");
        EXPECT_EQ(levelsAndTexts(), c.fileLines);
        // List lines carry the full date, a space and the upper-case level instead of the file's
        // thread prefix.
        std::vector<std::string> memo = mlog::drainMemoLines();
        ASSERT_EQ(memo.size(), c.memoTags.size());
        for (std::size_t i = 0; i < memo.size(); ++i) {
            EXPECT_EQ(memo[i], "2025-03-12 14:05:33.123" + c.memoTags[i]);
        }
        // The connection lines need the Connections view.
        EXPECT_TRUE(mlog::drainConnectionsMemoLines().empty());
        mlog::prepareFree();
    }
}

TEST_F(MyLogTest, SwitchingBackTo1010EndsTheListCopies) {
    start("1210");
    EXPECT_TRUE(mlog::memoCapture);
    // With no digit at 2 any more, list copying stops and the next info line is not listed.
    mlog::setLoggingConfig("1010");
    EXPECT_FALSE(mlog::memoCapture);
    mlog::info("x");
    EXPECT_TRUE(mlog::drainMemoLines().empty());
    EXPECT_EQ(mlog::infoLevel, 1);
    EXPECT_EQ(mlog::debugLevel, 0);
    EXPECT_EQ(mlog::connectionsInfoLevel, 1);
    EXPECT_EQ(mlog::connectionsDebugLevel, 0);
}

TEST_F(MyLogTest, MalformedConfigurationIsRefusedAndLevelsStay) {
    start("2121");
    // Empty, too short, a letter, a leading space and a sign are all refused with EConvertError,
    // and the levels set by 2121 stay unchanged.
    for (const char* bad : {"", "101", "10a0", " 101", "-101"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(mlog::setLoggingConfig(bad), EConvertError);
        EXPECT_EQ(mlog::infoLevel, 2);
        EXPECT_EQ(mlog::debugLevel, 1);
        EXPECT_EQ(mlog::connectionsInfoLevel, 2);
        EXPECT_EQ(mlog::connectionsDebugLevel, 1);
    }
    // Only the first four characters count.
    mlog::setLoggingConfig("0100xyz");
    EXPECT_EQ(mlog::infoLevel, 0);
    EXPECT_EQ(mlog::debugLevel, 1);
}

TEST_F(MyLogTest, InitWithMalformedConfigurationStillOpensTheFile) {
    // Although init raises on the bad configuration, the file is open afterwards and an error line
    // still arrives.
    EXPECT_THROW(start("1x10"), EConvertError);
    mlog::error("still logged");
    EXPECT_EQ(levelsAndTexts(), (std::vector<std::string>{"Error still logged"}));
}

struct CutCase {
    const char* name;
    std::string text;
    bool noCut;
    std::string expected;
};

TEST_F(MyLogTest, LongTextsAreCut) {
    const std::string a20000(20000, 'a');
    std::string umlauts;
    for (int i = 0; i < 20001; ++i) umlauts += "\xC3\xA4";  // a-umlaut, one code unit each
    std::string umlautsCut;
    for (int i = 0; i < 20000; ++i) umlautsCut += "\xC3\xA4";
    // A surrogate pair across the limit is not split.
    const std::string emoji = std::string(19999, 'a') + "\xF0\x9F\x98\x80" + "b";

    // The limit is 20000 characters: one more is cut to 20000 plus three dots. The umlaut case has
    // 20001 two-byte characters, so cutting by bytes would fail. In the last case the four-byte
    // character needs two UTF-16 code units at positions 20000 and 20001; rather than split it,
    // the cut drops it and ends at 19999.
    const CutCase cases[] = {
        {"20001 characters", a20000 + "b", false, a20000 + "..."},
        {"exactly 20000", a20000, false, a20000},
        {"noCut keeps it whole", a20000 + "bc", true, a20000 + "bc"},
        {"counts characters, not bytes", umlauts, false, umlautsCut + "..."},
        {"surrogate pair at the limit", emoji, false, std::string(19999, 'a') + "..."},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(logFile_);
        start("2010");
        // noCut is a global flag, so it is set anew for every case.
        mlog::noCut = c.noCut;
        mlog::info(c.text);
        std::vector<std::string> lines = levelsAndTexts();
        ASSERT_EQ(lines.size(), 1u);
        // EXPECT_TRUE with == keeps a failure report from printing two 20000-character strings.
        EXPECT_TRUE(lines[0] == "Info " + c.expected);
        std::vector<std::string> memo = mlog::drainMemoLines();
        ASSERT_EQ(memo.size(), 1u);
        EXPECT_TRUE(memo[0] == "2025-03-12 14:05:33.123 INFO " + c.expected);
        mlog::prepareFree();
    }
}

TEST_F(MyLogTest, InfoForceNeverCutsAndConnectionsInfoAlwaysCuts) {
    const std::string longText = std::string(20000, 'x') + "yz";
    start("1010");
    mlog::noCut = false;
    // infoForce writes the whole text with noCut off; connectionsInfo cuts with noCut on, while
    // connectionsError keeps the whole text.
    mlog::infoForce(longText);
    mlog::noCut = true;
    mlog::connectionsInfo(longText);
    mlog::connectionsError(longText);
    std::vector<std::string> lines = levelsAndTexts();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0] == "Info " + longText);
    EXPECT_TRUE(lines[1] == "Info " + std::string(20000, 'x') + "...");
    EXPECT_TRUE(lines[2] == "Error " + longText);
}

struct ConnectionsCase {
    bool capture;
    bool pageShown;
    bool forceTabInfo;
    bool listed;
};

TEST_F(MyLogTest, ConnectionLinesReachTheirListOnlyWhenShownOrForced) {
    // capture sets connectionsMemoCapture, pageShown sets connectionsPageShown, forceTabInfo is
    // the last argument. Lines are listed only when capture is on and the page is shown or the
    // call forces it; capture off wins even when both others are on.
    const ConnectionsCase cases[] = {
        {false, true, true, false},
        {true, false, false, false},
        {true, false, true, true},
        {true, true, false, true},
    };
    start("2222");
    for (const ConnectionsCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.capture << c.pageShown << c.forceTabInfo);
        mlog::connectionsMemoCapture = c.capture;
        mlog::connectionsPageShown = c.pageShown;
        mlog::connectionsInfo("ci", c.forceTabInfo);
        mlog::connectionsDebug("cd", c.forceTabInfo);
        mlog::connectionsError("ce", c.forceTabInfo);
        // An exception is listed with its text only, without the exception's message.
        mlog::connectionsException("cx", std::runtime_error("boom"), c.forceTabInfo);
        std::vector<std::string> lines = mlog::drainConnectionsMemoLines();
        if (c.listed) {
            const std::string stamp = "2025-03-12 14:05:33.123";
            EXPECT_EQ(lines, (std::vector<std::string>{stamp + " INFO ci", stamp + " DEBUG cd",
                                                       stamp + " ERROR ce", stamp + " ERROR cx"}));
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // Connection lines never go to the Debug panel's list.
        EXPECT_TRUE(mlog::drainMemoLines().empty());
    }
}

TEST_F(MyLogTest, ExceptionWritesTwoErrorLinesAndListsTheTextOnly) {
    start("0000");
    mlog::exception("load failed", std::runtime_error("no such file"));
    // The first line joins text and message with a colon and ends in a space; the second carries
    // no text. At 0000 nothing is listed.
    EXPECT_EQ(levelsAndTexts(), (std::vector<std::string>{"Error load failed: no such file ", "Error "}));
    EXPECT_TRUE(mlog::drainMemoLines().empty());
    // A 2 in the debug digit is enough to list the next exception.
    mlog::setLoggingConfig("0200");
    mlog::exception("again", std::runtime_error("x"));
    EXPECT_EQ(mlog::drainMemoLines(), (std::vector<std::string>{"2025-03-12 14:05:33.123 ERROR again"}));
}

TEST_F(MyLogTest, RemoteInfoNeedsRemoteLoggingAndInfoLevel) {
    const std::string remoteFile = dir_ + "20250312_1405_PedalzonRemoteBase.log";
    start("1010");
    // remoteLogging is still off, so remoteInfo writes nowhere: not the main file, not the remote
    // file, not the remote list.
    mlog::remoteInfo("before");
    EXPECT_TRUE(levelsAndTexts().empty());
    EXPECT_FALSE(fs::exists(remoteFile));
    EXPECT_TRUE(mlog::drainRemoteMemoLines().empty());

    mlog::remoteLogging = true;
    mlog::remoteInfo("Remote started");
    EXPECT_EQ(levelsAndTexts(), (std::vector<std::string>{"Info Remote started"}));
    // The remote file takes the list's date stamp, not the main file's prefix, and still ends in
    // CR LF.
    EXPECT_EQ(readFile(remoteFile), "2025-03-12 14:05:33.123 INFO Remote started\r\n");
    EXPECT_EQ(mlog::drainRemoteMemoLines(),
              (std::vector<std::string>{"2025-03-12 14:05:33.123 INFO Remote started"}));

    // With the info digit at 0 remoteInfo stays silent even with remoteLogging on; the main file
    // keeps its single line.
    mlog::setLoggingConfig("0010");
    mlog::remoteInfo("silent");
    EXPECT_EQ(levelsAndTexts().size(), 1u);
    EXPECT_TRUE(mlog::drainRemoteMemoLines().empty());
}

TEST_F(MyLogTest, DeactivatedLoggerWritesNothingUntilToggled) {
    start("1010", true);
    EXPECT_FALSE(mlog::loggingActive());
    mlog::info("hidden");
    mlog::error("hidden too");
    // activateLogging toggles: the first call turns the logger on, the second off again.
    mlog::activateLogging();
    EXPECT_TRUE(mlog::loggingActive());
    mlog::info("shown");
    mlog::activateLogging();
    mlog::info("hidden again");
    EXPECT_EQ(levelsAndTexts(), (std::vector<std::string>{"Info shown"}));
}

TEST_F(MyLogTest, NothingIsWrittenBeforeInitOrAfterPrepareFree) {
    // A configuration can be set before init, but nothing is written until init opens a file.
    mlog::setLoggingConfig("2222");
    mlog::info("no file yet");
    EXPECT_FALSE(fs::exists(logFile_));
    start("1010");
    mlog::info("kept");
    mlog::prepareFree();
    // After prepareFree even error lines are dropped.
    mlog::info("after free");
    mlog::error("after free");
    EXPECT_EQ(levelsAndTexts(), (std::vector<std::string>{"Info kept"}));
}

TEST_F(MyLogTest, MoveLogfileCarriesTheFileAndGoesOnThere) {
    start("1010");
    mlog::info("old place");
    const std::string newDir = dir_ + "moved";
    fs::create_directory(newDir);
    // The folder is given without a trailing separator; the expected path below has one added.
    mlog::moveLogfile(newDir);  // no trailing separator
    mlog::info("new place");
    const std::string moved = newDir + "/20250312_1405_Pedalzon.log";
    EXPECT_FALSE(fs::exists(logFile_));
    EXPECT_EQ(mlog::logFilePath(), moved);
    EXPECT_EQ(mlog::logFileName(), "20250312_1405_Pedalzon.log");
    // The remote log name still points at the original folder; only the main log moved.
    EXPECT_EQ(mlog::remoteLogFileName(), dir_ + "20250312_1405_PedalzonRemoteBase.log");
    // From here the helpers read the moved file, which must hold both lines.
    logFile_ = moved;
    EXPECT_EQ(levelsAndTexts(), (std::vector<std::string>{"Info old place", "Info new place"}));
}

TEST_F(MyLogTest, FailedMoveRaisesAndKeepsWritingTheOldFile) {
    start("1010");
    mlog::info("before");
    // Moving into a folder that does not exist raises filesystem_error and leaves the logger on
    // its old file.
    EXPECT_THROW(mlog::moveLogfile(dir_ + "missing/"), fs::filesystem_error);
    mlog::info("after");
    EXPECT_EQ(mlog::logFilePath(), logFile_);
    EXPECT_EQ(levelsAndTexts(), (std::vector<std::string>{"Info before", "Info after"}));
}

// logs and remoteLogs are the files created, remainingCount the count passed to deleteOld,
// keptLogs and keptRemote the newest of each kind expected to survive. In these cases remote logs
// keep at most ten even when remainingCount is larger.
struct PruneCase {
    int logs;
    int remoteLogs;
    int remainingCount;
    int keptLogs;
    int keptRemote;
};

TEST_F(MyLogTest, DeleteOldKeepsTheNewestOfEachKind) {
    const PruneCase cases[] = {
        {205, 12, 200, 200, 10},
        {205, 12, 5, 5, 5},
        {150, 8, 200, 150, 8},
        {3, 3, 0, 0, 0},
    };
    for (const PruneCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.logs << "/" << c.remoteLogs << " keep " << c.remainingCount);
        const std::string logs = dir_ + "logs/";
        fs::remove_all(logs);
        fs::create_directories(logs + "sub");
        std::vector<std::string> logNames, remoteNames;
        for (int i = 0; i < c.logs; ++i) {
            // Spread over days and minutes so that the names sort by time.
            char name[64];
            // For i below 336 each i gets its own month and day, so name order follows creation
            // order; hour and minute only vary the rest.
            std::snprintf(name, sizeof name, "2024%02d%02d_%02d%02d_Pedalzon.log", 1 + i / 28 % 12,
                          1 + i % 28, i / 60 % 24, i % 60);
            logNames.push_back(name);
        }
        // As text these names do not sort in creation order, so the expectation below sorts them
        // to find the newest.
        for (int i = 0; i < c.remoteLogs; ++i)
            remoteNames.push_back("2025010" + std::to_string(i % 10) + "_" + std::to_string(1000 + i) +
                                  "_PedalzonRemoteBase.log");
        for (const auto& n : logNames) touch(logs + n);
        for (const auto& n : remoteNames) touch(logs + n);
        // Not log files of this kind: they stay.
        const std::vector<std::string> others = {"bugreportLog.txt", "notes.log",
                                                 "19991231_2359_Pedalzon.log"};
        for (const auto& n : others) touch(logs + n);
        // A matching name in a subfolder must survive, so pruning looks only at the top folder.
        touch(logs + "sub/20000101_0000_Pedalzon.log");

        mlog::deleteOld(logs, c.remainingCount);

        // After sorting, the last keptLogs and keptRemote names are the newest, the ones expected
        // to remain.
        std::sort(logNames.begin(), logNames.end());
        std::sort(remoteNames.begin(), remoteNames.end());
        std::vector<std::string> expected(others.begin(), others.end());
        expected.insert(expected.end(), logNames.end() - c.keptLogs, logNames.end());
        expected.insert(expected.end(), remoteNames.end() - c.keptRemote, remoteNames.end());
        expected.push_back("sub");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesIn(logs), expected);
        EXPECT_TRUE(fs::exists(logs + "sub/20000101_0000_Pedalzon.log"));
    }
}

TEST_F(MyLogTest, DeleteOldOfAMissingFolderDoesNothing) {
    // A folder that does not exist is not an error.
    EXPECT_NO_THROW(mlog::deleteOld(dir_ + "none/", 1));
}

TEST_F(MyLogTest, GetFileListMatchesIgnoringCaseTopOrWholeTree) {
    fs::create_directories(dir_ + "a/b");
    // The upper-case name shows that matching ignores case; the files in a and a/b are found only
    // when recursing.
    touch(dir_ + "20250101_1000_PEDALZON.LOG");
    touch(dir_ + "a/20250101_1100_Pedalzon.log");
    touch(dir_ + "a/b/20250101_1200_Pedalzon.log");
    touch(dir_ + "other.txt");
    struct Case {
        bool topDirOnly;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, {dir_ + "20250101_1000_PEDALZON.LOG"}},
        {false,
         {dir_ + "20250101_1000_PEDALZON.LOG", dir_ + "a/20250101_1100_Pedalzon.log",
          dir_ + "a/b/20250101_1200_Pedalzon.log"}},
    };
    for (const Case& c : cases) {
        TFileInfoListLog list;
        mlog::getFileList(list, dir_, "20*_Pedalzon.log", c.topDirOnly);
        // ComparerASC gives the listing a fixed order to compare.
        list.sort(TFileInfoListLog::ComparerASC);
        std::vector<std::string> got;
        for (const TFileInfoLog* f : list) got.push_back(f->getFilename());
        EXPECT_EQ(got, c.expected);
    }
    TFileInfoListLog none;
    // An empty folder path and a missing folder both add nothing, even with the match-all pattern.
    mlog::getFileList(none, "", "*", true);
    mlog::getFileList(none, dir_ + "missing", "*", false);
    EXPECT_EQ(none.count(), 0);
}

TEST(FileInfoLog, GetFilenameJoinsWithOneSeparator) {
    struct Case {
        const char* directory;
        const char* expected;
    };
    // A trailing separator, forward or backslash, is not doubled.
    const Case cases[] = {
        {"/var/logs/", "/var/logs/x.log"},
        {"/var/logs", "/var/logs/x.log"},
        {"C:\\logs\\", "C:\\logs\\x.log"},
    };
    for (const Case& c : cases) EXPECT_EQ(TFileInfoLog("x.log", c.directory).getFilename(), c.expected);
}

TEST(FileInfoLog, ComparerAscPutsOldestFirst) {
    TFileInfoListLog list;
    list.add(new TFileInfoLog("20250312_1405_Pedalzon.log", "/b/"));
    list.add(new TFileInfoLog("20250312_1406_Pedalzon.log", "/a/"));
    list.add(new TFileInfoLog("20241231_2359_Pedalzon.log", "/b/"));
    list.add(new TFileInfoLog("20250101_0000_Pedalzon.log", "/a/"));
    list.sort(TFileInfoListLog::ComparerASC);
    std::vector<std::string> got;
    for (const TFileInfoLog* f : list) got.push_back(f->getFilename());
    // The order follows the joined path, directory first and then name, so the /a/ files lead.
    EXPECT_EQ(got,
              (std::vector<std::string>{"/a/20250101_0000_Pedalzon.log", "/a/20250312_1406_Pedalzon.log",
                                        "/b/20241231_2359_Pedalzon.log", "/b/20250312_1405_Pedalzon.log"}));
}

TEST_F(MyLogTest, LinesFromManyThreadsStayWhole) {
    start("1010");
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                // The 200-character tail makes any interleaving of two writes show up as a broken
                // line.
                mlog::info("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                           std::string(200, 'p'));
            }
        });
    }
    for (auto& th : threads) th.join();
    std::vector<std::string> lines = fileLines(logFile_);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    // Every line must match the whole layout; a line spliced from two writes fails the match or
    // the count.
    const std::regex layout(R"(14:05:33\.123 \d+-Info thread \d line \d+ p{200})");
    for (const std::string& line : lines) ASSERT_TRUE(std::regex_match(line, layout)) << line;
}

TEST_F(MyLogTest, DrainingWhileProducingLosesNoLine) {
    start("2010");
    constexpr int kProducers = 4;
    constexpr int kLines = 2000;
    // Counts producers still running so the main thread keeps draining while lines are added.
    std::atomic<int> running{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&running, p] {
            for (int i = 0; i < kLines; ++i) {
                if (i % 2 == 0) {
                    // Even indexes go to the Debug list, odd ones to the Connections list, each
                    // tagged with producer and index so all 8000 are distinct.
                    mlog::addMemoString(std::to_string(p) + ":" + std::to_string(i));
                } else {
                    mlog::addConnectionsMemoString(std::to_string(p) + ":" + std::to_string(i));
                }
            }
            --running;
        });
    }
    std::vector<std::string> drained;
    while (running > 0) {
        for (auto& l : mlog::drainMemoLines()) drained.push_back(std::move(l));
        for (auto& l : mlog::drainConnectionsMemoLines()) drained.push_back(std::move(l));
    }
    for (auto& th : producers) th.join();
    // A last drain after joining collects what arrived after the loop's final pass.
    for (auto& l : mlog::drainMemoLines()) drained.push_back(std::move(l));
    for (auto& l : mlog::drainConnectionsMemoLines()) drained.push_back(std::move(l));
    ASSERT_EQ(drained.size(), static_cast<std::size_t>(kProducers * kLines));
    std::sort(drained.begin(), drained.end());
    // Every line was unique when added, so an adjacent duplicate after sorting would mean a drain
    // handed a line out twice.
    EXPECT_EQ(std::unique(drained.begin(), drained.end()), drained.end());
}

}  // namespace
