// Two computers ride one group session through the test PostgreSQL store: Alice's window
// creates the session and hosts it, Bob's window joins it with the code once the host row is
// there; each window runs under its own computer name.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/TwoComputers.h"

namespace {

namespace fs = std::filesystem;
using namespace twocomputers;

// The rows of the session table that the query prints, each as its columns.
std::vector<std::map<std::string, std::string>> sessionRows(const std::string& uri, const std::string& password,
                                                            const std::vector<std::string>& filters) {
    return tableRows("cloudGroupSession", uri, password, filters);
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
    Child host = window("alice", "group-host.scn", dir.file("alice-home"), shots,
                        {{"PDZ_CLOUD", pg.uri("alice")}, {"PGPASSWORD", TestStore::passwordOf("alice")}},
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

    Child guest = window(
        "bob", "group-guest.scn", dir.file("bob-home"), shots,
        {{"PDZ_CLOUD", pg.uri("bob")}, {"PDZ_CODE", code}, {"PGPASSWORD", TestStore::passwordOf("bob")}},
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
    for (const auto& [pc, row] : byComputer) {
        if (!pc.empty()) {
            EXPECT_NE(row.at("sessionStatus"), "0") << pc;
        }
    }

    for (const char* shot : {"/alice/host-grid.png", "/alice/host-ride.png", "/bob/guest-grid.png", "/bob/guest-ride.png"})
        expectPainted(shots + shot);
}

}  // namespace
