/*
 * Tests platform::Shell::open against a script named xdg-open placed first on PATH, which records
 * each argument it gets on its own line in a file. The tests can then see exactly what was passed,
 * whether anything ran, and which lines went to the Reporter. Report lines are collected under a
 * mutex and polled with a time limit, so they may arrive after open returns.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Shell.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::EnvVar;
using testsupport::TempDir;

// A stand-in xdg-open first on PATH: writes each argument on its own line, then exits with
// the given code.
class ShellTest : public ::testing::Test {
protected:
    // The script writes args.tmp and renames it to args only after every argument is written, so
    // arguments() never reads a half-written file.
    void install(int exitCode) {
        const std::string script = dir_.write(
            "bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + dir_.file("args.tmp") +
                                "\"\nmv \"" + dir_.file("args.tmp") + "\" \"" + dir_.file("args") + "\"\nexit " +
                                std::to_string(exitCode) + "\n");
        ::chmod(script.c_str(), 0755);
        // PATH gets the fixture's bin folder in front for the fixture's lifetime. The existing
        // PATH value must be set, since it is appended after that folder.
        path_ = std::make_unique<EnvVar>("PATH", dir_.dir() + "bin:" + std::string(std::getenv("PATH")));
    }
    std::string arguments() {
        // Polls up to 500 times at 10 ms, about five seconds, because open can return before the
        // script has finished.
        for (int i = 0; i < 500 && !std::filesystem::exists(dir_.file("args")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return testsupport::readFile(dir_.file("args"));
    }
    std::vector<std::string> reports(std::size_t atLeast) {
        // Returns as soon as at least atLeast lines are in, otherwise whatever has arrived after
        // about five seconds.
        for (int i = 0; i < 500; ++i) {
            {
                // The lock covers only the check, so the reporter is never blocked during the
                // sleep.
                std::lock_guard lock(mutex_);
                if (lines_.size() >= atLeast) return lines_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard lock(mutex_);
        return lines_;
    }
    platform::Shell::Reporter reporter() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
    }

    TempDir dir_;
    std::unique_ptr<EnvVar> path_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The target is full of shell syntax. It must reach the program as one unchanged argument, and the
// untouched HOME and the absent marker file show that no shell interpreted it.
TEST_F(ShellTest, TargetArrivesAsOneArgumentWithoutAShell) {
    install(0);
    const std::string home = dir_.dir() + "home";
    std::filesystem::create_directories(home);
    EnvVar homeVar("HOME", home);
    const std::string target = "x; rm -rf ~ $(touch " + dir_.file("pwned") + ") `id` | cat";
    ASSERT_TRUE(platform::Shell::open(target, reporter()));
    EXPECT_EQ(arguments(), target + "\n");
    EXPECT_TRUE(std::filesystem::exists(home));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("pwned")));
}

// With exit code 4, open still returns true once the program starts. The non-zero exit is reported
// afterwards as a line with the target and the code.
TEST_F(ShellTest, FailuresAreReported) {
    install(4);
    ASSERT_TRUE(platform::Shell::open("https://pedalzon.example/contact", reporter()));
    EXPECT_EQ(arguments(), "https://pedalzon.example/contact\n");
    const auto lines = reports(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "xdg-open https://pedalzon.example/contact failed (exit 4)");

    // Refused without starting anything.
    EXPECT_FALSE(platform::Shell::open("--manual", reporter()));
    EXPECT_FALSE(platform::Shell::open("", reporter()));
    const auto all = reports(3);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1], "xdg-open: refused to open --manual");
    EXPECT_EQ(all[2], "xdg-open: nothing to open");
}

TEST_F(ShellTest, MissingProgramIsReported) {
    // PATH holds only a folder that does not exist, so xdg-open cannot be found and open returns
    // false.
    EnvVar emptyPath("PATH", dir_.dir() + "nothing");
    EXPECT_FALSE(platform::Shell::open("https://pedalzon.example/", reporter()));
    const auto lines = reports(1);
    ASSERT_EQ(lines.size(), 1u);
    // rfind at position 0 is a prefix test, because the start error text after the prefix varies.
    EXPECT_EQ(lines[0].rfind("xdg-open https://pedalzon.example/ could not be started: ", 0), 0u) << lines[0];
}

// A stand-in opener takes the target instead of xdg-open; its answer is open's. Refused
// targets never reach it, and without it xdg-open runs again.
TEST_F(ShellTest, OpenerStandsInForXdgOpen) {
    install(0);
    std::vector<std::string> opened;
    platform::Shell::setOpener([&opened](const std::string& target) {
        opened.push_back(target);
        return target != "https://pedalzon.example/refused";
    });
    EXPECT_TRUE(platform::Shell::open("/docs/help/thresholds.html", reporter()));
    EXPECT_FALSE(platform::Shell::open("https://pedalzon.example/refused", reporter()));
    EXPECT_FALSE(platform::Shell::open("--manual", reporter()));
    // An empty opener hands targets back to xdg-open.
    platform::Shell::setOpener({});
    EXPECT_EQ(opened, (std::vector<std::string>{"/docs/help/thresholds.html", "https://pedalzon.example/refused"}));
    // No args file means none of the opener calls started the script.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("args")));

    ASSERT_TRUE(platform::Shell::open("https://pedalzon.example/", reporter()));
    EXPECT_EQ(arguments(), "https://pedalzon.example/\n");
}

}  // namespace
