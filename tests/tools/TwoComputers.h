#pragma once
// Two windows on two computers sharing one store: the test PostgreSQL server of pdztool, the
// windows started as child processes, each under a computer name of its own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BuildPaths.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "ui/Bitmap.h"

extern char** environ;

namespace twocomputers {

// The test PostgreSQL server of pdztool (the cloud schema, the logins alice and bob), stopped
// at the end.
class TestStore {
public:
    explicit TestStore(std::string dir) : dir_(std::move(dir)) {
        const tooltest::RunResult r = tooltest::runTool({"cloud", "testserver", "start", dir_}, true);
        started_ = r.exitCode == 0;
        const std::string out = r.out.substr(0, r.out.find('\n'));
        if (started_)
            aliceUri_ = out;
        else
            error_ = r.out;
    }
    ~TestStore() {
        if (started_) tooltest::runTool({"cloud", "testserver", "stop", dir_});
    }
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;
    bool started() const { return started_; }
    const std::string& error() const { return error_; }
    // "postgresql://LOGIN@[DIR]:PORT/pedalzon"; the server's administrator is "postgres".
    std::string uri(const std::string& login) const {
        return "postgresql://" + login + aliceUri_.substr(aliceUri_.find('@'));
    }
    static std::string passwordOf(const std::string& login) { return login + "-secret"; }

private:
    std::string dir_, aliceUri_, error_;
    bool started_ = false;
};

inline bool postgresInstalled() {
    return std::system(
               "command -v initdb >/dev/null 2>&1 || ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1") ==
           0;
}

inline bool namespacesWork() {
    return std::system("unshare --user --map-root-user --uts true >/dev/null 2>&1") == 0;
}

inline const std::string& windowData() {
    static const std::string dir = std::string(PEDALZON_TEST_DATA) + "/window/";
    return dir;
}

// The environment of this process with some values replaced.
inline std::vector<std::string> environmentWith(const std::map<std::string, std::string>& values) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (!values.count(key)) env.push_back(entry);
    }
    for (const auto& [key, value] : values) env.push_back(key + "=" + value);
    return env;
}

// A program started with its output (both streams) in a file; killed when still running at
// the end of the test.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
          const std::string& out)
        : out_(out) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> a = args, e = environmentWith(env);
        std::vector<char*> argv, envp;
        for (std::string& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (std::string& s : e) envp.push_back(s.data());
        envp.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ > 0 && !done_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0; }
    bool running() {
        if (done_ || pid_ <= 0) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            done_ = true;
            exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return !done_;
    }
    // The exit code, -1 when it did not end in time (then it is killed).
    int wait(std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            done_ = true;
        }
        return exit_;
    }
    std::string output() const { return testsupport::readFile(out_); }

private:
    std::string out_;
    pid_t pid_ = -1;
    bool done_ = false;
    int exit_ = -1;
};

// pdztool under its own computer name (a user and host-name namespace of its own).
inline std::vector<std::string> asComputer(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> all = {
        "unshare", "--user",        "--map-root-user", "--uts", "sh", "-c", "hostname \"$0\" && exec \"$@\"",
        name,      PEDALZON_PDZTOOL};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// A window scenario of tests/data/window run by pdztool on the computer "WHO-pc", its home in
// `home`, its shots in `shots`/WHO.
inline Child window(const std::string& who, const std::string& scenario, const std::string& home,
                    const std::string& shots, std::map<std::string, std::string> env,
                    const std::string& out) {
    env.emplace("QT_QPA_PLATFORM", "offscreen");
    env.emplace("SDL_AUDIODRIVER", "dummy");
    return Child(asComputer(who + "-pc", {"window", windowData() + scenario, "--home", home, "--shots",
                                          shots + "/" + who}),
                 env, out);
}

// The rows of a table that `pdztool cloud query` prints, each as its columns.
inline std::vector<std::map<std::string, std::string>> tableRows(const std::string& table,
                                                                 const std::string& uri,
                                                                 const std::string& password,
                                                                 const std::vector<std::string>& filters) {
    ::setenv("PGPASSWORD", password.c_str(), 1);
    std::vector<std::string> args = {"cloud", "query", table};
    args.insert(args.end(), filters.begin(), filters.end());
    args.insert(args.end(), {"--store", uri});
    const tooltest::RunResult r = tooltest::runTool(args);
    ::unsetenv("PGPASSWORD");
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::map<std::string, std::string> row;
        std::istringstream cols(line);
        for (std::string col; std::getline(cols, col, '\t');) {
            const auto eq = col.find('=');
            if (eq != std::string::npos) row[col.substr(0, eq)] = col.substr(eq + 1);
        }
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// Waits until `ready` holds or the child ends or the limit passes; true when it holds.
template <typename Ready>
bool waitFor(Child& child, std::chrono::seconds limit, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (child.running() && std::chrono::steady_clock::now() < until) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return ready();
}

// A screenshot with more than one colour in it (not an empty page).
inline void expectPainted(const std::string& png) {
    ASSERT_TRUE(std::filesystem::is_regular_file(png)) << png;
    std::ifstream in(png, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const std::optional<ui::Bitmap> decoded = ui::Bitmap::decodePng(bytes);
    ASSERT_TRUE(decoded.has_value()) << png;
    const ui::Bitmap& image = *decoded;
    ASSERT_GT(image.width(), 0) << png;
    const auto first = image.pixel(0, 0);
    bool differs = false;
    for (int y = 0; y < image.height() && !differs; y += 3)
        for (int x = 0; x < image.width() && !differs; x += 3) differs = image.pixel(x, y) != first;
    EXPECT_TRUE(differs) << png << " is one colour";
}

}  // namespace twocomputers
