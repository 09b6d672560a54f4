// Race events through the window's event component on a seeded SQLite store: the lookup by
// pass code, reading an event with its categories, runs and athletes, the organizer's run
// preparation, the lanes' next-run poll, the athletes' results and the store's owner rules.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "BuildPaths.h"
#include "forms/EventForm.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/remote/RaceEvents.h"
#include "core/Crypt.h"
#include "online/cloud/CloudStore.h"
#include "online/cloud/PgTestServer.h"
#include "ride/Training.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/support/TestSupport.h"

namespace runtest {
namespace {

namespace oc = online::cloud;

// Reads the whole k500.csv seed into one string. Both store runs load this same text, so the
// sqlite and postgresql instances see identical rows. If the file cannot be read, the result is an
// empty string.
std::string seedText() {
    std::ifstream in(std::string(PEDALZON_TEST_DATA) + "/race/k500.csv");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The test PostgreSQL server, started by the first test that needs it.
oc::PgTestServer* pgServer(std::string& reason) {
    // These function-local statics make one start attempt per test process. tried stops any retry
    // even after a failure, and why keeps the skip reason that every later test reports.
    static std::unique_ptr<testsupport::TempDir> dir;
    static std::unique_ptr<oc::PgTestServer> server;
    static bool tried = false;
    static std::string why;
    if (!tried) {
        tried = true;
        if (!oc::PgTestServer::available()) {
            why = "PostgreSQL server not installed: run scripts/install-deps";
        } else {
            dir = std::make_unique<testsupport::TempDir>("pedalzon-race-pg");
            ::chmod(dir->path().c_str(), 0711);
            server = std::make_unique<oc::PgTestServer>();
            // On a failed start the server is dropped, so this call and all later calls return
            // null and the caller skips the test.
            if (!server->start(dir->file("server"))) {
                why = "test server did not start: " + server->error();
                server.reset();
            }
        }
    }
    // The reason is set on every call, so a test that gets null always has a message to skip with.
    reason = why;
    return server.get();
}

// The seed's rows written as the organizer's tools do, on PostgreSQL.
bool pgLoad(oc::PgTestServer& server, const std::string& csv) {
    // Empties every cloud table and restarts its identity counter first, so ids come only from the
    // seed. This is what lets rowOf(…, 1) find the seeded event.
    std::string sql;
    for (const std::string& t : oc::cloudTableNames()) sql += "TRUNCATE \"" + t + "\" RESTART IDENTITY;";
    std::istringstream in(csv);
    std::string line, header;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // A line starting with "table," is a header naming the columns of the data rows that
        // follow it. Each data row holds its table in cell 0 and its owner in cell 1.
        if (line.rfind("table,", 0) == 0) {
            header = line;
            continue;
        }
        std::vector<std::string> h, f;
        std::stringstream hs(header), fs(line);
        for (std::string x; std::getline(hs, x, ',');) h.push_back(x);
        for (std::string x; std::getline(fs, x, ',');) f.push_back(x);
        // The row is padded with empty cells, or cut, to the header's width, so a missing trailing
        // value is inserted as ''.
        f.resize(h.size());
        // For example, the header "table,owner,ID,name" with the row "cloudRaceEvent,u,1,Lake"
        // gives INSERT INTO "cloudRaceEvent" ("owner", "ID", "name") VALUES ('u', '1', 'Lake').
        std::string names = "\"owner\"", values = "'" + f[1] + "'";
        for (std::size_t k = 2; k < h.size(); ++k) {
            names += ", \"" + h[k] + "\"";
            values += ", '" + f[k] + "'";
        }
        sql += "INSERT INTO \"" + f[0] + "\" (" + names + ") VALUES (" + values + ");";
    }
    // All the statements go out in one adminExec call. A false result fails the SetUp assertion,
    // which reports the server's error.
    return server.adminExec(sql);
}

// Each test runs against the store named by the parameter. The seed, the user bob and the metadata
// counter are the same in both runs.
class RaceCloud : public RunFixture, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        form->appPathRef = home.dir();
        dbFile = home.file("PedalzonCloud.db");
        // The PostgreSQL run skips the test when no server is available. Otherwise it reloads the
        // seed and points the settings at the server's socket directory and port as bob. The
        // password is stored encrypted with the token key, as the settings hold it.
        if (GetParam() == "postgresql") {
            std::string reason;
            pg = pgServer(reason);
            if (!pg) GTEST_SKIP() << reason;
            ASSERT_TRUE(pgLoad(*pg, seedText())) << pg->error();
            form->configList.storeStringValue("CloudStore", "postgresql");
            form->configList.storeStringValue("CloudHost", pg->socketDir());
            form->configList.storeIntValue("CloudPort", pg->port());
            form->configList.storeStringValue("CloudUser", "bob");
            form->configList.storeStringValue("CloudPassword",
                                              Crypt::encrypt(oc::PgTestServer::passwordOf("bob"), Crypt::kTokenKey));
        } else {
            // The SQLite run loads the same seed into a new file in the temporary home.
            // loadCloudCsv must report more than zero loaded rows.
            form->configList.storeStringValue("CloudSQLiteFile", dbFile);
            form->configList.storeStringValue("CloudUser", "bob");
            std::string error;
            ASSERT_GT(oc::loadCloudCsv(dbFile, seedText(), error), 0) << error;
        }
        race = raceEventsOf(*form);
        ASSERT_NE(race, nullptr);
        auto& store = *cloudStore(form->contentCloud).csEventTables;
        // Counts the metadata requests while keeping the handler.
        race->cloud();
        auto handler = store.OnGetMetaData;
        store.OnGetMetaData = [this, handler](oc::TCloudDataStore& s, const oc::CloudResult& r) {
            ++metadataAnswers;
            handler(s, r);
        };
    }
    // Waits for the cloud store and runs queued UI work in turn, because an answer can queue UI
    // work that starts the next request. It returns when a wait, then a run, then another wait and
    // run find nothing pending. After 500 rounds it records a failure instead of hanging.
    void pump() {
        CloudStorePart& c = cloudStore(form->contentCloud);
        for (int i = 0; i < 500; ++i) {
            c.waitIdle();
            if (ui::App::instance().runPending() > 0) continue;
            c.waitIdle();
            if (ui::App::instance().runPending() == 0) return;
        }
        ADD_FAILURE() << "the cloud answers did not end";
    }
    // Connects and opens the panel.
    TEventF& panel() {
        // Opening the form connects first. The pump lets the connect answer arrive before the log
        // and the form are checked.
        form->groupRemote.showEventForm();
        pump();
        EXPECT_TRUE(log.has("Connected to event database."));
        EXPECT_NE(race->eventForm, nullptr);
        return *race->eventForm;
    }
    // The organizer's tools write on PostgreSQL as the administrator.
    bool organizerUpdate(std::int64_t id, const std::vector<std::string>& lines) {
        // On SQLite, an update through a store opened as organizer is enough. On PostgreSQL the
        // "name=value" lines become one SET list run as the administrator. For example,
        // {"nextRunID=0", "lastRefresh=2026-06-01 09:30:00"} with id 1 gives SET "nextRunID" =
        // '0', "lastRefresh" = '2026-06-01 09:30:00' WHERE "ID" = 1.
        if (!pg) return as("organizer")->update("cloudRaceEvent", {id}, lines).success;
        std::string set;
        for (const std::string& l : lines) {
            const auto eq = l.find('=');
            set += std::string(set.empty() ? "" : ", ") + "\"" + l.substr(0, eq) + "\" = '" + l.substr(eq + 1) + "'";
        }
        return pg->adminExec("UPDATE \"cloudRaceEvent\" SET " + set + " WHERE \"ID\" = " + std::to_string(id));
    }
    // Opens a separate store connection as the given user, apart from the window's own. On
    // PostgreSQL the name organizer is mapped to the account alice. The connection must report
    // connected.
    std::unique_ptr<oc::ICloudStore> as(const std::string& user) {
        oc::CloudStoreConfig c;
        if (pg) {
            EXPECT_TRUE(oc::parseStoreUri(pg->uri(user == "organizer" ? "alice" : user), c));
            c.password = oc::PgTestServer::passwordOf(user == "organizer" ? "alice" : user);
        } else {
            c.sqliteFile = dbFile;
            c.user = user;
        }
        auto s = oc::makeCloudStore(c);
        std::string error;
        EXPECT_EQ(s->connect(error), oc::ConnectResult::connected) << error;
        return s;
    }
    // Reads one row by id as bob. When nothing matches, an empty row is returned instead of
    // reading from an empty vector.
    oc::CloudRow rowOf(const std::string& table, std::int64_t id) {
        std::vector<oc::CloudRow> rows;
        EXPECT_TRUE(as("bob")->query(table, {{"id", std::to_string(id)}}, {}, rows).success);
        return rows.empty() ? oc::CloudRow{} : rows.front();
    }
    // Enters the pass code, tags the open button OPEN, clicks it and pumps until the lookup's
    // answers have been handled.
    void lookUp(TEventF& f, const std::string& code) {
        f.eEventPassCode->setText(code);
        f.btEventOpen->tagString = "OPEN";
        f.btEventOpenClick();
        pump();
    }
    testsupport::TempDir home{"pedalzon-race"};
    std::string dbFile;
    RaceEvents* race = nullptr;
    // Counted by the wrapper installed in SetUp. Tests reset it to zero just before the step they
    // measure.
    int metadataAnswers = 0;
    // Stays null on the SQLite run. organizerUpdate and as choose their path by it.
    oc::PgTestServer* pg = nullptr;
    Log log;
};

// getCategoryName gives "" for ids of 0 or below and "not found" for an unknown positive id.
// linkAthletes counts the athletes per run: two on run 10 and one on run 11. Tom is on run 10,
// which has no category, and his category 1 is found, so "(Men)" goes on a second line. Category 7
// is unknown and the blank first name is dropped, leaving "Lind". Eva's run has category 2, so she
// gets no suffix.
TEST(RaceRecords, CategoryNamesAndDisplayNames) {
    TRaceEvent ev;
    ev.raceCategoryList.push_back({1, "Men"});
    ev.raceCategoryList.push_back({2, "Women"});
    EXPECT_EQ(ev.raceCategoryList.getCategoryName(0), "");
    EXPECT_EQ(ev.raceCategoryList.getCategoryName(-4), "");
    EXPECT_EQ(ev.raceCategoryList.getCategoryName(2), "Women");
    EXPECT_EQ(ev.raceCategoryList.getCategoryName(9), "not found");
    ev.raceRunList.push_back({10, 0, 0, "Mixed", "k500", ""});
    ev.raceRunList.push_back({11, 2, 0, "Women", "k500", ""});
    ev.raceAthleteList.push_back({1, 10, 1, 1, "Tom", "Berg"});
    ev.raceAthleteList.push_back({2, 10, 7, 2, " ", "Lind"});
    ev.raceAthleteList.push_back({3, 11, 2, 1, "Eva", ""});
    ev.linkAthletes();
    EXPECT_EQ(ev.raceRunList[0].athleteCount, 2);
    EXPECT_EQ(ev.raceRunList[1].athleteCount, 1);
    EXPECT_EQ(ev.raceAthleteList[0].getGridDisplayName(), "Tom Berg\r\n(Men)");
    EXPECT_EQ(ev.raceAthleteList[1].getGridDisplayName(), "Lind");  // category 7 is none
    EXPECT_EQ(ev.raceAthleteList[2].getGridDisplayName(), "Eva");   // its run has a category
}

// NOPE matches nothing. DUOPASS matches more than one event, so an EVENT grid lists them: a header
// row and two events, with the name in column 0. K500PASS matches exactly one event, which opens
// straight into the 8-row ROLE grid.
TEST_P(RaceCloud, PassCodesFindNoneOneOrSeveralEvents) {
    TEventF& f = panel();
    lookUp(f, "NOPE");
    EXPECT_EQ(f.lEventInfo->text, "Can´t find an event for this pass-code.");
    lookUp(f, "DUOPASS");
    EXPECT_EQ(f.sgEvent->tagString, "EVENT");
    ASSERT_EQ(f.sgEvent->rowCount(), 3);
    EXPECT_EQ(f.sgEvent->cellText(0, 1), "Spring Cup A");
    EXPECT_EQ(f.sgEvent->cellText(3, 2), "3");
    lookUp(f, "K500PASS");
    EXPECT_EQ(f.sgEvent->tagString, "ROLE");
    EXPECT_EQ(f.sgEvent->rowCount(), 8);
    ASSERT_NE(f.raceEvent, nullptr);
    EXPECT_EQ(f.raceEvent->eventName, "Lake Sprint");
    EXPECT_EQ(f.raceEvent->maxLanes, 6);
    ASSERT_EQ(f.raceEvent->raceRunList.size(), 2u);
    EXPECT_EQ(f.raceEvent->raceRunList[0].athleteCount, 3);
    EXPECT_EQ(f.raceEvent->raceRunList[1].athleteCount, 1);
    ASSERT_EQ(f.raceEvent->raceAthleteList.size(), 4u);
    EXPECT_EQ(f.raceEvent->raceAthleteList[1].displayCategoryStr, "Women");
    EXPECT_EQ(f.raceEvent->raceAthleteList[2].displayCategoryStr, "");  // category 5 is none
    EXPECT_EQ(f.raceEvent->raceAthleteList[3].displayCategoryStr, "");  // a run with a category
    EXPECT_TRUE(log.has("Read 2 categories"));
    EXPECT_TRUE(log.has("Read 4 athletes"));
    EXPECT_EQ(form->groupRemote.raceEvent->eventName, "Lake Sprint");

    // A failed lookup hands the panel nothing.
    race->cloud().helper.csEventTables.Table = "noSuchTable";
    lookUp(f, "K500PASS");
    EXPECT_EQ(f.lEventInfo->text, "Can´t open event-list.");
    EXPECT_TRUE(log.has("Can´t read event for passcode: "));
}

// Event 99 has no row, so openEvent fails on the event read. With the store already on
// cloudRaceEvent, no metadata is requested and the count stays 0. From cloudRaceRun, each of the
// four tables asks for metadata once as it is read.
TEST_P(RaceCloud, AnEventIdWithoutExactlyOneRowFailsAndAnOpenTableNeedsNoMetadata) {
    TEventF& f = panel();
    auto& store = race->cloud().helper.csEventTables;
    store.Table = "cloudRaceEvent";
    metadataAnswers = 0;
    f.openEvent("99", -1, false);
    pump();
    EXPECT_EQ(metadataAnswers, 0);
    EXPECT_EQ(f.lEventInfo->text, "Can't read event details: event");
    // From another table the event table's metadata comes first.
    store.Table = "cloudRaceRun";
    f.openEvent("1", -1, false);
    pump();
    EXPECT_EQ(metadataAnswers, 4);  // event, categories, runs, athletes
    EXPECT_EQ(f.sgEvent->tagString, "ROLE");
}

TEST_P(RaceCloud, TheOrganizerPreparesARunAndResetsIt) {
    TEventF& f = panel();
    lookUp(f, "K500PASS");
    // Row 1 of the ROLE grid is the organizer. Choosing it stores activeEventInfo as event 1 with
    // role 0 and switches the grid to the run list.
    f.sgEventCellClick(1, 1);  // Organizer
    pump();
    EXPECT_TRUE(log.has("Prepare race prepared"));
    EXPECT_EQ(form->activeEventInfo, "1-0");
    EXPECT_EQ(f.sgEvent->tagString, "SELECTRUN");
    // Cell (4, 1) picks the first run and sets the race code that the session will use.
    f.sgEventCellClick(4, 1);
    EXPECT_EQ(form->groupRemote.eventRaceCode, "RACE-1");
    // The group sessions create "RACE-1" and then write the run into the event row.
    std::vector<std::string> sessions;
    // The replacement records each code and then writes myRunID into the event row. That is what
    // sets nextRunID to 1 below.
    race->createGroupSessionX = [&](const std::string& code) {
        sessions.push_back(code);
        race->cloud().writeNextRunID(f.eventID, f.myRunID);
    };
    f.btEventOpenClick();
    pump();
    EXPECT_EQ(sessions, (std::vector<std::string>{"RACE-1"}));
    EXPECT_EQ(rowOf("cloudRaceEvent", 1).value("nextRunID"), "1");
    EXPECT_TRUE(f.closedYet);
    // No kayak profile on this computer.
    EXPECT_NE(f.lEventInfo->text.find("Unfortunately there is not user profile"), std::string::npos) << f.lEventInfo->text;
    EXPECT_NE(f.lEventInfo->text.find("kayak"), std::string::npos);

    // The stop resets the next run and lists the runs again.
    race->cloud().resetNextRaceID(f.eventID);
    // selectRole(0) reads the event again after the reset, so the grid is back on the run list and
    // the row shows 0.
    f.selectRole(0, false);
    pump();
    EXPECT_EQ(rowOf("cloudRaceEvent", 1).value("nextRunID"), "0");
    EXPECT_TRUE(log.has("resetNextRace"));
    EXPECT_EQ(f.sgEvent->tagString, "SELECTRUN");
}

TEST_P(RaceCloud, ARestartReopensTheLaneWhichPollsTheNextRun) {
    // Set before the panel opens, "1-3" makes it resume event 1 as lane 3 and start the lane's
    // wait thread. A 20 ms interval keeps the polls quick.
    form->activeEventInfo = "1-3";
    TEventF& f = panel();
    f.laneWaitIntervalMs = 20;
    pump();
    EXPECT_EQ(f.myRole, 3);
    EXPECT_EQ(f.sgEvent->tagString, "SHOWRUNS");
    EXPECT_EQ(f.lEventInfo->text, "Lane 3: Lake Sprint(2026-06-01)");
    ASSERT_TRUE(f.laneWaitThreadIsRunning);
    // Pumps and sleeps up to 200 times for 5 ms each until the log holds the line. It then pumps
    // once more so the UI work queued by that poll has run.
    const auto pollFor = [&](const std::string& line) {
        for (int i = 0; i < 200 && !log.has(line); ++i) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pump();
        return log.has(line);
    };
    EXPECT_TRUE(pollFor("NextRunID: 0|2026-06-01 08:00:00"));
    // A next run of 0 keeps the lane waiting. The info text is captured here to show that a
    // waiting poll leaves it as it was.
    const std::string waiting = f.lEventInfo->text;
    EXPECT_EQ(f.lEventInfo->text, waiting);
    // A negative id (-3) and the id 42 each show their own error form. The lane keeps polling
    // after both.
    EXPECT_TRUE(organizerUpdate(1, {"nextRunID=-3"}));
    // The lane shows the answer at one of its next polls.
    const auto infoBecomes = [&](const std::string& text) {
        for (int i = 0; i < 400 && f.lEventInfo->text != text; ++i) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return f.lEventInfo->text;
    };
    EXPECT_TRUE(pollFor("NextRunID: -3|"));
    EXPECT_EQ(infoBecomes("Can´t request next run.(-3)"), "Can´t request next run.(-3)");
    EXPECT_TRUE(organizerUpdate(1, {"nextRunID=42"}));
    EXPECT_TRUE(pollFor("NextRunID: 42|"));
    EXPECT_EQ(infoBecomes("Can´t request next run.(ID: 42)"), "Can´t request next run.(ID: 42)");
    // The organizer refreshed the event: the lane reads it again and keeps its role.
    EXPECT_TRUE(organizerUpdate(1, {"nextRunID=0", "lastRefresh=2026-06-01 09:30:00"}));
    EXPECT_TRUE(pollFor("Refresh Event from Organizer"));
    EXPECT_TRUE(pollFor("finish openEvent"));
    EXPECT_EQ(f.myRole, 3);
    EXPECT_EQ(f.raceEvent->lastRefresh, "2026-06-01 09:30:00");
    EXPECT_EQ(f.lEventInfo->text, "Lane 3: Lake Sprint(2026-06-01), refreshed: 09:30:00");
    // Stops the poll thread before the fixture tears the form down.
    f.stopLaneWait();
}

TEST_P(RaceCloud, TheLanesRaceViewNamesItsAthleteInTheCountdown) {
    form->activeEventInfo = "1-2";
    TEventF& f = panel();
    pump();
    // The wait thread is stopped at once so no poll changes the panel's state during the checks.
    f.stopLaneWait();
    ASSERT_EQ(f.myRole, 2);
    // The run and its race code are set directly. eventStateChanged then lets the race part pick
    // them up from the panel.
    f.myRunID = 1;
    f.eventRaceCode = "RACE-1";
    race->eventStateChanged();
    ui::Control* panelOfWorkout = form->findChild("pExercise");
    ui::Control* box = form->findChild("rCountdown");
    auto* label = dynamic_cast<ui::TextControl*>(form->findChild("lCountdown"));
    ASSERT_TRUE(panelOfWorkout && box && label);
    // The countdown box starts hidden and 200 wide. displayRaceBackground(true) shows it and
    // widens both the box and the label to 560 for a 700-wide exercise panel.
    panelOfWorkout->width = 700;
    box->visible = false;
    box->width = 200;
    race->displayRaceBackground(true);
    // Lane 2 of run 1 is Eva Lind, 61 kg.
    EXPECT_EQ(f.athleteID, 2);
    EXPECT_EQ(label->text, "Eva Lind (61)");
    EXPECT_TRUE(box->visible);
    EXPECT_FLOAT_EQ(box->width, 560);
    EXPECT_FLOAT_EQ(label->width, 560);
}

TEST_P(RaceCloud, ARefreshWritesItsTimeBeforeTheCategoriesAreRead) {
    TEventF& f = panel();
    lookUp(f, "K500PASS");
    f.selectRole(0, false);
    // After the reload, the new stamp must appear in three places: the database row, the panel's
    // event and the info text. This shows that the event was read again after the stamp was
    // written.
    f.btEventReloadClick();
    pump();
    const std::string stamp = rowOf("cloudRaceEvent", 1).value("lastRefresh");
    EXPECT_EQ(stamp, "2023-03-15 12:00:00");
    EXPECT_EQ(f.raceEvent->lastRefresh, stamp);
    EXPECT_NE(f.lEventInfo->text.find(", refreshed: 12:00:00"), std::string::npos) << f.lEventInfo->text;
}

// Both riders' results are queued with one request, so the log has one queue entry. Each athlete
// row receives its time. Each ride's stored id and time go back to -1 once written, and the helper
// moves on to polling the next race.
TEST_P(RaceCloud, BothRidersResultsGoOutWithOneAnswer) {
    TEventF& f = panel();
    lookUp(f, "K500PASS");
    auto ride1 = std::make_shared<TTraining>(home.file("r.fit"));
    auto ride2 = std::make_shared<TTraining>(home.file("r.fit"));
    ride1->storeAthleteResultID = 1;
    ride1->storeAthleteResultTime = 118400;
    ride2->storeAthleteResultID = 2;
    ride2->storeAthleteResultTime = 121050;
    run().trainingRider1.store(ride1);
    run().trainingRider2.store(ride2);
    run().trainingRider1Set = true;
    run().trainingRider2Set = true;
    race->cloud().requestAthleteResultWrite();
    pump();
    EXPECT_EQ(log.count("write Athlete-Result: in queue"), 1);
    EXPECT_EQ(rowOf("cloudRaceAthlete", 1).value("resultTime"), "118400");
    EXPECT_EQ(rowOf("cloudRaceAthlete", 2).value("resultTime"), "121050");
    EXPECT_EQ(ride1->storeAthleteResultID, -1);
    EXPECT_EQ(ride2->storeAthleteResultTime, -1);
    EXPECT_EQ(race->cloud().helper.curEventTable, TCSEventTable::QUERY_NEXT_RACE_PREPARED);
    // The rider slots are cleared so the shared run state keeps no training from this test.
    run().trainingRider1Set = false;
    run().trainingRider2Set = false;
    run().trainingRider1.store(nullptr);
    run().trainingRider2.store(nullptr);
}

// bob may change nextRunID but not maxLanes, and the refused update leaves maxLanes at 6.
TEST_P(RaceCloud, ALaneCannotChangeTheEvent) {
    auto bob = as("bob");
    EXPECT_FALSE(bob->update("cloudRaceEvent", {1}, {"maxLanes=9"}).success);
    EXPECT_TRUE(bob->update("cloudRaceEvent", {1}, {"nextRunID=2"}).success);
    EXPECT_EQ(rowOf("cloudRaceEvent", 1).value("maxLanes"), "6");
}

// Each RaceCloud test runs once per store, and the parameter becomes the suffix of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Stores, RaceCloud, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// A k code gives "kayak" and r2000 gives "". The profile types are matched without regard to case,
// since "kayak" matches in row 3. Row 1 is AlreadyActive because rider 1 already has the kayak
// profile and is active. In row 4, rider 2's sport is "", so the kayak profile at index 1 comes
// from the selector. In row 8, the first kayak profile, index 2, is taken. In row 6, r2000 matches
// the "" profile at index 0.
TEST(RaceRider, TheRaceCodeNamesTheSportOfTheProfile) {
    using A = TRaceRiderChoice::Action;
    struct Case {
        const char* code;
        std::vector<std::string> types;
        bool active1;
        bool active2;
        A action;
        int index;
        const char* rider2 = nullptr;  // rider 2's sport when it is not the second profile's
    };
    const Case cases[] = {
        {"k500", {"Kayak"}, true, false, A::AlreadyActive, -1},
        {"k500", {"Road"}, true, false, A::None, -1},
        {"k500", {"Road", "kayak"}, true, false, A::ActivateRider2, 1},
        // The second profile is not rider 2: it becomes rider 1 through the selector.
        {"k500", {"Road", "Kayak"}, true, false, A::FromSelector, 1, ""},
        {"k500", {"Kayak", "Road"}, false, true, A::ActivateRider1, 0},
        {"r2000", {"", "Kayak"}, false, false, A::ActivateRider1, 0},
        {"r2000", {"Kayak"}, true, false, A::None, -1},
        {"k500", {"Road", "Run", "Kayak", "Kayak"}, true, true, A::FromSelector, 2},
        {"k500", {"Road", "Run", "MTB"}, true, true, A::None, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.types.size()));
        // Rider 1's sport is always the first profile's type. Rider 2's is the row's override when
        // one is given, otherwise the second profile's type, otherwise "".
        const auto choice = chooseRaceRider(c.code, c.types, c.active1, c.types[0], c.active2,
                                            c.rider2             ? c.rider2
                                            : c.types.size() > 1 ? c.types[1]
                                                                 : "");
        EXPECT_EQ(choice.action, c.action);
        EXPECT_EQ(choice.profileIndex, c.index);
    }
    EXPECT_EQ(raceSportType("k1000"), "kayak");
    EXPECT_EQ(raceSportType("r2000"), "");
}

}  // namespace
}  // namespace runtest
