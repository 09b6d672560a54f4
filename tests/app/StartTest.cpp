// Starts the built program with HOME and the XDG folders pointed at a
// temporary tree.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "platform/InstanceLock.h"
#include "BuildPaths.h"

// The test process's environment; start() copies it into the child after dropping HOME, every XDG_
// variable and TMPDIR, so the child sees only the temporary tree.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, which the
// web-engine test guards against with its ASSERT_FALSE.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or truncates the file and writes a single byte, so the file exists and is not empty.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

// Sorted, so that lists built from it compare equal to sorted expectations whatever order the
// directory yields.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// exitCode stays -1 when the spawn fails or the child does not end through a normal exit.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class StartTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X's with a unique suffix. The four folders the child sees live under
    // base_/tree/, while start() puts its output files directly in base_, so snapshot() of root_
    // never sees them. root_ ends in a slash, so names are appended without a separator.
    void SetUp() override {
        char tmpl[] = "/tmp/starttest-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base_ = tmpl;
        root_ = base_ + "/tree/";
        for (const char* d : {"home", "config", "runtime", "tmp"}) fs::create_directories(root_ + d);
        home_ = root_ + "home/";
        configHome_ = root_ + "config/";
        runtime_ = root_ + "runtime/";
    }
    // Removes the whole temporary folder, including the output files outside the tree.
    void TearDown() override { fs::remove_all(base_); }

    // Runs the program and waits for it; its output goes outside the tree.
    RunResult start(std::string option = "--no-window") {
        // rfind(prefix, 0) == 0 is a prefix test. Inherited values are dropped first so that the
        // four set below are the only ones of their kind in the child's environment.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string v = *e;
            if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_", 0) == 0 || v.rfind("TMPDIR=", 0) == 0) continue;
            env.push_back(v);
        }
        env.push_back("HOME=" + home_);
        env.push_back("XDG_CONFIG_HOME=" + configHome_);
        env.push_back("XDG_RUNTIME_DIR=" + runtime_);
        env.push_back("TMPDIR=" + root_ + "tmp");
        // envp points into the strings held by env. It stays valid because env is not changed
        // again before posix_spawn returns.
        std::vector<char*> envp;
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);

        // Standard output (fd 1) and standard error (fd 2) are opened with O_TRUNC, so each
        // RunResult holds only the output of its own run.
        const std::string outFile = base_ + "/out.txt", errFile = base_ + "/err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string exe = PEDALZON_EXE;
        // argv[0] is the executable's path and the single option follows; the list ends in nullptr
        // as exec requires.
        char* argv[] = {exe.data(), option.data(), nullptr};
        pid_t pid = -1;
        RunResult run;
        // posix_spawn reports failure through its return value rather than errno, which is why the
        // message is taken from strerror(rc).
        int rc = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << std::strerror(rc);
        // On a failed spawn nothing is waited for and exitCode stays -1.
        if (rc != 0) return run;
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        // A child ended by a signal fails WIFEXITED and gets -1, which then also fails every
        // exit-code expectation.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = readAll(outFile);
        run.err = readAll(errFile);
        return run;
    }

    // Every path of the tree with its size and modification time.
    std::map<std::string, std::string> snapshot() {
        // Maps each path under root_ to "size/mtime"; entries that are not regular files get size
        // 0. Error codes are taken and not checked, so a failing query does not throw. Comparing
        // two snapshots detects any created, deleted, resized or rewritten entry.
        std::map<std::string, std::string> s;
        for (const auto& e : fs::recursive_directory_iterator(root_)) {
            std::error_code ec;
            auto size = e.is_regular_file() ? e.file_size(ec) : 0;
            auto time = fs::last_write_time(e.path(), ec).time_since_epoch().count();
            s[e.path().string()] = std::to_string(size) + "/" + std::to_string(time);
        }
        return s;
    }

    // folder must end in a slash because the file name is appended directly. The folder is created
    // first because saveAs raises EConfigFileError when the folder is missing.
    void writeConfig(const std::string& folder, const std::map<std::string, std::string>& values) {
        fs::create_directories(folder);
        TConfigList list;
        for (const auto& [key, value] : values) list.storeStringValue(key, value);
        list.saveAs(folder + "Pedalzon.cfg", nullptr, nullptr, core::fileFormatSettings());
    }

    // Log files of a logs folder ("20*_Pedalzon.log").
    std::vector<std::string> logsIn(const std::string& dir) {
        // A missing folder gives an empty list. Only names of the form date_time_Pedalzon.log
        // count, so remote-base logs and other files are left out.
        std::vector<std::string> logs;
        if (!fs::is_directory(dir)) return logs;
        for (const std::string& n : namesIn(dir)) {
            if (std::regex_match(n, std::regex(R"(\d{8}_\d{4}_Pedalzon\.log)"))) logs.push_back(n);
        }
        return logs;
    }

    // Builds the log name for a start at time t, to the minute, using the same file format
    // settings as the config file.
    static std::string nameFor(TDateTime t) {
        return core::formatDateTime("yyyymmdd_hhnn", t, core::fileFormatSettings()) + "_Pedalzon.log";
    }

    std::string base_, root_, home_, configHome_, runtime_;
};

TEST_F(StartTest, SecondStartEndsAtOnceAndTouchesNothing) {
    // The test itself holds the instance lock under the runtime folder before the start, so the
    // program is expected to see another instance already running.
    platform::InstanceLock running(runtime_ + "pedalzon");
    ASSERT_EQ(running.tryAcquire(), platform::InstanceLock::Result::Acquired);
    // The data folder named in the settings does not exist yet. It must still be missing
    // afterwards, which shows the program stopped before it prepared any folder.
    writeConfig(configHome_ + "Pedalzon/", {{"ProgramDataDirectory", root_ + "data/"}});
    // The baseline is taken after the config is written, so the config file is part of what must
    // stay unchanged.
    const auto before = snapshot();

    RunResult run = start();

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(fs::exists(root_ + "data"));
    // The test's own lock is still held once the second program has exited.
    EXPECT_TRUE(running.held());
}

TEST_F(StartTest, TheWebEngineComesWithItsModuleNotWithTheProgram) {
    // The program itself does not need the web engine's libraries to start...
    const std::string program = readAll(PEDALZON_EXE);
    ASSERT_FALSE(program.empty());
    // The search runs over the executable's raw bytes, so any occurrence of the library name
    // inside it fails the check.
    EXPECT_EQ(program.find("libQt6WebEngine"), std::string::npos);
    // ...and the module beside it loads into it, everything it calls found.
    RunResult run = start("--check-web-views");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The output is compared exactly, trailing newline included.
    EXPECT_EQ(run.out, "web views: loaded\n");
}

TEST_F(StartTest, StartWritesTheLogInTheDocumentsFolderByDefault) {
    // The names are computed just before and just after the run, so a start that crosses a minute
    // boundary still matches one of the two.
    const std::string first = nameFor(core::systemNow());
    RunResult run = start();
    const std::string last = nameFor(core::systemNow());

    EXPECT_EQ(run.exitCode, 0) << run.err;
    // With no settings, the logs go under Documents/Pedalzon/logs of the temporary HOME.
    const std::string logs = home_ + "Documents/Pedalzon/logs/";
    std::vector<std::string> found = logsIn(logs);
    ASSERT_EQ(found.size(), 1u) << "no log in " << logs;
    EXPECT_TRUE(found[0] == first || found[0] == last) << found[0];

    // The instance lock is gone with the process; a new start runs normally.
    platform::InstanceLock after(runtime_ + "pedalzon");
    // The lock can be taken only if the exited program left it free. It is released again so that
    // the following start can take it.
    EXPECT_EQ(after.tryAcquire(), platform::InstanceLock::Result::Acquired);
    after.release();
    EXPECT_EQ(start().exitCode, 0);
}

TEST_F(StartTest, SettingsChooseTheFolderAndABadLoggingConfigFallsBack) {
    const std::string data = root_ + "data/";
    // "1x10" is an invalid LoggingConfig. The regex below expects the program to report it and
    // fall back to 1010.
    writeConfig(configHome_ + "Pedalzon/", {{"ProgramDataDirectory", data}, {"LoggingConfig", "1x10"}});

    RunResult run = start();

    EXPECT_EQ(run.exitCode, 0) << run.err;
    // With a ProgramDataDirectory set, no Documents folder is created.
    EXPECT_FALSE(fs::exists(home_ + "Documents"));
    std::vector<std::string> found = logsIn(data + "logs/");
    ASSERT_EQ(found.size(), 1u);
    const std::string text = readAll(data + "logs/" + found[0]);
    // The first line is the fall-back error; the start goes on and logs further lines.
    const std::regex layout(
        R"(\d\d:\d\d:\d\d\.\d{3} \d+-Error Invalid LoggingConfig "1x10", using 1010\r\n(.*\r\n)*)");
    EXPECT_TRUE(std::regex_match(text, layout)) << text;
}

TEST_F(StartTest, RegistryPathLeadsToTheSettingsFile) {
    // registry.ini in the config folder holds an iniPath that points at another folder. The
    // settings there name the data folder, so a log in elsewhere/logs/ shows that both steps were
    // followed.
    const std::string ini = root_ + "ini/";
    const std::string data = root_ + "elsewhere/";
    fs::create_directories(configHome_ + "Pedalzon");
    std::ofstream(configHome_ + "Pedalzon/registry.ini") << "iniPath=" << ini << "\n";
    writeConfig(ini, {{"ProgramDataDirectory", data}});

    EXPECT_EQ(start().exitCode, 0);
    EXPECT_EQ(logsIn(data + "logs/").size(), 1u);
}

TEST_F(StartTest, StartPrunesOldLogsOfTheProgramDataFolder) {
    const std::string data = root_ + "data/";
    const std::string logs = data + "logs/";
    fs::create_directories(logs);
    writeConfig(configHome_ + "Pedalzon/", {{"ProgramDataDirectory", data}});
    std::vector<std::string> old, remote;
    // Because i stays below 28, the month is always 01 and the day is 1 + i; for example, i = 24
    // gives "20010125_1200_Pedalzon.log". Name order is therefore the same as date order.
    for (int i = 0; i < 25; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "2001%02d%02d_1200_Pedalzon.log", 1 + i / 28, 1 + i % 28);
        old.push_back(name);
        touch(logs + name);
    }
    // Days 10 to 21 all have two digits, so these names also sort in date order.
    for (int i = 0; i < 12; ++i) {
        remote.push_back("200101" + std::to_string(10 + i) + "_1200_PedalzonRemoteBase.log");
        touch(logs + remote.back());
    }
    // This name matches neither log pattern and must survive the pruning.
    touch(logs + "bugreportLog.txt");

    EXPECT_EQ(start().exitCode, 0);

    // The newest 20 day logs and 10 group-session logs stay, beside the new day log.
    std::vector<std::string> expected(old.end() - 20, old.end());
    // The expected survivors are the 10 newest of the 12 remote-base logs.
    expected.insert(expected.end(), remote.end() - 10, remote.end());
    expected.push_back("bugreportLog.txt");
    std::vector<std::string> left;
    std::string newLog;
    // Names starting with "2001", and the bug report, are the files placed by the test. Any other
    // name is taken to be the log written by this start.
    for (const std::string& n : namesIn(logs)) {
        if (n.rfind("2001", 0) == 0 || n == "bugreportLog.txt") {
            left.push_back(n);
        } else {
            newLog = n;
        }
    }
    // namesIn returns a sorted list, and the day logs and remote-base logs interleave by name, so
    // the expectation is sorted too.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(std::regex_match(newLog, std::regex(R"(\d{8}_\d{4}_Pedalzon\.log)"))) << newLog;
}

TEST_F(StartTest, UnusableProgramDataFolderStopsTheStart) {
    // A regular file stands where a folder would be needed, so root_/file/data cannot be created.
    touch(root_ + "file");
    writeConfig(configHome_ + "Pedalzon/", {{"ProgramDataDirectory", root_ + "file/data"}});

    RunResult run = start();

    // Unlike the other starts, this one must end with exit code 1.
    EXPECT_EQ(run.exitCode, 1);
    const std::string crlf = "\r\n";
    // The message uses CRLF line breaks and shows the folder with a trailing slash, although the
    // setting had none.
    EXPECT_NE(run.err.find("The app can't find the program-directory:" + crlf + root_ + "file/data/" + crlf + crlf),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(crlf + crlf + "Is this drive mounted? The app needs to be restarted after this is done."),
              std::string::npos)
        << run.err;
}

}  // namespace
