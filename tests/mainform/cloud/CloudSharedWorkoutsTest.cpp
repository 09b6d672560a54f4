// The workout store's shared-workout chains on a temporary SQLite store: searching (rows, then
// their content joined), sharing (row looked up, inserted or updated, old content replaced,
// content inserted in batches), deleting in batches and the group-code check; each by
// success, failure and empty result. The later steps of the chains are stand-ins that send
// the requests those steps send.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "online/cloud/CloudStore.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"

namespace {

namespace oc = online::cloud;
using State = TCSZivoderDSTable;

class CloudSharedWorkouts : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->appPathRef = home.dir();
        // The counter gives each SetUp a new database file in the same temp directory. Tests that
        // rerun TearDown and SetUp for each case therefore start every case on an empty store
        // instead of the rows the previous case left behind.
        dbFile = home.file("PedalzonCloud-" + std::to_string(++dbCount) + ".db");
        form->configList.storeStringValue("CloudSQLiteFile", dbFile);
        form->configList.storeStringValue("CloudUser", "anna");
        // Records the button switch as "buttons on" or "buttons off". The failure tests check for
        // "buttons on" to see that a failed chain gave the user the download buttons back.
        form->planDownloads.enabledDownloadButtons = [this](bool on) { calls.push_back(on ? "buttons on" : "buttons off"); };
        CloudStorePart& c = part();
        c.reportNoCloudExercises = [this] { calls.push_back("reportNoCloudExercises"); };
        c.showCloudExercises = [this] { calls.push_back("showCloudExercises"); };
        c.finishCloudExerciseUpload = [this] { calls.push_back("finishCloudExerciseUpload"); };
        part().showGroupSessionInvite = [this] { calls.push_back("showGroupSessionInvite"); };
        part().displayGroupSessionError = [this](const std::string& t) { calls.push_back("invite: " + t); };
        // The share's steps as they will send their requests.
        c.queryCloudExerciseForUpload = [this] {
            // An exercise that already carries a row id skips the lookup and goes straight to
            // writing its row.
            if (!h().exerciseToInsert->id.empty()) {
                part().writeCloudExerciseRow();
                return;
            }
            // The lookup matches on key and file name together. The filter is kept in
            // csZivoderDSFilter, where the chain's answer handler can read it again.
            h().csZivoderDSFilter = {{"uploadDownloadKey", h().exerciseToInsert->cloudKey},
                                     {"pdzxFilename", h().exerciseToInsert->pdzxFilename}};
            z().Query(h().csZivoderDSFilter, {});
        };
        // The first column name comes from rowColumn, so a test can set it to a column the table
        // lacks and make the insert or the update fail.
        c.writeCloudExerciseRow = [this] {
            const TCloudExercise& e = *h().exerciseToInsert;
            std::vector<std::string> lines{rowColumn + "=" + e.cloudKey, "pdzxFilename=" + e.pdzxFilename,
                                           "adminKey=" + e.adminKey};
            // exerciseToInsertProcess picks the request. True inserts a new row; false updates the
            // row whose id the lookup stored in e.id.
            if (h().exerciseToInsertProcess) z().Insert(lines);
            else z().Update({e.id}, lines);
        };
        // A new row has no old content, so the chain goes straight to inserting. An updated row
        // first queries its content by cloudExercisesID, so the chain can delete those rows before
        // the new ones go in.
        c.replaceCloudExerciseContent = [this] {
            if (h().exerciseToInsertProcess) {
                h().processExerciseContentInsert();
                return;
            }
            h().csZivoderDSFilter = {{"cloudExercisesID", h().exerciseToInsert->id}};
            z().Query(h().csZivoderDSFilter, {});
        };
        // Each call drains at most 100 queued rows and sends them as one request. For example, 250
        // rows go out as 100, 100 and 50 over three calls, logged as "insert 100", "insert 100"
        // and "insert 50". The content-type column name comes from contentColumn, so a test can
        // make the insert fail.
        h().processExerciseContentInsert = [this] {
            auto& queue = h().exerciseContentListToInsert;
            std::vector<std::vector<std::string>> batch;
            while (!queue.empty() && batch.size() < 100) {
                const TExerciseContent& r = queue.front();
                batch.push_back({"cloudExercisesID=" + r.cloudExercisesId, contentColumn + "=" + r.contentType,
                                 "contentString=" + r.contentString, "contentOrder=" + r.contentOrder});
                queue.pop_front();
            }
            calls.push_back("insert " + std::to_string(batch.size()));
            // A batch of one row goes through Insert and a larger batch through InsertAll, so the
            // one-row share case tests the single-row path.
            if (batch.size() == 1) z().Insert(batch.front());
            else z().InsertAll(batch);
        };
        // Counts the delete requests (content batches and rows).
        Sender::Handler deleteAll = z().OnDeleteAll;
        // The previous handler is captured by value and still called after counting, so the delete
        // chain goes on as before and the test can count every delete answer, content batches and
        // row deletes alike.
        z().OnDeleteAll = [this, deleteAll](Sender& s, const oc::CloudResult& r) {
            ++deletes;
            deleteAll(s, r);
        };
    }
    void TearDown() override {
        // Drops the lambda that captures this fixture before the base fixture tears the form down.
        h().processExerciseContentInsert = nullptr;
        ShellFormFixture::TearDown();
    }
    using Sender = oc::TCloudDataStore;
    CloudStorePart& part() { return cloudStore(form->contentCloud); }
    TMyCloudHelper& h() { return *part().myCloudHelper; }
    Sender& z() { return *part().csZivoderDS; }
    // Serves the answers until none is left.
    void pump() {
        // Each round waits for the store to finish its pending work, then runs the queued UI
        // callbacks. Callbacks that ran may have sent new requests, so the loop goes round again.
        // It returns only when a second wait-then-run finds nothing queued. After 2000 rounds the
        // test fails instead of hanging.
        for (int i = 0; i < 2000; ++i) {
            z().waitIdle();
            if (ui::App::instance().runPending() > 0) continue;
            z().waitIdle();
            if (ui::App::instance().runPending() == 0) return;
        }
        ADD_FAILURE() << "the cloud answers did not end";
    }
    // Starts a chain in `state` on `table` (connecting first when needed) and serves it.
    void start(State state, const std::string& table, const std::function<void()>& step) {
        // The state must be set before requestCycle, because the connect answer decides by this
        // state whether to open the table (see ConnectedOpensTheTableOfTheChainStartsOnly).
        h().curZivoderDSTable = state;
        h().requestCycle(z(), h().connectedZivoderDS, table, step);
        pump();
    }
    // Connects the component without starting a chain.
    void connect() {
        h().curZivoderDSTable = State::UNKOWN_ZIVODER_DS;
        z().Connect();
        pump();
        // An ASSERT inside a void helper ends only this helper. The calling test goes on unless it
        // checks for a fatal failure.
        ASSERT_TRUE(h().connectedZivoderDS);
    }
    void load(const std::string& csv) {
        std::string error;
        // The CSV format starts each table with a header line whose first two columns are table
        // and owner. Every following row is stored under the table and owner it names. A result of
        // zero or less fails with the loader's error text.
        ASSERT_GT(oc::loadCloudCsv(dbFile, csv, error), 0) << error;
    }
    // Opens a second connection to the same file as "anna" and reads the whole table with no
    // filter or order, so the checks see what the chain really stored rather than the helper's
    // lists.
    std::vector<oc::CloudRow> rows(const std::string& table) {
        oc::CloudStoreConfig cfg;
        cfg.sqliteFile = dbFile;
        cfg.user = "anna";
        auto s = oc::makeCloudStore(cfg);
        std::string error;
        EXPECT_EQ(s->connect(error), oc::ConnectResult::connected) << error;
        std::vector<oc::CloudRow> out;
        EXPECT_TRUE(s->query(table, {}, {}, out).success);
        return out;
    }
    std::string info() {
        // takeInfo removes the pending info message, so each call sees only what was shown since
        // the last one. With none pending it gives an empty string.
        auto i = form->questions.takeInfo();
        return i ? i->text : std::string();
    }
    std::string stepText() { return form->myDownloadStepHandler->lInfo->text; }
    bool called(const std::string& what) const { return std::find(calls.begin(), calls.end(), what) != calls.end(); }
    // A share of `contentRows` rows of `pieceSize` characters under the key "Key1".
    void queueShare(int contentRows, std::size_t pieceSize = 10) {
        auto e = std::make_shared<TCloudExercise>();
        e->cloudKey = "Key1";
        e->pdzxFilename = "ride.pdzx";
        e->adminKey = "Admin1";
        h().exerciseToInsert = e;
        h().exerciseToInsertProcess = true;
        h().exerciseContentListToInsert.clear();
        for (int i = 0; i < contentRows; ++i)
            h().exerciseContentListToInsert.push_back({"", "0", std::string(pieceSize, 'a' + i % 26), std::to_string(i)});
    }
    void share() {
        // The share's first step is the lookup, run once the store is connected and the
        // cloudExercises table is open.
        start(State::WRITE_EXERCISE_STEP1, "cloudExercises", [this] { part().queryCloudExerciseForUpload(); });
    }

    testsupport::TempDir home{"pedalzon-sharedworkouts"};
    std::string dbFile;
    std::vector<std::string> calls;
    int deletes = 0;
    int dbCount = 0;
    // Column names the stand-ins write; a test names a missing one to make a request fail.
    std::string rowColumn = "uploadDownloadKey", contentColumn = "contentType";
    runtest::Log log;
};

// Rows get ids 1, 2, 3 in load order in each table. Key1 matches workouts 1 and 2. The content row
// with id 4 ("first-", order 0) belongs to workout 1 and sorts before ids 1 and 2, so workout 1
// joins type-0 pieces into "first-second", takes the type-1 piece "list" as its pdzp text, and
// lists its content ids as "4,1,2".
constexpr const char* kTwoWorkouts =
    "table,owner,uploadDownloadKey,pdzxFilename,pdzpFilename,author,adminKey,uploaded\n"
    "cloudExercises,anna,Key1,a.pdzx,a.pdzp,Ann,Admin1,2026-01-02 10:00\n"
    "cloudExercises,anna,Key1,b.pdzx,,Bo,Admin1,2026-03-04 11:30\n"
    "cloudExercises,anna,Other1,c.pdzx,,Cy,Admin2,2026-05-06 12:00\n"
    "table,owner,cloudExercisesID,contentType,contentString,contentOrder\n"
    "cloudExercisesContent,anna,1,0,second,1\n"
    "cloudExercisesContent,anna,1,1,list,2\n"
    "cloudExercisesContent,anna,2,0,only,0\n"
    "cloudExercisesContent,anna,1,0,first-,0\n"
    "cloudExercisesContent,anna,3,0,other,0\n";

// The rule shown here: a list longer than 50 ids gives up its first 50 in reverse order. A list of
// 50 or fewer is given up whole.
TEST(CloudDeleteBatches, TakesFiftyFromTheFrontInReverse) {
    std::vector<std::string> ids;
    for (int i = 0; i < 120; ++i) ids.push_back(std::to_string(i));
    std::vector<std::string> first = TMyCloudHelper::takeDeleteBatch(ids);
    ASSERT_EQ(first.size(), 50u);
    // The first batch is ids 0 to 49 reversed, so 49 is at the front and 0 at the back.
    EXPECT_EQ(first.front(), "49");
    EXPECT_EQ(first.back(), "0");
    EXPECT_EQ(TMyCloudHelper::takeDeleteBatch(ids).size(), 50u);
    std::vector<std::string> last = TMyCloudHelper::takeDeleteBatch(ids);
    ASSERT_EQ(last.size(), 20u);
    EXPECT_EQ(last.front(), "100");  // fifty or fewer go as they are
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(TMyCloudHelper::takeDeleteBatch(ids).empty());
}

// All three searches run on one loaded store. The failure comes from filtering on a column the
// table lacks.
TEST_F(CloudSharedWorkouts, SearchJoinsContentOrReportsNoneOrFailure) {
    load(kTwoWorkouts);
    struct Case {
        const char* name;
        std::string column, key;
        std::vector<std::string> expectedCalls;
        std::size_t workouts;
        std::string info;
    };
    const std::vector<Case> cases{
        {"none", "uploadDownloadKey", "Nothing1", {"reportNoCloudExercises"}, 0, ""},
        {"failed", "noSuchColumn", "Key1", {"buttons on"}, 0, "Can´t connect to Pedalzon-Cloud (cloudExercises): "},
        {"found", "uploadDownloadKey", "Key1", {"showCloudExercises"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        h().exerciseList.clear();
        // c is captured by reference. That holds because the lambda is replaced in each iteration,
        // while the element is still alive. Sorting "uploaded" in descending order puts the newest
        // workout first.
        part().queryCloudExercises = [this, &c] {
            h().csZivoderDSFilter = {{c.column, c.key}};
            z().Query(h().csZivoderDSFilter, {{"uploaded", oc::CloudOrder::soDescending}});
        };
        // Both bars start at partial values, so the checks can tell whether a path filled them
        // (100 and 2) or left them at 30 and 1.
        form->myDownloadStepHandler->setMaxAndValue(100, 30);
        form->myDownloadAllHandler->setMaxAndValue(2, 1);
        start(State::READ_EXERCISES, "cloudExercises", [this] { part().queryCloudExercises(); });
        EXPECT_EQ(calls, c.expectedCalls);
        EXPECT_EQ(h().exerciseList.size(), c.workouts);
        const std::string shown = info();
        // Only the prefix is compared, because the failure text ends with the store's own error
        // message.
        EXPECT_EQ(shown.substr(0, c.info.size()), c.info) << shown;
        const bool failed = std::string(c.name) == "failed";
        // A failed search leaves the page usable: both bars full, the summary under the grid.
        EXPECT_EQ(form->myDownloadStepHandler->value(), failed ? 100 : 30);
        EXPECT_EQ(form->myDownloadAllHandler->value(), failed ? 2 : 1);
        if (failed)
            EXPECT_EQ(form->myDownloadAllHandler->lInfo->text, "Search for your cloud-content: no new workouts found.");
    }
    // The found workouts, newest first, with their pieces joined in upload order.
    ASSERT_EQ(h().exerciseList.size(), 2u);
    // b was uploaded 2026-03-04 and a 2026-01-02, so the descending order puts b first.
    const TCloudExercise& b = h().exerciseList[0];
    const TCloudExercise& a = h().exerciseList[1];
    EXPECT_EQ(b.pdzxFilename, "b.pdzx");
    EXPECT_EQ(b.pdzxStr, "only");
    EXPECT_EQ(b.contentCount, 1);
    EXPECT_EQ(a.pdzxStr, "first-second");
    EXPECT_EQ(a.pdzpStr, "list");
    // Three pieces: two of type 0 and one of type 1.
    EXPECT_EQ(a.contentCount, 3);
    EXPECT_EQ(a.contentIds, "4,1,2");
    EXPECT_EQ(a.author, "Ann");
    EXPECT_EQ(core::formatDateTime("yyyy-mm-dd hh:nn", a.uploaded, core::fileFormatSettings()), "2026-01-02 10:00");
    // After a successful search the chain ends in its second state, the content read.
    EXPECT_EQ(h().curZivoderDSTable, State::READ_EXERCISES_CONTENT);
    EXPECT_TRUE(log.has("Found 2 Cloud-Exercises"));
    // Four content rows: three for workout 1 and one for workout 2. Workout 3's row is not read
    // because Other1 did not match.
    EXPECT_TRUE(log.has("Found 4 Cloud-Exercises-Content"));
}

// All 60 rows match and none are ordered, so load order holds. The list and the content filter
// both stop at 50, one filter entry per kept workout, while the log still reports all 60 found.
TEST_F(CloudSharedWorkouts, SearchTakesTheFirstFiftyRows) {
    std::string csv = "table,owner,uploadDownloadKey,pdzxFilename\n";
    for (int i = 0; i < 60; ++i) csv += "cloudExercises,anna,Key1,w" + std::to_string(i) + ".pdzx\n";
    load(csv);
    part().queryCloudExercises = [this] { z().Query({{"uploadDownloadKey", "Key1"}}, {}); };
    start(State::READ_EXERCISES, "cloudExercises", [this] { part().queryCloudExercises(); });
    EXPECT_EQ(h().exerciseList.size(), 50u);
    EXPECT_EQ(h().csZivoderDSFilter.size(), 50u);
    // With no order given the rows stay in load order, so the last of the first fifty is w49.
    EXPECT_EQ(h().exerciseList.back().pdzxFilename, "w49.pdzx");
    EXPECT_TRUE(log.has("Found 60 Cloud-Exercises"));
}

TEST_F(CloudSharedWorkouts, ShareInsertsOrUpdatesTheRowThenReplacesItsContent) {
    struct Case {
        const char* name;
        std::string existing;  // rows loaded first
        int contentRows;
        std::vector<std::string> inserts;
        std::size_t exerciseRows;
        int deletes;
    };
    const std::string one = "table,owner,uploadDownloadKey,pdzxFilename\ncloudExercises,anna,Key1,ride.pdzx\n";
    // Two matching rows make the lookup fall back to inserting a third row. Exactly one match
    // makes it update that row and delete its three old content rows in one request.
    const std::vector<Case> cases{
        {"new row, batches", "", 250, {"insert 100", "insert 100", "insert 50"}, 1, 0},
        {"new row, one content row", "", 1, {"insert 1"}, 1, 0},
        {"one row found: updated, old content replaced",
         one + "table,owner,cloudExercisesID,contentType,contentString,contentOrder\n"
               "cloudExercisesContent,anna,1,0,old,0\ncloudExercisesContent,anna,1,0,old,1\n"
               "cloudExercisesContent,anna,1,1,old,2\n",
         2, {"insert 2"}, 1, 1},
        {"two rows found: a new row", one + "cloudExercises,anna,Key1,ride.pdzx\n", 2, {"insert 2"}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh form and database file. calls and deletes are reset by hand
        // because SetUp does not touch them.
        TearDown();
        calls.clear();
        deletes = 0;
        SetUp();
        if (!c.existing.empty()) load(c.existing);
        queueShare(c.contentRows);
        share();
        std::vector<std::string> expected = c.inserts;
        expected.push_back("finishCloudExerciseUpload");
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(rows("cloudExercises").size(), c.exerciseRows);
        EXPECT_EQ(deletes, c.deletes);
        // The chain writes the stored row's id back into exerciseToInsert, in the insert and the
        // update case alike.
        const std::string id = h().exerciseToInsert->id;
        ASSERT_FALSE(id.empty());
        std::vector<std::string> contentIds;
        for (const oc::CloudRow& r : rows("cloudExercisesContent")) {
            EXPECT_EQ(r.value("cloudExercisesID"), id);  // the old rows are gone
            contentIds.push_back(std::to_string(r.id));
        }
        // Exactly the queued rows remain, so no old content survived the update case.
        ASSERT_EQ(contentIds.size(), static_cast<std::size_t>(c.contentRows));
        std::string joined;
        for (const auto& x : contentIds) joined += (joined.empty() ? "" : ",") + x;
        // contentIds holds the new content row ids, comma-joined in the order the store lists
        // them.
        EXPECT_EQ(h().exerciseToInsert->contentIds, joined);
        EXPECT_EQ(h().curZivoderDSTable, State::WRITE_EXERCISE_STEP3);
    }
}

// 70 old content rows are more than the 50 that takeDeleteBatch gives out at once, yet the update
// removes them with a single delete request, and the id preset below is not sent.
TEST_F(CloudSharedWorkouts, UpdatedShareDeletesOldContentInOneRequest) {
    std::string csv = "table,owner,uploadDownloadKey,pdzxFilename\ncloudExercises,anna,Key1,ride.pdzx\n"
                      "table,owner,cloudExercisesID,contentType,contentString,contentOrder\n";
    for (int i = 0; i < 70; ++i) csv += "cloudExercisesContent,anna,1,0,old," + std::to_string(i) + "\n";
    load(csv);
    queueShare(3);
    h().exerciseContentDeleteList = {"999"};  // left by an earlier chain; never sent
    share();
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(rows("cloudExercisesContent").size(), 3u);
    // The step bar text shows the chain in its update branch at 70%.
    EXPECT_EQ(stepText(), "Upload in Pedalzon-Cloud (update, 70%)");
    // Finding exactly one matching row switches the chain from inserting to updating.
    EXPECT_FALSE(h().exerciseToInsertProcess);
}

// Failures are forced by setting rowColumn or contentColumn to a column the store lacks.
// fromInvitation decides whether the message goes to the invitation's error display or to the step
// bar.
TEST_F(CloudSharedWorkouts, ShareFailuresEndTheChainAndReportByOrigin) {
    struct Case {
        const char* name;
        std::string existing;
        std::string rowColumn, contentColumn;
        bool fromInvitation;
        std::string logLine;
        std::string reported;  // "step" (the step bar) or "invite"
    };
    const std::string one = "table,owner,uploadDownloadKey,pdzxFilename\ncloudExercises,anna,Key1,ride.pdzx\n";
    const std::vector<Case> cases{
        {"row insert", "", "noSuchColumn", "contentType", false, "Can´t insert cloudExercise-Info: ", "step"},
        {"row insert from the invitation", "", "noSuchColumn", "contentType", true, "Can´t insert cloudExercise-Info: ",
         "invite"},
        {"content insert", "", "uploadDownloadKey", "noSuchColumn", false, "InsertAll not successful: ", "step"},
        {"content insert from the invitation", "", "uploadDownloadKey", "noSuchColumn", true,
         "Can´t insert cloudExerciseContent-Info: ", "invite"},
        // The update's answer comes through the delete handler: the step bar in both cases.
        {"row update", one, "noSuchColumn", "contentType", true, "Can´t insert cloudExercise-Info: ", "step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        calls.clear();
        SetUp();
        rowColumn = c.rowColumn;
        contentColumn = c.contentColumn;
        if (!c.existing.empty()) load(c.existing);
        queueShare(2);
        h().fromInvitation = c.fromInvitation;
        // The step bar is preset so an invitation report can be seen to leave it alone. A step-bar
        // report replaces its text and sets its value to 0.
        form->myDownloadStepHandler->setValueAndInfo(40, "running");
        share();
        EXPECT_TRUE(log.has(c.logLine));
        EXPECT_FALSE(called("finishCloudExerciseUpload"));
        EXPECT_TRUE(called("buttons on"));
        const bool toInvite = c.reported == "invite";
        EXPECT_EQ(called("invite: Can´t store new workout in Pedalzon-Cloud."), toInvite);
        EXPECT_EQ(stepText(), toInvite ? "running" : "Can´t store new workout in Pedalzon-Cloud.");
        if (!toInvite) EXPECT_EQ(form->myDownloadStepHandler->value(), 0);
    }
}

// The expected delete counts follow from batching. 120 content rows go as 50, 50 and 20, then the
// workout row, for 4 delete answers. With no content only the row goes, for 1. Logged in as "bob",
// the first content delete of anna's rows fails, and the chain stops after 1 answer with the row
// still there.
TEST_F(CloudSharedWorkouts, DeleteSendsContentBatchesThenTheRow) {
    struct Case {
        const char* name;
        int contentRows;
        std::string user;
        int deletes;
        std::size_t rowsLeft;
        std::string info;
    };
    const std::vector<Case> cases{
        {"120 content rows", 120, "anna", 4, 0, ""},
        {"no content rows", 0, "anna", 1, 0, ""},
        {"another login's rows", 3, "bob", 1, 1,
         "Can´t delete old entries from Pedalzon-Cloud. (cloudExercisesContent): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        deletes = 0;
        log.clear();
        SetUp();
        form->configList.storeStringValue("CloudUser", c.user);
        std::string csv = "table,owner,uploadDownloadKey,pdzxFilename\ncloudExercises,anna,Key1,ride.pdzx\n";
        if (c.contentRows > 0) {
            csv += "table,owner,cloudExercisesID,contentType,contentString,contentOrder\n";
            for (int i = 0; i < c.contentRows; ++i) csv += "cloudExercisesContent,anna,1,0,x," + std::to_string(i) + "\n";
        }
        load(csv);
        // After a successful delete, grid row 1 is removed: the count drops from 3 to 2, and "row
        // two" moves up into the removed row's cell.
        auto& grid = control<ui::Grid>("sgDownloads");
        grid.setRowCount(3);
        grid.setCellText(0, 1, "row one");
        grid.setCellText(0, 2, "row two");
        connect();
        h().exerciseDeleteList = {"1"};
        h().exerciseContentDeleteList.clear();
        // The ids are read from the store, so they are exactly the content rows just loaded.
        for (const oc::CloudRow& r : rows("cloudExercisesContent")) h().exerciseContentDeleteList.push_back(std::to_string(r.id));
        h().exerciseDeleteRow = 1;
        // The chain is entered in its first delete state by opening the content table directly,
        // because connect() has already run. A finished delete ends in the second state; a failed
        // one stays in the first.
        h().curZivoderDSTable = State::DELETE_EXERCISE_STEP1;
        part().openZivoderTable("cloudExercisesContent");
        pump();
        EXPECT_EQ(deletes, c.deletes);
        EXPECT_EQ(rows("cloudExercises").size(), c.rowsLeft);
        const std::string shown = info();
        EXPECT_EQ(shown.substr(0, c.info.size()), c.info) << shown;
        const bool done = c.rowsLeft == 0;
        EXPECT_EQ(log.has("Delete Exericse from Cloud"), done);
        EXPECT_EQ(grid.rowCount(), done ? 2 : 3);
        if (done) EXPECT_EQ(grid.cellText(0, 1), "row two");
        EXPECT_EQ(h().curZivoderDSTable, done ? State::DELETE_EXERCISE_STEP2 : State::DELETE_EXERCISE_STEP1);
    }
}

// q1234 is already taken by the loaded row. The next code, q5678, is free, so a taken code costs
// exactly one more query before the invite is shown.
TEST_F(CloudSharedWorkouts, GroupCodeCheckTriesCodesUntilOneIsFree) {
    load("table,owner,uploadDownloadKey,pdzxFilename,adminKey\n"
         "cloudExercises,anna,q1234,GP_q1234.pdzx,GROUP_SESSION\n");
    struct Case {
        const char* name;
        std::string column, code;
        std::vector<std::string> calls;
        std::string info;
    };
    const std::vector<Case> cases{
        {"free", "uploadDownloadKey", "q9999", {"showGroupSessionInvite"}, ""},
        {"taken, then free", "uploadDownloadKey", "q1234", {"next code", "showGroupSessionInvite"}, ""},
        {"failed", "noSuchColumn", "q1234", {}, "Can´t find Pedalzon-Cloud-Data"},
    };
    // Returns a fixed code and logs the call as "next code", so each retry shows up in calls.
    part().nextGroupSessionCode = [this] {
        calls.push_back("next code");
        return std::string("q5678");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        h().csZivoderDSFilter = {{c.column, c.code}};
        // The step only sends the filter set just above. The retry queries the new code, as the
        // log line "Check for free qcode again: q5678" shows.
        start(State::CHECK_UNIQUE_QCODE, "cloudExercises", [this] { z().Query(h().csZivoderDSFilter, {}); });
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(info(), c.info);
    }
    EXPECT_TRUE(log.has("Check for free qcode again: q5678"));
    EXPECT_TRUE(log.has("Can´t connect to cloudExercises database"));
}

// Each case reconnects from scratch with the metadata handler replaced by a counter. Only the
// three states that start a chain open cloudExercises: one metadata request, and Table set. The
// later states leave Table empty.
TEST_F(CloudSharedWorkouts, ConnectedOpensTheTableOfTheChainStartsOnly) {
    struct Case {
        State state;
        bool opens;
    };
    const std::vector<Case> cases{
        {State::READ_EXERCISES, true},          {State::WRITE_EXERCISE_STEP1, true},
        {State::CHECK_UNIQUE_QCODE, true},      {State::READ_EXERCISES_CONTENT, false},
        {State::DELETE_EXERCISE_STEP1, false},  {State::DELETE_EXERCISE_STEP2, false},
        {State::WRITE_EXERCISE_STEP3, false},
    };
    int metaData = 0;
    Sender::Handler meta = z().OnGetMetaData;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        metaData = 0;
        z().OnGetMetaData = [&](Sender&, const oc::CloudResult&) { ++metaData; };
        h().connectedZivoderDS = false;
        h().curZivoderDSTable = c.state;
        // Table is cleared so a name left over from the previous case cannot pass the check.
        z().Table.clear();
        z().Connect();
        pump();
        EXPECT_TRUE(h().connectedZivoderDS);
        EXPECT_EQ(metaData, c.opens ? 1 : 0);
        EXPECT_EQ(z().Table, c.opens ? "cloudExercises" : "");
    }
    // The real handler comes back before the unknown-table check, so that check runs the normal
    // open path.
    z().OnGetMetaData = meta;
    // A table the store does not know stops the chain with its name.
    h().curZivoderDSTable = State::READ_EXERCISES;
    // An unknown table makes openZivoderTable return false. It also shows the table's name in the
    // info message and writes it to the log.
    EXPECT_FALSE(part().openZivoderTable("noSuchTable"));
    EXPECT_EQ(info(), "Can´t connect to Pedalzon-Cloud (noSuchTable)");
    EXPECT_TRUE(log.has("Can´t connect to noSuchTable database"));
}

TEST_F(CloudSharedWorkouts, UnreachableStoreEndsEachChainWithItsReport) {
    struct Case {
        State state;
        std::string info;
        bool buttons;
    };
    const std::vector<Case> cases{
        {State::READ_EXERCISES, "Can´t connect to Pedalzon-Cloud (exercisesCloud): ", true},
        {State::WRITE_EXERCISE_STEP1, "Can´t connect to Pedalzon-Cloud (cloudExercise): ", true},
        {State::CHECK_UNIQUE_QCODE, "Can´t find Pedalzon-Cloud-Data: ", false},
    };
    // A server that refuses every connection.
    form->configList.storeStringValue("CloudStore", "postgresql");
    // Port 1 on the loopback address refuses connections, so every connect attempt fails at once.
    form->configList.storeStringValue("CloudHost", "127.0.0.1");
    form->configList.storeIntValue("CloudPort", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        calls.clear();
        // Each case queues a one-row share, so the write state has an exercise to report about.
        // The step does nothing because the connection never succeeds.
        queueShare(1);
        start(c.state, "cloudExercises", [] {});
        const std::string shown = info();
        EXPECT_EQ(shown.substr(0, c.info.size()), c.info) << shown;
        // The group-code check reports its failure without turning the download buttons back on.
        EXPECT_EQ(called("buttons on"), c.buttons);
        EXPECT_FALSE(h().connectedZivoderDS);
    }
    // The write case's failure is the one left on the step bar after the loop.
    EXPECT_EQ(stepText(), "Can´t store new workout in Pedalzon-Cloud.");
    EXPECT_TRUE(log.has("csZivoderDSRequestTestTokensResult not successful: "));
}

}  // namespace
