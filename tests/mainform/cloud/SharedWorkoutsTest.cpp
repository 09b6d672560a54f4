// Shared workouts on the headless window against a real store, SQLite and the test PostgreSQL
// server: sharing the current workout (content rows, batches, updates, other owners), the
// search of a key (fifty newest, joined texts, refused names, workouts already on disk), group
// codes, the owner's deletes, and the checks that stop a share before any request.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Crypt.h"
#include "core/FileUtilsPaths.h"
#include "core/Utf16.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/cloud/SharedWorkouts.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "online/cloud/CloudStore.h"
#include "online/cloud/PgTestServer.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"

namespace {

namespace oc = online::cloud;
using namespace sharedworkouts;

// ---- The texts and their rows

TEST(SharedWorkoutTexts, RowsOfTheFourTextsAreCutAndNumberedThroughAll) {
    // The four texts are cut into pieces of at most 4000 units. contentType follows each text's
    // position (0, 1, 2), and contentOrder counts across all rows: 9000 becomes 4000+4000+1000
    // with orders 0–2, then 100 gets 3 and 300 gets 4. The empty fourth text adds no row.
    const TExerciseContentList rows = contentRows(std::string(9000, 'x'), std::string(100, 'p'), std::string(300, 'd'), "");
    struct Row {
        std::string type;
        std::size_t length;
        std::string order;
    };
    const std::vector<Row> expected = {{"0", 4000, "0"}, {"0", 4000, "1"}, {"0", 1000, "2"}, {"1", 100, "3"}, {"2", 300, "4"}};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].contentType, expected[i].type) << i;
        EXPECT_EQ(rows[i].contentString.size(), expected[i].length) << i;
        EXPECT_EQ(rows[i].contentOrder, expected[i].order) << i;
        // contentRows leaves the owning row's id empty.
        EXPECT_TRUE(rows[i].cloudExercisesId.empty());
    }
    EXPECT_TRUE(contentRows("", "", "", "").empty());
}

// 3999 × "é" is 3999 units in 7998 bytes. The emoji would take units 4000 and 4001, past the 4000
// limit, so the cut falls before it rather than inside the pair. Joining the pieces gives back the
// exact text.
TEST(SharedWorkoutTexts, PiecesCountUtf16UnitsAndKeepPairsWhole) {
    // "é" is one unit in two bytes; "😀" is a pair of units in four bytes.
    std::string text;
    for (int i = 0; i < 3999; ++i) text += "\xC3\xA9";
    text += "\xF0\x9F\x98\x80";  // would be units 4000 and 4001: goes to the next piece
    text += "z";
    const std::vector<std::string> pieces = cutContent(text);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 3999u * 2);
    EXPECT_EQ(pieces[1], "\xF0\x9F\x98\x80z");
    EXPECT_EQ(pieces[0] + pieces[1], text);
    // A join followed by a split keeps an empty line in place.
    EXPECT_EQ(splitLines(joinLines({"a", "", "b"})), (std::vector<std::string>{"a", "", "b"}));
}

TEST(SharedWorkoutTexts, CourseTextIsNormalised) {
    const std::string j = kLineJoin;
    struct Case {
        const char* name;
        std::string in, out;
    };
    // Only the declaration's quotes become double quotes. Every `<extensions>` block is removed,
    // including one spread over lines, while a self-closing one is kept and an unclosed block is
    // kept from its start. Blank lines of 3 and 11 spaces are dropped, one of 12 is kept.
    const std::vector<Case> cases = {
        {"declaration once", "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>" + j + "<a version='1.0'/>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>" + j + "<a version='1.0'/>"},
        {"three blocks", "<t><extensions>1</extensions>a<extensions>2" + j + "</extensions>b<extensions/><extensions>3</extensions></t>",
         "<t>ab<extensions/></t>"},
        {"unclosed block kept", "a<extensions>x</extensions>b<extensions>open", "ab<extensions>open"},
        {"blank lines", "a" + j + "   " + j + "b" + j + std::string(11, ' ') + j + "c" + j + std::string(12, ' ') + j + "d",
         "a" + j + "b" + j + "c" + j + std::string(12, ' ') + j + "d"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalizeGpxText(c.in), c.out) << c.name;
}

TEST(SharedWorkoutTexts, OnlyBareNamesAndAllowedKeys) {
    // A bare name contains no path separator, no drive colon and is not "." or ".."; spaces are
    // allowed.
    for (const char* good : {"ride.pdzx", "GP_q1a2b.pdzp", "a b.pdzx"}) EXPECT_TRUE(isBareCloudName(good)) << good;
    for (const char* bad : {"", ".", "..", "..\\x.pdzx", "../x.pdzx", "/etc/x", "C:x.pdzx", "a\\b.pdzx"})
        EXPECT_FALSE(isBareCloudName(bad)) << bad;
    // Key characters are letters, digits, space and _-+:(); a non-ASCII letter such as é is
    // refused.
    for (char32_t c : {U'a', U'Z', U'0', U'_', U'-', U'+', U':', U'(', U')', U' '}) EXPECT_TRUE(isAllowedKeyChar(c));
    for (char32_t c : {U'*', U'/', U'\\', U'\'', U'"', U';', U'é', U'%'}) EXPECT_FALSE(isAllowedKeyChar(c));
    // "q1a2b" passes; an upper-case letter or a sixth character fails the check.
    EXPECT_TRUE(isGroupCode("q1a2b"));
    EXPECT_FALSE(isGroupCode("Q1a2b"));
    EXPECT_FALSE(isGroupCode("q1a2b3"));
}

// ---- The window against a store

// The PostgreSQL server of this test process, started by the first row that needs it.
oc::PgTestServer* pgServer(std::string& reason) {
    // The statics make the start a single attempt per process. A missing install or a failed start
    // is kept in `why`, so every later PostgreSQL row skips with the same reason. `dir` lives as
    // long as the server that uses it.
    static std::unique_ptr<testsupport::TempDir> dir;
    static std::unique_ptr<oc::PgTestServer> server;
    static bool tried = false;
    static std::string why;
    if (!tried) {
        tried = true;
        if (!oc::PgTestServer::available()) {
            why = "PostgreSQL server not installed: run scripts/install-deps";
        } else {
            dir = std::make_unique<testsupport::TempDir>("pedalzon-pg");
            ::chmod(dir->path().c_str(), 0711);
            server = std::make_unique<oc::PgTestServer>();
            if (!server->start(dir->file("server"))) {
                why = "test server did not start: " + server->error();
                server.reset();
            }
        }
    }
    reason = why;
    return server.get();
}

// Runs each test once per store kind; the parameter is "sqlite" or "postgresql".
class SharedWorkoutsStore : public runtest::RunFixture, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        runtest::RunFixture::SetUp();
        if (GetParam() == "postgresql") {
            std::string reason;
            pg = pgServer(reason);
            if (!pg) GTEST_SKIP() << reason;
            std::string sql;
            // Truncates every cloud table and restarts its identity counters, so each PostgreSQL
            // row starts empty with ids counting from 1.
            for (const std::string& t : oc::cloudTableNames()) sql += "TRUNCATE \"" + t + "\" RESTART IDENTITY;";
            ASSERT_TRUE(pg->adminExec(sql)) << pg->error();
        }
        form->appPath = home.dir() + "/";
        form->appPathRef = home.dir() + "/";
        // The program folders are set to the temp home before the first login builds the cloud
        // part.
        TFileUtils::setProgramFolders(form->appPath, form->appPathRef);
        control<ui::TextControl>("eConfigMyExerciseDirectory").setText(myFolder());
        login("alice");
    }
    void TearDown() override {
        if (form) cloudStore(form->contentCloud).waitIdle();
        runtest::RunFixture::TearDown();
    }
    std::string myFolder() const { return home.dir() + "/MyWorkouts/"; }
    // The store settings of a login; the window's cloud part is made again (a restart).
    void login(const std::string& who) {
        TConfigList& s = form->configList;
        if (pg) {
            s.storeStringValue("CloudStore", "postgresql");
            s.storeStringValue("CloudHost", pg->socketDir());
            s.storeIntValue("CloudPort", pg->port());
            s.storeStringValue("CloudDatabase", "pedalzon");
            // The password is stored encrypted with the token key, as the settings hold it.
            s.storeStringValue("CloudPassword", Crypt::encrypt(oc::PgTestServer::passwordOf(who), Crypt::kTokenKey));
        } else {
            // Every login on SQLite uses the same file, so rows written by one user stay visible
            // after switching users.
            s.storeStringValue("CloudSQLiteFile", home.file("PedalzonCloud.db"));
        }
        s.storeStringValue("CloudUser", who);
        // Pending store work of the old part is waited for before that part is dropped and made
        // again.
        if (cloudStore(form->contentCloud).sharedWorkouts) cloudStore(form->contentCloud).waitIdle();
        dropCloudStore(form->contentCloud);
        makeCloudStore(form->contentCloud, *form);
        cloudStore(form->contentCloud).myCloudHelper->configureZivoderDB();
        cloudStore(form->contentCloud).bindHooks();
    }
    CloudStorePart& part() { return cloudStore(form->contentCloud); }
    SharedWorkouts& shared() { return *part().sharedWorkouts; }
    // A store of its own for a login, as another program would use it.
    std::unique_ptr<oc::ICloudStore> store(const std::string& who) {
        oc::CloudStoreConfig c;
        if (pg) {
            EXPECT_TRUE(oc::parseStoreUri(pg->uri(who), c));
            c.password = oc::PgTestServer::passwordOf(who);
        } else {
            c.kind = "sqlite";
            c.sqliteFile = home.file("PedalzonCloud.db");
            c.user = who;
        }
        auto s = oc::makeCloudStore(c);
        std::string error;
        EXPECT_EQ(s->connect(error), oc::ConnectResult::connected) << error;
        return s;
    }
    // Reads through a connection of alice's own, ordered by ascending ID, so content rows come
    // back in insertion order.
    std::vector<oc::CloudRow> rows(const std::string& table, const std::vector<oc::CloudFilter>& filters = {}) {
        std::vector<oc::CloudRow> out;
        EXPECT_TRUE(store("alice")->query(table, filters, {{"ID", oc::CloudOrder::soAscending}}, out).success);
        return out;
    }
    // Alternates waiting for the store with running queued window callbacks. A callback may start
    // a new request, so the loop only ends when the store is idle and a pass finds nothing queued.
    // After 5000 passes it gives up and fails the test.
    void pump() {
        for (int i = 0; i < 5000; ++i) {
            part().waitIdle();
            if (ui::App::instance().runPending() > 0) continue;
            part().waitIdle();
            if (ui::App::instance().runPending() == 0) return;
        }
        ADD_FAILURE() << "the cloud answers did not end";
    }
    // A workout file in the own folder, made the current workout.
    void currentWorkout(const std::string& name, const std::string& body) {
        std::filesystem::create_directories(myFolder());
        const std::string file = myFolder() + name;
        std::ofstream(file) << body;
        // Reads the file, keeps only its first exercise as the library's current workout, and
        // deletes every other exercise the read produced.
        TExerciseList list(false);
        ASSERT_TRUE(list.read(file, "", form->appPath, form->appPathRef, "", "", ""));
        ASSERT_GT(list.count(), 0);
        std::shared_ptr<TExercise> first(list[0]);
        for (int i = 1; i < list.count(); ++i) delete list[i];
        form->workoutLibrary.exercise = first;
    }
    // A workout whose leg comment is `padding` characters long (the download-list entry
    // does not carry it).
    static std::string workoutText(const std::string& name, std::size_t padding = 0) {
        return "<?xml version=\"1.0\" ?>\n<Pedalzon>\n  <PedalzonExercise>\n    <name>" + name +
               "</name>\n    <author>Ann</author>\n    <version>6</version>\n    <sportType>Road</sportType>\n"
               "    <sequence>\n      <name>Main</name>\n      <loops>1</loops>\n      <leg>\n        "
               "<level>M</level>\n        <levelRatio>60</levelRatio>\n        <duration>10:00</duration>\n        "
               "<comment>" + std::string(padding, 'c') + "</comment>\n      </leg>\n    </sequence>\n  "
               "</PedalzonExercise>\n</Pedalzon>\n";
    }
    void typeKeys(const std::string& cloud, const std::string& admin) {
        control<ui::TextControl>("eDownloadsCloudKey").setText(cloud);
        control<ui::TextControl>("eDownloadsAdminKey").setText(admin);
    }
    // Passes the share button as the sender, as a click would.
    void share() {
        shared().downloadUploadToCloudClick(form->findChild("btDownloadUploadToCloud"));
        pump();
    }
    // The button name picks the mode: btDownloadsInfo gives the owner's listing, the default gives
    // the key search.
    void search(const char* button = "btDownloadsDownloadFromCloud") {
        shared().btDownloadsDownloadFromCloudClick(form->findChild(button));
        pump();
    }
    // Takes the pending info message, so each message is seen once; returns empty if there is
    // none.
    std::string errorShown() {
        auto i = form->questions.takeInfo();
        return i ? i->text : std::string();
    }
    std::string stepText() { return form->myDownloadStepHandler->lInfo->text; }
    TDownloadExerciseList& offers() { return form->contentCloud.DownloadList.downloadExerciseList; }
    // Rows of a shared workout written as its owner would (`uploaded` as given).
    std::int64_t putShared(oc::ICloudStore& s, const std::string& key, const std::string& file, const std::string& uploaded,
                           const std::vector<std::string>& pdzxPieces, const std::string& dlst,
                           const std::string& gpx = "") {
        oc::CloudRow row;
        EXPECT_TRUE(s.insert("cloudExercises",
                             {"uploadDownloadKey=" + key, "pdzxFilename=" + file, "pdzpFilename=", "author=Ann",
                              "adminKey=AdminKey01", "originalFilename=C:\\x\\" + file, "uploaded=" + uploaded},
                             row)
                        .success);
        std::vector<std::vector<std::string>> content;
        int order = 0;
        for (const std::string& piece : pdzxPieces)
            content.push_back({"cloudExercisesID=" + std::to_string(row.id), "contentType=0", "contentString=" + piece,
                               "contentOrder=" + std::to_string(order++)});
        if (!dlst.empty())
            content.push_back({"cloudExercisesID=" + std::to_string(row.id), "contentType=2", "contentString=" + dlst,
                               "contentOrder=" + std::to_string(order++)});
        if (!gpx.empty())
            content.push_back({"cloudExercisesID=" + std::to_string(row.id), "contentType=3", "contentString=" + gpx,
                               "contentOrder=" + std::to_string(order++)});
        std::vector<oc::CloudRow> inserted;
        if (!content.empty()) {
            // insertAll is only called when there is at least one content row.
            EXPECT_TRUE(s.insertAll("cloudExercisesContent", content, inserted).success);
        }
        return row.id;
    }
    // The download-list document of one workout file, as the share writes it.
    static std::string listDocument(const std::string& name, const std::string& file, const std::string& files = "") {
        return "<?xml version=\"1.0\" ?>" + kLineJoin + "<Pedalzon>" + kLineJoin + "  <PedalzonDownloadlist>" +
               kLineJoin + "    <entry>" + kLineJoin + "      <name>" + name + "</name>" + kLineJoin +
               "      <group>My</group>" + kLineJoin + "      <filename>{programDataPath}\\" + file +
               "</filename>" + kLineJoin + "      <code>c" + name + "</code>" + kLineJoin + "      <sportType>Road</sportType>" +
               kLineJoin + "      <filelist>" + kLineJoin + files + "      </filelist>" + kLineJoin + "    </entry>" + kLineJoin + "  </PedalzonDownloadlist>" + kLineJoin + "</Pedalzon>";
    }

    // Stays null on the SQLite row, and `login` and `store` use that to pick SQLite.
    oc::PgTestServer* pg = nullptr;
    testsupport::TempDir home{"pedalzon-shared"};
    runtest::Log log;
};

TEST_P(SharedWorkoutsStore, ShareWritesTheRowsThenUpdatesThemAndRefusesAnotherOwnersRow) {
    currentWorkout("Shared Ride.pdzx", workoutText("Shared Ride", 9000));
    typeKeys("Annas Key 01", "Annas Admin 1");
    share();
    EXPECT_EQ(errorShown(), "");
    EXPECT_TRUE(log.has("Workout inserted in Pedalzon-Cloud"));
    EXPECT_EQ(stepText(), "Workout stored in Pedalzon-Cloud");
    // The keys are taken over and masked in their edits.
    EXPECT_EQ(form->cloudKey, "Annas Key 01");
    EXPECT_EQ(form->adminKey, "Annas Admin 1");
    EXPECT_EQ(control<ui::TextControl>("eDownloadsCloudKey").text, std::string(12, '*'));
    std::vector<oc::CloudRow> sharedRows = rows("cloudExercises");
    ASSERT_EQ(sharedRows.size(), 1u);
    const oc::CloudRow& row = sharedRows.front();
    EXPECT_EQ(row.value("uploadDownloadKey"), "Annas Key 01");
    EXPECT_EQ(row.value("pdzxFilename"), "Shared Ride.pdzx");
    EXPECT_EQ(row.value("adminKey"), "Annas Admin 1");
    EXPECT_EQ(row.value("author"), "Ann");
    // The upload time comes from the fixture's clock, not the wall clock.
    EXPECT_EQ(row.value("uploaded"), "2023-03-15 12:00");  // the fixture's clock
    // The workout file comes back from its pieces; the download list is the last text.
    std::vector<oc::CloudRow> content = rows("cloudExercisesContent");
    // Padding 9000 needs at least three workout pieces plus one piece of list.
    ASSERT_GE(content.size(), 4u);
    std::string pdzx, dlst;
    for (std::size_t i = 0; i < content.size(); ++i) {
        EXPECT_EQ(content[i].value("cloudExercisesID"), std::to_string(row.id));
        EXPECT_EQ(content[i].value("contentOrder"), std::to_string(i));
        // No piece exceeds 4000 UTF-16 units.
        EXPECT_LE(core::utf16Length(content[i].value("contentString")), 4000u);
        (content[i].value("contentType") == "0" ? pdzx : dlst) += content[i].value("contentString");
    }
    EXPECT_EQ(content.back().value("contentType"), "2");
    // The joined workout pieces, split into lines, equal the file's lines on disk.
    EXPECT_EQ(splitLines(pdzx), TFileUtils::readFileUTF8(myFolder() + "Shared Ride.pdzx"));
    EXPECT_EQ(dlst.rfind("<?xml version=\"1.0\" ?>" + kLineJoin + "<Pedalzon>" + kLineJoin + "  <PedalzonDownloadlist>", 0), 0u);
    EXPECT_NE(dlst.find("<entry>"), std::string::npos);

    // A second share of the file under the key updates the row and replaces its content.
    std::ofstream(myFolder() + "Shared Ride.pdzx") << workoutText("Shared Ride", 10);
    log.clear();
    share();
    EXPECT_TRUE(log.has("Workout updated in Pedalzon-Cloud"));
    ASSERT_EQ(rows("cloudExercises").size(), 1u);
    content = rows("cloudExercisesContent");
    ASSERT_EQ(content.size(), 2u);  // the old rows are gone: one piece of workout, one of list
    EXPECT_EQ(content[0].value("contentType"), "0");
    EXPECT_EQ(splitLines(content[0].value("contentString")), TFileUtils::readFileUTF8(myFolder() + "Shared Ride.pdzx"));
    EXPECT_EQ(content[1].value("contentType"), "2");

    // After a restart the row is found by key and file name.
    login("alice");
    form->cloudKey.clear();
    form->adminKey.clear();
    typeKeys("Annas Key 01", "Annas Admin 1");
    log.clear();
    share();
    EXPECT_TRUE(log.has("Workout updated in Pedalzon-Cloud"));
    EXPECT_EQ(rows("cloudExercises").size(), 1u);
    EXPECT_EQ(rows("cloudExercisesContent").size(), 2u);

    // Bob sharing a file of that name under Anna's key cannot overwrite her row.
    login("bob");
    log.clear();
    share();
    EXPECT_EQ(stepText(), "Can´t store new workout in Pedalzon-Cloud.");
    EXPECT_FALSE(log.has("Workout updated in Pedalzon-Cloud"));
    sharedRows = rows("cloudExercises");
    ASSERT_EQ(sharedRows.size(), 1u);
    EXPECT_EQ(sharedRows.front().value("adminKey"), "Annas Admin 1");
    EXPECT_EQ(rows("cloudExercisesContent").size(), 2u);
    EXPECT_TRUE(control<ui::Control>("btDownloadUploadToCloud").enabled);

    // Bob types Anna's key: her workout is offered with its text, to be written to his folder.
    typeKeys("Annas Key 01", "");
    form->adminKey.clear();
    search();
    ASSERT_EQ(offers().size(), 1u);
    const TDownloadExercise& offer = *offers().front();
    EXPECT_EQ(offer.name, "Shared Ride");
    ASSERT_TRUE(offer.pdzxContent);
    EXPECT_EQ(*offer.pdzxContent, TFileUtils::readFileUTF8(myFolder() + "Shared Ride.pdzx"));
    // The offer's target is Bob's own folder, which in this fixture is the same home folder.
    EXPECT_EQ(offer.pdzxFilename, myFolder() + "Shared Ride.pdzx");
    // His folder holds the same file: it is marked as already there.
    EXPECT_EQ(offer.workoutfilename, myFolder() + "Shared Ride.pdzx");
    // The only offer is already on disk, so the summary counts no new workouts.
    EXPECT_EQ(control<ui::TextControl>("lDownloadAll").text, "Check cloud for news: no new workouts found.");
}

TEST_P(SharedWorkoutsStore, ContentGoesInInsertsOfAHundredAndDeletesOfFifty) {
    // The original insert and delete handlers are wrapped and still called, so the share and
    // delete flows carry on as usual.
    auto& z = *part().csZivoderDS;
    std::vector<std::size_t> inserts;
    auto insertAll = z.OnInsertAll;
    z.OnInsertAll = [&](oc::TCloudDataStore& s, const oc::CloudResult& r) {
        inserts.push_back(s.InsertedRows.size());
        insertAll(s, r);
    };
    // Workouts of 249 and 119 pieces; each share adds one piece of download list.
    struct Share {
        std::string name;
        std::size_t padding;
        std::vector<std::size_t> inserts;
    };
    // Long has 249 workout pieces plus 1 list piece, 250 rows inserted as 100, 100 and 50. Mid has
    // 119 + 1 = 120, inserted as 100 and 20. Together that is 370 content rows.
    for (const Share& c : {Share{"Long", 4000 * 248 + 100, {100, 100, 50}}, Share{"Mid", 4000 * 118 + 100, {100, 20}}}) {
        currentWorkout(c.name + ".pdzx", workoutText(c.name, c.padding));
        typeKeys(c.name + " Key 01", "Team Admin 1");
        inserts.clear();
        log.clear();
        share();
        ASSERT_TRUE(log.has("Workout inserted in Pedalzon-Cloud")) << c.name;
        EXPECT_EQ(inserts, c.inserts) << c.name;
    }
    ASSERT_EQ(rows("cloudExercisesContent").size(), 370u);

    // The owner's listing, then the delete of the workout with 120 content rows.
    search("btDownloadsInfo");
    auto* grid = form->findChildAs<ui::Grid>("sgDownloads");
    ASSERT_EQ(grid->tagString, "INFO");
    ASSERT_EQ(grid->rowCount(), 3);
    // The listing's order of the two rows is not fixed, so Mid's row is looked up.
    const int row = grid->cellText(3, 1) == "Mid.pdzx" ? 1 : 2;
    ASSERT_EQ(grid->cellText(3, row), "Mid.pdzx");
    std::vector<std::size_t> left;
    auto deleteAll = z.OnDeleteAll;
    // Each count is read when a delete callback fires, that is after its batch. 370 − 50 = 320,
    // then 270, then 250 after the last 20; the fourth delete removes the workout row itself and
    // leaves 250 content rows.
    z.OnDeleteAll = [&](oc::TCloudDataStore& s, const oc::CloudResult& r) {
        left.push_back(rows("cloudExercisesContent").size());
        deleteAll(s, r);
    };
    shared().deleteCloudData(grid->cellText(0, row), row);
    pump();
    // Content batches of 50, 50 and 20, then the row itself.
    EXPECT_EQ(left, (std::vector<std::size_t>{320, 270, 250, 250}));
    const std::vector<oc::CloudRow> remaining = rows("cloudExercises");
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_EQ(remaining[0].value("pdzxFilename"), "Long.pdzx");
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->cellText(3, 1), "Long.pdzx");
    // An empty id deletes nothing.
    shared().deleteCloudData("", 1);
    EXPECT_EQ(control<ui::TextControl>("lDownloadStep").text, "Nothing to delete");
}

TEST_P(SharedWorkoutsStore, SearchOffersTheFiftyNewestWithTheirTextsRejoined) {
    auto s = store("alice");
    // 60 rows; the sixty-first is older than all and named to climb out of the folder.
    for (int i = 0; i < 60; ++i) {
        char when[32];
        std::snprintf(when, sizeof when, "2026-03-%02d 10:%02d%s", 1 + i / 3, i % 60, i % 2 ? ":30" : "");
        const std::string name = "w" + std::to_string(i);
        putShared(*s, "Team Key 01", name + ".pdzx", when, {"<a>" + kLineJoin + "b", "c</a>"},
                  listDocument(name, name + ".pdzx"));
    }
    // This row is newer than every w row, so it falls inside the newest fifty. It is then refused
    // for its name, and nothing is written outside the folder.
    putShared(*s, "Team Key 01", "..\\x.pdzx", "2026-12-31 10:00", {"<a/>"}, listDocument("evil", "x.pdzx"));
    putShared(*s, "Other Key 01", "o.pdzx", "2026-12-31 11:00", {"<a/>"}, listDocument("other", "o.pdzx"));
    // w59 is on disk unchanged apart from blanks: it is offered as already there.
    std::filesystem::create_directories(myFolder());
    // The disk copy differs from the joined text only by a blank, so w59 counts as already there.
    std::ofstream(myFolder() + "w59.pdzx") << "<a>\nb c</a>\n";
    typeKeys("Team Key 01", "");
    search();
    EXPECT_TRUE(log.has("Refused cloud file name: ..\\x.pdzx"));
    EXPECT_FALSE(std::filesystem::exists(home.dir() + "/x.pdzx"));
    // The key has 61 rows. The newest 50 are the refused row plus w11 to w59, and w10 falls
    // outside. The other key's row is not part of the search.
    ASSERT_EQ(offers().size(), 49u);  // the newest 50 rows less the refused one
    std::set<std::string> names;
    for (const auto& o : offers()) names.insert(o->name);
    for (int i = 11; i < 60; ++i) EXPECT_TRUE(names.count("w" + std::to_string(i))) << i;
    EXPECT_FALSE(names.count("w10"));
    EXPECT_FALSE(names.count("other"));
    for (const auto& o : offers()) {
        ASSERT_TRUE(o->pdzxContent) << o->name;
        // Pieces "<a>", join, "b" and "c</a>" rejoin into the lines "<a>" and "bc</a>": the cut
        // falls between "b" and "c".
        EXPECT_EQ(*o->pdzxContent, (std::vector<std::string>{"<a>", "bc</a>"})) << o->name;
        EXPECT_EQ(o->pdzxFilename, myFolder() + o->name + ".pdzx");
        EXPECT_GT(o->uploaded, 0) << o->name;  // with and without seconds
        EXPECT_EQ(o->workoutfilename, o->name == "w59" ? myFolder() + "w59.pdzx" : "") << o->name;
    }
    auto* grid = form->findChildAs<ui::Grid>("sgDownloads");
    // The grid has one header row plus 49 offers.
    EXPECT_EQ(grid->rowCount(), 50);
    // 49 offers less w59, which is already on disk, leaves 48 new ones.
    EXPECT_EQ(control<ui::TextControl>("lDownloadAll").text, "Check cloud for news: 48 new workouts found.");
    EXPECT_TRUE(control<ui::Control>("btDownloadsDownloadFromCloud").enabled);
}

TEST_P(SharedWorkoutsStore, GroupCodeWithOneWorkoutAsksAndWithNoneGoesBackToTheStart) {
    auto s = store("alice");
    putShared(*s, "q7k2m", "GP_q7k2m.pdzx", "2026-04-30 18:00", {"<a/>"}, listDocument("Group Ride", "GP_q7k2m.pdzx"));
    // The group code is set directly, without going through the key edit.
    form->cloudKey = "q7k2m";
    search();
    ASSERT_EQ(offers().size(), 1u);
    // Yes: the workout is downloaded into the own folder.
    const mainform::PendingQuestion asked = answer(mainform::Answer::Yes);
    EXPECT_EQ(asked.text, "Should I download this group-workout?");
    EXPECT_EQ(asked.yes, 49);
    pump();
    EXPECT_EQ(TFileUtils::readFileUTF8(myFolder() + "GP_q7k2m.pdzx"), (std::vector<std::string>{"<a/>"}));
    EXPECT_TRUE(form->workoutLibrary.updateExerciseList);

    form->cloudKey = "q0000";
    search();
    // An unknown code shows its error, returns to the wizard and leaves the search button enabled.
    EXPECT_EQ(errorShown(), "The code q0000  is not existing in our database.");
    EXPECT_TRUE(form->pWizard->visible);
    EXPECT_TRUE(control<ui::Control>("btDownloadsDownloadFromCloud").enabled);
}

TEST_P(SharedWorkoutsStore, InvitationSharesAGroupCopyUnderTheCodeThenCreatesTheSession) {
    currentWorkout("Group Ride.pdzx", workoutText("Group Ride"));
    const std::string original = testsupport::readFile(myFolder() + "Group Ride.pdzx");
    // The invitation form puts the code into the key edit and marks the admin key.
    control<ui::TextControl>("eDownloadsCloudKey").setText("q1a2b");
    form->adminKey = "GROUP_SESSION";
    std::vector<std::string> created;
    // The session callback is replaced by one that records its arguments as text.
    shared().createGroupSessionX = [&](TDateTime when, bool video, bool progress, const std::string& inviter) {
        TFormatSettings fs;
        created.push_back(core::formatDateTime("yyyy-mm-dd hh:nn", when, fs) + (video ? " video" : "") +
                          (progress ? " progress " : " ") + inviter);
    };
    const InvitationShare invitation{core::encodeDateTime(2026, 6, 1, 18, 30, 0, 0), true, "Ann \"Q\""};
    // The invitation shares a copy named GP_<code> that carries the code and the session time. The
    // copy becomes the current workout, the row is keyed by the code, and the session callback
    // runs once after the share.
    shared().downloadUploadToCloudClick(nullptr, &invitation);
    pump();
    EXPECT_EQ(errorShown(), "");
    EXPECT_TRUE(log.has("Workout inserted in Pedalzon-Cloud"));
    EXPECT_EQ(created, (std::vector<std::string>{"2026-06-01 18:30 video progress Ann \"Q\""}));
    // The copy carries the code and the session's date; the original file is left as it was.
    const std::string copy = testsupport::readFile(myFolder() + "GP_q1a2b.pdzx");
    EXPECT_NE(copy.find("q1a2b"), std::string::npos);
    EXPECT_NE(copy.find("2026-06-01 18:30"), std::string::npos);
    EXPECT_EQ(testsupport::readFile(myFolder() + "Group Ride.pdzx"), original);
    ASSERT_TRUE(form->workoutLibrary.exercise);
    EXPECT_EQ(TFileUtils::removePath(form->workoutLibrary.exercise->filename), "GP_q1a2b.pdzx");
    const std::vector<oc::CloudRow> shared = rows("cloudExercises");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].value("uploadDownloadKey"), "q1a2b");
    EXPECT_EQ(shared[0].value("pdzxFilename"), "GP_q1a2b.pdzx");
    EXPECT_EQ(shared[0].value("adminKey"), "GROUP_SESSION");
    EXPECT_EQ(form->cloudKey, "q1a2b");
}

TEST_P(SharedWorkoutsStore, CourseWorkoutGoesToTheCourseFolderWithoutOutsideCourseFiles) {
    // The list names one course file outside program data and one under the program's media
    // folder.
    const std::string files = "        <file lastUpdate=\"2020-01-01 00:00\" name=\"C:\\tracks\\lake.gpx\" size=\"10\"/>" +
                              kLineJoin +
                              "        <file lastUpdate=\"2020-01-01 00:00\" name=\"{programData}\\downloads\\media\\"
                              "freeMedia\\gpx\\hill.gpx.zip\" size=\"10\"/>" +
                              kLineJoin;
    putShared(*store("alice"), "Lake Key 01", "Lake.pdzx", "2026-04-01 09:00", {"<a/>"},
              listDocument("Lake", "Lake.pdzx", files), "<gpx>" + kLineJoin + "</gpx>");
    typeKeys("Lake Key 01", "");
    search();
    ASSERT_EQ(offers().size(), 1u);
    const TDownloadExercise& offer = *offers().front();
    // A course workout goes to the GPX subfolder, and its course text is saved under the workout's
    // name with a .gpx ending.
    EXPECT_EQ(offer.pdzxFilename, myFolder() + "GPX/Lake.pdzx");
    EXPECT_EQ(offer.gpxFilename, myFolder() + "GPX/Lake.gpx");
    ASSERT_TRUE(offer.gpxContent);
    EXPECT_EQ(*offer.gpxContent, (std::vector<std::string>{"<gpx>", "</gpx>"}));
    // Only the file under program data stays among the files to fetch; the outside course file is
    // dropped.
    ASSERT_EQ(offer.necessaryFileList.count(), 1);
    EXPECT_NE(offer.necessaryFileList[0]->originalFilename.find("hill.gpx.zip"), std::string::npos);
}

TEST_P(SharedWorkoutsStore, OwnersListingFiltersOnTheAdminKeyAlone) {
    auto s = store("alice");
    // Both rows carry "AdminKey01" from putShared, under different cloud keys.
    putShared(*s, "First Key 01", "a.pdzx", "2026-04-01 09:00", {"<a/>"}, listDocument("A", "a.pdzx"));
    putShared(*s, "Second Key 1", "b.pdzx", "2026-04-02 09:00", {"<b/>"}, listDocument("B", "b.pdzx"));
    // The typed cloud key matches neither row. The listing still shows both because it filters on
    // the admin key alone, and the log says the cloud key was skipped.
    typeKeys("Unused Key 1", "AdminKey01");
    search("btDownloadsInfo");
    EXPECT_TRUE(log.has("btDownloadsDownloadFromCloudClick: btDownloadsInfo - Skip CloudKey"));
    auto* grid = form->findChildAs<ui::Grid>("sgDownloads");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->colCount(), 9);
    // Newest first.
    EXPECT_EQ(grid->cellText(1, 1), "Second Key 1");
    // The listing shows the upload time with seconds and milliseconds.
    EXPECT_EQ(grid->cellText(2, 1), "2026-04-02 09:00:00.000");
    EXPECT_EQ(grid->cellText(1, 2), "First Key 01");
    EXPECT_EQ(grid->cellText(8, 2), "C:\\x\\a.pdzx");
    // A weak admin key stops the listing.
    typeKeys("", "weakadminkey");
    search("btDownloadsInfo");
    EXPECT_EQ(errorShown().rfind("Admin-key isn´t matching the requirements:", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedWorkoutsStore, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// ---- Checks before any request

class SharedWorkoutsChecks : public SharedWorkoutsStore {};

// Every case must fail with its message before any request: no content insert is logged and the
// helper never connects.
TEST_P(SharedWorkoutsChecks, ShareStopsWithItsTextBeforeAnyRequest) {
    const std::string rule =
        " Minimum one lower case, one upper case one number and beside the space only the following special characters "
        "_-+:() are allowed.";
    const std::string course = myFolder() + "c1.gpx";
    struct Case {
        const char* name;
        std::string workout;  // empty: none
        std::string cloud, admin;
        std::string error;
    };
    // Two sequences; the case sets their outside course files.
    std::string twoCourses = workoutText("Two");
    const std::string sequence = twoCourses.substr(twoCourses.find("    <sequence>"),
                                                   twoCourses.find("  </PedalzonExercise>") - twoCourses.find("    <sequence>"));
    twoCourses.insert(twoCourses.find("  </PedalzonExercise>"), sequence);
    const std::vector<Case> cases = {
        {"no workout", "", "Annas Key 01", "Annas Admin 1", "You need an active and stored workout first."},
        {"nine characters", workoutText("W"), "AnnasKey1", "Annas Admin 1",
         "You have to input a Cloud-Key with minimum 10 characters first to upload the current workout (minimum one "
         "lower case, one upper case and one number)."},
        {"short admin key", workoutText("W"), "Annas Key 01", "Admin 1",
         "You have to input a Admin-Key with minimum 10 characters first to upload the current workout (minimum one "
         "lower case, one upper case and one number)."},
        {"no digit", workoutText("W"), "Annas Key X", "Annas Admin 1", "Cloud-key isn´t matching the requirements:" + rule},
        {"weak admin key", workoutText("W"), "Annas Key 01", "annasadmin1", "Admin-key isn´t matching the requirements:" + rule},
        {"two outside courses", twoCourses, "Annas Key 01", "Annas Admin 1",
         "Sorry but you can upload only structured workouts and gpx-workouts with Pedalzon-gpx/media-files or maximum "
         "one external gpx-file to cloud."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->workoutLibrary.exercise.reset();
        if (!c.workout.empty()) currentWorkout("W.pdzx", c.workout);
        // Both sequences get a course file outside program data, which makes two outside courses.
        if (c.workout == twoCourses) {
            ASSERT_EQ(form->workoutLibrary.exercise->sequenceList.count(), 2);
            form->workoutLibrary.exercise->sequenceList[0]->gpxFilename = "C:\\one.gpx";
            form->workoutLibrary.exercise->sequenceList[1]->gpxFilename = "C:\\two.gpx";
        }
        form->cloudKey.clear();
        form->adminKey.clear();
        typeKeys(c.cloud, c.admin);
        share();
        EXPECT_EQ(errorShown(), c.error);
        EXPECT_FALSE(log.has("Insert to exerciseContent-Entries"));
        EXPECT_FALSE(part().myCloudHelper->connectedZivoderDS);
    }
    // No course file is written into the folder by any of the cases.
    EXPECT_FALSE(std::filesystem::exists(course));
}

TEST_P(SharedWorkoutsChecks, KeyEditsTakeTypedKeysAndKeepMaskedOnes) {
    auto& edit = control<ui::TextControl>("eDownloadsCloudKey");
    struct Case {
        const char* name;
        std::string key, typed;
        std::string keyAfter, shown;
    };
    // A typed key is trimmed, stored and shown as stars, 10 for "New Key 01". A row of stars as
    // long as the stored key leaves the key alone. Stars of any other length are taken as a new
    // key, and an empty edit clears the key.
    const std::vector<Case> cases = {
        {"typed key", "", "  New Key 01 ", "New Key 01", "**********"},
        {"masked key left alone", "Old Key 01", "**********", "Old Key 01", "**********"},
        {"emptied edit clears", "Old Key 01", "", "", ""},
        {"stars of another length", "Old Key 01", "***", "***", "***"},
    };
    for (const Case& c : cases) {
        form->cloudKey = c.key;
        edit.setText(c.typed);
        shared().eDownloadsCloudKeyExit(&edit);
        EXPECT_EQ(form->cloudKey, c.keyAfter) << c.name;
        EXPECT_EQ(edit.text, c.shown) << c.name;
    }
    std::uint16_t key = 0;
    char32_t typed = U'%';
    // A character outside the allowed set is swallowed by setting it to 0; an allowed one passes
    // unchanged.
    shared().eDownloadsCloudKeyKeyDown(&edit, key, typed, {});
    EXPECT_EQ(typed, 0u);
    typed = U'k';
    shared().eDownloadsCloudKeyKeyDown(&edit, key, typed, {});
    EXPECT_EQ(typed, U'k');
    // A search without keys stops before any request.
    form->cloudKey.clear();
    form->adminKey.clear();
    edit.setText("");
    control<ui::TextControl>("eDownloadsAdminKey").setText("");
    // With the admin edit hidden, the search checks only the cloud key.
    control<ui::Control>("eDownloadsAdminKey").visible = false;
    search();
    EXPECT_EQ(errorShown(), "You have to input a Cloud-Key first to download data.");
    EXPECT_FALSE(part().myCloudHelper->connectedZivoderDS);
}

// The connections save handler is replaced with a counter, so the single save can be counted.
TEST_P(SharedWorkoutsChecks, MembershipButtonForgetsThePlanAccountAndSaves) {
    TRider& rider = riders[0];
    rider.tpAccountPremium = 1;
    rider.tokens()->tpPlatformRefreshToken = "refresh";
    form->planDownloads.login.riderToDownload = &rider;
    int saves = 0;
    form->connections.btConnectionsSaveClick = [&](ui::Control*) { ++saves; };
    auto& button = control<ui::Control>("btDownloadsChangeTPMembership");
    button.visible = true;
    ASSERT_TRUE(button.onClick);
    // The click sets premium to -1, clears the refresh token, saves once and hides the button.
    button.onClick(&button);
    EXPECT_EQ(rider.tpAccountPremium, -1);
    EXPECT_EQ(rider.tokens()->tpPlatformRefreshToken, "");
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(button.visible);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, SharedWorkoutsChecks, ::testing::Values("sqlite"),
                         [](const auto& info) { return info.param; });

}  // namespace
