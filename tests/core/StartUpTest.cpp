/*
 * Tests start-up steps: reading the rendering switches from the command line, naming the day log
 * from the start time, choosing the program-data folder from the "ProgramDataDirectory" setting,
 * preparing folders and the log, and the single-instance lock. StartFoldersTest gives each test
 * its own temporary app, config and documents folders. Because prepareFoldersAndLog opens the day
 * log, the fixture frees the log after each test, and the loop cases free it after each pass.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/AvoidDoubleStart.h"
#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/StartUp.h"
#include "platform/InstanceLock.h"
#include "tests/support/TestSupport.h"

namespace {

// The first argument that equals "skia" or "noskia", ignoring case, decides the result, and later
// arguments are ignored. With no such argument the result is true. "noskia2" does not count
// because the whole argument must match.
TEST(StartUp, SkiaSwitchFromTheFirstMatchingArgument) {
    struct Case {
        std::vector<std::string> args;
        bool skia;
    };
    const Case cases[] = {
        {{}, true},
        {{"NOSKIA"}, false},
        {{"NoSkia"}, false},
        {{"skia", "noskia"}, true},
        {{"noskia", "skia"}, false},
        {{"--simulate", "SKIA"}, true},
        {{"other", "noskia2"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(core::skiaFromCommandLine(c.args), c.skia);
    }
}

TEST(StartUp, MainBlockSetsTheRenderingSwitches) {
    // The vulkan switch is set first to show that applyCommandLine clears it in both runs below.
    core::setVulkanCanvas(true);
    std::string prog = "pedalzon", arg = "NOSKIA";
    char* argv[] = {prog.data(), arg.data(), nullptr};
    // argc 2 passes "NOSKIA" after the program name. The second call, with argc 1, sees no
    // arguments and falls back to the default of true.
    core::StartUp::applyCommandLine(2, argv);
    EXPECT_FALSE(core::skiaCanvas());
    EXPECT_FALSE(core::vulkanCanvas());
    core::setVulkanCanvas(true);
    core::StartUp::applyCommandLine(1, argv);
    EXPECT_TRUE(core::skiaCanvas());
    EXPECT_FALSE(core::vulkanCanvas());
}

TEST(StartUp, LogFileNameFromTheStartTime) {
    // The name is built from year, month, day, an underscore, hour and minute. Seconds and
    // milliseconds are dropped without rounding, so 14:05:59.999 still gives "1405".
    EXPECT_EQ(core::StartUp::logFileNameFor(core::encodeDateTime(2025, 3, 12, 14, 5, 59, 999)),
              "20250312_1405_Pedalzon.log");
    EXPECT_EQ(core::StartUp::logFileNameFor(core::encodeDateTime(2026, 1, 2, 0, 0, 0, 0)),
              "20260102_0000_Pedalzon.log");
}

TEST(StartUp, ProgramDataFolderFromSettingElseDocuments) {
    // Only appPath, configPath and documents are set here. The data folder defaults to documents
    // plus the program folder name.
    core::StartFolders folders{"/opt/p/", "/home/u/.config/Pedalzon/", "/home/u/Documents/", {}};
    const struct {
        std::optional<std::string> setting;
        std::string folder;
        std::optional<std::string> settingAfter;
    } cases[] = {
        {std::nullopt, "/home/u/Documents/Pedalzon/", std::nullopt},
        {"/data/rides", "/data/rides/", "/data/rides"},  // no trailing separator
        {"/data/rides/", "/data/rides/", "/data/rides/"},
        {"  ", "/home/u/Documents/Pedalzon/", "  "},
        {"/", "/Pedalzon/", "/Pedalzon/"},  // the bare root, corrected in the list only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(none)"));
        TConfigList config;
        if (c.setting) config.storeStringValue("ProgramDataDirectory", *c.setting);
        EXPECT_EQ(core::StartUp::programDataFolder(config, folders), c.folder);
        const TConfigEntry* entry = config.getEntry("ProgramDataDirectory");
        // A null entry means the setting was never written. The default folder is not stored back
        // into the config.
        EXPECT_EQ(entry ? std::optional<std::string>(entry->value) : std::nullopt, c.settingAfter);
    }
}

class StartFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        folders.appPath = tmp.dir() + "app/";
        folders.configPath = tmp.dir() + "config/";
        folders.documents = tmp.dir() + "docs/";
        std::filesystem::create_directories(folders.appPath);
    }
    // Called after every test so the day log opened by prepareFoldersAndLog does not stay in use
    // into the next test.
    void TearDown() override { mlog::prepareFree(); }

    // Directory order is not fixed, so the names are sorted before they are compared.
    static std::vector<std::string> namesIn(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void writeCfg(const std::map<std::string, std::string>& values) {
        std::filesystem::create_directories(folders.configPath);
        TConfigList list;
        for (const auto& [key, value] : values) list.storeStringValue(key, value);
        // Writes the start-up config file that prepareFoldersAndLog reads from configPath, using
        // the file format settings.
        list.saveAs(folders.configPath + "Pedalzon.cfg", nullptr, nullptr, core::fileFormatSettings());
    }

    testsupport::TempDir tmp{"startfolders"};
    core::StartFolders folders;
    // This start time gives the day-log name "20260201_0905_" followed by the program name, as
    // checked in the tests below.
    const TDateTime start = core::encodeDateTime(2026, 2, 1, 9, 5, 0, 0);
};

TEST_F(StartFoldersTest, FirstStartCreatesTheFoldersAndTheDayLog) {
    const core::StartResult r = core::StartUp::prepareFoldersAndLog(folders, start);
    // With no config file, the data folder is the documents default, the config folder is created,
    // and the log goes to the data folder's logs subfolder.
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_EQ(r.appPathRef, folders.documents + "Pedalzon/");
    EXPECT_EQ(r.appPathRefInit, folders.configPath);
    EXPECT_EQ(r.appPath, folders.appPath);
    EXPECT_TRUE(std::filesystem::is_directory(folders.configPath));
    EXPECT_TRUE(r.emptyCfgListAtStart);
    EXPECT_FALSE(r.windowsStore);
    EXPECT_EQ(r.createNote, "Create AppPathRef: " + r.appPathRef + " true");
    EXPECT_EQ(r.logFile, r.appPathRef + "logs/20260201_0905_Pedalzon.log");
    EXPECT_EQ(mlog::logFilePath(), r.logFile);
}

// emptyCfgListAtStart is false only when the config file has entries and the data folder it names
// already holds the settings file. Either one alone still counts as a first start.
TEST_F(StartFoldersTest, FirstStartMarkFromTheTwoFiles) {
    const struct {
        const char* name;
        bool cfgEntries;
        bool settingsFile;
        bool empty;
    } cases[] = {
        {"nothing", false, false, true},
        {"start-up file only", true, false, true},
        {"settings file only", false, true, true},
        {"both", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = tmp.dir() + c.name + "/";
        // The config folder is cleared on each pass so no case inherits an earlier case's file.
        std::filesystem::remove_all(folders.configPath);
        if (c.cfgEntries) writeCfg({{"ProgramDataDirectory", data}});
        else writeCfg({});
        // The settings file must be placed in the folder that start-up will actually use: the
        // configured one, or else the documents default.
        const std::string used = c.cfgEntries ? data : folders.documents + "Pedalzon/";
        if (c.settingsFile) testsupport::writeFileMakingFolders(used + "Pedalzon.pdzc", "x");
        const core::StartResult r = core::StartUp::prepareFoldersAndLog(folders, start);
        ASSERT_TRUE(r.ok) << r.problem;
        EXPECT_EQ(r.emptyCfgListAtStart, c.empty);
        mlog::prepareFree();
    }
}

// Log names start with the date, so sorting by name also sorts by age. In the data folder, the
// newest 20 of the 25 day logs and the newest 10 of the 12 remote-base logs remain, plus the new
// day log. The app folder keeps its newest 10 of 15 logs. notes.txt does not match the log-name
// pattern and is left alone.
TEST_F(StartFoldersTest, OldLogsArePruned) {
    const std::string data = tmp.dir() + "data/";
    writeCfg({{"ProgramDataDirectory", data}});
    std::vector<std::string> dayLogs, remoteLogs, appLogs;
    for (int i = 1; i <= 25; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "202501%02d_1200_Pedalzon.log", i);
        dayLogs.push_back(name);
        testsupport::writeFileMakingFolders(data + "logs/" + name, "x");
    }
    for (int i = 1; i <= 12; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "202502%02d_1200_PedalzonRemoteBase.log", i);
        remoteLogs.push_back(name);
        testsupport::writeFileMakingFolders(data + "logs/" + name, "x");
    }
    for (int i = 1; i <= 15; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "202403%02d_1200_Pedalzon.log", i);
        appLogs.push_back(name);
        testsupport::writeFileMakingFolders(folders.appPath + "logs/" + name, "x");
    }
    testsupport::writeFileMakingFolders(folders.appPath + "logs/notes.txt", "x");

    const core::StartResult r = core::StartUp::prepareFoldersAndLog(folders, start);
    ASSERT_TRUE(r.ok) << r.problem;
    std::vector<std::string> expected(dayLogs.end() - 20, dayLogs.end());
    expected.insert(expected.end(), remoteLogs.end() - 10, remoteLogs.end());
    expected.push_back("20260201_0905_Pedalzon.log");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(data + "logs"), expected);
    std::vector<std::string> appExpected(appLogs.end() - 10, appLogs.end());
    appExpected.push_back("notes.txt");
    EXPECT_EQ(namesIn(folders.appPath + "logs"), appExpected);
}

// The marker file in appPath selects the store layout. The program data is copied from appPath to
// the documents data folder through the copyNewerProgramData callback, which is called once here.
// The run then uses that data folder as appPath, and the original folder is kept in appPathOrg.
TEST_F(StartFoldersTest, StoreLayoutCopiesAndRunsFromTheDataFolder) {
    testsupport::writeFile(folders.appPath + core::StartUp::kStoreMarker, "");
    std::vector<std::string> copies;
    folders.copyNewerProgramData = [&](const std::string& ap, const std::string& pd,
                                       const std::function<void(const std::string&)>& log) {
        copies.push_back(ap + " -> " + pd);
        log("Newer version: copy from " + ap + " to " + pd);
    };
    const core::StartResult r = core::StartUp::prepareFoldersAndLog(folders, start);
    ASSERT_TRUE(r.ok) << r.problem;
    const std::string data = folders.documents + "Pedalzon/";
    EXPECT_EQ(copies, (std::vector<std::string>{folders.appPath + " -> " + data}));
    EXPECT_TRUE(r.windowsStore);
    EXPECT_EQ(r.appPath, data);
    EXPECT_EQ(r.appPathOrg, folders.appPath);
    // Its lines reach the day log once it is open.
    mlog::prepareFree();
    EXPECT_NE(testsupport::readFile(r.logFile).find("Newer version: copy from " + folders.appPath), std::string::npos);
}

TEST_F(StartFoldersTest, UnusableProgramDataFolderStopsTheStart) {
    // A regular file named "file" means "file/data" can never be created as a folder.
    testsupport::writeFile(tmp.dir() + "file", "x");
    writeCfg({{"ProgramDataDirectory", tmp.dir() + "file/data"}});
    const core::StartResult r = core::StartUp::prepareFoldersAndLog(folders, start);
    EXPECT_FALSE(r.ok);
    // rfind(prefix, 0) == 0 checks that problem starts with this text. The path in the message has
    // gained a trailing separator.
    EXPECT_EQ(r.problem.rfind("The app can't find the program-directory:\r\n" + tmp.dir() + "file/data/\r\n\r\n", 0),
              0u)
        << r.problem;
    EXPECT_TRUE(r.logFile.empty());
}

// check returns AlreadyRunning while another InstanceLock holds the path, and First once the path
// is free. After First, the lock stays held until release. A lock path inside a folder that does
// not exist gives Unprotected.
TEST(AvoidDoubleStart, OutcomeFollowsTheLock) {
    const testsupport::TempDir tmp("avoiddoublestart");
    const std::string dir = tmp.path().string();
    const std::string lockPath = dir + "/pedalzon";
    {
        // The scope ends this lock, which frees the path for the check that follows.
        platform::InstanceLock other(lockPath);
        ASSERT_EQ(other.tryAcquire(), platform::InstanceLock::Result::Acquired);
        EXPECT_EQ(core::AvoidDoubleStart::check(lockPath), core::AvoidDoubleStart::Outcome::AlreadyRunning);
        EXPECT_FALSE(core::AvoidDoubleStart::held());
    }
    EXPECT_EQ(core::AvoidDoubleStart::check(lockPath), core::AvoidDoubleStart::Outcome::First);
    EXPECT_TRUE(core::AvoidDoubleStart::held());
    {
        platform::InstanceLock other(lockPath);
        EXPECT_EQ(other.tryAcquire(), platform::InstanceLock::Result::AlreadyLocked);
    }
    core::AvoidDoubleStart::release();
    EXPECT_FALSE(core::AvoidDoubleStart::held());
    EXPECT_EQ(core::AvoidDoubleStart::check(dir + "/missing/pedalzon"),
              core::AvoidDoubleStart::Outcome::Unprotected);
}

}  // namespace
