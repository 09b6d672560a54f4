// Group sessions of the headless window on a temporary SQLite store: alice's host row, bob's
// join (his rider row, the host record, the flags), a join without a host row, the worker
// cycle writing bob's row and painting the grid, a silent store ending a cycle, the failure
// message rule, the host's status writes, the clock offset against a loopback time server,
// and the one function that sets the session flags.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/PerformanceInfo.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsSystem.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/remote/GroupSessions.h"
#include "online/GroupSessionInfo.h"
#include "online/cloud/CloudStore.h"
#include "online/time/TimeProtocol.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"

namespace runtest {
namespace {

namespace oc = online::cloud;
using groupsession::GroupSessions;

// Fixture that gives the window a fresh session info and a cloud store on a SQLite file in a
// temporary home, with user bob. It loads a workout with the session code "qab12" and makes Bob
// the active rider. The helpers open their own store connections to seed and read the
// cloudGroupSession table.
class GroupSessionsForm : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        form->gs = std::make_unique<TGroupSessionInfo>();
        form->appPathRef = home.dir();
        dbFile = home.file("PedalzonCloud.db");
        form->configList.storeStringValue("CloudSQLiteFile", dbFile);
        form->configList.storeStringValue("CloudUser", "bob");
        // Nobody answers here: the offset stays 0 unless a test serves the time.
        form->configList.storeStringValue("TimeServer", "127.0.0.1:1");
        sessions().timeServerTimeoutMs = 200;
        auto ex = workout({{{{600, 100}}}});
        // This code matches the sessionCode of the seeded rows, which is how a join finds alice's
        // session.
        ex->code = "qab12";
        load(std::move(ex));
        activate(1);
        riders[0].name = "Bob";
    }
    void TearDown() override {
        // The worker is stopped before the base teardown so no worker cycle touches a torn-down
        // window.
        sessions().stopWorker();
        RunFixture::TearDown();
    }
    GroupSessions& sessions() { return groupsession::of(*form); }
    CloudStorePart& cloud() { return cloudStore(form->contentCloud); }
    TGroupSessionInfo& gs() { return *form->gs; }

    // Each call opens a new connection as the given user, and the test fails if it does not
    // connect.
    std::unique_ptr<oc::ICloudStore> store(const std::string& user) {
        oc::CloudStoreConfig c;
        c.sqliteFile = dbFile;
        c.user = user;
        auto s = oc::makeCloudStore(c);
        std::string error;
        EXPECT_EQ(s->connect(error), oc::ConnectResult::connected) << error;
        return s;
    }
    // Returns the ID the store assigned to the new row.
    std::int64_t insertRow(const std::string& user, const std::vector<std::string>& lines) {
        oc::CloudRow row;
        EXPECT_TRUE(store(user)->insert("cloudGroupSession", lines, row).success);
        return row.id;
    }
    // Seeds alice's host row for qab12. The computer name decides whether the joining window takes
    // this row over, and the caller sets the host's sessionStatus.
    std::int64_t aliceHostRow(const std::string& computer = "alice-pc", int sessionStatus = 0) {
        return insertRow("alice", {"sessionCode=qab12", "isHost=true", "startTime=", "computerName=" + computer,
                                   "hostName=alice@example.org", "userName=Alice", "userInfo=", "userStatus=0",
                                   "currentTimeStampZulu=" + TStringUtils::getZuluTime(core::Clock::now(), true),
                                   "currentDuration=0", "sessionStatus=" + std::to_string(sessionStatus),
                                   "distance=-1", "distanceTime=0", "videoChat=null", "videoChatModeratorCode=null"});
    }
    // Rows come back sorted by ID ascending, so the host row inserted first comes before any
    // joiner's row.
    std::vector<oc::CloudRow> rows() {
        std::vector<oc::CloudRow> out;
        EXPECT_TRUE(store("bob")->query("cloudGroupSession", {}, {{"ID", oc::CloudOrder::soAscending}}, out).success);
        return out;
    }
    // Serves the window's thread until `done` holds or the time is up.
    bool serveUntil(const std::function<bool()>& done, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            ui::App::instance().runPending();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    void join(bool offeredFromWorkout = true) {
        sessions().prepareGroupSessionX(offeredFromWorkout);
        // A join is over when checkForGroupSession is cleared, or when the not-found line shows
        // that the flag stays set.
        ASSERT_TRUE(serveUntil([&] { return !gs().checkForGroupSession || log.has("Group Session-Database not found"); }));
        // Waiting for the cloud part and then running the remaining window tasks lets later checks
        // see every write the join made.
        cloud().waitIdle();
        ui::App::instance().runPending();
    }
    void cycle() {
        // Cleared before the start, so the wait can only end on this cycle's paint flag.
        gs().gsGrid.readyToPaint = false;
        sessions().startGroupSessionThread();
        ASSERT_TRUE(serveUntil([&] { return gs().gsGrid.readyToPaint.load(); }));
        // The worker stops before waitIdle so no further cycle queues store work.
        sessions().stopWorker();
        cloud().waitIdle();
        ui::App::instance().runPending();
    }

    testsupport::TempDir home{"pedalzon-groupsession"};
    std::string dbFile;
    Log log;
};

TEST_F(GroupSessionsForm, SetGroupSessionSetsTheRunsAndTheTicksFlagsAlike) {
    // All four combinations, host without session included, must reach the window's flags and the
    // info's atomics alike.
    const bool cases[][2] = {{true, true}, {true, false}, {false, false}, {false, true}};
    for (const auto& c : cases) {
        form->groupRemote.setGroupSession(c[0], c[1]);
        EXPECT_EQ(form->groupRemote.isGroupSession, c[0]);
        EXPECT_EQ(form->groupRemote.isGroupSessionHost, c[1]);
        EXPECT_EQ(gs().isGroupSession.load(), c[0]);
        EXPECT_EQ(gs().isGroupSessionHost.load(), c[1]);
    }
}

TEST_F(GroupSessionsForm, ClickedSessionClockShowsTheOffsetLine) {
    form->performanceInfo = std::make_unique<TPerformanceInfo>();
    form->groupRemote.setGroupSession(true, false);
    auto* clock = form->findChildAs<ui::TextControl>("lGroupSessionTime");
    ASSERT_NE(clock, nullptr);
    form->groupRemote.syncTimeDiff = -250;
    form->toolTimerTimer(nullptr);
    // Before the click the clock label is one line.
    EXPECT_EQ(clock->text.find('\n'), std::string::npos) << clock->text;
    ASSERT_TRUE(clock->onClick);
    // The click switches the label to two lines in a 12-point font. The second line shows the
    // offset in seconds with three decimals.
    clock->onClick(clock);
    EXPECT_EQ(clock->textSettings.font.size, 12);
    struct Case {
        std::int64_t offset;
        std::string line;
    } cases[] = {{-250, "-0.250"}, {0, "+/-0.000"}, {1500, "+1.500"}};
    for (const Case& c : cases) {
        form->groupRemote.syncTimeDiff = c.offset;
        form->toolTimerTimer(nullptr);
        const auto lf = clock->text.rfind('\n');
        ASSERT_NE(lf, std::string::npos) << clock->text;
        EXPECT_EQ(clock->text.substr(lf + 1), c.line);
    }
}

TEST_F(GroupSessionsForm, BobJoinsAlicesSessionWithARowOfHisOwn) {
    const std::int64_t hostId = aliceHostRow();
    join();
    EXPECT_TRUE(log.has("prepareGroupSessionX_Step4: finished"));
    EXPECT_TRUE(form->groupRemote.isGroupSession);
    EXPECT_FALSE(form->groupRemote.isGroupSessionHost);
    EXPECT_TRUE(gs().isGroupSession);
    EXPECT_FALSE(gs().isGroupSessionHost);
    EXPECT_FALSE(gs().checkForGroupSession);
    // The time server was asked three times, in vain.
    EXPECT_TRUE(log.has("syncTime: retry 2"));
    EXPECT_TRUE(log.has("syncTime: not possible²"));
    EXPECT_EQ(form->groupRemote.syncTimeDiff, 0);

    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    // Sorted by ID, the second row is the one Bob's join inserted.
    const oc::CloudRow& mine = all[1];
    // The store may keep the boolean as "0" or as "false".
    EXPECT_TRUE(mine.value("isHost") == "0" || mine.value("isHost") == "false") << mine.value("isHost");
    EXPECT_EQ(mine.value("userName"), "Bob");
    EXPECT_EQ(mine.value("hostName"), "alice@example.org");
    EXPECT_EQ(mine.value("computerName"), TStringUtils::getComputerName());
    EXPECT_EQ(mine.value("userStatus"), "1");
    EXPECT_EQ(mine.value("videoChat"), "");
    // The entities are read under the info's mutex, the same one the session code holds while
    // setting them.
    std::lock_guard lock(gs().mutex);
    ASSERT_TRUE(gs().groupSessionRider1Entity);
    // Rider 1's entity is Bob's new row, and the host entity is alice's row.
    EXPECT_EQ(gs().groupSessionRider1Entity->ID, mine.id);
    ASSERT_TRUE(gs().groupSessionHostEntity);
    EXPECT_EQ(gs().groupSessionHostEntity->ID, hostId);
    EXPECT_EQ(gs().groupSessionHostID, hostId);
    EXPECT_EQ(gs().videoChatUrl, "");
}

TEST_F(GroupSessionsForm, TheHostsOwnComputerTakesTheHostRowAndJoinsAgainWithoutANewRow) {
    const std::int64_t hostId = aliceHostRow(TStringUtils::getComputerName());
    // Because the host row names this computer, the join takes that row over. Bob's name replaces
    // alice's, both statuses become 1 and no row is added.
    join(false);
    EXPECT_TRUE(form->groupRemote.isGroupSessionHost);
    EXPECT_TRUE(gs().isGroupSessionHost);
    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].value("userName"), "Bob");
    EXPECT_EQ(all[0].value("sessionStatus"), "1");
    EXPECT_EQ(all[0].value("userStatus"), "1");
    std::lock_guard lock(gs().mutex);
    EXPECT_EQ(gs().groupSessionHostEntity, gs().groupSessionRider1Entity);
    EXPECT_EQ(gs().groupSessionHostID, hostId);
}

TEST_F(GroupSessionsForm, RowsWithoutAHostRowEndTheJoinWithTheConnectionMessage) {
    // Rows for the code exist but none is marked as host, so the join ends with the error message
    // and Bob writes no row.
    insertRow("alice", {"sessionCode=qab12", "isHost=false", "computerName=carl-pc", "userName=Carl", "userStatus=1"});
    join();
    EXPECT_TRUE(log.has("no host row"));
    EXPECT_FALSE(form->groupRemote.isGroupSession);
    EXPECT_FALSE(gs().checkForGroupSession);
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->text, "Can´t connect to Pedalzon-Cloud");
    EXPECT_EQ(info->type, mtError);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(GroupSessionsForm, NoRowOfTheCodeEndsTheJoinAfterTheLogLine) {
    // With an empty table the join stops at the not-found line and writes nothing.
    join();
    EXPECT_TRUE(log.has("Group Session-Database not found"));
    EXPECT_FALSE(form->groupRemote.isGroupSession);
    EXPECT_TRUE(rows().empty());
}

TEST_F(GroupSessionsForm, WorkerCycleWritesBobsRowAndPaintsTheGrid) {
    aliceHostRow("alice-pc", 1);
    join();
    // Green and white cells, to see how each colour travels into the shared row.
    run().riderGrid1.setCell(0, 0, TRiderGridCell("212", 0xFF00FF00));
    run().riderGrid1.setCell(1, 0, TRiderGridCell("91", 0xFFFFFFFF));
    cycle();
    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    // White values take the row's status colour on the other computers.
    EXPECT_EQ(all[1].value("userInfo").rfind("212|4278255360|91|9474192|", 0), 0u) << all[1].value("userInfo");
    EXPECT_EQ(all[1].value("userInfo").back(), '0');
    EXPECT_EQ(all[1].value("userStatus"), "1");

    form->groupRemote.displayRaceLanes();
    auto* grid = form->findChildAs<ui::Grid>("sgGroupSession");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 5);  // header, Alice, Bob, separator, status
    // The host row is marked with "*", and Alice has no values, so her cell shows "-".
    EXPECT_EQ(grid->cellText(0, 1), "Alice*");
    EXPECT_EQ(grid->cellText(0, 2), "Bob\xC2\xB9");
    EXPECT_EQ(grid->cellText(1, 2), "212");
    EXPECT_EQ(grid->cellText(1, 1), "-");
    EXPECT_EQ(grid->cellText(0, 4), "Status");
    EXPECT_EQ(grid->cellText(1, 4), "connected");
    // Bob's name is painted in 0xFF90EE90.
    EXPECT_EQ(*grid->cell(0, 2).style.fontColor, 0xFF90EE90u);
}

// Four cycles, each with a new value, while the window paints the grid on every poll. The host
// status must read 3 at each paint, and each cycle's value must reach Bob's cell.
TEST_F(GroupSessionsForm, CyclesRunWhileTheWindowPaintsTheGridAndReadsTheRecords) {
    aliceHostRow("alice-pc", 3);
    join();
    for (int k = 0; k < 4; ++k) {
        gs().gsGrid.readyToPaint = false;
        run().riderGrid1.setCell(0, 0, TRiderGridCell(std::to_string(200 + k), 0xFF00FF00));
        sessions().startGroupSessionThread();
        int paints = 0;
        ASSERT_TRUE(serveUntil([&] {
            form->groupRemote.displayRaceLanes();
            ++paints;
            EXPECT_EQ(gs().hostSessionStatus(), 3);
            return gs().gsGrid.readyToPaint.load();
        }));
        EXPECT_GT(paints, 0);
        sessions().stopWorker();
        cloud().waitIdle();
        ui::App::instance().runPending();
        form->groupRemote.displayRaceLanes();
        auto* grid = form->findChildAs<ui::Grid>("sgGroupSession");
        EXPECT_EQ(grid->cellText(1, 2), std::to_string(200 + k));
    }
}

// A store whose queries wait until the test lets them go.
class SilentStore : public oc::ICloudStore {
public:
    SilentStore(std::unique_ptr<oc::ICloudStore> inner, std::shared_ptr<std::atomic<bool>> silent)
        : inner_(std::move(inner)), silent_(std::move(silent)) {}
    oc::ConnectResult connect(std::string& e) override { return inner_->connect(e); }
    bool connected() const override { return inner_->connected(); }
    int selectTable(const std::string& t) override { return inner_->selectTable(t); }
    oc::CloudResult metadata(const std::string& t, std::vector<oc::CloudColumn>& c) override { return inner_->metadata(t, c); }
    // Polls every 5 ms while the shared flag is set, so any query can be held back for as long as
    // the test wants.
    oc::CloudResult query(const std::string& t, const std::vector<oc::CloudFilter>& f, const std::vector<oc::CloudSort>& s,
                          std::vector<oc::CloudRow>& rows) override {
        while (*silent_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return inner_->query(t, f, s, rows);
    }
    oc::CloudResult insert(const std::string& t, const std::vector<std::string>& l, oc::CloudRow& r) override {
        return inner_->insert(t, l, r);
    }
    oc::CloudResult insertAll(const std::string& t, const std::vector<std::vector<std::string>>& l,
                              std::vector<oc::CloudRow>& r) override {
        return inner_->insertAll(t, l, r);
    }
    oc::CloudResult update(const std::string& t, const std::vector<std::int64_t>& i, const std::vector<std::string>& l) override {
        return inner_->update(t, i, l);
    }
    oc::CloudResult remove(const std::string& t, const std::vector<std::int64_t>& i) override { return inner_->remove(t, i); }
    std::string user() const override { return inner_->user(); }

private:
    std::unique_ptr<oc::ICloudStore> inner_;
    // The test and every store made by the factory share this flag.
    std::shared_ptr<std::atomic<bool>> silent_;
};

TEST_F(GroupSessionsForm, ASilentStoreEndsTheCycleAfterTheBoundAsAFailedRequest) {
    aliceHostRow("alice-pc", 1);
    auto silent = std::make_shared<std::atomic<bool>>(false);
    const std::string file = dbFile;
    // Every session-table store the cloud part creates now wraps a real store on the same SQLite
    // file. The join still runs with the flag off.
    cloud().csSessionTable->storeFactory = [file, silent] {
        oc::CloudStoreConfig c;
        c.sqliteFile = file;
        c.user = "bob";
        return std::make_unique<SilentStore>(oc::makeCloudStore(c), silent);
    };
    join();
    ASSERT_TRUE(form->groupRemote.isGroupSession);
    // With the flag on, the cycle gives up after at least 300 ms. It logs the missing answer,
    // counts one query-state error and sets the table state to that error, and it does not paint.
    sessions().cycleWaitBound = std::chrono::milliseconds(300);
    const int before = cloud().myCloudHelper->groupSessionQueryStateErrors;
    *silent = true;
    const auto began = std::chrono::steady_clock::now();
    sessions().startGroupSessionThread();
    ASSERT_TRUE(serveUntil([&] { return log.has("no answer of the session table (query)"); }, 5000));
    const auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    ASSERT_TRUE(serveUntil([&] { return cloud().myCloudHelper->groupSessionQueryStateErrors == before + 1; }, 2000));
    EXPECT_EQ(cloud().myCloudHelper->curSessionTable, TCSSessionTable::GROUP_SESSION_QUERY_STATE_ERROR);
    EXPECT_FALSE(gs().gsGrid.readyToPaint);
    *silent = false;
    sessions().stopWorker();
    cloud().waitIdle();
    // The late answer finds no cycle waiting for it.
    ui::App::instance().runPending();
    EXPECT_FALSE(gs().gsGrid.readyToPaint);
}

TEST_F(GroupSessionsForm, NinthFailureInARowIsShownTheTenthWithinSixMinutesIsNot) {
    for (int k = 1; k <= 10; ++k) {
        // Each failure is 3 s after the last, so the ten of them span 30 s.
        clock->advanceMs(3000);
        // The count is appended to this prefix, as the "(10)" in the log line shows.
        sessions().countWorkerFailure("Can´t connect to Pedalzon-Cloud (");
        const auto info = form->questions.takeInfo();
        // Only the ninth failure in a row is shown. The tenth comes within six minutes of it, so
        // it is only logged.
        EXPECT_EQ(info.has_value(), k == 9) << k;
        if (info) {
            EXPECT_EQ(info->type, mtError);
        }
    }
    EXPECT_TRUE(log.has("Can´t connect to Pedalzon-Cloud (10)"));
    // Six minutes later the next failure is shown again.
    clock->advanceMs(6 * 60 * 1000);
    sessions().countWorkerFailure("Can´t connect to Pedalzon-Cloud (");
    EXPECT_TRUE(form->questions.takeInfo().has_value());
}

TEST_F(GroupSessionsForm, HostReadyWritesStartsSoonAndStartsInTenSeconds) {
    const std::int64_t hostId = aliceHostRow(TStringUtils::getComputerName());
    join(false);
    ASSERT_TRUE(form->groupRemote.isGroupSessionHost);
    sessions().hostReady();
    cloud().waitIdle();
    ui::App::instance().runPending();
    EXPECT_TRUE(gs().isGroupSessionHostReady);
    // The start time is a date in days; multiplying by 86400000 gives milliseconds, about 10000
    // ahead of now within 1 ms.
    EXPECT_NEAR((gs().groupSessionStartAt - core::Clock::now()) * 86400000.0, 10000.0, 1.0);
    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, hostId);
    EXPECT_EQ(all[0].value("sessionStatus"), "2");
    EXPECT_EQ(all[0].value("userStatus"), "2");
    // The host row carries the start as -10000 ms of duration.
    EXPECT_EQ(all[0].value("currentDuration"), "-10000");
    EXPECT_TRUE(log.has("Updated group session Workout-Infos"));

    // 12.5 seconds are written as 12500 ms, the session status becomes 6 and the ready flag is
    // cleared.
    sessions().reportExerciseFinished(12.5, -1);
    cloud().waitIdle();
    ui::App::instance().runPending();
    EXPECT_EQ(rows()[0].value("sessionStatus"), "6");
    EXPECT_EQ(rows()[0].value("currentDuration"), "12500");
    EXPECT_FALSE(gs().isGroupSessionHostReady);
}

TEST_F(GroupSessionsForm, ClockOffsetAgainstALoopbackTimeServer) {
    // The server runs 90 s ahead of this computer's clock.
    timeproto::TimeServer server([] {
        return timeproto::fromUnixSeconds(static_cast<std::int64_t>(core::localDateTimeToUnix(core::systemNow())) + 90);
    });
    form->configList.storeStringValue("TimeServer", "127.0.0.1:" + std::to_string(server.port()));
    // Without the test clock, the offset is measured against this computer's real time.
    clock.reset();  // the offset is measured on the real clock
    sessions().syncTime();
    // 90 s ahead is about 90000 ms; 1500 ms leaves room for whole-second time stamps and the
    // loopback round trip.
    EXPECT_NEAR(static_cast<double>(form->groupRemote.syncTimeDiff), 90000.0, 1500.0);
    EXPECT_TRUE(sessions().synctimeDiffSet);
    EXPECT_TRUE(log.has("syncTime: "));
    // Measured once per run.
    sessions().syncTime();
    EXPECT_EQ(server.served(), 1);
}

}  // namespace
}  // namespace runtest
