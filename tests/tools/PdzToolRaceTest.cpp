// A race event on two computers through the test PostgreSQL store: the organizer's tool loads
// the event, Bob's window takes lane 1 and waits, Alice's window organizes and prepares run 1;
// the lane takes the run up with its kayak profile, joins the race's session and shows the
// race view; the organizer's start starts both rides.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/TwoComputers.h"

namespace {

namespace fs = std::filesystem;
using namespace twocomputers;

const std::string kRaceData = std::string(PEDALZON_TEST_DATA) + "/race/";

// `pdztool cloud admin load CSV` on the store as its administrator.
tooltest::RunResult adminLoad(const TestStore& pg, const std::string& csv) {
    return tooltest::runTool({"cloud", "admin", "load", csv, "--store", pg.uri("postgres")}, true);
}

std::size_t rowCount(const TestStore& pg, const std::string& table) {
    return tableRows(table, pg.uri("bob"), TestStore::passwordOf("bob"), {}).size();
}

class PdzToolRace : public ::testing::Test {
protected:
    void SetUp() override {
        if (!postgresInstalled()) GTEST_SKIP() << "PostgreSQL server not installed: run scripts/install-deps";
        ::chmod(dir.path().c_str(), 0711);
        pg = std::make_unique<TestStore>(dir.file("pg"));
        ASSERT_TRUE(pg->started()) << pg->error();
    }
    testsupport::TempDir dir{"pdztool-race"};
    std::unique_ptr<TestStore> pg;
};

TEST_F(PdzToolRace, AdminLoadsTheEventOnPostgres) {
    // A broken file loads nothing: the rows before the fault are rolled back.
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    const Case broken[] = {
        {"unknown column",
         "table,owner,password,eventName\ncloudRaceEvent,organizer,P,A\n"
         "table,owner,password,nope\ncloudRaceEvent,organizer,P,x\n",
         "unknown column: nope"},
        {"unknown table",
         "table,owner,password\ncloudRaceEvent,organizer,P\ntable,owner,a\nnoSuchTable,organizer,1\n",
         "unknown table: noSuchTable"},
        {"row without header", "cloudRaceEvent,organizer,P\n", "row without a matching header"},
        {"a quoted name is still a column",
         "table,owner,\"password\"\") VALUES ('x'); --\"\ncloudRaceEvent,organizer,P\n", "unknown column"},
    };
    for (const Case& c : broken) {
        const std::string file = dir.file(std::string(c.name) + ".csv");
        testsupport::writeFile(file, c.text);
        const tooltest::RunResult r = adminLoad(*pg, file);
        EXPECT_NE(r.exitCode, 0) << c.name;
        EXPECT_NE(r.out.find(c.error), std::string::npos) << c.name << ": " << r.out;
    }
    EXPECT_EQ(rowCount(*pg, "cloudRaceEvent"), 0u);

    // A program login may not write the organizer's rows.
    ::setenv("PGPASSWORD", TestStore::passwordOf("bob").c_str(), 1);
    const tooltest::RunResult asBob = tooltest::runTool(
        {"cloud", "admin", "load", kRaceData + "k500.csv", "--store", pg->uri("bob")}, true);
    ::unsetenv("PGPASSWORD");
    EXPECT_NE(asBob.exitCode, 0) << asBob.out;
    EXPECT_EQ(rowCount(*pg, "cloudRaceEvent"), 0u);

    // The seeded event: every row, empty texts kept, readable by the logins.
    const tooltest::RunResult r = adminLoad(*pg, kRaceData + "k500.csv");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("11 rows loaded"), std::string::npos) << r.out;
    const auto events =
        tableRows("cloudRaceEvent", pg->uri("alice"), TestStore::passwordOf("alice"), {"password=K500PASS"});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("maxLanes"), "6");
    EXPECT_EQ(events[0].at("nextRunID"), "0");
    EXPECT_EQ(rowCount(*pg, "cloudRaceRun"), 2u);
    const auto ana =
        tableRows("cloudRaceAthlete", pg->uri("bob"), TestStore::passwordOf("bob"), {"lastName=Sol"});
    ASSERT_EQ(ana.size(), 1u);
    EXPECT_EQ(ana[0].at("lane"), "4");
    EXPECT_EQ(ana[0].count("weight") ? ana[0].at("weight") : "", "");
}

TEST_F(PdzToolRace, OrganizerPreparesTheRunAndTheLaneTakesItUp) {
    if (!namespacesWork()) GTEST_SKIP() << "no user namespaces for a second computer name";
    const tooltest::RunResult loaded = adminLoad(*pg, kRaceData + "k500.csv");
    ASSERT_EQ(loaded.exitCode, 0) << loaded.out;
    // The file's runs and athletes name the event and run by the ids of a fresh store.
    ASSERT_EQ(tableRows("cloudRaceEvent", pg->uri("bob"), TestStore::passwordOf("bob"), {"ID=1"}).size(), 1u);

    // The shots stay beside the build for a look, as the scenarios' do.
    const std::string shots = std::string(PEDALZON_BINARY_DIR) + "/tests/scenario-shots/race";
    fs::remove_all(shots);
    Child lane = window("bob", "race-lane.scn", dir.file("bob-home"), shots,
                        {{"PDZ_CLOUD", pg->uri("bob")}, {"PGPASSWORD", TestStore::passwordOf("bob")}},
                        dir.file("lane.out"));
    ASSERT_TRUE(lane.started());
    // The organizer starts once the lane waits for the next run.
    ASSERT_TRUE(waitFor(lane, std::chrono::minutes(3), [&] {
        return lane.output().find("lane-waiting.png") != std::string::npos;
    })) << lane.output();

    Child organizer =
        window("alice", "race-organizer.scn", dir.file("alice-home"), shots,
               {{"PDZ_CLOUD", pg->uri("alice")}, {"PGPASSWORD", TestStore::passwordOf("alice")}},
               dir.file("organizer.out"));
    ASSERT_TRUE(organizer.started());
    const int laneExit = lane.wait(std::chrono::minutes(4));
    const int organizerExit = organizer.wait(std::chrono::minutes(2));
    EXPECT_EQ(laneExit, 0) << lane.output();
    EXPECT_EQ(organizerExit, 0) << organizer.output();

    // The organizer wrote the run for the lanes; both computers are in the race's session,
    // the organizer's as its host.
    const auto event = tableRows("cloudRaceEvent", pg->uri("bob"), TestStore::passwordOf("bob"), {"ID=1"});
    ASSERT_EQ(event.size(), 1u);
    EXPECT_EQ(event[0].at("nextRunID"), "1");
    std::map<std::string, std::map<std::string, std::string>> byComputer;
    for (const auto& row :
         tableRows("cloudGroupSession", pg->uri("bob"), TestStore::passwordOf("bob"), {"sessionCode=RACE-1"}))
        byComputer[row.count("computerName") ? row.at("computerName") : ""] = row;
    ASSERT_EQ(byComputer.count("alice-pc"), 1u) << byComputer.size();
    ASSERT_EQ(byComputer.count("bob-pc"), 1u) << byComputer.size();
    EXPECT_EQ(byComputer["alice-pc"]["isHost"], "true");
    EXPECT_EQ(byComputer["bob-pc"]["isHost"], "false");

    for (const char* shot :
         {"/bob/lane-roles.png", "/bob/lane-waiting.png", "/bob/lane-race.png", "/bob/lane-riding.png",
          "/alice/organizer-runs.png", "/alice/organizer-athletes.png", "/alice/organizer-prepared.png",
          "/alice/organizer-started.png"})
        expectPainted(shots + shot);
}

}  // namespace
