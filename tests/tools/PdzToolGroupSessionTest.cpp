// Two computers ride one group session through the test PostgreSQL store: Alice's window
// creates the session and hosts it, Bob's window joins it with the code once the host row is
// there; each window runs under its own computer name.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "ui/Bitmap.h"
#include "BuildPaths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The test PostgreSQL server of pdztool (the cloud schema, the logins alice and bob), stopped
// at the end.
class TestStore {
public:
    explicit TestStore(std::string dir) : dir_(std::move(dir)) {
        const tooltest::RunResult r = tooltest::runTool({"cloud", "testserver", "start", dir_}, true);
        started_ = r.exitCode == 0;
        const std::string out = r.out.substr(0, r.out.find('\n'));
        if (started_) aliceUri_ = out;
        else error_ = r.out;
    }
    ~TestStore() {
        if (started_) tooltest::runTool({"cloud", "testserver", "stop", dir_});
    }
    bool started() const { return started_; }
    const std::string& error() const { return error_; }
    // "postgresql://LOGIN@[DIR]:PORT/pedalzon".
    std::string uri(const std::string& login) const { return "postgresql://" + login + aliceUri_.substr(aliceUri_.find('@')); }
    static std::string passwordOf(const std::string& login) { return login + "-secret"; }

private:
    std::string dir_, aliceUri_, error_;
    bool started_ = false;
};

bool postgresInstalled() {
    return std::system("command -v initdb >/dev/null 2>&1 || ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1") == 0;
}

const std::string kWindowData = std::string(PEDALZON_TEST_DATA) + "/window/";

// The environment of this process with some values replaced.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& values) {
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
    Child(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, const std::string& out)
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
std::vector<std::string> asComputer(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"unshare", "--user", "--map-root-user", "--uts", "sh", "-c",
                                    "hostname \"$0\" && exec \"$@\"", name, PEDALZON_PDZTOOL};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

bool namespacesWork() { return std::system("unshare --user --map-root-user --uts true >/dev/null 2>&1") == 0; }

// The rows of the session table that the query prints, each as its columns.
std::vector<std::map<std::string, std::string>> sessionRows(const std::string& uri, const std::string& password,
                                                            const std::vector<std::string>& filters) {
    ::setenv("PGPASSWORD", password.c_str(), 1);
    std::vector<std::string> args = {"cloud", "query", "cloudGroupSession"};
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

// A screenshot with more than one colour in it (not an empty page).
void expectPainted(const std::string& png) {
    ASSERT_TRUE(fs::is_regular_file(png)) << png;
    std::ifstream in(png, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

TEST(PdzToolGroupSession, TwoComputersRideOneSession) {
    if (!postgresInstalled()) GTEST_SKIP() << "PostgreSQL server not installed: run scripts/install-deps";
    if (!namespacesWork()) GTEST_SKIP() << "no user namespaces for a second computer name";
    testsupport::TempDir dir("pdztool-group-session");
    ::chmod(dir.path().c_str(), 0711);
    TestStore pg(dir.file("pg"));
    ASSERT_TRUE(pg.started()) << pg.error();

    // The shots stay beside the build for a look, as the scenarios' do.
    const std::string shots = std::string(PEDALZON_BINARY_DIR) + "/tests/scenario-shots/group-session";
    fs::remove_all(shots);
    const auto window = [&](const std::string& who, const std::string& scenario) {
        return asComputer(who + "-pc", {"window", kWindowData + scenario, "--home", dir.file(who + "-home"), "--shots",
                                        shots + "/" + who});
    };
    Child host(window("alice", "group-host.scn"),
               {{"PDZ_CLOUD", pg.uri("alice")}, {"PGPASSWORD", TestStore::passwordOf("alice")},
                {"QT_QPA_PLATFORM", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}},
               dir.file("host.out"));
    ASSERT_TRUE(host.started());

    // The host row, written once Alice sent her invitation.
    std::string code;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (code.empty() && host.running() && std::chrono::steady_clock::now() < until) {
        for (const auto& row : sessionRows(pg.uri("alice"), TestStore::passwordOf("alice"), {"isHost=true"}))
            if (row.count("sessionCode")) code = row.at("sessionCode");
        if (code.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(std::regex_match(code, std::regex("q[0-9a-z]{4}"))) << "code '" << code << "'\n" << host.output();

    Child guest(window("bob", "group-guest.scn"),
                {{"PDZ_CLOUD", pg.uri("bob")}, {"PDZ_CODE", code}, {"PGPASSWORD", TestStore::passwordOf("bob")},
                 {"QT_QPA_PLATFORM", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}},
                dir.file("guest.out"));
    ASSERT_TRUE(guest.started());
    const int guestExit = guest.wait(std::chrono::minutes(4));
    const int hostExit = host.wait(std::chrono::minutes(2));
    EXPECT_EQ(guestExit, 0) << guest.output();
    EXPECT_EQ(hostExit, 0) << host.output();

    // Both windows started through the session's common start.
    for (const std::string& out : {host.output(), guest.output()})
        EXPECT_NE(out.find("expect log \"Start for GroupSession via ToolTimer\""), std::string::npos) << out;

    // The session's rows: Alice's computer holds the host row, Bob's a participant row of its own.
    const auto rows = sessionRows(pg.uri("bob"), TestStore::passwordOf("bob"), {"sessionCode=" + code});
    std::map<std::string, std::map<std::string, std::string>> byComputer;
    for (const auto& row : rows) byComputer[row.count("computerName") ? row.at("computerName") : ""] = row;
    ASSERT_EQ(byComputer.count("alice-pc"), 1u) << rows.size();
    ASSERT_EQ(byComputer.count("bob-pc"), 1u) << rows.size();
    EXPECT_EQ(byComputer["alice-pc"]["userName"], "Alice");
    EXPECT_EQ(byComputer["bob-pc"]["userName"], "Bob");
    EXPECT_EQ(byComputer["bob-pc"]["hostName"], "alice@example.org");
    for (const auto& [pc, row] : byComputer)
        if (!pc.empty()) EXPECT_NE(row.at("sessionStatus"), "0") << pc;

    for (const char* shot : {"/alice/host-grid.png", "/alice/host-ride.png", "/bob/guest-grid.png", "/bob/guest-ride.png"})
        expectPainted(shots + shot);
}

}  // namespace
