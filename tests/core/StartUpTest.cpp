#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/AvoidDoubleStart.h"
#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "core/StartUp.h"
#include "platform/InstanceLock.h"
#include "tests/support/TestSupport.h"

namespace {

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
    core::setVulkanCanvas(true);
    std::string prog = "pedalzon", arg = "NOSKIA";
    char* argv[] = {prog.data(), arg.data(), nullptr};
    core::StartUp::applyCommandLine(2, argv);
    EXPECT_FALSE(core::skiaCanvas());
    EXPECT_FALSE(core::vulkanCanvas());
    core::setVulkanCanvas(true);
    core::StartUp::applyCommandLine(1, argv);
    EXPECT_TRUE(core::skiaCanvas());
    EXPECT_FALSE(core::vulkanCanvas());
}

TEST(StartUp, LogFileNameFromTheStartTime) {
    EXPECT_EQ(core::StartUp::logFileNameFor(core::encodeDateTime(2025, 3, 12, 14, 5, 59, 999)),
              "20250312_1405_Pedalzon.log");
    EXPECT_EQ(core::StartUp::logFileNameFor(core::encodeDateTime(2026, 1, 2, 0, 0, 0, 0)),
              "20260102_0000_Pedalzon.log");
}

TEST(StartUp, ProgramDataFolderFromSettingElseDocuments) {
    core::StartFolders folders{"/opt/p/", "/home/u/.config/Pedalzon/", "/home/u/Documents/"};
    TConfigList config;
    EXPECT_EQ(core::StartUp::programDataFolder(config, folders), "/home/u/Documents/Pedalzon/");
    config.storeStringValue("ProgramDataDirectory", "/data/rides");
    EXPECT_EQ(core::StartUp::programDataFolder(config, folders), "/data/rides/");
    config.storeStringValue("ProgramDataDirectory", "  ");
    EXPECT_EQ(core::StartUp::programDataFolder(config, folders), "/home/u/Documents/Pedalzon/");
}

TEST(AvoidDoubleStart, OutcomeFollowsTheLock) {
    const testsupport::TempDir tmp("avoiddoublestart");
    const std::string dir = tmp.path().string();
    const std::string lockPath = dir + "/pedalzon";
    {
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
