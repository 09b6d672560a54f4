// The window's cloud gateway on a temporary SQLite store: rider profile writes (insert, then
// update by the kept row id), deletes, the monthly refresh, and leaderboard results that
// mark and mail the ride even when a later request changed the component's state.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Crypt.h"
#include "model/PlatformTokens.h"
#include "core/FormatSettings.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "forms/ProfileSync.h"
#include "online/cloud/CloudStore.h"
#include "ride/Training.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/ride/FitRideBuilder.h"
#include "tests/support/TestSupport.h"

namespace runtest {
namespace {

namespace oc = online::cloud;

// Every test uses its own SQLite store under a temporary home, the fixture's two riders placed in
// a fresh rider list, and a mail sender that records each request and reports success. Tests can
// therefore check store rows, rider fields, mails and log lines after a pump().
class CloudProfiles : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        form->appPathRef = home.dir();
        dbFile = home.file("Documents/PedalzonCloud.db");
        form->configList.storeStringValue("CloudSQLiteFile", dbFile);
        form->configList.storeStringValue("CloudUser", "anna");
        // The first six characters of this id come back as the "-a1b2c3" ending of each stored
        // computerId.
        form->configList.storeStringValue("InstallationId", "a1b2c3d4e5f6");
        form->settingsHelp.toolEmailAddress = " Anna@Example.org ";
        form->riderList = std::make_unique<TRiderList>(false);
        form->riderList->add(&riders[0]);
        form->riderList->add(&riders[1]);
        // The mail stub calls its completion at once with success, so code that waits for the mail
        // carries on inside the same call.
        form->settingsHelp.sendEmail = [this](const mainform::MailRequest& m, std::function<void(bool, const std::string&)> done) {
            mails.push_back(m);
            done(true, "");
        };
    }
    void TearDown() override {
        // The rider list points at the fixture's riders, and it is released before the base
        // teardown runs.
        form->riderList.reset();
        RunFixture::TearDown();
    }
    // Serves the components' answers until all are answered.
    void pump() {
        CloudStorePart& c = cloudStore(form->contentCloud);
        for (int i = 0; i < 500; ++i) {
            // Each round waits for the store component to go idle, then runs the app's queued
            // callbacks. A round that ran any callbacks starts over, because those callbacks may
            // have queued further requests.
            c.waitIdle();
            if (ui::App::instance().runPending() > 0) continue;
            c.waitIdle();
            // Only a second idle wait followed by an empty run counts as finished; after 500
            // rounds the test fails instead of hanging.
            if (ui::App::instance().runPending() == 0) return;
        }
        ADD_FAILURE() << "the cloud answers did not end";
    }
    // Opens a separate store on the same file as the given user and reads the whole table with
    // empty filters; on a failed connect the EXPECTs report it and the list comes back as it
    // stands.
    std::vector<oc::CloudRow> rows(const std::string& table, const std::string& user = "anna") {
        oc::CloudStoreConfig c;
        c.sqliteFile = dbFile;
        c.user = user;
        auto s = oc::makeCloudStore(c);
        std::string error;
        EXPECT_EQ(s->connect(error), oc::ConnectResult::connected) << error;
        std::vector<oc::CloudRow> out;
        EXPECT_TRUE(s->query(table, {}, {}, out).success);
        return out;
    }
    testsupport::TempDir home{"pedalzon-cloudform"};
    std::string dbFile;
    std::vector<mainform::MailRequest> mails;
    Log log;
};

TEST_F(CloudProfiles, ProfilesAreInsertedThenUpdatedAndDeleted) {
    // A null sender writes the profile of each rider in the form's list; both have no row id yet,
    // so both are inserted.
    form->contentCloud.sendRiderXML(nullptr);
    pump();
    auto stored = rows("PedalzonRider");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].value("riderId"), "{rider-1}");
    EXPECT_EQ(Crypt::decrypt(stored[0].value("email"), Crypt::kProfileKey), "anna@example.org");
    EXPECT_EQ(stored[0].value("computerId").substr(stored[0].value("computerId").size() - 7), "-a1b2c3");
    EXPECT_EQ(stored[0].value("allowSync"), "");  // the lookup writes seven columns
    // Each rider keeps its new row id as dbID, and later writes use that id to update the row.
    EXPECT_EQ(riders[0].dbID, std::to_string(stored[0].id));
    EXPECT_EQ(riders[1].dbID, std::to_string(stored[1].id));
    EXPECT_TRUE(log.has("csRiderDSInsert (2)"));
    EXPECT_TRUE(log.has("csRiderDSInsert (1)"));
    struct stat st {};
    ASSERT_EQ(::stat(dbFile.c_str(), &st), 0);
    // The store file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A rider with a row id is written by one update of all ten columns.
    riders[0].name = "Renamed";
    // The flag marks the rider for writing; checkSendRiderXML writes it and clears the flag, as
    // checked below.
    riders[0].sendRiderXML = true;
    form->contentCloud.checkSendRiderXML();
    pump();
    stored = rows("PedalzonRider");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(stored[0].value("riderInfo").find("Renamed"), std::string::npos);
    EXPECT_EQ(stored[0].value("allowSync"), "true");
    EXPECT_FALSE(riders[0].sendRiderXML);
    EXPECT_TRUE(log.has("processRiderInfo Update-Rider (1)"));

    // A row the rider kept but the store lost: the update fails, the queue goes on.
    riders[1].dbID = "987654321012";
    form->contentCloud.sendRiderXML(nullptr);
    pump();
    EXPECT_TRUE(log.has("csRider-Update not successful"));

    // Deleting a rider removes its row.
    form->workoutRun.processDeleteRider(riders[0].dbID);
    pump();
    stored = rows("PedalzonRider");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].value("riderId"), "{rider-2}");
    // Another login's store shows none of these rows.
    EXPECT_TRUE(rows("PedalzonRider", "bob").empty());
    // No log line holds the e-mail address.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("example.org"), std::string::npos) << line;
}

TEST_F(CloudProfiles, SyncDropsLinksThatRefuseSync) {
    // Rows of the same person written on another computer.
    const std::string email = Crypt::encrypt("anna@example.org", Crypt::kProfileKey);
    std::string error;
    // loadCloudCsv returns the number of rows it loaded, three here, one of them owned by another
    // login.
    ASSERT_EQ(oc::loadCloudCsv(dbFile,
                               "table,owner,email,riderId,allowSync,linkedRiderId\n"
                               "PedalzonRider,anna," + email + ",{other},false,{other}\n"
                               "PedalzonRider,anna," + email + ",{third},true,{third}\n"
                               "PedalzonRider,bob," + email + ",{bobs},false,{bobs}\n",
                               error),
              3)
        << error;
    // The first rider links itself and two other rows; the second links only the row that refuses
    // sync.
    riders[0].syncRider = "{rider-1},{other},{third}";
    riders[1].syncRider = "{other}";
    // The leading space and the capitals still match the stored address.
    form->contentCloud.syncRiderInfo(" ANNA@example.org", false);
    pump();
    EXPECT_TRUE(log.has("Sync RiderInfo: 2"));  // bob's row is not anna's to read
    // The link to the row with allowSync false is dropped from both riders; the allowed link and
    // the rider's own id stay.
    EXPECT_EQ(riders[0].syncRider, "{rider-1},{third}");
    EXPECT_EQ(riders[1].syncRider, "");
}

// Profile texts read back into a rider: each case starts from the same rider.
TEST_F(CloudProfiles, ProfileTextsApplyToTheRider) {
    struct Case {
        const char* name;
        std::string info;
        std::function<void(const TRider&)> check;
    };
    const Case cases[] = {
        {"control config on/off", "controlConfig=true/false|",
         [](const TRider& r) {
             // "true/false" sets the two control flags separately: mode from the part before the
             // slash, scope from the part after.
             EXPECT_TRUE(r.wattAdjustMode);
             EXPECT_FALSE(r.wattAdjustScope);
         }},
        {"control config without slash changes neither", "controlConfig=true|",
         [](const TRider& r) {
             // Without a slash neither flag changes: mode keeps its default and scope keeps the
             // true set before each case.
             EXPECT_FALSE(r.wattAdjustMode);
             EXPECT_TRUE(r.wattAdjustScope);
         }},
        {"percent and absolute zones, a two-part value skipped, ending at the first gap",
         "bpm0=Easy\\60\\70%|bpm1=Hard\\120\\140|bpm2=Bad\\150|bpm3=Top\\150\\190|bpm5=Lost\\1\\2|",
         [](const TRider& r) {
             ASSERT_NE(r.bpmZones, nullptr);
             // bpm0, bpm1 and bpm3 give three zones: bpm2 has only two parts and is skipped, and
             // the missing bpm4 stops reading, so bpm5 is never reached.
             ASSERT_EQ(r.bpmZones->count(), 3);
             EXPECT_EQ(r.bpmZones->items(0)->name, "Easy");
             EXPECT_EQ(r.bpmZones->items(0)->min, 60);
             EXPECT_EQ(r.bpmZones->items(0)->max, 70);
             // A percent zone fills min and max and leaves the absolute bounds at -1; an absolute
             // zone does the reverse.
             EXPECT_EQ(r.bpmZones->items(0)->minAbs, -1);
             EXPECT_EQ(r.bpmZones->items(1)->minAbs, 120);
             EXPECT_EQ(r.bpmZones->items(1)->maxAbs, 140);
             EXPECT_EQ(r.bpmZones->items(1)->min, -1);
             EXPECT_EQ(r.bpmZones->items(2)->name, "Top");
             ASSERT_NE(r.pwrZones, nullptr);  // no "pwr0": the kept zones stay
             EXPECT_EQ(r.pwrZones->count(), 1);
         }},
        {"fields, e-mail and body data",
         "name=Other|email=" + Crypt::encrypt("anna@example.org", Crypt::kProfileKey) +
             "|gender=F|typeStr=MTB|best20min=280|autoLap=true|maxBPM=181|ftp>255|weight>612|height>1700|",
         [](const TRider& r) {
             EXPECT_EQ(r.name, "Keep");  // the name is taken only when the rider is created
             EXPECT_EQ(r.email, "anna@example.org");
             EXPECT_EQ(r.gender, "F");
             EXPECT_EQ(r.typeStr, "MTB");
             EXPECT_EQ(r.best20min, 280);
             EXPECT_TRUE(r.autoLap);
             // Values written with '>' instead of '=' are read back through the dated getters at
             // the current time.
             EXPECT_EQ(r.getFTP(core::Clock::now()), 255);
             EXPECT_EQ(r.getMaxBPM(core::Clock::now()), 181);
             EXPECT_EQ(r.getWeight(core::Clock::now()), 612);
         }},
        {"no e-mail keeps the rider's, bad numbers keep the current values", "best5sec=lots|gender=D|",
         [](const TRider& r) {
             EXPECT_EQ(r.email, "keep@example.org");
             // "lots" is not a number, so best5sec keeps the 900 set before the case.
             EXPECT_EQ(r.best5sec, 900);
             EXPECT_EQ(r.gender, "D");
             EXPECT_EQ(r.riderDetailsList->count(), 0);
         }},
    };
    // The helper's parser is called directly, with no store request and no pump.
    TMyCloudHelper& h = *cloudStore(form->contentCloud).myCloudHelper;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh rider with the same known values, so a check sees only what its
        // own text changed.
        TRider r;
        r.name = "Keep";
        r.email = "keep@example.org";
        r.best5sec = 900;
        r.wattAdjustScope = true;
        r.riderDetailsList = std::make_unique<TRiderDetailsList>(true);
        r.pwrZones = std::make_unique<TRiderZoneList>(true);
        r.pwrZones->add(new TRiderZone());
        // Arguments after the rider: profile text, plan text (empty), format settings, the sync
        // time to record, and false.
        h.updateFromRiderInfo(&r, c.info, "", form->myFormatSettings, "2026-01-01 10:00", false);
        // lastSync and updateDisplay are set in every case, including those whose text changes
        // nothing.
        EXPECT_EQ(r.lastSync, "2026-01-01 10:00");
        EXPECT_TRUE(r.updateDisplay);
        c.check(r);
    }
}

// A plan text replaces the rider's plan only when it is newer.
TEST_F(CloudProfiles, PlanTextsReplaceOnlyOlderPlans) {
    TMyCloudHelper& h = *cloudStore(form->contentCloud).myCloudHelper;
    // Format settings that match the plan's dates ("yyyy-mm-dd" and "hh:nn" with '-' and ':'), so
    // the dates in the entries can be read.
    TFormatSettings fs;
    fs.dateSeparator = '-';
    fs.timeSeparator = ':';
    fs.shortDateFormat = "yyyy-mm-dd";
    fs.shortTimeFormat = "hh:nn";
    const std::string plan =
        "workoutplan=Base|activatedAt=2026-01-02 08:00|lastUpdate=2026-01-05 09:30|"
        "entry0=W1;w1.zwo;2026-01-03 18:00;3600;3500|entry1=W2;bad|entry2=W3;w3.zwo;2026-01-04 18:00;1800;1700|";
    TRider r;
    r.riderID = "{rider-x}";
    h.updateFromRiderInfo(&r, "", plan, fs, "x", false);
    ASSERT_NE(r.riderPlan, nullptr);
    EXPECT_EQ(r.riderPlan->plan, "Base");
    EXPECT_EQ(r.currentPlan, "Base");
    EXPECT_EQ(r.riderPlan->riderID, "{rider-x}");
    // entry1 has only two parts and is dropped, so the done list holds W1 and W3.
    ASSERT_EQ(r.riderPlan->doneList.count(), 2);
    EXPECT_EQ(r.riderPlan->doneList.items(1)->exerciseCode, "W3");
    // The done duration is the fifth field of an entry: 3500 for W1, next to its planned 3600.
    EXPECT_EQ(r.riderPlan->doneList.items(0)->doneDuration, 3500);
    EXPECT_GT(r.riderPlan->lastUpdate, 0);
    // The same text again, or an older one, leaves the plan as it is.
    r.riderPlan->plan = "Local";
    h.updateFromRiderInfo(&r, "", plan, fs, "x", false);
    // The same text carries the same lastUpdate, which is not newer, so the local plan stays.
    EXPECT_EQ(r.riderPlan->plan, "Local");
}

// Linked rows add their achievements; only a row newer than the last sync changes the profile.
TEST_F(CloudProfiles, SyncTakesTheNewestLinkedProfileAndAddsAchievements) {
    const std::string email = Crypt::encrypt("anna@example.org", Crypt::kProfileKey);
    std::string error;
    ASSERT_EQ(oc::loadCloudCsv(dbFile,
                               "table,owner,email,computerId,riderId,allowSync,linkedRiderId,lastUpdate,riderInfo\n"
                               "PedalzonRider,anna," + email + ",pc-a,{old},true,{old},2026-01-01 10:00,"
                               "gender=D|meter2023=1000|duration2023=600|workouts2023=2|\n"
                               "PedalzonRider,anna," + email + ",pc-b,{new},true,{new},2026-03-01 10:00,"
                               "gender=F|meter2023=500|duration2023=300|workouts2023=1|meter2024=0|duration2024=5|workouts2024=1|\n",
                               error),
              2)
        << error;
    struct Case {
        const char* name;
        std::string lastSync;
        const char* gender;
    };
    for (const Case& c : {Case{"older sync: the newest row is taken", "2025-12-01 00:00", "F"},
                          Case{"equal to the newest: nothing taken", "2026-03-01 10:00", "M"}}) {
        SCOPED_TRACE(c.name);
        // Gender, last sync, links and the log are reset for each case, so the second case does
        // not see the first case's changes.
        riders[0].gender = "M";
        riders[0].lastSync = c.lastSync;
        riders[0].syncRider = "{rider-1},{old},{new}";
        riders[1].syncRider = "";
        log.clear();
        form->contentCloud.syncRiderInfo("anna@example.org", false);
        pump();
        EXPECT_EQ(riders[0].gender, c.gender);
        TRiderAchievement* y2023 = riders[0].achievementList->getRiderAchievement(2023);
        // 2023 from both linked rows: meters 1000 + 500 = 1500, workouts 2 + 1 = 3, seconds 600 +
        // 300 = 900, the same in both cases.
        EXPECT_EQ(y2023->meterAdd, 1500);  // recounted at each sync, not added twice
        EXPECT_EQ(y2023->workoutsAdd, 3);
        EXPECT_EQ(y2023->durationAdd, 900);
        EXPECT_EQ(riders[0].achievementList->getRiderAchievement(2024)->workoutsAdd, 0);  // a zero value
        // The second rider links no rows, so it gets no achievements from them.
        EXPECT_EQ(riders[1].achievementList->getRiderAchievement(2023)->meterAdd, 0);     // not linked
    }
}

// The panel opens only for a verified e-mail: a four-digit code is mailed, a wrong code is
// asked again, the right one verifies the rider and opens the panel on the sync rows.
TEST_F(CloudProfiles, ProfileSyncAsksForTheMailedCodeThenOpensOnTheSyncRows) {
    const std::string email = Crypt::encrypt("anna@example.org", Crypt::kProfileKey);
    std::string error;
    ASSERT_EQ(oc::loadCloudCsv(dbFile,
                               "table,owner,email,computerId,riderId,allowSync,riderInfo\n"
                               "PedalzonRider,anna," + email + ",laptop,{laptop},true,name=Anna L|typeStr=Road|\n",
                               error),
              1)
        << error;
    riders[0].email = "anna@example.org";
    // Starting the sync mails a verification code to the rider's address and asks for it before
    // any panel opens.
    form->contentCloud.showProfileSync(&riders[0], false);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, "anna@example.org");
    EXPECT_EQ(mails[0].subject, "Pedalzon-Email-Verification");
    // The code sent by mail is also the one the question expects, so the test reads it here.
    const std::string code = form->questions.modalResultString();
    ASSERT_EQ(code.size(), 4u);
    EXPECT_NE(mails[0].htmlBody.find("Please input the code " + code + " "), std::string::npos) << mails[0].htmlBody;

    // Any four-digit code other than the one sent; the choice between "0000" and "0001" makes sure
    // it differs.
    form->eQuestion->setText(code == "0000" ? "0001" : "0000");
    auto asked = answer(mainform::Answer::Yes);
    EXPECT_EQ(asked.yes, 134);
    auto again = form->questions.takeQuestion();
    ASSERT_TRUE(again.has_value());
    EXPECT_NE(again->text.find("Wrong code"), std::string::npos) << again->text;
    // A wrong code leaves the rider unverified and asks again.
    EXPECT_TRUE(riders[0].verifiedEmail.empty());

    // The repeated question is raised again with the rider and the expected code as its context.
    form->showQuestion(again->text, 134, 134, TModalContext{&riders[0], code});
    // Spaces around the right code do not stop the match.
    form->eQuestion->setText(" " + code + " ");
    answer(mainform::Answer::Yes);
    // The verified address is stored encrypted with the token key, not with the profile key.
    EXPECT_EQ(Crypt::decrypt(riders[0].verifiedEmail, Crypt::kTokenKey), "anna@example.org");
    pump();
    CloudStorePart& part = cloudStore(form->contentCloud);
    ASSERT_NE(part.profileSyncForm, nullptr);
    EXPECT_TRUE(part.profileSyncForm->pProfileSync->visible);
    EXPECT_EQ(part.profileSyncForm->sgSync->rowCount(), 2);
    EXPECT_EQ(part.profileSyncForm->sgSync->cellText(5, 1), "{laptop}");
    EXPECT_TRUE(log.has("showProfileSync: done"));

    // Linking stores the links on both rows; the answer refills the grids.
    part.profileSyncForm->sgSyncCellClick(4, 1);
    pump();
    EXPECT_EQ(part.profileSyncForm->sgSynced->rowCount(), 2);
    auto stored = rows("PedalzonRider");
    ASSERT_EQ(stored.size(), 1u);  // this rider has no row of its own yet
    EXPECT_EQ(stored[0].value("linkedRiderId"), "{laptop},{rider-1}");
    form->groupRemote.btSyncCloseClick(nullptr);
    pump();
    EXPECT_FALSE(part.profileSyncForm->pProfileSync->visible);
    // Closing the panel switches the window's profile sync on.
    EXPECT_TRUE(form->syncRiderInfo);
    // No log line holds the code followed by a space.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find(code + " "), std::string::npos) << line;
}

TEST_F(CloudProfiles, PlatformTokensRoundTrip) {
    CloudStorePart& part = cloudStore(form->contentCloud);
    riders[0].email = "anna@example.org";
    riders[0].verifiedEmail = Crypt::encrypt("anna@example.org", Crypt::kTokenKey);
    riders[1].email = "eve@example.org";  // not verified: never written nor read
    const TDateTime expiry = core::Clock::now() + 1.0;
    int n = 0;
    // Each table entry gives member pointers to one platform's refresh token, bearer, lifetime and
    // optional extra id, so one loop fills every platform except TodaysPlan.
    for (const TPlatformTokenInfo& info : platformTokenTable()) {
        if (info.platform == ETokenPlatform::TodaysPlan) continue;
        ++n;
        auto ref = riders[0].tokens();
        // tokens() returns a wrapper; its operator-> gives the block that the member pointers
        // apply to.
        TPlatformTokenBlock* t = ref.operator->();
        t->*(info.refreshToken) = "refresh-" + std::string(info.platformName);
        t->*(info.bearer) = "bearer-" + std::string(info.platformName);
        t->*(info.lifetime) = expiry;
        if (info.extraId) t->*(info.extraId) = "id-" + std::string(info.platformName);
    }
    ASSERT_EQ(n, 19);
    part.writePlatformTokens();
    pump();
    auto stored = rows("PedalzonPlatformTokens");
    ASSERT_EQ(stored.size(), 1u);
    // The row is keyed by the verified address in its encrypted form.
    EXPECT_EQ(stored[0].value("email"), riders[0].verifiedEmail);
    // 20 values for 19 platforms plus the e-mail column.
    EXPECT_EQ(stored[0].values.size(), 20u);
    // Secrets are stored scrambled.
    for (const auto& [column, value] : stored[0].values) {
        EXPECT_EQ(value.find("refresh-"), std::string::npos) << column;
        if (column != "email") {
            // Each column other than the e-mail holds a '|' separator and no clear-text token.
            EXPECT_NE(value.find('|'), std::string::npos) << column;
        }
    }
    // Written again: the row is updated, not doubled.
    part.writePlatformTokens();
    pump();
    EXPECT_EQ(rows("PedalzonPlatformTokens").size(), 1u);

    // Another installation of the same person reads them back.
    for (const TPlatformTokenInfo& info : platformTokenTable()) {
        auto ref = riders[0].tokens();
        TPlatformTokenBlock* t = ref.operator->();
        t->*(info.refreshToken) = "";
        t->*(info.bearer) = "";
        t->*(info.lifetime) = 0;
        if (info.extraId) t->*(info.extraId) = "";
    }
    form->contentCloud.readCloudPlatformTokens();
    pump();
    for (const TPlatformTokenInfo& info : platformTokenTable()) {
        if (info.platform == ETokenPlatform::TodaysPlan) continue;
        SCOPED_TRACE(info.platformName);
        auto ref = riders[0].tokens();
        TPlatformTokenBlock* t = ref.operator->();
        EXPECT_EQ(t->*(info.refreshToken), "refresh-" + std::string(info.platformName));
        EXPECT_EQ(t->*(info.bearer), "bearer-" + std::string(info.platformName));
        // Lifetime is in days, so 1.0 / 86400 allows one second of difference after the round
        // trip.
        EXPECT_NEAR(t->*(info.lifetime), expiry, 1.0 / 86400);
        if (info.extraId) {
            EXPECT_EQ(t->*(info.extraId), "id-" + std::string(info.platformName));
        }
    }
    EXPECT_TRUE(log.has("Finished Read Platform Tokens"));
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("refresh-"), std::string::npos) << line;
}

TEST_F(CloudProfiles, StartUpRefreshesOncePerMonth) {
    struct Case {
        const char* name;
        int lastMonth;  // the clock stands in this month
        bool sync;
        bool refreshed;
    };
    int y = 0, m = 0, d = 0;
    core::decodeDate(core::Clock::now(), y, m, d);
    // The previous month wraps from January to 12, so the "new month" case works in any month.
    const Case cases[] = {{"new month", m == 1 ? 12 : m - 1, false, true},
                          {"same month", m, false, false},
                          {"same month, sync on", m, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        form->lastRiderWriteMonth = c.lastMonth;
        form->syncRiderInfo = c.sync;
        cloudStore(form->contentCloud).startUpRiderSync();
        pump();
        EXPECT_EQ(log.has("Need to refresh RiderInfo"), c.refreshed);
        EXPECT_EQ(log.has("Start syncRiderInfo"), c.sync);
        // Every case stores the current month, so a later start in the same month does not refresh
        // again.
        EXPECT_EQ(form->lastRiderWriteMonth, m);
    }
}

TEST_F(CloudProfiles, LeaderboardResultsAreMarkedAndMailedInOrder) {
    // Each ride belongs to the first rider, goes to the same receiver and uses -1 for both ratios;
    // only the event and the durations differ.
    auto rideOf = [this](const std::string& event, std::int64_t netto, std::int64_t brutto) {
        std::shared_ptr<TTraining> r = fitride::makeRide("BIKE");
        r->riderID = riders[0].riderID;
        r->leaderboard = event;
        r->sendResultTo = "results@example.org";
        r->exercise = "Hill";
        r->durationNetto = netto;
        r->durationBrutto = brutto;
        r->minGPXRatio = -1;
        r->maxGPXRatio = -1;
        r->filename = home.file("ride-" + event + ".pdzt");
        return r;
    };
    riders[0].gender = "F";
    riders[0].name = "Anna";
    auto first = rideOf("Spring", 3725400, 3725400);
    auto second = rideOf("Summer", 3725400, 3800000);
    form->contentCloud.writeLeaderboardEntry(&riders[0], first, "anna@example.org", home.file("a.gpx"));
    form->contentCloud.writeLeaderboardEntry(&riders[0], second, "anna@example.org", home.file("b.gpx"));
    // A later request on the same component changes its state before the answers arrive.
    TMyCloudHelper& h = *cloudStore(form->contentCloud).myCloudHelper;
    // The helper's table state and a new query are set before the leaderboard answers are served;
    // the entries must still be stored and mailed in the order written.
    h.curZivoderDSTable = TCSZivoderDSTable::READ_TOKEN;
    cloudStore(form->contentCloud).csZivoderDS->Query({}, {});
    pump();
    const auto stored = rows("PedalzonLeaderboard");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].value("event"), "Spring");
    EXPECT_EQ(stored[1].value("event"), "Summer");
    EXPECT_EQ(stored[0].value("minRatio"), "-1");
    EXPECT_EQ(stored[0].value("nettoDuration"), "3725400");
    // Bit 2 of uploadedToPlatform marks a ride whose result was stored.
    EXPECT_EQ(first->uploadedToPlatform & 2, 2);
    EXPECT_EQ(second->uploadedToPlatform & 2, 2);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].to, "results@example.org");
    EXPECT_EQ(mails[0].replyTo, "anna@example.org");
    EXPECT_EQ(mails[0].attachmentPaths, std::vector<std::string>{home.file("a.gpx")});
    // Spring has equal net and gross time, 3725400, and its mail body has no '/' after "needs".
    EXPECT_EQ(mails[0].htmlBody.find('/', mails[0].htmlBody.find("needs")), std::string::npos);
    // Summer's gross 3800000 differs from its net 3725400, and its body does have a '/' after
    // "needs".
    EXPECT_NE(mails[1].htmlBody.find('/', mails[1].htmlBody.find("needs")), std::string::npos);
    // Both queue and in-flight flag are empty again once all answers are served.
    EXPECT_TRUE(h.leaderboardList.empty());
    EXPECT_FALSE(h.leaderboardInFlight);

    // A ride freed before its turn is dropped; an entry without a receiver is stored, not mailed.
    auto gone = rideOf("Gone", 1000, 1000);
    auto silent = rideOf("Silent", 1000, 1000);
    silent->sendResultTo.clear();
    form->contentCloud.writeLeaderboardEntry(&riders[0], silent, "anna@example.org", home.file("c.gpx"));
    form->contentCloud.writeLeaderboardEntry(&riders[0], gone, "anna@example.org", home.file("d.gpx"));
    // The ride is released while its entry still waits in the queue.
    gone.reset();
    pump();
    EXPECT_EQ(rows("PedalzonLeaderboard").size(), 3u);
    EXPECT_EQ(mails.size(), 2u);
    // The entry without a receiver is still stored and marked, though no mail is sent.
    EXPECT_EQ(silent->uploadedToPlatform & 2, 2);
}

}  // namespace
}  // namespace runtest
